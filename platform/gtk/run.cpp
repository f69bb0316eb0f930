#include "platform/app/run.hpp"

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <algorithm>
#include <thread>

#include "platform/bridge/bridge_js.hpp"
#include "platform/gtk/drops.hpp"
#include "platform/gtk/gobject_ptr.hpp"
#include "platform/gtk/handoff.hpp"
#include "platform/gtk/main_thread.hpp"
#include "platform/gtk/offline_filter.hpp"
#include "platform/gtk/scheme.hpp"
#include "platform/gtk/window.hpp"
#include "platform/runtime/page_extension.hpp"
#include "platform/runtime/tasks.hpp"
#include "platform/services/fs.hpp"

#ifdef TABRIN_AUTOMATION
#include "platform/gtk/automation.hpp"
#endif

namespace tabrin::platform {
namespace {

constexpr unsigned max_workers = 8;
// Where the web engine looks for the launcher of its confined processes; without it none starts.
constexpr const char* sandbox_launcher = "/usr/bin/bwrap";

std::string replace_all(std::string text, std::string_view token, std::string_view value) {
  for (auto at = text.find(token); at != std::string::npos; at = text.find(token, at + value.size())) {
    text.replace(at, token.size(), value);
  }
  return text;
}

std::string bridge_script(std::string_view key) {
  std::string script(bridge_js);
  script = replace_all(std::move(script), "@BRIDGE_KEY@", key);
  script = replace_all(std::move(script), "@BRIDGE_ENDPOINT@", std::string(gtk::app_origin) + std::string(gtk::bridge_path));
  return replace_all(std::move(script), "@KEY_HEADER@", gtk::bridge_key_header);
}

void add_start_script(WebKitUserContentManager* manager, const std::string& source) {
  WebKitUserScript* script = webkit_user_script_new(source.c_str(), WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                                                    WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, nullptr, nullptr);
  webkit_user_content_manager_add_script(manager, script);
  webkit_user_script_unref(script);
}

// The page's web process runs confined: it reaches no file by path, only the descriptors the host
// hands it. Its module, when the program has one, reads those for the page; it is given the bridge
// key, which each of its calls must present. True when the module is there.
bool confine_web_process(WebKitWebContext* context, const std::string& key) {
  webkit_web_context_set_sandbox_enabled(context, TRUE);
  const auto folder = page_extension_folder(own_executable());
  if (!folder) return false;
  // Without this the confined process cannot see the module and silently loads none.
  webkit_web_context_add_path_to_sandbox(context, folder->c_str(), TRUE);
  webkit_web_context_set_web_extensions_directory(context, folder->c_str());
  webkit_web_context_set_web_extensions_initialization_user_data(context, g_variant_new_string(key.c_str()));
  return true;
}

}  // namespace

std::optional<std::string> run(AppBuilder builder, ShellContext context) {
  if (!context.assets || !context.access) return "the application context has no assets or no access check";
  raise_descriptor_limit();
  if (!gtk_init_check(nullptr, nullptr)) return "GTK could not be initialised (is a display available?)";
  // A viewer that writes nothing keeps no list of the files picked in its chooser.
  g_object_set(gtk_settings_get_default(), "gtk-recent-files-enabled", FALSE, nullptr);
  if (!g_file_test(sandbox_launcher, G_FILE_TEST_IS_EXECUTABLE)) {
    return std::string("the web process runs confined, which needs bubblewrap at ") + sandbox_launcher;
  }

  gtk::GlibMainThread main_thread;
  TaskRuntime tasks(std::clamp(std::thread::hardware_concurrency(), 2u, max_workers));
  auto resources = std::make_shared<ResourceTable>();
  ResourcesService core_resources;
  std::vector<Service*> services{&core_resources};
  for (const auto& service : builder.services()) services.push_back(service.get());

  const std::string key = make_bridge_key();
  Bridge bridge(key, *context.access, services, builder.command_handler());

  // No cache, cookies or storage on disk: the page keeps nothing between runs.
  const auto web_context = gtk::adopt_ref(webkit_web_context_new_ephemeral());
  gtk::route_network_nowhere(web_context.get());
  auto handoff = confine_web_process(web_context.get(), key) ? std::make_shared<gtk::ViewHandoff>(bridge) : nullptr;
  // The server outlives the web context that calls it.
  gtk::SchemeServer server(*context.assets, bridge, resources, tasks, main_thread, context.window.label, handoff);
  server.register_on(web_context.get());

  const auto scripts = gtk::adopt_ref(webkit_user_content_manager_new());
  add_start_script(scripts.get(), bridge_script(key));
  for (Service* service : services) {
    const std::string init = service->init_script();
    if (!init.empty()) add_start_script(scripts.get(), init);
  }

#ifdef TABRIN_AUTOMATION
  constexpr bool automated = true;
#else
  constexpr bool automated = false;
#endif
  gtk::AppWindow window(context.window, context.icon, web_context.get(), scripts.get(), automated,
                        [&server] { server.new_page(); });
  if (handoff) handoff->attach(window.view());
  if (builder.drops()) gtk::watch_drops(window.view(), builder.drops());
#ifdef TABRIN_AUTOMATION
  gtk::allow_automation(web_context.get(), window.view());
#endif
  window.show();
  // The page loads once nothing but its own origin can be loaded from it.
  std::optional<std::string> failure;
  gtk::compile_offline_filter([&](gtk::OfflineFilter offline) {
    if (offline.error) {
      failure = std::move(offline.error);
      gtk_main_quit();
      return;
    }
    webkit_user_content_manager_add_filter(scripts.get(), offline.filter.get());
    window.load();
  });
  gtk_main();
  return failure ? failure : window.failure();
}

}  // namespace tabrin::platform
