/*
 * Runs one piece of work on a newly created pthread with a fixed stack size and name, then blocks
 * until it finishes. A failure to set up the attributes or to create the thread comes back as
 * strerror text with its code; success yields nothing.
 */
#include "host/context_thread.hpp"

#include <pthread.h>

#include <cstring>
#include <memory>

namespace tabrin::host {
namespace {

// Destroys the attributes on every early return, but only after pthread_attr_init has succeeded,
// which live records.
struct AttrGuard {
  pthread_attr_t attr{};
  bool live = false;
  ~AttrGuard() {
    if (live) pthread_attr_destroy(&attr);
  }
};

std::string describe(int error) { return std::string(std::strerror(error)) + " (os error " + std::to_string(error) + ")"; }

}  // namespace

std::optional<std::string> run_on_context_thread(std::function<void()> work) {
  AttrGuard attrs;
  if (const int rc = pthread_attr_init(&attrs.attr); rc != 0) return describe(rc);
  attrs.live = true;
  if (const int rc = pthread_attr_setstacksize(&attrs.attr, context_thread_stack); rc != 0) return describe(rc);

  // Heap-held so the thread can reach it through a void pointer; it outlives the thread because
  // pthread_join waits before owned goes out of scope.
  auto owned = std::make_unique<std::function<void()>>(std::move(work));
  pthread_t thread{};
  const int rc = pthread_create(
      &thread, &attrs.attr,
      [](void* data) -> void* {
        pthread_setname_np(pthread_self(), std::string(context_thread_name).c_str());
        (*static_cast<std::function<void()>*>(data))();
        return nullptr;
      },
      owned.get());
  if (rc != 0) return describe(rc);
  pthread_join(thread, nullptr);
  return std::nullopt;
}

}  // namespace tabrin::host
