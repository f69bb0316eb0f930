#include "host/get_cli_file_path.hpp"

#include <glib.h>

#include <string_view>

namespace tabrin::host {
namespace {

constexpr std::string_view parquet_suffix = ".parquet";

}  // namespace

std::optional<std::string> cli_file_path(std::span<const std::string> args) {
  if (args.size() < 2) return std::nullopt;
  const std::string& candidate = args[1];
  if (!g_utf8_validate_len(candidate.data(), candidate.size(), nullptr)) return std::nullopt;
  if (!std::string_view(candidate).ends_with(parquet_suffix)) return std::nullopt;
  return candidate;
}

std::optional<std::string> get_cli_file_path(const platform::ProcessArguments& args, platform::PermittedScope& scope) {
  const auto list = args.list();
  auto path = cli_file_path(list);
  if (path) scope.admit_file(*path);
  return path;
}

}  // namespace tabrin::host
