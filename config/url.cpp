/*
 * Wraps GLib's URI parser. Text containing a NUL is rejected because it must pass as a C string.
 * Parsing uses no flags and needs an absolute URI, and the parts are copied into ParsedUrl, with
 * text holding GLib's re-serialised form.
 */
#include "config/url.hpp"

#include <glib.h>

#include <memory>

#include "config/glib_free.hpp"

namespace tabrin::config {
namespace {

struct UriUnref {
  void operator()(GUri* uri) const { g_uri_unref(uri); }
};

// Parts GLib leaves unset come back as null and are stored as empty strings.
std::string or_empty(const char* text) { return text ? text : ""; }

}  // namespace

std::optional<ParsedUrl> parse_url(std::string_view text) {
  const std::string owned(text);
  if (owned.find('\0') != std::string::npos) return std::nullopt;
  std::unique_ptr<GUri, UriUnref> uri(g_uri_parse(owned.c_str(), G_URI_FLAGS_NONE, nullptr));
  if (!uri) return std::nullopt;
  const GCharPtr written(g_uri_to_string(uri.get()));
  return ParsedUrl{
      .text = or_empty(written.get()),
      .scheme = or_empty(g_uri_get_scheme(uri.get())),
      .host = or_empty(g_uri_get_host(uri.get())),
      .port = g_uri_get_port(uri.get()),
      .path = or_empty(g_uri_get_path(uri.get())),
  };
}

}  // namespace tabrin::config
