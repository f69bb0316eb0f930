#include "platform/gtk/scheme.hpp"

#include <gtest/gtest.h>

namespace tabrin::platform::gtk {
namespace {

TEST(Scheme, OnlyTheEmbeddedOriginIsLocal) {
  for (const char* url : {"tabrin://localhost/", "tabrin://localhost/index.html", "tabrin://localhost/assets/x.js?q"}) {
    EXPECT_TRUE(is_app_url(url)) << url;
  }
  // Refused: no trailing slash, a longer host, a port, user info, another host or scheme, and the
  // empty string.
  for (const char* url : {"tabrin://localhost", "tabrin://localhost.evil/", "tabrin://localhost:1/", "tabrin://localhost@evil/",
                          "tabrin://other/", "https://localhost/", "file:///index.html", "about:blank", ""}) {
    EXPECT_FALSE(is_app_url(url)) << url;
  }
}

TEST(Scheme, ServesTypesByExtension) {
  struct TypeCase {
    const char* path;
    const char* type;
  };
  for (const auto& c : {TypeCase{"/index.html", "text/html; charset=utf-8"},
                        TypeCase{"/assets/index-D6IyfkCb.js", "text/javascript; charset=utf-8"},
                        TypeCase{"/a.css", "text/css; charset=utf-8"}, TypeCase{"/i.png", "image/png"},
                        TypeCase{"/i.svg", "image/svg+xml"}, TypeCase{"/blob", "application/octet-stream"}}) {
    // A path with no known extension falls back to application/octet-stream.
    EXPECT_EQ(content_type_for(c.path), c.type) << c.path;
  }
}

}  // namespace
}  // namespace tabrin::platform::gtk
