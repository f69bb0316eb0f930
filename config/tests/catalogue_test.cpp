/*
 * Checks the permission catalogue from build_permission_catalogue against fixed expectations.
 * These cover manifest names and iteration order, per-manifest counts, default-set members, grand
 * totals, the allow/deny pairing for each command, the file-service bundles and scopes, and the
 * command_key naming rule. The fixture builds the catalogue once in a function-local static and
 * every test only reads it. Tests walk the catalogue in its iteration order, so expected_counts
 * must keep that order.
 */
#include "config/permissions/catalogue.hpp"

#include <gtest/gtest.h>

#include <algorithm>

namespace tabrin::config {
namespace {

class CatalogueTest : public ::testing::Test {
 protected:
  // Built on first use and kept for the rest of the test program, so the catalogue is constructed
  // only once however many tests run.
  static const PermissionCatalogue& catalogue() {
    static const PermissionCatalogue c = build_permission_catalogue();
    return c;
  }
  // Dereferences find without a check, so the name must exist in the catalogue.
  static const PermissionManifest& manifest(std::string_view name) {
    return catalogue().find(name)->second;
  }
};

// Expected sizes for one manifest: its permissions, its groups and the members of its default set.
struct ManifestCounts {
  std::string_view name;
  std::size_t permissions;
  std::size_t groups;
  std::size_t default_members;
};

// Listed in the catalogue's iteration order. "core" comes before "core:app" because a prefix sorts
// first, and the "core:" names come before "dialog" and "fs". Only "fs" has groups.
constexpr ManifestCounts expected_counts[] = {
    {"core", 0, 0, 9},          {"core:app", 28, 0, 7},      {"core:event", 8, 0, 4},
    {"core:image", 10, 0, 5},   {"core:menu", 44, 0, 22},    {"core:path", 16, 0, 8},
    {"core:resources", 2, 0, 1}, {"core:tray", 22, 0, 11},   {"core:webview", 36, 0, 4},
    {"core:window", 152, 0, 26}, {"dialog", 10, 0, 5},       {"fs", 136, 151, 3},
};

// Walks the catalogue and the expected table in step. The size assertion first guarantees the
// iterator never passes end.
TEST_F(CatalogueTest, HoldsTheTwelveManifestsInNameOrder) {
  ASSERT_EQ(catalogue().size(), std::size(expected_counts));
  auto it = catalogue().begin();
  for (const ManifestCounts& expected : expected_counts) {
    SCOPED_TRACE(expected.name);
    EXPECT_EQ(it->first, expected.name);
    EXPECT_EQ(it->second.permissions.size(), expected.permissions);
    EXPECT_EQ(it->second.groups.size(), expected.groups);
    EXPECT_EQ(it->second.default_set.identifier, "default");
    EXPECT_EQ(it->second.default_set.permissions.size(), expected.default_members);
    ++it;
  }
}

// The default sets that are not simply every allow permission of their manifest, in order.
TEST_F(CatalogueTest, DefaultSetsListTheirMembersInOrder) {
  // The "core" default set names the other core manifests' default sets with their prefix, while
  // the other sets name identifiers within their own manifest.
  const std::pair<std::string_view, std::vector<std::string>> cases[] = {
      {"core",
       {"core:path:default", "core:event:default", "core:window:default", "core:webview:default",
        "core:app:default", "core:image:default", "core:resources:default", "core:menu:default",
        "core:tray:default"}},
      {"core:app",
       {"allow-version", "allow-name", "allow-shell-version", "allow-identifier", "allow-bundle-type",
        "allow-register-listener", "allow-remove-listener"}},
      {"core:event", {"allow-listen", "allow-unlisten", "allow-emit", "allow-emit-to"}},
      {"core:image", {"allow-new", "allow-from-bytes", "allow-from-path", "allow-rgba", "allow-size"}},
      {"core:resources", {"allow-close"}},
      {"core:webview",
       {"allow-get-all-webviews", "allow-webview-position", "allow-webview-size",
        "allow-internal-toggle-devtools"}},
      {"dialog", {"allow-ask", "allow-confirm", "allow-message", "allow-save", "allow-open"}},
      {"fs", {"create-app-specific-dirs", "read-app-specific-dirs-recursive", "deny-default"}},
  };
  for (const auto& [name, members] : cases) {
    EXPECT_EQ(manifest(name).default_set.permissions, members) << name;
  }
}

// Sums over all manifests. Along the way it asserts that no permission carries a deny scope and
// that no group has a description.
TEST_F(CatalogueTest, TotalsMatchTheCatalogue) {
  std::size_t permissions = 0, groups = 0, scope_values = 0;
  for (const auto& [name, m] : catalogue()) {
    permissions += m.permissions.size();
    groups += m.groups.size();
    for (const auto& [id, entry] : m.permissions) {
      if (entry.scope_allow) scope_values += entry.scope_allow->size();
      EXPECT_FALSE(entry.scope_deny) << id;
    }
    for (const auto& [id, group] : m.groups) EXPECT_EQ(group.description, "") << id;
  }
  EXPECT_EQ(permissions, 464u);
  EXPECT_EQ(groups, 151u);
  // Counts individual ScopeValue entries across every allow scope, not the permissions that have
  // one.
  EXPECT_EQ(scope_values, 145u);
}

// Every "allow-x"/"deny-x" pair allows or denies exactly command x, but for the two in "fs" that
// reach further.
TEST_F(CatalogueTest, EachCommandHasItsAllowAndDenyPair) {
  // The two exceptions, keyed as "<manifest>:<allow id>" so they can be matched below.
  const std::map<std::string, std::vector<std::string>> wider = {
      {"fs:allow-read-text-file-lines", {"read_text_file_lines", "read_text_file_lines_next"}},
      {"fs:allow-write-file", {"write_file", "open", "write"}},
  };
  std::size_t commands = 0;
  for (const auto& [name, m] : catalogue()) {
    for (const auto& [id, entry] : m.permissions) {
      // Only deny permissions that name commands drive the check. Deny entries without commands,
      // such as the fs webview-data ones, are skipped.
      if (!id.starts_with("deny-") || entry.commands_deny.empty()) continue;
      ASSERT_EQ(entry.commands_deny.size(), 1u) << id;
      EXPECT_TRUE(entry.commands_allow.empty()) << id;
      const std::string& command = entry.commands_deny[0];
      ++commands;
      // substr(5) drops "deny-", so "deny-read-file" pairs with "allow-read-file".
      std::string allow = "allow-" + id.substr(5);
      const auto a = m.permissions.find(allow);
      ASSERT_NE(a, m.permissions.end()) << allow;
      EXPECT_TRUE(a->second.commands_deny.empty());
      const auto w = wider.find(name + ":" + allow);
      EXPECT_EQ(a->second.commands_allow,
                w == wider.end() ? std::vector<std::string>{command} : w->second)
          << allow;
      // The identifier is the command with underscores turned into hyphens. For example, command
      // read_text_file must come from "deny-read-text-file".
      std::string suffix = command;
      std::replace(suffix.begin(), suffix.end(), '_', '-');
      EXPECT_EQ(id, "deny-" + suffix);
    }
  }
  // The sum is 189. For each core manifest and for dialog, the addend is half its permission count
  // (core:app has 28 permissions and 14 pairs). fs contributes 25 pairs among its 136 permissions.
  EXPECT_EQ(commands, 14u + 4 + 5 + 22 + 8 + 1 + 11 + 18 + 76 + 5 + 25);
}

TEST_F(CatalogueTest, FileServiceBundlesAndScopes) {
  const PermissionManifest& fs = manifest("fs");
  // Dereferences find directly, so every id passed in must exist.
  const auto commands = [&](std::string_view id) { return fs.permissions.find(id)->second.commands_allow; };
  EXPECT_EQ(commands("read-meta"),
            (std::vector<std::string>{"read_dir", "stat", "lstat", "fstat", "exists", "size"}));
  EXPECT_EQ(commands("create-app-specific-dirs"),
            (std::vector<std::string>{"mkdir", "scope-app-index"}));
  // Scope permission ids can appear inside a bundle's command list, as here and in
  // create-app-specific-dirs above.
  EXPECT_EQ(commands("read-app-specific-dirs-recursive").back(), "scope-app-recursive");
  EXPECT_EQ(commands("read-all").size(), 14u);
  EXPECT_EQ(commands("write-files").size(), commands("write-all").size() - 1);
  EXPECT_TRUE(commands("scope").empty());
  // The "scope" permission carries neither commands nor allow values.
  EXPECT_FALSE(fs.permissions.find("scope")->second.scope_allow);

  const auto scope = [&](std::string_view id) { return *fs.permissions.find(id)->second.scope_allow; };
  EXPECT_EQ(scope("scope-home"), (std::vector<ScopeValue>{{"$HOME"}, {"$HOME/*"}}));
  EXPECT_EQ(scope("scope-temp-index"), (std::vector<ScopeValue>{{"$TEMP"}}));
  EXPECT_EQ(scope("scope-video-recursive"), (std::vector<ScopeValue>{{"$VIDEO"}, {"$VIDEO/**"}}));
  EXPECT_EQ(scope("scope-app-index"),
            (std::vector<ScopeValue>{{"$APPCONFIG"}, {"$APPDATA"}, {"$APPLOCALDATA"}, {"$APPCACHE"}, {"$APPLOG"}}));
  EXPECT_EQ(scope("scope-app-recursive").size(), 10u);
  EXPECT_EQ(scope("scope-app-recursive")[1].path, "$APPCONFIG/**");

  EXPECT_EQ(fs.groups.find("allow-download-meta-recursive")->second.permissions,
            (std::vector<std::string>{"read-meta", "scope-download-recursive"}));
  EXPECT_EQ(fs.groups.find("allow-app-write")->second.permissions,
            (std::vector<std::string>{"write-all", "scope-app"}));
  EXPECT_EQ(fs.groups.find("deny-default")->second.permissions,
            (std::vector<std::string>{"deny-webview-data-linux", "deny-webview-data-windows"}));
  // Both deny-webview permissions are empty: they have no commands in either direction and no
  // allow scope.
  for (std::string_view id : {"deny-webview-data-linux", "deny-webview-data-windows"}) {
    const PermissionEntry& e = fs.permissions.find(id)->second;
    EXPECT_TRUE(e.commands_allow.empty() && e.commands_deny.empty() && !e.scope_allow) << id;
  }
}

// command_key strips the "core:" prefix, so core and plugin manifests share the
// "plugin:<name>|<command>" form.
TEST(CommandKey, DropsTheCorePrefix) {
  EXPECT_EQ(command_key("core:app", "version"), "plugin:app|version");
  EXPECT_EQ(command_key("fs", "read"), "plugin:fs|read");
}

}  // namespace
}  // namespace tabrin::config
