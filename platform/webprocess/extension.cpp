// The web process's side of the page's file reads: it keeps the descriptors that the host sends for
// the files it opened, and gives the page's bridge script one native function to read and seek them.
#include <gio/gunixfdlist.h>
#include <sys/random.h>
#include <webkit2/webkit-web-extension.h>

#include <cmath>
#include <limits>
#include <memory>
#include <string>
#include <string_view>

#include "platform/gtk/gobject_ptr.hpp"
#include "platform/webprocess/page_files.hpp"

namespace tabrin::platform {
namespace {

// Only documents of the embedded front end get the function.
constexpr std::string_view app_page_prefix = "tabrin://localhost/";
// Taken, and deleted from the window, by the bridge script before any page script runs.
constexpr const char* function_name = "__TABRIN_FILES__";
constexpr double not_served = -1;

struct Extension {
  std::string key;
};

// What one installed function works on: the page's descriptors, and the key that every call presents.
struct NativeFiles {
  std::shared_ptr<PageFiles> files;
  std::string key;
};

bool same_key(std::string_view presented, std::string_view key) {
  // Compared in constant time, as the host compares the bridge key.
  if (key.empty() || presented.size() != key.size()) return false;
  unsigned char diff = 0;
  for (std::size_t i = 0; i < key.size(); ++i) diff |= static_cast<unsigned char>(presented[i] ^ key[i]);
  return diff == 0;
}

std::shared_ptr<PageFiles>& files_of(WebKitWebPage* page) {
  constexpr const char* slot = "tabrin-page-files";
  auto* held = static_cast<std::shared_ptr<PageFiles>*>(g_object_get_data(G_OBJECT(page), slot));
  if (!held) {
    auto owned = std::make_unique<std::shared_ptr<PageFiles>>(std::make_shared<PageFiles>());
    held = owned.get();
    g_object_set_data_full(G_OBJECT(page), slot, owned.release(),
                           [](gpointer p) { std::unique_ptr<std::shared_ptr<PageFiles>>(static_cast<std::shared_ptr<PageFiles>*>(p)); });
  }
  return *held;
}

// A JavaScript number that is exactly an integer in [low, high].
std::optional<double> integer_in(JSCValue* value, double low, double high) {
  if (!jsc_value_is_number(value)) return std::nullopt;
  const double number = jsc_value_to_double(value);
  if (!(number >= low && number <= high) || std::trunc(number) != number) return std::nullopt;
  return number;
}

std::string text_of(JSCValue* value) {
  if (!jsc_value_is_string(value)) return {};
  const GCharPtr raw(jsc_value_to_string(value));
  return raw ? raw.get() : "";
}

constexpr double max_safe_integer = 9007199254740991.0;

// (key, "read", rid, Uint8Array) -> the count read; (key, "seek", rid, offset, whence) -> the new
// position; (key, "close", rid) -> 0. Anything not served here gives -1, and the host answers instead.
double call_files(GPtrArray* args, gpointer data) {
  const auto& native = *static_cast<NativeFiles*>(data);
  const auto arg = [args](guint i) { return i < args->len ? static_cast<JSCValue*>(g_ptr_array_index(args, i)) : nullptr; };
  if (args->len < 3 || !same_key(text_of(arg(0)), native.key)) return not_served;
  const std::string op = text_of(arg(1));
  const auto rid = integer_in(arg(2), 0, std::numeric_limits<ResourceId>::max());
  if (!rid) return not_served;
  const auto id = static_cast<ResourceId>(*rid);
  if (op == "read" && args->len >= 4 && jsc_value_is_typed_array(arg(3)) &&
      jsc_value_typed_array_get_type(arg(3)) == JSC_TYPED_ARRAY_UINT8) {
    gsize length = 0;
    auto* bytes = static_cast<std::uint8_t*>(jsc_value_typed_array_get_data(arg(3), &length));
    const auto count = native.files->read(id, std::span<std::uint8_t>(bytes, length));
    return count ? static_cast<double>(*count) : not_served;
  }
  if (op == "seek" && args->len >= 5) {
    const auto offset = integer_in(arg(3), -max_safe_integer, max_safe_integer);
    const auto whence = integer_in(arg(4), 0, 2);
    if (!offset || !whence) return not_served;
    const auto position = native.files->seek(id, static_cast<std::int64_t>(*offset), static_cast<int>(*whence));
    // Beyond what a number holds exactly the host's JSON answer is the exact one.
    return position && *position <= static_cast<std::uint64_t>(max_safe_integer) ? static_cast<double>(*position)
                                                                                  : not_served;
  }
  if (op == "close") {
    native.files->drop(id);
    return 0;
  }
  return not_served;
}

// Random, so that no token of a page's earlier document (or of an earlier process) comes again.
std::uint64_t document_token() {
  std::uint64_t token = 0;
  while (token == 0) {
    if (getrandom(&token, sizeof token, 0) != static_cast<ssize_t>(sizeof token)) {
      token = static_cast<std::uint64_t>(g_get_monotonic_time()) ^ g_random_int();
    }
  }
  return token;
}

void on_window_object_cleared(WebKitScriptWorld* world, WebKitWebPage* page, WebKitFrame* frame, gpointer data) {
  if (!webkit_frame_is_main_frame(frame)) return;
  auto& files = files_of(page);
  // A new document: what the last one held is gone with it, as the host's resource table is. The
  // host learns the new token before any script of this document can ask it to open a file.
  const std::uint64_t document = document_token();
  files->new_document(document);
  webkit_web_page_send_message_to_view(
      page, webkit_user_message_new(document_message_name, g_variant_new(document_message_format, document)), nullptr,
      nullptr, nullptr);
  const char* uri = webkit_frame_get_uri(frame);
  if (!uri || !std::string_view(uri).starts_with(app_page_prefix)) return;
  const auto context = gtk::adopt_ref(webkit_frame_get_js_context_for_script_world(frame, world));
  if (!context) return;
  auto native = std::make_unique<NativeFiles>(NativeFiles{files, static_cast<Extension*>(data)->key});
  const auto function = gtk::adopt_ref(jsc_value_new_function_variadic(
      context.get(), function_name, G_CALLBACK(call_files), native.release(),
      [](gpointer p) { std::unique_ptr<NativeFiles>(static_cast<NativeFiles*>(p)); }, G_TYPE_DOUBLE));
  const auto global = gtk::adopt_ref(jsc_context_get_global_object(context.get()));
  jsc_value_object_define_property_data(global.get(), function_name, JSC_VALUE_PROPERTY_CONFIGURABLE, function.get());
}

gboolean on_message(WebKitWebPage* page, WebKitUserMessage* message, gpointer) {
  const char* name = webkit_user_message_get_name(message);
  if (!name || std::string_view(name) != handoff_message_name) return FALSE;
  GVariant* parameters = webkit_user_message_get_parameters(message);
  GUnixFDList* fds = webkit_user_message_get_fd_list(message);
  if (!parameters || !fds || !g_variant_is_of_type(parameters, G_VARIANT_TYPE(handoff_message_format)) ||
      g_unix_fd_list_get_length(fds) != 1) {
    return TRUE;
  }
  guint64 document = 0;
  guint32 rid = 0;
  gboolean read = FALSE;
  gboolean seek = FALSE;
  g_variant_get(parameters, handoff_message_format, &document, &rid, &read, &seek);
  UniqueFd fd(g_unix_fd_list_get(fds, 0, nullptr));  // a descriptor of our own
  files_of(page)->add(document, rid, std::move(fd), HandoffRights{read != FALSE, seek != FALSE});
  return TRUE;
}

void on_page_created(WebKitWebExtension*, WebKitWebPage* page, gpointer) {
  files_of(page);
  g_signal_connect(page, "user-message-received", G_CALLBACK(on_message), nullptr);
}

}  // namespace
}  // namespace tabrin::platform

extern "C" G_MODULE_EXPORT void webkit_web_extension_initialize_with_user_data(WebKitWebExtension* extension,
                                                                               const GVariant* user_data) {
  using namespace tabrin::platform;
  auto* data = const_cast<GVariant*>(user_data);
  auto state = std::make_unique<Extension>();
  if (data && g_variant_is_of_type(data, G_VARIANT_TYPE_STRING)) state->key = g_variant_get_string(data, nullptr);
  // Without the key no call could be served, so the page keeps the host's path alone.
  if (state->key.empty()) return;
  auto* shared = state.get();
  g_object_set_data_full(G_OBJECT(extension), "tabrin-extension", state.release(),
                         [](gpointer p) { std::unique_ptr<Extension>(static_cast<Extension*>(p)); });
  g_signal_connect(extension, "page-created", G_CALLBACK(on_page_created), nullptr);
  g_signal_connect(webkit_script_world_get_default(), "window-object-cleared", G_CALLBACK(on_window_object_cleared),
                   shared);
}
