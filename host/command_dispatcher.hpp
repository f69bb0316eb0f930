#pragma once

#include <memory>
#include <string_view>

#include "platform/app/process_args.hpp"
#include "platform/bridge/call.hpp"
#include "platform/services/scope.hpp"

namespace tabrin::host {

inline constexpr std::string_view cli_file_path_command = "get_cli_file_path";

// What the program's one command reads: the process arguments and the file service's scope.
struct CommandContext {
  std::shared_ptr<const platform::ProcessArguments> args;
  std::shared_ptr<platform::PermittedScope> scope;
};

// Takes (and answers) exactly "get_cli_file_path"; declines every other name unanswered.
bool command_dispatcher(platform::Call& call, const CommandContext& context);

}  // namespace tabrin::host
