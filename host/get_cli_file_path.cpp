#include "host/get_cli_file_path.hpp"

#include <string_view>

namespace tabrin::host {

std::optional<std::string> cli_file_path(std::span<const std::string> args) {
  if (args.size() < 2) return std::nullopt;
  const std::string& candidate = args[1];
  if (!std::string_view(candidate).ends_with(parquet_suffix)) return std::nullopt;
  return candidate;
}

std::optional<std::string> get_cli_file_path(const platform::ProcessArguments& args, platform::PermittedScope& scope) {
  const auto list = args.list();
  const auto path = cli_file_path(list);
  if (!path) return std::nullopt;
  // Asked again, the grant stays on the file found the first time, so no later call moves it.
  scope.admit_file(*path, platform::Readmission::keep);
  // A name that is not UTF-8 still opens: the page gets it in a form the file commands decode.
  auto named = platform::page_path(*path);
  if (named.empty()) return std::nullopt;
  return named;
}

}  // namespace tabrin::host
