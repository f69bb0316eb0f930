#pragma once

#include <memory>
#include <string_view>

#include "platform/app/process_args.hpp"
#include "platform/bridge/call.hpp"
#include "platform/services/drops.hpp"
#include "platform/services/scope.hpp"

namespace tabrin::host {

inline constexpr std::string_view cli_file_path_command = "get_cli_file_path";

// What the program's commands read: the process arguments, the file service's scope and the files
// dropped on the window.
struct CommandContext {
  std::shared_ptr<const platform::ProcessArguments> args;
  std::shared_ptr<platform::PermittedScope> scope;
  std::shared_ptr<platform::DroppedFiles> drops;
};

// Takes (and answers) exactly "get_cli_file_path" and "get_dropped_file_path"; declines every other
// name unanswered.
bool command_dispatcher(platform::Call& call, const CommandContext& context);

}  // namespace tabrin::host
