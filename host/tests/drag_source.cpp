// A window of the desktop drop check's own, for real drags under Xvfb: as a source it offers the
// paths it is given as text/uri-list (what a file manager offers), as a target it prints the URIs
// dropped on it. It tells on standard output when it is up, what the place under a drag answers,
// when a drag is over it and when a drag has ended, so the check waits for those rather than for a
// guess.
//   drag_source source X Y PATH...   a 160 by 100 window at X,Y whose drags carry the PATHs
//   drag_source target X Y           a 300 by 200 window at X,Y that prints what is dropped on it
#include <gtk/gtk.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

namespace {

struct UriList {
  std::vector<std::string> uris;
  std::vector<const char*> pointers;  // null-terminated, as GTK takes them
};

void say(const std::string& line) {
  std::printf("%s\n", line.c_str());
  std::fflush(stdout);
}

void on_mapped(GtkWidget*, GdkEvent*, gpointer) { say("ready"); }

void on_data_get(GtkWidget*, GdkDragContext*, GtkSelectionData* data, guint, guint, gpointer list) {
  auto* uris = static_cast<UriList*>(list);
  gtk_selection_data_set_uris(data, const_cast<gchar**>(uris->pointers.data()));
}

gboolean on_drag_failed(GtkWidget*, GdkDragContext*, GtkDragResult result, gpointer) {
  say("drag failed " + std::to_string(static_cast<int>(result)));
  return TRUE;  // no snap-back animation to wait for
}

void on_action_changed(GdkDragContext*, GdkDragAction action, gpointer) {
  say("action " + std::to_string(static_cast<int>(action)));
}

// What the place under the pointer answered last: 0 when it would not take the drop. A release before
// it has answered yes is no drop.
void on_drag_begin(GtkWidget*, GdkDragContext* context, gpointer) {
  g_signal_connect(context, "action-changed", G_CALLBACK(on_action_changed), nullptr);
}

void on_drag_end(GtkWidget*, GdkDragContext*, gpointer) { say("drag ended"); }

// Once per drag, so the check can wait for the drag to be over the target before it lets go.
gboolean on_motion(GtkWidget*, GdkDragContext* context, gint, gint, guint, gpointer) {
  if (!g_object_get_data(G_OBJECT(context), "told")) {
    g_object_set_data(G_OBJECT(context), "told", context);
    say("over");
  }
  return FALSE;
}

void on_data_received(GtkWidget*, GdkDragContext* context, gint, gint, GtkSelectionData* data, guint, guint time,
                      gpointer) {
  gchar** uris = gtk_selection_data_get_uris(data);
  for (gchar** uri = uris; uri && *uri; ++uri) say(std::string("uri ") + *uri);
  g_strfreev(uris);
  gtk_drag_finish(context, TRUE, FALSE, time);
  say("dropped");
}

GtkWidget* make_window(const char* title, int x, int y, int width, int height) {
  GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  gtk_window_set_title(GTK_WINDOW(window), title);
  gtk_window_set_default_size(GTK_WINDOW(window), width, height);
  // No window manager under Xvfb: the window stays where it is put.
  gtk_window_move(GTK_WINDOW(window), x, y);
  g_signal_connect(window, "destroy", G_CALLBACK(gtk_main_quit), nullptr);
  g_signal_connect(window, "map-event", G_CALLBACK(on_mapped), nullptr);
  return window;
}

}  // namespace

int main(int argc, char** argv) {
  gtk_init(&argc, &argv);
  if (argc < 4) {
    std::fprintf(stderr, "usage: %s source X Y PATH... | target X Y\n", argv[0]);
    return 2;
  }
  const std::string mode = argv[1];
  const int x = std::atoi(argv[2]);
  const int y = std::atoi(argv[3]);
  UriList list;
  GtkWidget* window = nullptr;
  if (mode == "source" && argc > 4) {
    for (int i = 4; i < argc; ++i) {
      // A path is given as is; an argument with a scheme is offered unchanged (a URI that is no file).
      const std::unique_ptr<gchar, decltype(&g_free)> uri(
          g_uri_peek_scheme(argv[i]) ? g_strdup(argv[i]) : g_filename_to_uri(argv[i], nullptr, nullptr), g_free);
      if (!uri) {
        std::fprintf(stderr, "not an absolute path: %s\n", argv[i]);
        return 2;
      }
      list.uris.emplace_back(uri.get());
    }
    for (const auto& uri : list.uris) list.pointers.push_back(uri.c_str());
    list.pointers.push_back(nullptr);
    window = make_window("Drag source (drop check)", x, y, 160, 100);
    GtkWidget* area = gtk_event_box_new();
    gtk_container_add(GTK_CONTAINER(area), gtk_label_new("drag me"));
    gtk_drag_source_set(area, GDK_BUTTON1_MASK, nullptr, 0, GDK_ACTION_COPY);
    gtk_drag_source_add_uri_targets(area);
    g_signal_connect(area, "drag-data-get", G_CALLBACK(on_data_get), &list);
    g_signal_connect(area, "drag-begin", G_CALLBACK(on_drag_begin), nullptr);
    g_signal_connect(area, "drag-failed", G_CALLBACK(on_drag_failed), nullptr);
    g_signal_connect(area, "drag-end", G_CALLBACK(on_drag_end), nullptr);
    gtk_container_add(GTK_CONTAINER(window), area);
  } else if (mode == "target") {
    window = make_window("Drop target (drop check)", x, y, 300, 200);
    GtkWidget* area = gtk_event_box_new();
    gtk_container_add(GTK_CONTAINER(area), gtk_label_new("drop here"));
    gtk_drag_dest_set(area, GTK_DEST_DEFAULT_ALL, nullptr, 0, GDK_ACTION_COPY);
    gtk_drag_dest_add_uri_targets(area);
    g_signal_connect(area, "drag-motion", G_CALLBACK(on_motion), nullptr);
    g_signal_connect(area, "drag-data-received", G_CALLBACK(on_data_received), nullptr);
    gtk_container_add(GTK_CONTAINER(window), area);
  } else {
    std::fprintf(stderr, "unknown mode %s\n", argv[1]);
    return 2;
  }
  gtk_widget_show_all(window);
  gtk_main();
  return 0;
}
