#include "platform/gtk/main_thread.hpp"

#include <glib.h>

#include <atomic>
#include <stdexcept>
#include <thread>

#include <gtest/gtest.h>

namespace tabrin::platform::gtk {
namespace {

// A late reply from a worker, after the window's loop has ended, must never run on the worker.
TEST(GlibMainThread, RunsPostedWorkOnlyInTheLoopNeverOnThePostingThread) {
  GlibMainThread main;
  std::thread::id ran_on;
  std::thread worker([&] {
    main.post([&] { ran_on = std::this_thread::get_id(); });
    main.post([] { throw std::runtime_error("must not unwind through the loop"); });
  });
  worker.join();
  EXPECT_EQ(ran_on, std::thread::id());
  while (g_main_context_iteration(nullptr, FALSE)) {
  }
  EXPECT_EQ(ran_on, std::this_thread::get_id());
}

}  // namespace
}  // namespace tabrin::platform::gtk
