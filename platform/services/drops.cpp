#include "platform/services/drops.hpp"

#include <glib.h>

#include <string_view>
#include <utility>

#include "config/glib_free.hpp"

namespace tabrin::platform {

void DroppedFiles::dropped(std::vector<std::string> uris) {
  const std::lock_guard guard(lock_);
  uris_ = std::move(uris);
}

std::vector<std::string> DroppedFiles::take() {
  const std::lock_guard guard(lock_);
  return std::exchange(uris_, {});
}

std::optional<std::string> first_dropped_file(std::span<const std::string> uris) {
  for (const std::string& uri : uris) {
    // Lower-cased and interned by GLib: nothing to free.
    const char* scheme = g_uri_peek_scheme(uri.c_str());
    if (!scheme || std::string_view(scheme) != "file") continue;
    gchar* host = nullptr;
    const GCharPtr path(g_filename_from_uri(uri.c_str(), &host, nullptr));
    const GCharPtr owned_host(host);
    // A file of another machine is not this machine's file of that path.
    if (!path || (host && std::string_view(host) != "localhost")) return std::nullopt;
    return std::string(path.get());
  }
  return std::nullopt;
}

}  // namespace tabrin::platform
