#include "host/get_dropped_file_path.hpp"

#include <filesystem>
#include <system_error>

#include "host/get_cli_file_path.hpp"

namespace tabrin::host {

std::optional<std::string> get_dropped_file_path(platform::DroppedFiles& drops, platform::PermittedScope& scope) {
  const auto path = platform::first_dropped_file(drops.take());
  if (!path || !std::string_view(*path).ends_with(parquet_suffix)) return std::nullopt;
  // A folder or a device with that ending opens nothing: only a file the page can read is admitted.
  std::error_code error;
  if (!std::filesystem::is_regular_file(*path, error)) return std::nullopt;
  // Admitted only when the page is told of it: a path it cannot name would be granted for nothing.
  auto named = platform::page_path(*path);
  if (named.empty()) return std::nullopt;
  scope.admit_file(*path);
  return named;
}

}  // namespace tabrin::host
