#pragma once

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <functional>
#include <optional>
#include <string>

#include "platform/app/shell_context.hpp"

namespace tabrin::platform::gtk {

// Times the page is loaded again after its web process ended, before the program gives up: a page
// that kills its process every time would otherwise reload for ever.
inline constexpr int max_page_restarts = 3;

// The one window and its web view, which loads the page when told to. Closing it ends the event
// loop. When the web process ends the page is loaded afresh; after max_page_restarts the loop ends
// with a failure.
class AppWindow {
 public:
  // `page_gone` runs whenever the page's objects can no longer be used: a new document was
  // committed or the page's process ended.
  AppWindow(const WindowSettings& settings, const IconPixels& icon, WebKitWebContext* context,
            WebKitUserContentManager* scripts, bool controlled_by_automation, std::function<void()> page_gone);
  AppWindow(const AppWindow&) = delete;
  AppWindow& operator=(const AppWindow&) = delete;
  ~AppWindow();

  void show();
  // Loads the page; again after its web process ended.
  void load();
  WebKitWebView* view() const { return view_; }
  // Why the loop ended other than by closing the window.
  const std::optional<std::string>& failure() const { return failure_; }

 private:
  static void on_load_changed(WebKitWebView* view, WebKitLoadEvent event, gpointer self);
  static void on_process_ended(WebKitWebView* view, WebKitWebProcessTerminationReason reason, gpointer self);

  GtkWidget* window_ = nullptr;  // owned by GTK's toplevel list until destroyed
  WebKitWebView* view_ = nullptr;  // owned by the window
  std::string url_;
  std::function<void()> page_gone_;
  int restarts_ = 0;
  std::optional<std::string> failure_;
};

}  // namespace tabrin::platform::gtk
