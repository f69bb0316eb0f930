/*
 * Routes the two file-path commands to their lookups and answers with a JSON string or null. Any
 * other name returns false without a reply.
 */
#include "host/command_dispatcher.hpp"

#include <nlohmann/json.hpp>

#include "host/get_cli_file_path.hpp"
#include "host/get_dropped_file_path.hpp"

namespace tabrin::host {

bool command_dispatcher(platform::Call& call, const CommandContext& context) {
  std::optional<std::string> path;
  if (call.command == cli_file_path_command) {
    path = get_cli_file_path(*context.args, *context.scope);
  } else if (call.command == dropped_file_path_command && context.drops) {
    path = get_dropped_file_path(*context.drops, *context.scope);
  } else {
    return false;
  }
  // dump() escapes quotes and backslashes, so a path like /d/"q".parquet still reaches the page as
  // a valid JSON string.
  call.reply->json(path ? nlohmann::json(*path).dump() : std::string("null"));
  return true;
}

}  // namespace tabrin::host
