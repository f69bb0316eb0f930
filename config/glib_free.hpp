#pragma once

#include <glib.h>

#include <memory>

namespace tabrin {

// Frees what GLib hands over to be freed with g_free: texts above all.
struct GFree {
  void operator()(gpointer p) const { g_free(p); }
};
using GCharPtr = std::unique_ptr<gchar, GFree>;

}  // namespace tabrin
