#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "platform/services/drops.hpp"
#include "platform/services/scope.hpp"

namespace tabrin::host {

inline constexpr std::string_view dropped_file_path_command = "get_dropped_file_path";

// The command behind the page's drop zone when a drop reached it without files: takes the latest
// drop on the window (once), looks at its first file alone, and admits exactly that file to the
// scope when its name ends in ".parquet" and it is a regular file (a link to one counts). The
// answer is as get_cli_file_path's; nothing when the drop holds no such file, and then nothing is
// admitted.
std::optional<std::string> get_dropped_file_path(platform::DroppedFiles& drops, platform::PermittedScope& scope);

}  // namespace tabrin::host
