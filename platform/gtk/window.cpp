#include "platform/gtk/window.hpp"

#include <string>

#include "platform/gtk/dialog_owner.hpp"
#include "platform/gtk/gobject_ptr.hpp"
#include "platform/gtk/scheme.hpp"

namespace tabrin::platform::gtk {
namespace {

// Navigation stays on the embedded front end; no page opens a window of its own.
gboolean on_decide_policy(WebKitWebView*, WebKitPolicyDecision* decision, WebKitPolicyDecisionType type, gpointer) {
  if (type == WEBKIT_POLICY_DECISION_TYPE_RESPONSE) return FALSE;
  if (type == WEBKIT_POLICY_DECISION_TYPE_NEW_WINDOW_ACTION) {
    webkit_policy_decision_ignore(decision);
    return TRUE;
  }
  WebKitNavigationAction* action =
      webkit_navigation_policy_decision_get_navigation_action(WEBKIT_NAVIGATION_POLICY_DECISION(decision));
  WebKitURIRequest* request = webkit_navigation_action_get_request(action);
  const char* uri = webkit_uri_request_get_uri(request);
  if (uri && is_app_url(uri)) {
    webkit_policy_decision_use(decision);
  } else {
    webkit_policy_decision_ignore(decision);
  }
  return TRUE;
}

GtkWidget* on_create(WebKitWebView*, WebKitNavigationAction*, gpointer) { return nullptr; }

void on_view_close(WebKitWebView*, gpointer window) { gtk_widget_destroy(GTK_WIDGET(window)); }

std::string_view termination_reason(WebKitWebProcessTerminationReason reason) {
  switch (reason) {
    case WEBKIT_WEB_PROCESS_CRASHED: return "crashed";
    case WEBKIT_WEB_PROCESS_EXCEEDED_MEMORY_LIMIT: return "exceeded its memory limit";
    default: return "was ended";
  }
}

}  // namespace

AppWindow::AppWindow(const WindowSettings& settings, const IconPixels& icon, WebKitWebContext* context,
                     WebKitUserContentManager* scripts, bool controlled_by_automation, std::function<void()> page_gone)
    : url_(std::string(app_origin) + "/" + settings.url), page_gone_(std::move(page_gone)) {
  window_ = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  g_object_add_weak_pointer(G_OBJECT(window_), reinterpret_cast<gpointer*>(&window_));
  GtkWindow* window = GTK_WINDOW(window_);
  gtk_window_set_title(window, settings.title.c_str());
  gtk_window_set_default_size(window, static_cast<gint>(settings.width), static_cast<gint>(settings.height));
  gtk_window_set_position(window, GTK_WIN_POS_NONE);
  gtk_window_set_resizable(window, TRUE);
  gtk_window_set_decorated(window, TRUE);
  gtk_window_set_deletable(window, TRUE);
  gtk_window_set_accept_focus(window, TRUE);
  gtk_window_set_focus_on_map(window, TRUE);
  gtk_window_set_role(window, settings.label.c_str());
  if (icon.width > 0 && icon.height > 0 &&
      icon.rgba.size() >= static_cast<std::size_t>(icon.width) * static_cast<std::size_t>(icon.height) * 4) {
    // The pixels are constant data that outlive the window, so the pixbuf borrows them.
    const auto pixbuf = adopt_ref(gdk_pixbuf_new_from_data(icon.rgba.data(), GDK_COLORSPACE_RGB, TRUE, 8, icon.width,
                                                           icon.height, icon.width * 4, nullptr, nullptr));
    gtk_window_set_icon(window, pixbuf.get());
  }
  g_signal_connect(window_, "destroy", G_CALLBACK(+[](GtkWidget*, gpointer) { gtk_main_quit(); }), nullptr);
  set_dialog_owner(window);

  view_ = WEBKIT_WEB_VIEW(g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", context, "user-content-manager", scripts,
                                       "is-controlled-by-automation", controlled_by_automation, nullptr));
  WebKitSettings* web_settings = webkit_web_view_get_settings(view_);
  webkit_settings_set_enable_javascript(web_settings, TRUE);
  webkit_settings_set_javascript_can_open_windows_automatically(web_settings, FALSE);
  g_signal_connect(view_, "decide-policy", G_CALLBACK(on_decide_policy), nullptr);
  g_signal_connect(view_, "create", G_CALLBACK(on_create), nullptr);
  g_signal_connect(view_, "close", G_CALLBACK(on_view_close), window_);
  g_signal_connect(view_, "load-changed", G_CALLBACK(on_load_changed), this);
  // Without this a dead web process leaves the window blank and the program running for good.
  g_signal_connect(view_, "web-process-terminated", G_CALLBACK(on_process_ended), this);
  // The web view hands drops to the page as its own drag-and-drop events, without the files of a drop
  // from another application: those the page takes from the host (see drops.hpp).
  gtk_container_add(GTK_CONTAINER(window_), GTK_WIDGET(view_));
}

void AppWindow::load() {
  if (window_) webkit_web_view_load_uri(view_, url_.c_str());
}

void AppWindow::on_load_changed(WebKitWebView*, WebKitLoadEvent event, gpointer self) {
  if (event != WEBKIT_LOAD_COMMITTED) return;
  try {
    static_cast<AppWindow*>(self)->page_gone_();
  } catch (...) {
  }
}

void AppWindow::on_process_ended(WebKitWebView*, WebKitWebProcessTerminationReason reason, gpointer self) {
  auto* window = static_cast<AppWindow*>(self);
  try {
    window->page_gone_();
    if (window->restarts_ < max_page_restarts) {
      ++window->restarts_;
      // Loaded once WebKit has finished with the old process: a new one launched from inside this
      // signal can fail its start-up handshake, which aborts the program.
      g_idle_add_full(
          G_PRIORITY_DEFAULT_IDLE,
          +[](gpointer data) -> gboolean {
            static_cast<AppWindow*>(data)->load();
            return G_SOURCE_REMOVE;
          },
          window, nullptr);
      return;
    }
    window->failure_ = "the page's web process " + std::string(termination_reason(reason)) + "; it had ended " +
                       std::to_string(window->restarts_) + " times before, so the window cannot show the viewer";
  } catch (...) {
  }
  // The window is destroyed after the loop: destroying it inside the view's own signal crashes WebKit.
  gtk_main_quit();
}

AppWindow::~AppWindow() {
  // Destroying the window after the loop has ended must not quit a loop that is no longer running.
  if (!window_) return;
  g_signal_handlers_disconnect_matched(window_, G_SIGNAL_MATCH_DATA, 0, 0, nullptr, nullptr, nullptr);
  g_signal_handlers_disconnect_by_data(view_, this);
  g_object_remove_weak_pointer(G_OBJECT(window_), reinterpret_cast<gpointer*>(&window_));
  gtk_widget_destroy(window_);
}

void AppWindow::show() {
  gtk_widget_show_all(window_);
  gtk_window_present(GTK_WINDOW(window_));
}

}  // namespace tabrin::platform::gtk
