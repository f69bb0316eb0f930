#include "host/run.hpp"

#include <cstdlib>

#include <gtest/gtest.h>

namespace tabrin::host {
namespace {

TEST(RunDeathTest, ReportsAShellThatCannotStartAndEndsWithStatus101) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(
      {
        // No display of any kind: the window cannot be made.
        unsetenv("DISPLAY");
        unsetenv("WAYLAND_DISPLAY");
        setenv("GDK_BACKEND", "x11", 1);
        run(std::make_shared<platform::ArgvArguments>(0, nullptr));
      },
      ::testing::ExitedWithCode(startup_failure_status), "^error while running tabrin application: .+\n$");
}

}  // namespace
}  // namespace tabrin::host
