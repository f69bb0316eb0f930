/*
 * Formats an errno value as the system's message followed by its number.
 */
#include "platform/services/system_error.hpp"

#include <system_error>

namespace tabrin::platform {

std::string describe_os_error(int error) {
  return std::system_category().message(error) + " (os error " + std::to_string(error) + ")";
}

}  // namespace tabrin::platform
