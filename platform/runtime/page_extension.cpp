/*
 * Finds the web process's module folder beside the executable and reads the program's own path.
 * Both answer nothing, or an empty string, on any filesystem error.
 */
#include "platform/runtime/page_extension.hpp"

#include <filesystem>
#include <system_error>

namespace tabrin::platform {

std::optional<std::string> page_extension_folder(std::string_view executable) {
  namespace fs = std::filesystem;
  std::error_code error;
  const fs::path folder = fs::path(executable).parent_path() / page_extension_folder_name;
  // symlink_status is used so that a folder reached through a link is refused, as is any error
  // here.
  if (!fs::is_directory(fs::symlink_status(folder, error))) return std::nullopt;
  bool found = false;
  for (fs::directory_iterator it(folder, error), end; !error && it != end; it.increment(error)) {
    // Any other entry makes the folder unusable, because the engine loads everything it holds.
    if (it->path().filename() != page_extension_module_name) return std::nullopt;
    // Not through a link: what is loaded is the file that was built here.
    if (!fs::is_regular_file(it->symlink_status(error))) return std::nullopt;
    found = true;
  }
  if (error || !found) return std::nullopt;
  return folder.string();
}

std::string own_executable() {
  std::error_code error;
  auto path = std::filesystem::read_symlink("/proc/self/exe", error);
  return error ? std::string() : path.string();
}

}  // namespace tabrin::platform
