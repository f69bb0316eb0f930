#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace tabrin::platform {

// The private folder beside the executable that holds the web process's module, and that module.
// The web engine loads every module in the folder it is given, so the folder must hold this one alone.
inline constexpr std::string_view page_extension_folder_name = "tabrin-web";
inline constexpr std::string_view page_extension_module_name = "libtabrin-page-files.so";

// The folder for an executable at `executable` (the target of /proc/self/exe), when it holds the
// module as a regular file and nothing else; nothing otherwise, and the page then reads through
// the host alone.
std::optional<std::string> page_extension_folder(std::string_view executable);

// The running program's own path, from /proc/self/exe; empty when it cannot be read.
std::string own_executable();

}  // namespace tabrin::platform
