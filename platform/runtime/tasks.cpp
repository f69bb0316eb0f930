/*
 * Runs queued tasks on a fixed pool of threads that share one State through a shared_ptr. spawn
 * queues a task under the lock and wakes one worker, and the destructor stops the pool.
 */
#include "platform/runtime/tasks.hpp"

#include <algorithm>

namespace tabrin::platform {

TaskRuntime::TaskRuntime(unsigned workers) {
  // A request for zero workers still gets one, so spawned tasks are run.
  workers = std::max(1u, workers);
  state_->busy.assign(workers, false);
  workers_.reserve(workers);
  for (std::size_t i = 0; i < workers; ++i) workers_.emplace_back([state = state_, i] { work(state, i); });
}

TaskRuntime::~TaskRuntime() {
  std::deque<std::function<void()>> dropped;
  std::vector<bool> busy;
  {
    const std::lock_guard guard(state_->lock);
    state_->stopping = true;
    dropped.swap(state_->queue);
    // Copied under the lock, because which workers are mid-task decides join or detach below.
    busy = state_->busy;
  }
  state_->wake.notify_all();
  // Idle workers see the stop at once; busy ones finish their task unobserved.
  for (std::size_t i = 0; i < workers_.size(); ++i) {
    if (busy[i]) {
      workers_[i].detach();
    } else {
      workers_[i].join();
    }
  }
}

void TaskRuntime::spawn(std::function<void()> task) {
  {
    const std::lock_guard guard(state_->lock);
    if (state_->stopping) return;
    state_->queue.push_back(std::move(task));
  }
  state_->wake.notify_one();
}

void TaskRuntime::work(const std::shared_ptr<State>& state, std::size_t index) {
  for (;;) {
    std::function<void()> task;
    {
      std::unique_lock guard(state->lock);
      // Cleared before waiting, so a worker that has finished its task counts as idle to the
      // destructor.
      state->busy[index] = false;
      state->wake.wait(guard, [&] { return state->stopping || !state->queue.empty(); });
      if (state->stopping) return;
      task = std::move(state->queue.front());
      state->queue.pop_front();
      state->busy[index] = true;
    }
    task();
  }
}

}  // namespace tabrin::platform
