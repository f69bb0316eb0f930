/*
 * Passes an opened file's descriptor to the page's web process in a user message, together with
 * the read and seek rights that the grant gives the caller. `attach` tracks the view through a
 * weak pointer. `on_message` records the document number the page reports, and `hand_over` sends
 * nothing until one has been reported.
 */
#include "platform/gtk/handoff.hpp"

#include <gio/gunixfdlist.h>

#include <string_view>

#include "platform/gtk/gobject_ptr.hpp"

namespace tabrin::platform::gtk {

HandoffRights handoff_rights(Bridge& bridge, const CallerInfo& caller) {
  // The rights come from the bridge's grant, checked under its lock, for the fixed read and seek
  // keys.
  return {bridge.allows("plugin:fs|read", caller), bridge.allows("plugin:fs|seek", caller)};
}

void ViewHandoff::attach(WebKitWebView* view) {
  if (view_) {
    g_signal_handlers_disconnect_by_data(view_, this);
    g_object_remove_weak_pointer(G_OBJECT(view_), reinterpret_cast<gpointer*>(&view_));
  }
  view_ = view;
  // Reset so that nothing goes to a new view until its page reports its document.
  document_ = 0;
  if (view_) {
    g_object_add_weak_pointer(G_OBJECT(view_), reinterpret_cast<gpointer*>(&view_));
    g_signal_connect(view_, "user-message-received", G_CALLBACK(on_message), this);
  }
}

gboolean ViewHandoff::on_message(WebKitWebView*, WebKitUserMessage* message, gpointer self) {
  const char* name = webkit_user_message_get_name(message);
  // Returning FALSE leaves other messages to other handlers. A message with this name but
  // malformed parameters is still claimed and ignored.
  if (!name || std::string_view(name) != document_message_name) return FALSE;
  GVariant* parameters = webkit_user_message_get_parameters(message);
  if (parameters && g_variant_is_of_type(parameters, G_VARIANT_TYPE(document_message_format))) {
    guint64 document = 0;
    g_variant_get(parameters, document_message_format, &document);
    static_cast<ViewHandoff*>(self)->document_ = document;
  }
  return TRUE;
}

void ViewHandoff::hand_over(const CallerInfo& caller, ResourceId rid, int fd) {
  // The weak pointer clears `view_` when the view goes, so nothing is sent after that.
  if (!view_ || document_ == 0) return;
  const HandoffRights rights = handoff_rights(bridge_, caller);
  // A caller granted neither right gets no descriptor.
  if (!rights.any()) return;
  const auto fds = adopt_ref(g_unix_fd_list_new());
  // The list keeps a duplicate: the web process gets its own descriptor of the same open file.
  if (g_unix_fd_list_append(fds.get(), fd, nullptr) < 0) return;
  GVariant* parameters = g_variant_new(handoff_message_format, static_cast<guint64>(document_),
                                       static_cast<guint32>(rid), rights.read, rights.seek);
  // The message is floating; sending it takes it.
  WebKitUserMessage* message = webkit_user_message_new_with_fd_list(handoff_message_name, parameters, fds.get());
  webkit_web_view_send_message_to_page(view_, message, nullptr, nullptr, nullptr);
}

}  // namespace tabrin::platform::gtk
