#pragma once

#include <string>

namespace tabrin::platform {

// The system's description of an errno value, with its number: "No such file or directory (os error 2)".
std::string describe_os_error(int error);

}  // namespace tabrin::platform
