#pragma once

#include "platform/runtime/tasks.hpp"

namespace tabrin::platform::gtk {

// Runs posted work in the default GLib main context, that is on the window's thread.
class GlibMainThread : public MainThread {
 public:
  void post(std::function<void()> work) override;
};

}  // namespace tabrin::platform::gtk
