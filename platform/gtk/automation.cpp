/*
 * Enables WebDriver automation on the context. Each automation session that starts is given the
 * application's name and version, and is made to drive the existing view instead of creating a new
 * one.
 */
#include "platform/gtk/automation.hpp"

namespace tabrin::platform::gtk {

void allow_automation(WebKitWebContext* context, WebKitWebView* view) {
  webkit_web_context_set_automation_allowed(context, TRUE);
  g_signal_connect(context, "automation-started", G_CALLBACK(+[](WebKitWebContext*, WebKitAutomationSession* session,
                                                                gpointer data) {
    // The info is released right after it is set on the session.
    WebKitApplicationInfo* info = webkit_application_info_new();
    webkit_application_info_set_name(info, "Tabrin");
    webkit_application_info_set_version(info, 1, 0, 0);
    webkit_automation_session_set_application_info(session, info);
    webkit_application_info_unref(info);
    g_signal_connect(session, "create-web-view", G_CALLBACK(+[](WebKitAutomationSession*, gpointer own_view) {
      // `own_view` is the window's view, passed through as the signal's data.
      return static_cast<WebKitWebView*>(own_view);
    }), data);
  }), view);
}

}  // namespace tabrin::platform::gtk
