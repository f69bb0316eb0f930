#include "platform/gtk/main_thread.hpp"

#include <glib.h>

#include <memory>

namespace tabrin::platform::gtk {
namespace {

using Work = std::function<void()>;

gboolean run_once(gpointer data) {
  // No exception may unwind through the GLib main loop.
  try {
    (*static_cast<Work*>(data))();
  } catch (...) {
  }
  return G_SOURCE_REMOVE;
}

void free_work(gpointer data) { std::unique_ptr<Work>(static_cast<Work*>(data)); }

}  // namespace

void GlibMainThread::post(std::function<void()> work) {
  auto owned = std::make_unique<Work>(std::move(work));
  if (g_main_context_is_owner(g_main_context_default())) {
    run_once(owned.get());
    return;
  }
  // Always queued for the loop, never run by acquiring the context here: once the loop has ended a
  // worker could otherwise take the context and touch the window from its own thread.
  g_idle_add_full(G_PRIORITY_DEFAULT, run_once, owned.release(), free_work);
}

}  // namespace tabrin::platform::gtk
