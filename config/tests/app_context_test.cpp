/*
 * Builds the application context from the embedded asset table and checks what it carries: fixed
 * configuration values, every boolean window setting, the package information and the permission
 * authority's sizes. It also checks that assets are served from the same constant data as the
 * table.
 */
#include "config/app_context.hpp"

#include <gtest/gtest.h>

#include "config/assets/embedded_assets.hpp"

namespace tabrin::config {
namespace {

// Pairs a pointer to a boolean member of WindowSpec with its expected value. The loop reads each
// one through window.*member and tags a failure with the name.
struct WindowSetting {
  std::string_view name;
  bool WindowSpec::*member;
  bool on;
};

// A boolean later added to WindowSpec goes unchecked unless a row is added here.
constexpr WindowSetting window_settings[] = {
    {"create", &WindowSpec::create, true},
    {"resizable", &WindowSpec::resizable, true},
    {"maximizable", &WindowSpec::maximizable, true},
    {"minimizable", &WindowSpec::minimizable, true},
    {"closable", &WindowSpec::closable, true},
    {"focus", &WindowSpec::focus, true},
    {"focusable", &WindowSpec::focusable, true},
    {"visible", &WindowSpec::visible, true},
    {"decorations", &WindowSpec::decorations, true},
    {"shadow", &WindowSpec::shadow, true},
    {"allow_link_preview", &WindowSpec::allow_link_preview, true},
    {"drag_drop_enabled", &WindowSpec::drag_drop_enabled, false},
    {"center", &WindowSpec::center, false},
    {"fullscreen", &WindowSpec::fullscreen, false},
    {"transparent", &WindowSpec::transparent, false},
    {"maximized", &WindowSpec::maximized, false},
    {"always_on_top", &WindowSpec::always_on_top, false},
    {"always_on_bottom", &WindowSpec::always_on_bottom, false},
    {"visible_on_all_workspaces", &WindowSpec::visible_on_all_workspaces, false},
    {"content_protected", &WindowSpec::content_protected, false},
    {"skip_taskbar", &WindowSpec::skip_taskbar, false},
    {"hidden_title", &WindowSpec::hidden_title, false},
    {"incognito", &WindowSpec::incognito, false},
    {"zoom_hotkeys_enabled", &WindowSpec::zoom_hotkeys_enabled, false},
    {"browser_extensions_enabled", &WindowSpec::browser_extensions_enabled, false},
    {"use_https_scheme", &WindowSpec::use_https_scheme, false},
    {"javascript_disabled", &WindowSpec::javascript_disabled, false},
};

TEST(BuildAppContext, AssemblesTheBuiltInConfiguration) {
  const AppContext context = build_app_context(embedded_asset_table());
  const BuiltInConfig& config = context.config;
  EXPECT_EQ(config.product_name, "Tabrin");
  EXPECT_EQ(config.version, "1.0.0");
  EXPECT_FALSE(config.identifier.empty());
  // Neither security policy is set.
  EXPECT_FALSE(config.content_security_policy);
  EXPECT_FALSE(config.dev_content_security_policy);
  EXPECT_EQ(config.dev_server_url.scheme, "http");
  EXPECT_EQ(config.dev_server_url.host, "localhost");
  EXPECT_EQ(config.frontend_dist, std::filesystem::path("../dist"));
  EXPECT_EQ(config.bundle_icons,
            (std::vector<std::string>{"icons/32x32.png", "icons/128x128.png", "icons/128x128@2x.png",
                                      "icons/icon.icns", "icons/icon.ico"}));

  ASSERT_EQ(config.windows.size(), 1u);
  const WindowSpec& window = config.windows[0];
  EXPECT_EQ(window.label, "main");
  EXPECT_EQ(window.url, "index.html");
  EXPECT_EQ(window.title, "Tabrin");
  EXPECT_EQ(window.width, 1200.0);
  EXPECT_EQ(window.height, 800.0);
  EXPECT_EQ(window.title_bar_style, TitleBarStyle::visible);
  EXPECT_EQ(window.scroll_bar_style, ScrollBarStyle::system);
  for (const WindowSetting& setting : window_settings) {
    EXPECT_EQ(window.*setting.member, setting.on) << setting.name;
  }
}

TEST(BuildAppContext, CarriesPackageIconGrantAndAssets) {
  AppContext context = build_app_context(embedded_asset_table());
  const AppPackageInfo& package = context.package_info;
  EXPECT_EQ(package.name, "Tabrin");
  EXPECT_EQ(package.version, (SemanticVersion{1, 0, 0, "", ""}));
  EXPECT_EQ(package.authors, "");
  EXPECT_EQ(package.description, "Tabrin Desktop - Apache Parquet file viewer");
  EXPECT_EQ(package.package_name, "tabrin-desktop");

  EXPECT_FALSE(context.extra);
  // The test expects the context's icon to point at the same pixel buffer as default_window_icon.
  EXPECT_EQ(context.default_window_icon.rgba.data(), default_window_icon().rgba.data());
  // The authority must hold the catalogue's 12 manifests and exactly 110 allowed command keys from
  // resolving main.
  EXPECT_EQ(context.authority.manifests.size(), 12u);
  EXPECT_EQ(context.authority.grants.allowed.size(), 110u);
  EXPECT_EQ(context.bridge_mode, BridgeMode::plain);

  ASSERT_TRUE(context.assets);
  // prepare is called before any fetch, listing or hash lookup.
  context.assets->prepare();
  EXPECT_EQ(context.assets->fetch_asset("/index.html"), embedded_asset_table().fetch_asset("/index.html"));
  EXPECT_EQ(context.assets->list_assets().size(), 2u);
  // index.html must carry exactly one script hash.
  EXPECT_EQ(context.assets->script_hashes_for("/index.html").size(), 1u);
  // The box refers to the same constant data as the table it was lent.
  EXPECT_EQ(context.assets->list_assets()[0].stored.data(),
            embedded_asset_table().list_assets()[0].stored.data());
}

}  // namespace
}  // namespace tabrin::config
