#pragma once

#include <string>
#include <string_view>

#include "platform/bridge/call.hpp"

namespace tabrin::platform {

// A named command set reached as "plugin:<name>|<command>".
class Service {
 public:
  virtual ~Service() = default;
  virtual std::string_view name() const = 0;
  // Script run in every page before the page's own; empty when there is none.
  virtual std::string init_script() const { return {}; }
  // Takes the call and answers it (now or later), or returns false when it has no such command.
  // Argument errors are thrown as ArgsError before anything runs.
  virtual bool handle(std::string_view command, Call& call) = 0;
};

}  // namespace tabrin::platform
