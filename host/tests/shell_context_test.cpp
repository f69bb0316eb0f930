/*
 * Checks what `shell_context_from` makes of the embedded application configuration: the window
 * settings, the icon, asset lookup and the access grant. The parameterized cases vary one property
 * at a time (command key, origin kind, window label) against a caller that is otherwise allowed,
 * so each refusal can be traced to that one property.
 */
#include "host/shell_context.hpp"

#include <gtest/gtest.h>

#include "config/assets/embedded_assets.hpp"

namespace tabrin::host {
namespace {

// Both labels are "main". The tests overwrite them when they need another window.
platform::CallerInfo main_window(platform::Origin origin = {platform::Origin::Kind::local, "tabrin://localhost/index.html"}) {
  return {"main", "main", std::move(origin)};
}

TEST(ShellContext, CarriesTheWindowIconAndAssets) {
  const auto shell = shell_context_from(config::build_app_context(config::embedded_asset_table()));
  EXPECT_EQ(shell.window.label, "main");
  EXPECT_EQ(shell.window.url, "index.html");
  EXPECT_EQ(shell.window.title, "Tabrin");
  EXPECT_EQ(shell.window.width, 1200);
  EXPECT_EQ(shell.window.height, 800);
  // 4096 bytes is 32 × 32 pixels at 4 bytes per RGBA pixel.
  EXPECT_EQ(shell.icon.rgba.size(), 4096u);
  EXPECT_EQ(shell.icon.width, 32);
  const auto page = shell.assets->fetch("/index.html");
  ASSERT_TRUE(page.has_value());
  EXPECT_EQ(std::string(page->begin(), page->begin() + 15), "<!doctype html>");
  // Lookup is by exact path, so the same page without its leading slash is not found.
  EXPECT_FALSE(shell.assets->fetch("index.html").has_value());
}

struct AccessCase {
  const char* key;
  bool local;
  const char* window;
  bool allowed;
};

class ShellAccess : public ::testing::TestWithParam<AccessCase> {};

TEST_P(ShellAccess, FollowsTheGrantOfTheMainWindow) {
  // Static, so the context is built once and shared by every parameterized case.
  static const auto shell = shell_context_from(config::build_app_context(config::embedded_asset_table()));
  const auto& c = GetParam();
  auto caller = main_window(c.local ? platform::Origin{platform::Origin::Kind::local, "tabrin://localhost/"}
                                    : platform::Origin{platform::Origin::Kind::remote, "https://example.invalid/"});
  // The window and the web view get the same label, so the grant sees one consistent caller.
  caller.window_label = caller.webview_label = c.window;
  EXPECT_EQ(shell.access->allows(c.key, caller), c.allowed);
}

// The first four keys are granted. The rest show that writing is not granted, keys are
// case-sensitive, a remote origin is refused, and a window other than "main" is refused.
INSTANTIATE_TEST_SUITE_P(Cases, ShellAccess,
                         ::testing::Values(AccessCase{"plugin:fs|read", true, "main", true},
                                           AccessCase{"plugin:fs|stat", true, "main", true},
                                           AccessCase{"plugin:dialog|open", true, "main", true},
                                           AccessCase{"plugin:resources|close", true, "main", true},
                                           AccessCase{"plugin:fs|write", true, "main", false},
                                           AccessCase{"plugin:fs|Read", true, "main", false},
                                           AccessCase{"plugin:fs|read", false, "main", false},
                                           AccessCase{"plugin:fs|read", true, "other", false}));

}  // namespace
}  // namespace tabrin::host
