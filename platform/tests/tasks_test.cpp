#include "platform/runtime/tasks.hpp"

#include <future>
#include <memory>

#include <gtest/gtest.h>

namespace tabrin::platform {
namespace {

// The window has closed; a worker is stuck in a read that never returns. The process must still end.
TEST(TaskRuntime, StopsWithoutWaitingForAStuckTask) {
  auto release = std::make_shared<std::promise<void>>();
  auto started = std::make_shared<std::promise<void>>();
  auto finished = std::make_shared<std::promise<void>>();
  {
    TaskRuntime tasks(2);
    tasks.spawn([release, started, finished, gate = release->get_future().share()] {
      started->set_value();
      gate.wait();
      finished->set_value();
    });
    started->get_future().wait();
  }
  // Here before the fix only once the task had ended, which it could not: it waits for the release.
  release->set_value();
  finished->get_future().wait();
}

TEST(TaskRuntime, RunsTasksOnItsWorkers) {
  TaskRuntime tasks(3);
  std::vector<std::promise<std::thread::id>> done(6);
  for (auto& promise : done) tasks.spawn([&promise] { promise.set_value(std::this_thread::get_id()); });
  for (auto& promise : done) EXPECT_NE(promise.get_future().get(), std::this_thread::get_id());
}

}  // namespace
}  // namespace tabrin::platform
