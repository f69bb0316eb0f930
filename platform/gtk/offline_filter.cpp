#include "platform/gtk/offline_filter.hpp"

#include <glib/gstdio.h>

#include <string_view>

#include "platform/gtk/scheme.hpp"

namespace tabrin::platform::gtk {
namespace {

// Block everything, then let the app's own origin through again.
std::string offline_rules() {
  return std::string(R"([{"trigger":{"url-filter":".*"},"action":{"type":"block"}},)") +
         R"({"trigger":{"url-filter":"^)" + std::string(app_origin) +
         R"(/"},"action":{"type":"ignore-previous-rules"}}])";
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
  GMainLoopPtr loop;
  OfflineFilter result;
};

}  // namespace

OfflineFilter make_offline_filter() {
  GError* error = nullptr;
  const GCharPtr folder(g_dir_make_tmp("tabrin-rules-XXXXXX", &error));
  if (!folder) {
    std::string text = std::string("no folder to compile the page's content rules in: ") + error->message;
    g_error_free(error);
    return {nullptr, std::move(text)};
  }
  Compiling compiling;
  {
    const auto store = adopt_ref(webkit_user_content_filter_store_new(folder.get()));
    const std::string rules = offline_rules();
    const GBytesPtr source(g_bytes_new(rules.data(), rules.size()));
    compiling.loop.reset(g_main_loop_new(nullptr, FALSE));
    webkit_user_content_filter_store_save(
        store.get(), "offline", source.get(), nullptr,
        +[](GObject* object, GAsyncResult* result, gpointer data) {
          auto* state = static_cast<Compiling*>(data);
          GError* failure = nullptr;
          state->result.filter.reset(
              webkit_user_content_filter_store_save_finish(WEBKIT_USER_CONTENT_FILTER_STORE(object), result, &failure));
          if (failure) {
            state->result.error = std::string("the page's content rules did not compile: ") + failure->message;
            g_error_free(failure);
          }
          g_main_loop_quit(state->loop.get());
        },
        &compiling);
    g_main_loop_run(compiling.loop.get());
  }
  // The compiled rules are mapped in memory by now; the file is not read again.
  remove_folder(folder.get());
  if (!compiling.result.filter && !compiling.result.error) compiling.result.error = "the page's content rules did not compile";
  return std::move(compiling.result);
}

}  // namespace tabrin::platform::gtk
