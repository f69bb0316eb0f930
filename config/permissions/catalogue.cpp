/*
 * Builds the built-in permission catalogue: a map from a manifest name ("core", "core:app" through
 * "core:window", "dialog", "fs") to the permissions, groups and default set that the manifest
 * offers. Most manifests come from manifest_of_commands, which gives each listed command one allow
 * and one deny permission and takes the default set it is given. The "fs" manifest adds command
 * bundles and, for each base directory, scope permissions that list path variables, with groups
 * that pair a bundle with a scope. command_key builds the "plugin:service|command" key that the
 * access check compares against.
 */
#include "config/permissions/catalogue.hpp"

#include <array>
#include <initializer_list>
#include <span>

namespace tabrin::config {
namespace {

using Names = std::span<const std::string_view>;
using NameList = std::initializer_list<std::string_view>;

// command_key strips this prefix, so a core service's keys take the same form as those of "dialog"
// or "fs".
constexpr std::string_view core_prefix = "core:";

// Permission identifiers use hyphens where command names use underscores; for example,
// "read_text_file" gives "read-text-file".
std::string permission_suffix(std::string_view command) {
  std::string id(command);
  for (char& c : id) {
    if (c == '_') c = '-';
  }
  return id;
}

// For example, "set_title" gives "allow-set-title".
std::string allow_id(std::string_view command) { return "allow-" + permission_suffix(command); }

std::vector<std::string> strings(NameList names) { return {names.begin(), names.end()}; }

// Entries are keyed by their own identifier, and a later entry with the same identifier replaces
// the earlier one. fs_manifest relies on this to widen "allow-read-text-file-lines" and
// "allow-write-file" after manifest_of_commands has added their one-command forms.
void add_entry(PermissionManifest& manifest, PermissionEntry entry) {
  std::string id = entry.identifier;
  manifest.permissions.insert_or_assign(std::move(id), std::move(entry));
}

// A group with the same identifier is replaced in the same way; the group's description is left
// empty.
void add_group(PermissionManifest& manifest, std::string id, std::vector<std::string> members) {
  manifest.groups.insert_or_assign(id, PermissionGroup{id, "", std::move(members)});
}

// One allow and one deny permission for each command.
PermissionManifest manifest_of_commands(Names commands, std::vector<std::string> default_set) {
  // The default set is always named "default" and has an empty description.
  PermissionManifest manifest;
  manifest.default_set = {"default", "", std::move(default_set)};
  for (std::string_view command : commands) {
    // An entry's fields, as this file fills them, are: identifier, allowed commands, denied
    // commands and scope values (scope_entry fills that fourth slot). Each command therefore gets
    // an allow entry naming it in the allow list and a deny entry naming it in the deny list.
    add_entry(manifest, {allow_id(command), {std::string(command)}, {}, std::nullopt, std::nullopt});
    add_entry(manifest, {"deny-" + permission_suffix(command), {}, {std::string(command)},
                         std::nullopt, std::nullopt});
  }
  return manifest;
}

// Lists the allow identifiers for all the given commands, for manifests whose default set allows
// everything.
std::vector<std::string> allow_ids(Names commands) {
  std::vector<std::string> ids;
  for (std::string_view c : commands) ids.push_back(allow_id(c));
  return ids;
}

// The last name is the shell's version command; the "core:app" default set below includes its
// allow permission.
constexpr std::string_view app_commands[] = {
    "app_hide", "app_show", "bundle_type", "default_window_icon", "fetch_data_store_identifiers",
    "identifier", "name", "register_listener", "remove_data_store", "remove_listener",
    "set_app_theme", "set_dock_visibility", "version", shell_version_command};

// Each of the four event commands gets an allow permission, and the default set allows all four.
constexpr std::string_view event_commands[] = {"emit", "emit_to", "listen", "unlisten"};

constexpr std::string_view image_commands[] = {"from_bytes", "from_path", "new", "rgba", "size"};

constexpr std::string_view menu_commands[] = {
    "append", "create_default", "get", "insert", "is_checked", "is_enabled", "items", "new",
    "popup", "prepend", "remove", "remove_at", "set_accelerator", "set_as_app_menu",
    "set_as_help_menu_for_nsapp", "set_as_window_menu", "set_as_windows_menu_for_nsapp",
    "set_checked", "set_enabled", "set_icon", "set_text", "text"};

constexpr std::string_view path_commands[] = {"basename", "dirname", "extname", "is_absolute",
                                 "join", "normalize", "resolve", "resolve_directory"};

constexpr std::string_view tray_commands[] = {
    "get_by_id", "new", "remove_by_id", "set_icon", "set_icon_as_template", "set_menu",
    "set_show_menu_on_left_click", "set_temp_dir_path", "set_title", "set_tooltip", "set_visible"};

constexpr std::string_view webview_commands[] = {
    "clear_all_browsing_data", "create_webview", "create_webview_window", "get_all_webviews",
    "internal_toggle_devtools", "print", "reparent", "set_webview_auto_resize",
    "set_webview_background_color", "set_webview_focus", "set_webview_position",
    "set_webview_size", "set_webview_zoom", "webview_close", "webview_hide", "webview_position",
    "webview_show", "webview_size"};

// Each window command gets both permissions, but the default set is built only from the shorter
// list that follows.
constexpr std::string_view window_commands[] = {
    "available_monitors", "center", "close", "create", "current_monitor", "cursor_position",
    "destroy", "get_all_windows", "hide", "inner_position", "inner_size",
    "internal_toggle_maximize", "is_always_on_top", "is_closable", "is_decorated", "is_enabled",
    "is_focused", "is_fullscreen", "is_maximizable", "is_maximized", "is_minimizable",
    "is_minimized", "is_resizable", "is_visible", "maximize", "minimize", "monitor_from_point",
    "outer_position", "outer_size", "primary_monitor", "request_user_attention", "scale_factor",
    "set_always_on_bottom", "set_always_on_top", "set_background_color", "set_badge_count",
    "set_badge_label", "set_closable", "set_content_protected", "set_cursor_grab",
    "set_cursor_icon", "set_cursor_position", "set_cursor_visible", "set_decorations",
    "set_effects", "set_enabled", "set_focus", "set_focusable", "set_fullscreen", "set_icon",
    "set_ignore_cursor_events", "set_max_size", "set_maximizable", "set_min_size",
    "set_minimizable", "set_overlay_icon", "set_position", "set_progress_bar", "set_resizable",
    "set_shadow", "set_simple_fullscreen", "set_size", "set_size_constraints",
    "set_skip_taskbar", "set_theme", "set_title", "set_title_bar_style",
    "set_visible_on_all_workspaces", "show", "start_dragging", "start_resize_dragging", "theme",
    "title", "toggle_maximize", "unmaximize", "unminimize"};

// The window commands that only read the window's state, which the default set allows.
constexpr std::string_view window_default_commands[] = {
    "available_monitors", "current_monitor", "cursor_position", "get_all_windows",
    "inner_position", "inner_size", "internal_toggle_maximize", "is_always_on_top",
    "is_closable", "is_decorated", "is_enabled", "is_focused", "is_fullscreen",
    "is_maximizable", "is_maximized", "is_minimizable", "is_minimized", "is_resizable",
    "is_visible", "monitor_from_point", "outer_position", "outer_size", "primary_monitor",
    "scale_factor", "theme", "title"};

// A single command, which the "core:resources" default set allows.
constexpr std::string_view resources_commands[] = {"close"};

constexpr std::string_view dialog_commands[] = {"ask", "confirm", "message", "open", "save"};

constexpr std::string_view fs_commands[] = {
    "copy_file", "create", "exists", "fstat", "ftruncate", "lstat", "mkdir", "open", "read",
    "read_dir", "read_file", "read_text_file", "read_text_file_lines",
    "read_text_file_lines_next", "remove", "rename", "seek", "size", "stat", "truncate",
    "unwatch", "watch", "write", "write_file", "write_text_file"};

// Pairs a base directory name with the path variable its scope permissions list.
struct BaseDirectory {
  std::string_view base;
  std::string_view variable;
};

// The array's size must equal the number of pairs given. A shortfall would leave value-initialized
// pairs with empty views, which would then add permissions named "scope-" and "allow--read".
constexpr std::array<BaseDirectory, 24> base_directories{{
    {"appcache", "$APPCACHE"}, {"appconfig", "$APPCONFIG"}, {"appdata", "$APPDATA"},
    {"applocaldata", "$APPLOCALDATA"}, {"applog", "$APPLOG"}, {"audio", "$AUDIO"},
    {"cache", "$CACHE"}, {"config", "$CONFIG"}, {"data", "$DATA"}, {"desktop", "$DESKTOP"},
    {"document", "$DOCUMENT"}, {"download", "$DOWNLOAD"}, {"exe", "$EXE"}, {"font", "$FONT"},
    {"home", "$HOME"}, {"localdata", "$LOCALDATA"}, {"log", "$LOG"}, {"picture", "$PICTURE"},
    {"public", "$PUBLIC"}, {"resource", "$RESOURCE"}, {"runtime", "$RUNTIME"},
    {"temp", "$TEMP"}, {"template", "$TEMPLATE"}, {"video", "$VIDEO"},
}};

// "app" stands for these five application folders, in this order.
constexpr std::array<std::string_view, 5> app_folders{"$APPCONFIG", "$APPDATA", "$APPLOCALDATA",
                                                      "$APPCACHE", "$APPLOG"};

PermissionEntry scope_entry(std::string id, const std::vector<std::string_view>& variables,
                            std::string_view suffix) {
  std::vector<ScopeValue> values;
  for (std::string_view v : variables) {
    values.push_back({std::string(v)});
    if (!suffix.empty()) values.push_back({std::string(v) + std::string(suffix)});
  }
  return {std::move(id), {}, {}, std::move(values), std::nullopt};
}

// The three scope permissions and six groups of one base directory.
void add_base_directory(PermissionManifest& fs, std::string_view base,
                        const std::vector<std::string_view>& variables) {
  // For base "home" this adds "scope-home", "scope-home-index" and "scope-home-recursive".
  const std::string scope = "scope-" + std::string(base);
  add_entry(fs, scope_entry(scope, variables, "/*"));
  add_entry(fs, scope_entry(scope + "-index", variables, ""));
  add_entry(fs, scope_entry(scope + "-recursive", variables, "/**"));

  const std::string allow = "allow-" + std::string(base);
  // Each group pairs a command bundle added in fs_manifest with one of the three scopes; for
  // "home" the first group is "allow-home-read", holding "read-all" and "scope-home".
  add_group(fs, allow + "-read", {"read-all", scope});
  add_group(fs, allow + "-read-recursive", {"read-all", scope + "-recursive"});
  add_group(fs, allow + "-write", {"write-all", scope});
  add_group(fs, allow + "-write-recursive", {"write-all", scope + "-recursive"});
  add_group(fs, allow + "-meta", {"read-meta", scope + "-index"});
  add_group(fs, allow + "-meta-recursive", {"read-meta", scope + "-recursive"});
}

// A bundle is a plain entry that allows a list of commands, with no deny list and no scope values.
void add_bundle(PermissionManifest& fs, std::string id, NameList commands) {
  add_entry(fs, {std::move(id), strings(commands), {}, std::nullopt, std::nullopt});
}

PermissionManifest fs_manifest() {
  // The default set names three permissions by identifier; this function adds all three further
  // down.
  PermissionManifest fs = manifest_of_commands(
      fs_commands, {"create-app-specific-dirs", "read-app-specific-dirs-recursive", "deny-default"});

  // The two allow permissions that reach further than their own command.
  add_entry(fs, {"allow-read-text-file-lines",
                 {"read_text_file_lines", "read_text_file_lines_next"}, {}, std::nullopt, std::nullopt});
  // This replaces the one-command "allow-write-file" made above, so the permission also allows
  // "open" and "write".
  add_entry(fs, {"allow-write-file", {"write_file", "open", "write"}, {}, std::nullopt, std::nullopt});

  // These two entries allow and deny nothing and carry no scope values; the "deny-default" group
  // on the next line collects them.
  add_entry(fs, {"deny-webview-data-linux", {}, {}, std::nullopt, std::nullopt});
  add_entry(fs, {"deny-webview-data-windows", {}, {}, std::nullopt, std::nullopt});
  add_group(fs, "deny-default", {"deny-webview-data-linux", "deny-webview-data-windows"});

  add_bundle(fs, "read-all",
             {"read_dir", "read_file", "read", "open", "read_text_file", "read_text_file_lines",
              "read_text_file_lines_next", "seek", "stat", "lstat", "fstat", "exists", "watch",
              "unwatch"});
  add_bundle(fs, "read-files",
             {"read_file", "read", "open", "read_text_file", "read_text_file_lines",
              "read_text_file_lines_next", "seek", "stat", "lstat", "fstat", "exists"});
  add_bundle(fs, "read-dirs", {"read_dir", "stat", "lstat", "fstat", "exists"});
  add_bundle(fs, "read-meta", {"read_dir", "stat", "lstat", "fstat", "exists", "size"});
  add_bundle(fs, "write-all",
             {"mkdir", "create", "copy_file", "remove", "rename", "truncate", "ftruncate", "write",
              "write_file", "write_text_file"});
  add_bundle(fs, "write-files",
             {"create", "copy_file", "remove", "rename", "truncate", "ftruncate", "write",
              "write_file", "write_text_file"});
  // These two allow lists carry scope permission names as they stand; the keys they make name
  // no command of the service.
  add_bundle(fs, "create-app-specific-dirs", {"mkdir", "scope-app-index"});
  add_bundle(fs, "read-app-specific-dirs-recursive",
             {"read_dir", "read_file", "read_text_file", "read_text_file_lines",
              "read_text_file_lines_next", "exists", "scope-app-recursive"});
  // An entry with no commands and no scope values.
  add_bundle(fs, "scope", {});

  add_base_directory(fs, "app", {app_folders.begin(), app_folders.end()});
  for (const BaseDirectory& dir : base_directories) add_base_directory(fs, dir.base, {dir.variable});
  return fs;
}

}  // namespace

// For example, ("core:window", "set_title") gives "plugin:window|set_title", and ("fs",
// "read_file") gives "plugin:fs|read_file". Only one leading "core:" is removed, and the command
// keeps its underscores, unlike permission identifiers.
std::string command_key(std::string_view manifest, std::string_view command) {
  std::string_view service = manifest;
  if (service.starts_with(core_prefix)) service.remove_prefix(core_prefix.size());
  std::string key = "plugin:";
  key.append(service).append("|").append(command);
  return key;
}

PermissionCatalogue build_permission_catalogue() {
  PermissionCatalogue catalogue;

  // The "core" manifest has no permissions of its own, only a default set naming the default of
  // each core manifest below.
  PermissionManifest core;
  core.default_set = {"default", "",
                      strings({"core:path:default", "core:event:default", "core:window:default",
                               "core:webview:default", "core:app:default", "core:image:default",
                               "core:resources:default", "core:menu:default", "core:tray:default"})};
  catalogue.emplace("core", std::move(core));

  // This default set is written out by hand rather than taken from allow_ids, so it allows only
  // seven of the app commands.
  catalogue.emplace("core:app",
                    manifest_of_commands(app_commands,
                                         {"allow-version", "allow-name",
                                          allow_id(shell_version_command), "allow-identifier",
                                          "allow-bundle-type", "allow-register-listener",
                                          "allow-remove-listener"}));
  // The event default set allows all four commands, listed in its own order.
  catalogue.emplace("core:event",
                    manifest_of_commands(event_commands, strings({"allow-listen", "allow-unlisten",
                                                                  "allow-emit", "allow-emit-to"})));
  catalogue.emplace("core:image",
                    manifest_of_commands(image_commands,
                                         strings({"allow-new", "allow-from-bytes",
                                                  "allow-from-path", "allow-rgba", "allow-size"})));
  // The default sets of "core:menu", "core:path" and "core:tray" allow every command of the
  // manifest.
  catalogue.emplace("core:menu", manifest_of_commands(menu_commands, allow_ids(menu_commands)));
  catalogue.emplace("core:path", manifest_of_commands(path_commands, allow_ids(path_commands)));
  catalogue.emplace("core:resources", manifest_of_commands(resources_commands, strings({"allow-close"})));
  catalogue.emplace("core:tray", manifest_of_commands(tray_commands, allow_ids(tray_commands)));
  // By default only these four webview commands are allowed; every other one, such as creating
  // webviews, needs a grant of its own.
  catalogue.emplace("core:webview",
                    manifest_of_commands(webview_commands,
                                         strings({"allow-get-all-webviews",
                                                  "allow-webview-position", "allow-webview-size",
                                                  "allow-internal-toggle-devtools"})));
  // The default set allows the window commands listed in window_default_commands; the rest of
  // window_commands get only their own allow and deny permissions.
  catalogue.emplace("core:window",
                    manifest_of_commands(window_commands, allow_ids(window_default_commands)));
  // The dialog default set allows all five commands.
  catalogue.emplace("dialog",
                    manifest_of_commands(dialog_commands,
                                         strings({"allow-ask", "allow-confirm", "allow-message",
                                                  "allow-save", "allow-open"})));
  // The file system manifest is built separately because it adds bundles, scopes and groups beyond
  // the per-command pairs.
  catalogue.emplace("fs", fs_manifest());
  return catalogue;
}

}  // namespace tabrin::config
