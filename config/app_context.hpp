#pragma once

#include <filesystem>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "config/assets/asset_table.hpp"
#include "config/icon/window_icon.hpp"
#include "config/permissions/model.hpp"
#include "config/semver.hpp"
#include "config/url.hpp"

namespace tabrin::config {

// The system's ordinary title bar and scroll bars.
enum class TitleBarStyle { visible };
enum class ScrollBarStyle { system };

struct WindowSpec {
  std::string label;
  std::string url;  // a path into the embedded front end
  std::string title;
  double width = 0;
  double height = 0;

  bool create = true;
  bool resizable = true;
  bool maximizable = true;
  bool minimizable = true;
  bool closable = true;
  bool focus = true;  // takes the focus when shown
  bool focusable = true;
  bool visible = true;
  bool decorations = true;
  bool shadow = true;
  bool allow_link_preview = true;
  TitleBarStyle title_bar_style = TitleBarStyle::visible;
  ScrollBarStyle scroll_bar_style = ScrollBarStyle::system;

  bool drag_drop_enabled = false;  // file drops go to the page, not to the window
  bool center = false;
  bool fullscreen = false;
  bool transparent = false;
  bool maximized = false;
  bool always_on_top = false;
  bool always_on_bottom = false;
  bool visible_on_all_workspaces = false;
  bool content_protected = false;
  bool skip_taskbar = false;
  bool hidden_title = false;
  bool incognito = false;
  bool zoom_hotkeys_enabled = false;
  bool browser_extensions_enabled = false;
  bool use_https_scheme = false;
  bool javascript_disabled = false;
};

struct BuiltInConfig {
  std::string product_name;
  std::string version;
  std::string identifier;
  std::vector<WindowSpec> windows;
  std::optional<std::string> content_security_policy;      // none
  std::optional<std::string> dev_content_security_policy;  // none, in development too
  ParsedUrl dev_server_url;  // the page is served from the asset table, never from here
  std::filesystem::path frontend_dist;
  std::vector<std::string> bundle_icons;
};

struct AppPackageInfo {
  std::string name;
  SemanticVersion version;
  std::string authors;
  std::string_view description;
  std::string_view package_name;
};

enum class BridgeMode { plain };

struct AppContext {
  BuiltInConfig config;
  AppPackageInfo package_info;
  std::optional<std::string> extra;  // unused by this program, left absent
  WindowIcon default_window_icon;
  PermissionAuthority authority;
  std::unique_ptr<Assets> assets;
  BridgeMode bridge_mode = BridgeMode::plain;
};

inline constexpr std::string_view main_window_label = "main";

// A built-in text that fails to parse (URL, version, window pattern). Fatal for the program.
struct ContextBuildError : std::runtime_error {
  using std::runtime_error::runtime_error;
};

// Assembles the whole built-in context; the lent table is copied into a box of its own.
// Throws ContextBuildError.
AppContext build_app_context(const AssetTable& assets);

}  // namespace tabrin::config
