/*
 * Tests the access check and call admission against the built-in authority and against a
 * hand-built one. The parameterised cases pair a command key and a call site with the number of
 * grants expected to match, where 0 means refused. Together they show that keys and labels match
 * exactly, with no case folding or trimming, and that only local pages of the window "main" are
 * admitted.
 */
#include "config/permissions/access.hpp"

#include <gtest/gtest.h>

#include "config/permissions/resolve.hpp"

namespace tabrin::config {
namespace {

// A function-local static builds the authority once and shares it across all tests.
const PermissionAuthority& authority() {
  static const PermissionAuthority a = build_permission_authority();
  return a;
}

CallSite main_page() { return {"main", "main", PageOrigin::embedded()}; }

struct AccessCase {
  std::string_view name;
  std::string_view key;
  CallSite site;
  // The count reflects duplicates. A command reached through several of the main capability's
  // permissions, such as read_file with 3, gets one grant per reach.
  std::size_t grants;  // 0: refused
};

void PrintTo(const AccessCase& c, std::ostream* os) { *os << c.key << " from " << c.site.window_label; }

class AccessCheck : public ::testing::TestWithParam<AccessCase> {};

TEST_P(AccessCheck, AdmitsOnlyGrantedCallsFromTheMainWindow) {
  const AccessCase& c = GetParam();
  const auto result = check_access(authority(), c.key, c.site);
  // A refused call yields an empty result, whose absence is checked; otherwise the number of
  // matching grants must equal the expected count.
  if (c.grants == 0) {
    EXPECT_FALSE(result);
  } else {
    ASSERT_TRUE(result);
    EXPECT_EQ(result->size(), c.grants);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, AccessCheck,
    ::testing::Values(
        AccessCase{"read", "plugin:fs|read", main_page(), 1},
        AccessCase{"stat", "plugin:fs|stat", main_page(), 1},
        AccessCase{"open", "plugin:fs|open", main_page(), 1},
        AccessCase{"seek", "plugin:fs|seek", main_page(), 1},
        AccessCase{"read_file", "plugin:fs|read_file", main_page(), 3},
        AccessCase{"dialog_open", "plugin:dialog|open", main_page(), 2},
        AccessCase{"resources_close", "plugin:resources|close", main_page(), 1},
        AccessCase{"scope_name", "plugin:fs|scope-app-index", main_page(), 1},
        AccessCase{"write", "plugin:fs|write", main_page(), 0},
        AccessCase{"ftruncate", "plugin:fs|ftruncate", main_page(), 0},
        AccessCase{"remove", "plugin:fs|remove", main_page(), 0},
        AccessCase{"app_hide", "plugin:app|app_hide", main_page(), 0},
        AccessCase{"window_close", "plugin:window|close", main_page(), 0},
        AccessCase{"unknown", "plugin:nope|read", main_page(), 0},
        AccessCase{"upper_case_command", "plugin:fs|READ", main_page(), 0},
        AccessCase{"upper_case_service", "plugin:FS|read", main_page(), 0},
        AccessCase{"upper_case_prefix", "Plugin:fs|read", main_page(), 0},
        AccessCase{"trailing_space", "plugin:fs|read ", main_page(), 0},
        AccessCase{"other_window", "plugin:fs|read", {"other", "other", PageOrigin::embedded()}, 0},
        AccessCase{"label_case", "plugin:fs|read", {"Main", "Main", PageOrigin::embedded()}, 0},
        AccessCase{"window_only", "plugin:fs|read", {"main", "", PageOrigin::embedded()}, 1},
        AccessCase{"webview_label_alone", "plugin:fs|read", {"other", "main", PageOrigin::embedded()}, 0},
        AccessCase{"remote_page", "plugin:fs|read", {"main", "main", PageOrigin::remote("https://example.invalid/")}, 0}),
    [](const auto& param_info) { return std::string(param_info.param.name); });

TEST(AdmitCall, RoutesAndRefusesByName) {
  // A program command is admitted even from an unknown window on a remote page, so this route does
  // not consult the grant table.
  const CallAdmission own = admit_call(authority(), "get_cli_file_path", {"x", "x", PageOrigin::remote("https://a.invalid/")});
  EXPECT_EQ(own.route, CallRoute::program_command);
  EXPECT_TRUE(own.admitted);

  const CallAdmission channel = admit_call(authority(), bridge_channel_command, {"x", "x", PageOrigin::embedded()});
  EXPECT_EQ(channel.route, CallRoute::bridge_command);
  EXPECT_TRUE(channel.admitted);

  const CallAdmission read = admit_call(authority(), "plugin:fs|read", main_page());
  EXPECT_EQ(read.route, CallRoute::service_command);
  EXPECT_TRUE(read.admitted);
  EXPECT_EQ(read.refusal, "");

  const CallAdmission write = admit_call(authority(), "plugin:fs|write", main_page());
  EXPECT_FALSE(write.admitted);
  // The refusal text is matched exactly, so any change to its wording breaks this test.
  EXPECT_EQ(write.refusal, "Command plugin:fs|write not allowed by ACL");
}

// A grant in both tables is refused: the denied table is consulted first.
TEST(CheckAccess, DeniedTableWinsAndPatternsApply) {
  PermissionAuthority a;
  const auto local = [](std::string_view window) {
    // Builds a local-page grant with a single window pattern and no scope.
    return CommandGrant{LocalContext{}, {*GlobPattern::compile(window)}, {}, std::nullopt};
  };
  a.grants.allowed["plugin:svc|both"].push_back(local("main"));
  a.grants.denied["plugin:svc|both"].push_back(local("main"));
  a.grants.allowed["plugin:svc|wild"].push_back(local("tool-*"));
  a.grants.allowed["plugin:svc|remote"].push_back(
      {RemoteContext{*GlobPattern::compile("https://example.invalid/*")}, {*GlobPattern::compile("main")}, {}, std::nullopt});

  EXPECT_FALSE(check_access(a, "plugin:svc|both", main_page()));
  // "tool-*" fits "tool-7" but not "main".
  EXPECT_TRUE(check_access(a, "plugin:svc|wild", {"tool-7", "", PageOrigin::embedded()}));
  EXPECT_FALSE(check_access(a, "plugin:svc|wild", {"main", "", PageOrigin::embedded()}));
  EXPECT_TRUE(check_access(a, "plugin:svc|remote", {"main", "", PageOrigin::remote("https://example.invalid/page")}));
  EXPECT_FALSE(check_access(a, "plugin:svc|remote", {"main", "", PageOrigin::remote("https://other.invalid/page")}));
  // A grant for remote pages does not admit an embedded page, even in the same window.
  EXPECT_FALSE(check_access(a, "plugin:svc|remote", main_page()));
}

}  // namespace
}  // namespace tabrin::config
