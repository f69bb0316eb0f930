/*
 * Assembles the program's fixed application context from compile-time constants: the single main
 * window, the development server address, the bundle icons, the package information, the default
 * window icon, the permission authority and a boxed copy of the asset table. A built-in text that
 * fails to parse and a GrantError raised while building the authority are both turned into
 * ContextBuildError. The caller therefore meets one exception type for any fault in the built-in
 * configuration.
 */
#include "config/app_context.hpp"

#include "config/permissions/resolve.hpp"

namespace tabrin::config {
namespace {

constexpr std::string_view product_name = "Tabrin";
constexpr std::string_view product_version = "1.0.0";
constexpr std::string_view identifier = "dev.tabrin.desktop";
constexpr std::string_view dev_server_address = "http://localhost:5173/";
constexpr std::string_view frontend_dist = "../dist";
constexpr std::string_view package_description = "Tabrin Desktop - Apache Parquet file viewer";
constexpr std::string_view package_name = "tabrin-desktop";
constexpr double window_width = 1200;
constexpr double window_height = 800;

// This is the only window in the config; every WindowSpec field not set here keeps its declared
// default.
WindowSpec main_window() {
  WindowSpec window;
  window.label = main_window_label;
  window.url = "index.html";
  window.title = product_name;
  window.width = window_width;
  window.height = window_height;
  return window;
}

}  // namespace

AppContext build_app_context(const AssetTable& assets) {
  BuiltInConfig config;
  config.product_name = product_name;
  config.version = product_version;
  config.identifier = identifier;
  config.windows.push_back(main_window());

  // The constant address is parsed at run time, so a malformed text surfaces as an exception when
  // the context is built.
  auto url = parse_url(dev_server_address);
  if (!url) throw ContextBuildError("the development server address is not a URL");
  config.dev_server_url = std::move(*url);
  config.frontend_dist = std::filesystem::path(frontend_dist);
  config.bundle_icons = {"icons/32x32.png", "icons/128x128.png", "icons/128x128@2x.png",
                         "icons/icon.icns", "icons/icon.ico"};
  config.content_security_policy = std::nullopt;
  config.dev_content_security_policy = std::nullopt;

  // The context owns its own copy of the lent table, so the caller's table object need not outlive
  // it. The copy holds only spans over constant data.
  auto boxed_assets = std::make_unique<AssetTable>(assets);

  // The version text is stored as given in the config, and parsed here into its semantic form for
  // the package information.
  auto version = parse_semantic_version(product_version);
  if (!version) throw ContextBuildError("the product version is not a semantic version");
  // The authors field is left empty. The description and package name are views over the
  // constants, which live for the whole program.
  AppPackageInfo package{std::string(product_name), std::move(*version), "", package_description,
                         package_name};

  // The authority is default-constructed first so the try block can assign to it. A GrantError is
  // rethrown as ContextBuildError, keeping its message.
  PermissionAuthority authority;
  try {
    authority = build_permission_authority();
  } catch (const GrantError& e) {
    throw ContextBuildError(e.what());
  }

  return AppContext{
      .config = std::move(config),
      .package_info = std::move(package),
      .extra = std::nullopt,
      .default_window_icon = default_window_icon(),
      .authority = std::move(authority),
      .assets = std::move(boxed_assets),
      .bridge_mode = BridgeMode::plain,
  };
}

}  // namespace tabrin::config
