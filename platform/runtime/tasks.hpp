#pragma once

#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace tabrin::platform {

// The shell's asynchronous task runtime: a fixed pool of worker threads.
class TaskRuntime {
 public:
  explicit TaskRuntime(unsigned workers);
  TaskRuntime(const TaskRuntime&) = delete;
  TaskRuntime& operator=(const TaskRuntime&) = delete;
  // Runs what was queued, then stops the workers.
  ~TaskRuntime();

  void spawn(std::function<void()> task);

 private:
  void work();

  std::mutex lock_;
  std::condition_variable wake_;
  std::deque<std::function<void()>> queue_;
  bool stopping_ = false;
  std::vector<std::thread> workers_;
};

// Where replies of asynchronous tasks are handed back to the thread that owns the window.
class MainThread {
 public:
  virtual ~MainThread() = default;
  virtual void post(std::function<void()> work) = 0;
};

}  // namespace tabrin::platform
