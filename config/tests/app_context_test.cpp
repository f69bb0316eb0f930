#include "config/app_context.hpp"

#include <gtest/gtest.h>

#include "config/assets/embedded_assets.hpp"

namespace tabrin::config {
namespace {

TEST(BuildAppContext, AssemblesTheBuiltInConfiguration) {
  const AppContext context = build_app_context(embedded_asset_table());
  const BuiltInConfig& config = context.config;
  EXPECT_EQ(config.product_name, "Tabrin");
  EXPECT_EQ(config.version, "1.0.0");
  EXPECT_FALSE(config.identifier.empty());
  EXPECT_FALSE(config.content_security_policy);
  EXPECT_EQ(config.dev_server_url.scheme, "http");
  EXPECT_EQ(config.dev_server_url.host, "localhost");
  EXPECT_EQ(config.frontend_dist, "../dist");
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
  EXPECT_TRUE(window.resizable && window.visible && window.decorations && window.focus && window.create);
  EXPECT_FALSE(window.drag_drop_enabled || window.center || window.fullscreen || window.maximized ||
               window.zoom_hotkeys_enabled || window.use_https_scheme || window.javascript_disabled);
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
  EXPECT_EQ(context.default_window_icon.rgba.data(), default_window_icon().rgba.data());
  EXPECT_EQ(context.authority.manifests.size(), 12u);
  EXPECT_EQ(context.authority.grants.allowed.size(), 110u);
  EXPECT_EQ(context.bridge_mode, BridgeMode::plain);

  ASSERT_TRUE(context.assets);
  context.assets->prepare();
  EXPECT_EQ(context.assets->fetch_asset("/index.html"), embedded_asset_table().fetch_asset("/index.html"));
  EXPECT_EQ(context.assets->list_assets().size(), 2u);
  EXPECT_EQ(context.assets->script_hashes_for("/index.html").size(), 1u);
  // The box refers to the same constant data as the table it was lent.
  EXPECT_EQ(context.assets->list_assets()[0].stored.data(),
            embedded_asset_table().list_assets()[0].stored.data());
}

}  // namespace
}  // namespace tabrin::config
