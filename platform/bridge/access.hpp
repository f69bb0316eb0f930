#pragma once

#include <string_view>

#include "platform/bridge/call.hpp"

namespace tabrin::platform {

// The permission check that the bridge consults for every service command.
class AccessChecker {
 public:
  virtual ~AccessChecker() = default;
  virtual bool allows(std::string_view command_key, const CallerInfo& caller) const = 0;
};

}  // namespace tabrin::platform
