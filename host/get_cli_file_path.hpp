#pragma once

#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "platform/app/process_args.hpp"
#include "platform/services/scope.hpp"

namespace tabrin::host {

// The ending, exact and case-sensitive, of a file named on the command line or dropped on the window.
inline constexpr std::string_view parquet_suffix = ".parquet";

// The first argument after the program path when it ends in the exact bytes ".parquet", as the
// system gave it; later arguments are never looked at.
std::optional<std::string> cli_file_path(std::span<const std::string> args);

// The command: reads the arguments afresh and admits exactly the named file to the scope
// before the caller replies. The answer is the argument unchanged when it is UTF-8, else its
// "file:" URL (see page_path).
std::optional<std::string> get_cli_file_path(const platform::ProcessArguments& args, platform::PermittedScope& scope);

}  // namespace tabrin::host
