#pragma once

#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>

namespace tabrin::platform {

// Bounds the bytes that the replies of all reads in flight hold together, so that many large reads
// at once wait for room instead of taking the host's memory. Reads are let in in the order they ask;
// one larger than the whole budget waits until it is alone and then takes all of it.
class ReadBudget {
  struct State;

 public:
  // A share of the budget, given back when it is destroyed.
  class Lease {
   public:
    Lease(std::shared_ptr<State> state, std::uint64_t bytes) : state_(std::move(state)), bytes_(bytes) {}
    Lease(Lease&& other) noexcept = default;
    Lease& operator=(Lease&&) = delete;
    Lease(const Lease&) = delete;
    Lease& operator=(const Lease&) = delete;
    ~Lease();

   private:
    std::shared_ptr<State> state_;
    std::uint64_t bytes_;
  };

  explicit ReadBudget(std::uint64_t capacity);
  // Waits for room for `bytes`.
  Lease acquire(std::uint64_t bytes);
  std::size_t waiting() const;
  std::uint64_t in_use() const;

 private:
  struct State {
    std::uint64_t capacity;
    std::uint64_t in_use = 0;
    std::uint64_t next_ticket = 0;
    std::uint64_t serving = 0;
    mutable std::mutex lock;
    std::condition_variable changed;
  };
  std::shared_ptr<State> state_;
};

}  // namespace tabrin::platform
