/*
 * Tests grant resolution in two parts. The real authority must grant exactly a fixed set of
 * command keys, each to the window "main", with the expected number of grants per key, and must
 * grant none of the file service's write commands. A small hand-built catalogue then shows how
 * denials, global scopes and per-command scopes reach the CommandGrantTable, and how faulty
 * references make resolve_grants throw GrantError. Expected keys are spelled out by keys() rather
 * than by command_key, so the naming rule is checked independently.
 */
#include "config/permissions/resolve.hpp"

#include <gtest/gtest.h>

#include <set>

#include "config/permissions/catalogue.hpp"

namespace tabrin::config {
namespace {

// Builds full keys for one service. A std::set makes the order of each list and any duplicates in
// it irrelevant.
std::set<std::string> keys(std::string_view service, std::initializer_list<std::string_view> commands) {
  std::set<std::string> out;
  for (std::string_view c : commands) out.insert("plugin:" + std::string(service) + "|" + std::string(c));
  return out;
}

// Union of every service's keys. The test first asserts there are 110, so an edit to these lists
// shows up as a count change before the set comparison.
std::set<std::string> expected_allowed_keys() {
  std::set<std::string> all;
  const auto add = [&](std::set<std::string> s) { all.insert(s.begin(), s.end()); };
  add(keys("app", {"bundle_type", "identifier", "name", "register_listener", "remove_listener",
                   "version", shell_version_command}));
  add(keys("dialog", {"ask", "confirm", "message", "open", "save"}));
  add(keys("event", {"emit", "emit_to", "listen", "unlisten"}));
  // The two scope-app ids appear as keys because the catalogue lists them among the commands of fs
  // bundles.
  add(keys("fs", {"exists", "fstat", "lstat", "mkdir", "open", "read", "read_dir", "read_file",
                  "read_text_file", "read_text_file_lines", "read_text_file_lines_next",
                  "scope-app-index", "scope-app-recursive", "seek", "stat", "unwatch", "watch"}));
  add(keys("image", {"from_bytes", "from_path", "new", "rgba", "size"}));
  add(keys("menu", {"append", "create_default", "get", "insert", "is_checked", "is_enabled",
                    "items", "new", "popup", "prepend", "remove", "remove_at", "set_accelerator",
                    "set_as_app_menu", "set_as_help_menu_for_nsapp", "set_as_window_menu",
                    "set_as_windows_menu_for_nsapp", "set_checked", "set_enabled", "set_icon",
                    "set_text", "text"}));
  add(keys("path", {"basename", "dirname", "extname", "is_absolute", "join", "normalize",
                    "resolve", "resolve_directory"}));
  add(keys("resources", {"close"}));
  add(keys("tray", {"get_by_id", "new", "remove_by_id", "set_icon", "set_icon_as_template",
                    "set_menu", "set_show_menu_on_left_click", "set_temp_dir_path", "set_title",
                    "set_tooltip", "set_visible"}));
  add(keys("webview", {"get_all_webviews", "internal_toggle_devtools", "webview_position",
                       "webview_size"}));
  add(keys("window", {"available_monitors", "current_monitor", "cursor_position",
                      "get_all_windows", "inner_position", "inner_size", "internal_toggle_maximize",
                      "is_always_on_top", "is_closable", "is_decorated", "is_enabled", "is_focused",
                      "is_fullscreen", "is_maximizable", "is_maximized", "is_minimizable",
                      "is_minimized", "is_resizable", "is_visible", "monitor_from_point",
                      "outer_position", "outer_size", "primary_monitor", "scale_factor", "theme",
                      "title"}));
  return all;
}

// Expected number of CommandGrant entries under each allowed key: three for plugin:fs|read_file,
// two for the listed keys, and one for the rest.
std::size_t expected_multiplicity(std::string_view key) {
  if (key == "plugin:fs|read_file") return 3;
  for (std::string_view twice : {"plugin:dialog|open", "plugin:fs|exists", "plugin:fs|read_dir",
                                 "plugin:fs|read_text_file", "plugin:fs|read_text_file_lines",
                                 "plugin:fs|read_text_file_lines_next"}) {
    if (key == twice) return 2;
  }
  return 1;
}

TEST(MainWindowGrant, AllowsExactlyTheGrantedKeysWithTheirMultiplicities) {
  const PermissionAuthority authority = build_permission_authority();
  const CommandGrantTable& table = authority.grants;
  const std::set<std::string> expected = expected_allowed_keys();
  ASSERT_EQ(expected.size(), 110u);

  std::set<std::string> actual;
  for (const auto& [key, grants] : table.allowed) {
    actual.insert(key);
    EXPECT_EQ(grants.size(), expected_multiplicity(key)) << key;
    // Every grant is local, limited to the window "main", has no webviews and carries no
    // per-command scope.
    for (const CommandGrant& grant : grants) {
      EXPECT_TRUE(std::holds_alternative<LocalContext>(grant.context)) << key;
      ASSERT_EQ(grant.windows.size(), 1u);
      EXPECT_EQ(grant.windows[0].text(), "main");
      EXPECT_TRUE(grant.webviews.empty());
      EXPECT_FALSE(grant.scope_id);
    }
  }
  EXPECT_EQ(actual, expected);

  EXPECT_TRUE(table.denied.empty());
  EXPECT_TRUE(table.command_scopes.empty());
  // fs still receives a global scope entry, though both its allow and deny lists are empty.
  ASSERT_EQ(table.global_scopes.size(), 1u);
  const auto fs = table.global_scopes.find("fs");
  ASSERT_NE(fs, table.global_scopes.end());
  EXPECT_TRUE(fs->second.allow.empty());
  EXPECT_TRUE(fs->second.deny.empty());
  EXPECT_EQ(authority.manifests.size(), 12u);
  EXPECT_FALSE(authority.has_app_manifest);
}

TEST(MainWindowGrant, LeavesTheFileServiceWriteCommandsUngranted) {
  const CommandGrantTable table = build_permission_authority().grants;
  for (std::string_view command : {"copy_file", "create", "ftruncate", "remove", "rename", "size",
                                   "truncate", "write", "write_file", "write_text_file"}) {
    // command_key("fs", ...) yields "plugin:fs|<command>", the form the allowed map is keyed by.
    EXPECT_FALSE(table.allowed.contains(command_key("fs", command))) << command;
  }
  EXPECT_FALSE(table.allowed.contains("plugin:app|app_hide"));
  EXPECT_FALSE(table.allowed.contains("plugin:window|close"));
}

// A small catalogue that shows how scopes and denials travel.
PermissionCatalogue small_catalogue() {
  PermissionCatalogue c;
  PermissionManifest m;
  // The default set mixes a permission, "allow-a", with a group, "wide", which is expanded
  // further.
  m.default_set = {"default", "", {"allow-a", "wide"}};
  m.permissions["allow-a"] = {"allow-a", {"a"}, {}, std::nullopt, std::nullopt};
  m.permissions["deny-b"] = {"deny-b", {}, {"b"}, std::nullopt, std::nullopt};
  // scope-x names no commands but carries both an allow and a deny scope value, which land in the
  // service's global scope.
  m.permissions["scope-x"] = {"scope-x", {}, {}, std::vector<ScopeValue>{{"$X"}}, std::vector<ScopeValue>{{"$X/secret"}}};
  m.permissions["b-in-y"] = {"b-in-y", {"b"}, {}, std::vector<ScopeValue>{{"$Y"}}, std::nullopt};
  // Refers to b-in-y with its manifest prefix, and pulls in a denial and a scope alongside it.
  m.groups["wide"] = {"wide", "", {"deny-b", "scope-x", "svc:b-in-y"}};
  // loop and inner refer to each other, forming a cycle that resolution must detect.
  m.groups["loop"] = {"loop", "", {"allow-a", "inner"}};
  m.groups["inner"] = {"inner", "", {"loop"}};
  c.emplace("svc", std::move(m));
  return c;
}

// Capability in a local context for the window "main" and no webviews, granting the given
// permissions.
Capability capability_for(std::vector<std::string> permissions) {
  return {"test", LocalContext{}, {"main"}, {}, std::move(permissions)};
}

// Trace: svc:default gives allow-a, so a is granted. wide then gives deny-b, so b is denied;
// scope-x, so svc's global scope becomes allow $X and deny $X/secret; and b-in-y, so b is granted
// with scope $Y under a scope id. b therefore appears in both allowed and denied.
TEST(ResolveGrants, CarriesDenialsAndScopes) {
  const Capability cap = capability_for({"svc:default"});
  const CommandGrantTable table = resolve_grants(small_catalogue(), std::span(&cap, 1));
  ASSERT_EQ(table.allowed.size(), 2u);
  EXPECT_EQ(table.allowed.at("plugin:svc|a").size(), 1u);
  ASSERT_EQ(table.denied.size(), 1u);
  EXPECT_TRUE(table.denied.contains("plugin:svc|b"));
  const auto& svc = table.global_scopes.at("svc");
  EXPECT_EQ(svc.allow, (std::vector<ScopeValue>{{"$X"}}));
  EXPECT_EQ(svc.deny, (std::vector<ScopeValue>{{"$X/secret"}}));
  const CommandGrant& scoped = table.allowed.at("plugin:svc|b").at(0);
  ASSERT_TRUE(scoped.scope_id);
  EXPECT_EQ(table.command_scopes.at(*scoped.scope_id).allow, (std::vector<ScopeValue>{{"$Y"}}));
}

TEST(ResolveGrants, RefusesFaultyGrants) {
  // Each case pairs the permission list with a fragment the error message must contain. Bare
  // "allow-a" has no manifest prefix, and loop fails through inner.
  const std::pair<std::vector<std::string>, std::string_view> cases[] = {
      {{"svc:missing"}, "unknown permission"},
      {{"other:default"}, "unknown permission manifest"},
      {{"svc:loop"}, "contains itself"},
      {{"allow-a"}, "without a manifest"},
  };
  const PermissionCatalogue catalogue = small_catalogue();
  for (const auto& [permissions, message] : cases) {
    const Capability cap = capability_for(permissions);
    try {
      resolve_grants(catalogue, std::span(&cap, 1));
      ADD_FAILURE() << permissions[0] << " resolved";
    } catch (const GrantError& e) {
      EXPECT_NE(std::string(e.what()).find(message), std::string::npos) << e.what();
    }
  }
  // A bad window label is refused with the same GrantError as faulty permission references.
  Capability bad_label = capability_for({"svc:allow-a"});
  bad_label.windows = {"\xff"};
  EXPECT_THROW(resolve_grants(catalogue, std::span(&bad_label, 1)), GrantError);
}

}  // namespace
}  // namespace tabrin::config
