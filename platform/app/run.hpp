#pragma once

#include <optional>
#include <string>

#include "platform/app/builder.hpp"
#include "platform/app/shell_context.hpp"

namespace tabrin::platform {

// Builds the window, its web view and the bridge, and runs the event loop on the calling
// (main) thread until the window closes. Yields the error's description when the application
// cannot be set up.
std::optional<std::string> run(AppBuilder builder, ShellContext context);

}  // namespace tabrin::platform
