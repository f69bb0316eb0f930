/*
 * Expands capabilities into a table of command grants. resolve_grants drives one Resolver over one
 * table. For each capability, the Resolver first builds a template grant from the capability's
 * context and its compiled window and web-view patterns. It then visits each named permission.
 * Groups and default sets recurse, passing their own manifest so that unqualified members resolve
 * inside it. An entry that is reached stores a copy of the template under the key of each command
 * it allows or denies. Scope values go either to a fresh numbered scope tied to those grants or to
 * the service's global scope.
 */
#include "config/permissions/resolve.hpp"

#include <algorithm>

#include "config/permissions/catalogue.hpp"

namespace tabrin::config {
namespace {

constexpr std::string_view default_set_id = "default";

struct QualifiedName {
  std::string_view manifest;
  std::string_view identifier;
};

// "core:app:default" names "default" in "core:app"; an identifier never holds ":".
QualifiedName split_name(std::string_view name, std::string_view current_manifest) {
  // The split is at the last colon, so "core:app:default" gives manifest "core:app" and identifier
  // "default". A name with no colon takes the current manifest, which is empty at the top level,
  // so visit refuses an unqualified top-level name.
  const std::size_t colon = name.rfind(':');
  if (colon == std::string_view::npos) return {current_manifest, name};
  return {name.substr(0, colon), name.substr(colon + 1)};
}

std::vector<GlobPattern> compile_patterns(const std::vector<std::string>& patterns) {
  std::vector<GlobPattern> compiled;
  for (const std::string& p : patterns) {
    auto pattern = GlobPattern::compile(p);
    // One bad pattern throws, which aborts the whole resolution rather than skipping this
    // capability.
    if (!pattern) throw GrantError("label pattern does not compile: " + p);
    compiled.push_back(std::move(*pattern));
  }
  return compiled;
}

std::string service_of(std::string_view manifest) {
  constexpr std::string_view core_prefix = "core:";
  // "core:app" becomes "app", while "fs" stays "fs"; the result keys global_scopes.
  if (manifest.starts_with(core_prefix)) manifest.remove_prefix(core_prefix.size());
  return std::string(manifest);
}

void append_scope(std::vector<ScopeValue>& to, const std::optional<std::vector<ScopeValue>>& from) {
  if (from) to.insert(to.end(), from->begin(), from->end());
}

class Resolver {
 public:
  Resolver(const PermissionCatalogue& catalogue, CommandGrantTable& table)
      : catalogue_(catalogue), table_(table) {}

  void grant(const Capability& capability) {
    // The template is replaced for each capability, with no scope id; apply copies it, so a scope
    // id set on one entry's grant never leaks into the template.
    grant_ = CommandGrant{capability.context, compile_patterns(capability.windows),
                          compile_patterns(capability.webviews), std::nullopt};
    // Top-level names are visited with an empty current manifest, so each must be qualified as
    // "manifest:identifier".
    for (const std::string& name : capability.permissions) visit(name, "");
  }

 private:
  const PermissionManifest& manifest_named(std::string_view name) const {
    const auto it = catalogue_.find(name);
    if (it == catalogue_.end()) throw GrantError("unknown permission manifest: " + std::string(name));
    return it->second;
  }

  void visit(std::string_view name, std::string_view current_manifest) {
    const QualifiedName q = split_name(name, current_manifest);
    if (q.manifest.empty()) throw GrantError("permission without a manifest: " + std::string(name));
    const std::string full = std::string(q.manifest) + ":" + std::string(q.identifier);
    // path_ only holds groups still being expanded, so a group reached twice through separate
    // branches is not a cycle. Its entries are applied twice and add two grants to each of their
    // keys.
    if (std::find(path_.begin(), path_.end(), full) != path_.end()) {
      throw GrantError("permission group contains itself: " + full);
    }
    const PermissionManifest& manifest = manifest_named(q.manifest);

    const PermissionGroup* group = nullptr;
    // "default" always selects the manifest's default set, ahead of any group or entry with that
    // identifier.
    if (q.identifier == default_set_id) {
      group = &manifest.default_set;
    } else if (const auto g = manifest.groups.find(q.identifier); g != manifest.groups.end()) {
      group = &g->second;
    }
    if (group) {
      // The group is pushed before its members are visited and popped after, so path_ mirrors the
      // current recursion depth.
      path_.push_back(full);
      for (const std::string& member : group->permissions) visit(member, q.manifest);
      path_.pop_back();
      return;
    }
    const auto entry = manifest.permissions.find(q.identifier);
    // A name that is neither a group nor an entry of its manifest throws.
    if (entry == manifest.permissions.end()) throw GrantError("unknown permission: " + full);
    apply(q.manifest, entry->second);
  }

  void apply(std::string_view manifest, const PermissionEntry& entry) {
    const bool has_commands = !entry.commands_allow.empty() || !entry.commands_deny.empty();
    const bool has_scope = (entry.scope_allow && !entry.scope_allow->empty()) ||
                           (entry.scope_deny && !entry.scope_deny->empty());
    CommandGrant grant = grant_;
    if (has_scope) {
      if (has_commands) {
        // Scope values of a permission that names commands hold for those commands alone.
        const std::uint64_t id = next_scope_id_++;
        ResolvedScope& scope = table_.command_scopes[id];
        append_scope(scope.allow, entry.scope_allow);
        append_scope(scope.deny, entry.scope_deny);
        grant.scope_id = id;
      } else {
        // The values are appended, so every scope-only entry of one service accumulates into a
        // single global scope.
        ResolvedScope& scope = table_.global_scopes[service_of(manifest)];
        append_scope(scope.allow, entry.scope_allow);
        append_scope(scope.deny, entry.scope_deny);
      }
    }
    for (const std::string& command : entry.commands_allow) {
      // The key uses the service name: for manifest "core:app" and command "app_hide" it is
      // "plugin:app|app_hide".
      table_.allowed[command_key(manifest, command)].push_back(grant);
    }
    for (const std::string& command : entry.commands_deny) {
      table_.denied[command_key(manifest, command)].push_back(grant);
    }
  }

  const PermissionCatalogue& catalogue_;
  CommandGrantTable& table_;
  CommandGrant grant_{LocalContext{}, {}, {}, std::nullopt};
  std::vector<std::string> path_;  // the groups being expanded, to refuse a cycle
  std::uint64_t next_scope_id_ = 1;
};

}  // namespace

// Grants pages of the embedded front end in the window labelled "main", with no web-view patterns.
Capability main_window_capability() {
  return {
      .identifier = "main-capability",
      .context = LocalContext{},
      .windows = {"main"},
      .webviews = {},
      .permissions = {"core:default", "dialog:default", "dialog:allow-open", "fs:default",
                      "fs:read-all", "fs:allow-read-file"},
  };
}

CommandGrantTable resolve_grants(const PermissionCatalogue& catalogue,
                                 std::span<const Capability> capabilities) {
  CommandGrantTable table;
  Resolver resolver(catalogue, table);
  // One Resolver serves all capabilities, so scope ids stay unique across them.
  for (const Capability& capability : capabilities) resolver.grant(capability);
  return table;
}

PermissionAuthority build_permission_authority() {
  PermissionAuthority authority;
  authority.manifests = build_permission_catalogue();
  const Capability main = main_window_capability();
  authority.grants = resolve_grants(authority.manifests, std::span(&main, 1));
  // The file service's scope starts empty: only the open dialog and the command line admit paths.
  authority.grants.global_scopes.try_emplace("fs");
  authority.has_app_manifest = false;
  return authority;
}

}  // namespace tabrin::config
