#include "platform/gtk/offline_filter.hpp"

#include <glib/gstdio.h>

#include <memory>
#include <string_view>

#include "platform/gtk/gobject_ptr.hpp"
#include "platform/gtk/scheme.hpp"

namespace tabrin::platform::gtk {
namespace {

// Block everything, then let the app's own origin through again, with the blobs it makes: the
// engine reads a dropped file's bytes through a blob URL of the page's origin.
std::string offline_rules() {
  std::string rules = R"([{"trigger":{"url-filter":".*"},"action":{"type":"block"}})";
  for (const std::string_view prefix : {"^", "^blob:"}) {
    rules += R"(,{"trigger":{"url-filter":")" + std::string(prefix) + std::string(app_origin) +
             R"(/"},"action":{"type":"ignore-previous-rules"}})";
  }
  return rules + "]";
}

void remove_folder(const char* path) {
  if (GDir* dir = g_dir_open(path, 0, nullptr)) {
    while (const char* name = g_dir_read_name(dir)) {
      const GCharPtr file(g_build_filename(path, name, nullptr));
      g_remove(file.get());
    }
    g_dir_close(dir);
  }
  g_rmdir(path);
}

struct Compiling {
  GCharPtr folder;
  GObjectPtr<WebKitUserContentFilterStore> store;
  std::function<void(OfflineFilter)> done;
  std::optional<std::string> error;
};

void tell(Compiling& compiling, OfflineFilter compiled) {
  // No exception may unwind through the main loop.
  try {
    compiling.done(std::move(compiled));
  } catch (...) {
  }
}

void on_compiled(GObject* object, GAsyncResult* result, gpointer data) {
  const std::unique_ptr<Compiling> compiling(static_cast<Compiling*>(data));
  OfflineFilter compiled;
  GError* failure = nullptr;
  compiled.filter.reset(
      webkit_user_content_filter_store_save_finish(WEBKIT_USER_CONTENT_FILTER_STORE(object), result, &failure));
  if (failure) {
    compiled.error = std::string("the page's content rules did not compile: ") + failure->message;
    g_error_free(failure);
  } else if (!compiled.filter) {
    compiled.error = "the page's content rules did not compile";
  }
  // The compiled rules are mapped in memory by now; the file is not read again.
  remove_folder(compiling->folder.get());
  tell(*compiling, std::move(compiled));
}

// A proxy without a host: the system's resolver fails on the empty name at once, sending no query,
// and nothing is connected to, where a proxy at any address would be.
constexpr const char* nowhere_proxy = "nowhere://";

}  // namespace

void route_network_nowhere(WebKitWebContext* context) {
  WebKitNetworkProxySettings* proxy = webkit_network_proxy_settings_new(nowhere_proxy, nullptr);
  webkit_website_data_manager_set_network_proxy_settings(webkit_web_context_get_website_data_manager(context),
                                                         WEBKIT_NETWORK_PROXY_MODE_CUSTOM, proxy);
  webkit_network_proxy_settings_free(proxy);
}

void compile_offline_filter(std::function<void(OfflineFilter)> done) {
  GError* error = nullptr;
  GCharPtr folder(g_dir_make_tmp("tabrin-rules-XXXXXX", &error));
  auto compiling = std::make_unique<Compiling>();
  compiling->done = std::move(done);
  if (!folder) {
    compiling->error = std::string("no folder to compile the page's content rules in: ") + error->message;
    g_error_free(error);
    // Told from the main loop all the same, which the caller may be about to run.
    g_idle_add(
        +[](gpointer data) -> gboolean {
          const std::unique_ptr<Compiling> failed(static_cast<Compiling*>(data));
          tell(*failed, OfflineFilter{nullptr, std::move(failed->error)});
          return G_SOURCE_REMOVE;
        },
        compiling.release());
    return;
  }
  compiling->store = adopt_ref(webkit_user_content_filter_store_new(folder.get()));
  compiling->folder = std::move(folder);
  const std::string rules = offline_rules();
  const GBytesPtr source(g_bytes_new(rules.data(), rules.size()));
  WebKitUserContentFilterStore* store = compiling->store.get();
  webkit_user_content_filter_store_save(store, "offline", source.get(), nullptr, on_compiled, compiling.release());
}

}  // namespace tabrin::platform::gtk
