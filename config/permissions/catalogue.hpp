#pragma once

#include <string>
#include <string_view>

#include "config/permissions/model.hpp"

namespace tabrin::config {

// The command that answers the shell's own version, in "core:app".
inline constexpr std::string_view shell_version_command = "shell_version";

// The twelve manifests of the services that the shell offers.
PermissionCatalogue build_permission_catalogue();

// "plugin:" + service + "|" + command, the service being the manifest name without "core:".
std::string command_key(std::string_view manifest, std::string_view command);

}  // namespace tabrin::config
