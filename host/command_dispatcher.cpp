#include "host/command_dispatcher.hpp"

#include <nlohmann/json.hpp>

#include "host/get_cli_file_path.hpp"

namespace tabrin::host {

bool command_dispatcher(platform::Call& call, const CommandContext& context) {
  if (call.command != cli_file_path_command) return false;
  const auto path = get_cli_file_path(*context.args, *context.scope);
  call.reply->json(path ? nlohmann::json(*path).dump() : std::string("null"));
  return true;
}

}  // namespace tabrin::host
