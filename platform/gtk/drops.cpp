#include "platform/gtk/drops.hpp"

#include <gtk/gtk.h>

#include <string>
#include <vector>

#include "platform/gtk/gobject_ptr.hpp"

namespace tabrin::platform::gtk {
namespace {

// The URIs a drag has offered the view so far. The web view asks for the drag's data as it enters,
// so they have arrived by the drop, and always before the web view hands the drop to the page.
struct DropWatch {
  std::shared_ptr<DroppedFiles> drops;
  GObjectPtr<GdkDragContext> offering;  // held, so no later drag can take its address
  std::vector<std::string> offered;
  GObjectPtr<GdkDragContext> dropped;  // the drag dropped last before its URIs came, should they come late
};

std::vector<std::string> uris_of(GtkSelectionData* data) {
  std::vector<std::string> uris;
  gchar** list = gtk_selection_data_get_uris(data);
  for (gchar** uri = list; uri && *uri; ++uri) uris.emplace_back(*uri);
  g_strfreev(list);
  return uris;
}

// A drag begun in this program (a text selection of the page, an element it made draggable) carries
// whatever the page put in it: only a drag from another application is the user's pick of a file.
bool from_this_program(GdkDragContext* context) { return gtk_drag_get_source_widget(context) != nullptr; }

void on_data_received(GtkWidget*, GdkDragContext* context, gint, gint, GtkSelectionData* data, guint, guint,
                      gpointer self) {
  auto& watch = *static_cast<DropWatch*>(self);
  if (from_this_program(context)) return;
  // The view asks for every kind of data the drag offers; only a URI list names files.
  std::vector<std::string> uris = uris_of(data);
  if (uris.empty()) return;
  if (watch.dropped.get() == context) {
    watch.drops->dropped(std::move(uris));
    watch.dropped.reset();
    return;
  }
  watch.offering = take_ref(context);
  watch.offered = std::move(uris);
}

gboolean on_drop(GtkWidget*, GdkDragContext* context, gint, gint, guint, gpointer self) {
  auto& watch = *static_cast<DropWatch*>(self);
  // Every drop replaces what the last one left, so a drop without files leaves none to take. Nor is a
  // drop kept that the page did not take: it takes one only on its drop zone, and answers any other
  // place with no action, after which a well-behaved source does not drop at all.
  if (from_this_program(context) || gdk_drag_context_get_selected_action(context) == 0) {
    watch.drops->dropped({});
    watch.dropped.reset();
  } else if (watch.offering.get() == context) {
    watch.drops->dropped(std::move(watch.offered));
    watch.dropped.reset();
  } else {
    watch.drops->dropped({});
    watch.dropped = take_ref(context);
  }
  watch.offered.clear();
  watch.offering.reset();
  return FALSE;  // the web view goes on with the drop
}

}  // namespace

void watch_drops(WebKitWebView* view, std::shared_ptr<DroppedFiles> drops) {
  auto watch = std::make_unique<DropWatch>();
  watch->drops = std::move(drops);
  DropWatch* self = watch.get();
  // The view owns the watch from here and frees it when it goes.
  g_object_set_data_full(G_OBJECT(view), "tabrin-drop-watch", watch.release(),
                         +[](gpointer data) { const std::unique_ptr<DropWatch> owned(static_cast<DropWatch*>(data)); });
  // Ordinary handlers, which run before the web view's own.
  g_signal_connect(view, "drag-data-received", G_CALLBACK(on_data_received), self);
  g_signal_connect(view, "drag-drop", G_CALLBACK(on_drop), self);
}

}  // namespace tabrin::platform::gtk
