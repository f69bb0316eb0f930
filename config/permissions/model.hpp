#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "config/glob.hpp"

namespace tabrin::config {

// A scope value: a record with the one key `path`, a pattern beginning with a base-directory
// variable such as "$APPDATA".
struct ScopeValue {
  std::string path;
  bool operator==(const ScopeValue&) const = default;
};

struct PermissionEntry {
  std::string identifier;
  std::vector<std::string> commands_allow;
  std::vector<std::string> commands_deny;
  std::optional<std::vector<ScopeValue>> scope_allow;
  std::optional<std::vector<ScopeValue>> scope_deny;
};

// Members are identifiers of entries or groups; a member of another manifest carries that
// manifest's name in front ("core:app:default").
struct PermissionGroup {
  std::string identifier;
  std::string description;
  std::vector<std::string> permissions;
};

struct PermissionManifest {
  PermissionGroup default_set;
  std::map<std::string, PermissionEntry, std::less<>> permissions;
  std::map<std::string, PermissionGroup, std::less<>> groups;
};

// Manifest name to manifest; the names sort in catalogue order.
using PermissionCatalogue = std::map<std::string, PermissionManifest, std::less<>>;

struct LocalContext {
  bool operator==(const LocalContext&) const = default;
};
struct RemoteContext {
  GlobPattern url;
};
// Local: pages served from the embedded front end. Remote: pages whose URL fits the pattern.
using GrantContext = std::variant<LocalContext, RemoteContext>;

struct CommandGrant {
  GrantContext context;
  std::vector<GlobPattern> windows;
  std::vector<GlobPattern> webviews;
  std::optional<std::uint64_t> scope_id;
};

struct ResolvedScope {
  std::vector<ScopeValue> allow;
  std::vector<ScopeValue> deny;
};

using GrantMap = std::map<std::string, std::vector<CommandGrant>, std::less<>>;

struct CommandGrantTable {
  GrantMap allowed;
  GrantMap denied;
  std::map<std::uint64_t, ResolvedScope> command_scopes;
  std::map<std::string, ResolvedScope, std::less<>> global_scopes;  // by service name
};

struct PermissionAuthority {
  PermissionCatalogue manifests;
  CommandGrantTable grants;
  // Whether the catalogue holds a manifest for the program's own commands.
  bool has_app_manifest = false;
};

}  // namespace tabrin::config
