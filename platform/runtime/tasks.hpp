#pragma once

#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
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
  // Drops what is still queued and stops the workers. A worker still inside a task (a read that
  // the disk never answers) is not waited for: it ends on its own, and the process may exit first.
  ~TaskRuntime();

  void spawn(std::function<void()> task);

 private:
  // Shared with the workers, so one that outlives the runtime still has it.
  struct State {
    std::mutex lock;
    std::condition_variable wake;
    std::deque<std::function<void()>> queue;
    std::vector<bool> busy;
    bool stopping = false;
  };
  static void work(const std::shared_ptr<State>& state, std::size_t index);

  std::shared_ptr<State> state_ = std::make_shared<State>();
  std::vector<std::thread> workers_;
};

// Where replies of asynchronous tasks are handed back to the thread that owns the window.
class MainThread {
 public:
  virtual ~MainThread() = default;
  virtual void post(std::function<void()> work) = 0;
};

}  // namespace tabrin::platform
