/*
 * Admits reads in strict ticket order: each caller takes a ticket, then waits until its ticket is
 * served and its share fits under the capacity. It then holds a Lease, which returns the share
 * when destroyed and wakes every waiter.
 */
#include "platform/services/read_budget.hpp"

#include <algorithm>

namespace tabrin::platform {

ReadBudget::Lease::~Lease() {
  if (!state_) return;  // moved from
  {
    const std::lock_guard guard(state_->lock);
    state_->in_use -= bytes_;
  }
  state_->changed.notify_all();
}

ReadBudget::ReadBudget(std::uint64_t capacity) : state_(std::make_shared<State>()) {
  state_->capacity = std::max<std::uint64_t>(capacity, 1);
}

ReadBudget::Lease ReadBudget::acquire(std::uint64_t bytes) {
  // Capping the share lets a read larger than the budget through once nothing else is in use. With
  // capacity 100, a read of 250 takes 100.
  const std::uint64_t share = std::min(bytes, state_->capacity);
  {
    std::unique_lock guard(state_->lock);
    const std::uint64_t ticket = state_->next_ticket++;
    state_->changed.wait(guard, [&] {
      return state_->serving == ticket && state_->in_use + share <= state_->capacity;
    });
    state_->in_use += share;
    ++state_->serving;
  }
  state_->changed.notify_all();  // the next in line may fit too
  return Lease(state_, share);
}

std::size_t ReadBudget::waiting() const {
  const std::lock_guard guard(state_->lock);
  return static_cast<std::size_t>(state_->next_ticket - state_->serving);
}

std::uint64_t ReadBudget::in_use() const {
  const std::lock_guard guard(state_->lock);
  return state_->in_use;
}

}  // namespace tabrin::platform
