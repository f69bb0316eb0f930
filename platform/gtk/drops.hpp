#pragma once

#include <webkit2/webkit2.h>

#include <memory>

#include "platform/services/drops.hpp"

namespace tabrin::platform::gtk {

// Keeps the file URIs of each drop on the view in `drops`, before the web view handles the drop,
// which it still does: the page's drop events come as before, and the page takes the files from the
// host. The watch lives as long as the view.
void watch_drops(WebKitWebView* view, std::shared_ptr<DroppedFiles> drops);

}  // namespace tabrin::platform::gtk
