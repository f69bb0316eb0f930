#pragma once

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include "platform/app/shell_context.hpp"

namespace tabrin::platform::gtk {

// The one window and its web view. Closing it ends the event loop.
class AppWindow {
 public:
  AppWindow(const WindowSettings& settings, const IconPixels& icon, WebKitWebContext* context,
            WebKitUserContentManager* scripts, bool controlled_by_automation);
  AppWindow(const AppWindow&) = delete;
  AppWindow& operator=(const AppWindow&) = delete;
  ~AppWindow();

  void show();
  WebKitWebView* view() const { return view_; }

 private:
  GtkWidget* window_ = nullptr;  // owned by GTK's toplevel list until destroyed
  WebKitWebView* view_ = nullptr;  // owned by the window
};

}  // namespace tabrin::platform::gtk
