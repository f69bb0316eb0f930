/*
 * Decides whether a page may make a call. admit_call routes a call by its name, and only service
 * commands go through check_access. check_access refuses a call when any deny grant for the key
 * matches, before it looks at the allow grants. A grant matches when its context fits the page's
 * origin and one of its webview or window label patterns matches.
 */
#include "config/permissions/access.hpp"

namespace tabrin::config {
namespace {

// A local grant matches only embedded pages. A remote grant matches only remote pages whose URL
// fits its pattern.
bool context_matches(const GrantContext& context, const PageOrigin& origin) {
  if (std::holds_alternative<LocalContext>(context)) return origin.local;
  return !origin.local && std::get<RemoteContext>(context).url.matches(origin.url);
}

bool any_matches(const std::vector<GlobPattern>& patterns, std::string_view label) {
  for (const GlobPattern& p : patterns) {
    if (p.matches(label)) return true;
  }
  return false;
}

// A match on either the webview label or the window label is enough. A grant with both pattern
// lists empty matches no call.
bool grant_matches(const CommandGrant& grant, const CallSite& site) {
  return context_matches(grant.context, site.origin) &&
         (any_matches(grant.webviews, site.webview_label) ||
          any_matches(grant.windows, site.window_label));
}

// The pointers point into the authority's grant vectors and stay valid only while the authority is
// unchanged.
std::vector<const CommandGrant*> matching(const GrantMap& table, std::string_view key,
                                          const CallSite& site) {
  std::vector<const CommandGrant*> found;
  const auto it = table.find(key);
  if (it == table.end()) return found;
  for (const CommandGrant& grant : it->second) {
    if (grant_matches(grant, site)) found.push_back(&grant);
  }
  return found;
}

}  // namespace

std::optional<std::vector<const CommandGrant*>> check_access(const PermissionAuthority& authority,
                                                             std::string_view key,
                                                             const CallSite& site) {
  // A matching deny refuses the call even when allow grants also match.
  if (!matching(authority.grants.denied, key, site).empty()) return std::nullopt;
  auto allowed = matching(authority.grants.allowed, key, site);
  // A key with no matching allow grant, including one with no grants at all, is refused.
  if (allowed.empty()) return std::nullopt;
  return allowed;
}

std::string acl_refusal(std::string_view key) {
  std::string text = "Command ";
  text.append(key).append(" not allowed by ACL");
  return text;
}

CallAdmission admit_call(const PermissionAuthority& authority, std::string_view name,
                         const CallSite& site) {
  // Calls without the "plugin:" prefix are routed before the bridge check, and the bridge's
  // channel command does carry that prefix. It therefore reaches its exemption on the next line
  // and bypasses the grant check.
  if (!name.starts_with(service_command_prefix)) return {CallRoute::program_command, true, {}};
  if (name == bridge_channel_command) return {CallRoute::bridge_command, true, {}};
  if (check_access(authority, name, site)) return {CallRoute::service_command, true, {}};
  return {CallRoute::service_command, false, acl_refusal(name)};
}

}  // namespace tabrin::config
