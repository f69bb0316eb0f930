#pragma once

#include <webkit2/webkit2.h>

namespace tabrin::platform::gtk {

// Lets WebDriver drive the window's own view. Built only into the test program.
void allow_automation(WebKitWebContext* context, WebKitWebView* view);

}  // namespace tabrin::platform::gtk
