#pragma once

#include <webkit2/webkit2.h>

#include <functional>
#include <memory>
#include <optional>
#include <string>


namespace tabrin::platform::gtk {

// A content rule list that blocks every load of the page that is not for the embedded front end:
// fetches, beacons, images, scripts, frames, WebSockets and event streams alike, so the page can
// reach no network whatever it runs.
struct ContentFilterUnref {
  void operator()(WebKitUserContentFilter* filter) const {
    if (filter) webkit_user_content_filter_unref(filter);
  }
};

struct OfflineFilter {
  // A boxed type with a count of its own, not a GObject.
  std::unique_ptr<WebKitUserContentFilter, ContentFilterUnref> filter;
  std::optional<std::string> error;  // set when the rules could not be compiled
};

// Compiles the rules and hands them to `done` from the main loop. The engine compiles into a
// folder, so a private one is made under the system's temporary folder and removed again once the
// rules are compiled: nothing stays behind.
void compile_offline_filter(std::function<void(OfflineFilter)> done);

// Sends every request of the web engine's network process, whatever its scheme, to a proxy that
// names no host, so no host is ever connected to or asked of a name server: the content rules block
// loads, but a clicked link still had the engine resolve its host and connect ahead of the blocked
// navigation.
// The app's own scheme is served by the program itself and never reaches the network process.
void route_network_nowhere(WebKitWebContext* context);

}  // namespace tabrin::platform::gtk
