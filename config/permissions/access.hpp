#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "config/permissions/model.hpp"

namespace tabrin::config {

// Where a page was loaded from: the embedded front end, or a remote URL.
struct PageOrigin {
  bool local = true;
  std::string url;  // for a remote page

  static PageOrigin embedded() { return {true, {}}; }
  static PageOrigin remote(std::string page_url) { return {false, std::move(page_url)}; }
};

struct CallSite {
  std::string_view window_label;
  std::string_view webview_label;
  PageOrigin origin;
};

// The bridge's own channel-data command, which needs no grant.
inline constexpr std::string_view bridge_channel_command = "plugin:__channel__|fetch";
inline constexpr std::string_view service_command_prefix = "plugin:";

// The access check for one service command key, compared byte for byte: the denied table first,
// then the allowed one. The grants of the key that match the call, or nothing when refused.
std::optional<std::vector<const CommandGrant*>> check_access(const PermissionAuthority& authority,
                                                             std::string_view key,
                                                             const CallSite& site);

// "Command " + key + " not allowed by ACL".
std::string acl_refusal(std::string_view key);

enum class CallRoute {
  program_command,  // no "plugin:" prefix: the program's own handler, never checked
  bridge_command,   // the bridge's channel-data command, exempt
  service_command,  // checked
};

struct CallAdmission {
  CallRoute route = CallRoute::service_command;
  bool admitted = false;
  std::string refusal;  // set when not admitted
};

// The bridge's rule for one call from a page, before any argument is read.
CallAdmission admit_call(const PermissionAuthority& authority, std::string_view name,
                         const CallSite& site);

}  // namespace tabrin::config
