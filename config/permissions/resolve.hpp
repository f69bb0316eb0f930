#pragma once

#include <span>
#include <stdexcept>
#include <string>
#include <vector>

#include "config/permissions/model.hpp"

namespace tabrin::config {

// What a window is granted: the permissions it names, for pages of one context, in windows and
// web views whose labels fit the patterns.
struct Capability {
  std::string identifier;
  GrantContext context;
  std::vector<std::string> windows;
  std::vector<std::string> webviews;
  std::vector<std::string> permissions;  // qualified: "manifest:identifier"
};

// A fault in the built-in grant: an unknown permission, a group that contains itself, a label
// pattern that does not compile.
struct GrantError : std::runtime_error {
  using std::runtime_error::runtime_error;
};

// The grant of the window "main".
Capability main_window_capability();

// Every allowed (denied) command of each permission reached, through groups and default sets
// across manifests, adds one grant to its key. Throws GrantError.
CommandGrantTable resolve_grants(const PermissionCatalogue& catalogue,
                                 std::span<const Capability> capabilities);

// The catalogue, the grant of "main" resolved, and the global scopes. Throws GrantError.
PermissionAuthority build_permission_authority();

}  // namespace tabrin::config
