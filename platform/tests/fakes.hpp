/*
 * Provides test doubles for the bridge. RecordingSink writes every kind of reply into a shared
 * Outcome, and another thread can block on that Outcome until a reply lands. TestCall builds a
 * Call for window "main" on a local page, wired to such a sink. FakeAccess grants only listed keys
 * to that same caller and records every key it is asked about. A test builds a TestCall, hands its
 * call to a service, then waits on the outcome.
 */
#pragma once

#include <condition_variable>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "platform/app/process_args.hpp"
#include "platform/bridge/access.hpp"
#include "platform/bridge/call.hpp"
#include "platform/runtime/tasks.hpp"
#include "platform/services/resource_table.hpp"

namespace tabrin::platform::testing {

// What one call got back; waits for answers that come from worker threads.
struct Outcome {
  // none means no reply yet; wait blocks until any other kind is set.
  enum class Kind { none, json, bytes, refused, abandoned };
  std::mutex lock;
  std::condition_variable changed;
  Kind kind = Kind::none;
  std::string text;
  std::vector<std::uint8_t> data;
  // What a bytes reply keeps alive until the transport has sent it: the outcome stands in for that.
  std::shared_ptr<void> hold;

  // The fields change under the lock, and waiters are notified after it is released, so a woken
  // waiter sees all four fields together. A later set overwrites an earlier one.
  void set(Kind k, std::string t, std::vector<std::uint8_t> d = {}, std::shared_ptr<void> h = nullptr) {
    {
      const std::lock_guard guard(lock);
      kind = k;
      text = std::move(t);
      data = std::move(d);
      hold = std::move(h);
    }
    changed.notify_all();
  }
  Kind wait() {
    std::unique_lock guard(lock);
    // The predicate also covers a set that came before the wait began, and spurious wakeups.
    changed.wait(guard, [this] { return kind != Kind::none; });
    return kind;
  }
};

class RecordingSink : public ReplySink {
 public:
  explicit RecordingSink(std::shared_ptr<Outcome> outcome) : outcome_(std::move(outcome)) {}
  void json(std::string text) override { outcome_->set(Outcome::Kind::json, std::move(text)); }
  // Flattens the reply as it would go out: the data, then reply.zeros zero bytes, then the
  // trailer. For example, 4 data bytes, 6 zeros and an 8-byte trailer give 18 bytes. The hold
  // moves into the outcome, so what it keeps alive stays until a test resets outcome->hold.
  void bytes(ByteReply reply) override {
    std::vector<std::uint8_t> flat = std::move(reply.data);
    flat.resize(flat.size() + reply.zeros, 0);
    flat.insert(flat.end(), reply.trailer.begin(), reply.trailer.end());
    outcome_->set(Outcome::Kind::bytes, {}, std::move(flat), std::move(reply.hold));
  }
  void refuse(std::string text) override { outcome_->set(Outcome::Kind::refused, std::move(text)); }
  void abandon() override { outcome_->set(Outcome::Kind::abandoned, {}); }

 private:
  std::shared_ptr<Outcome> outcome_;
};

class FakeAccess : public AccessChecker {
 public:
  std::vector<std::string> granted;
  // mutable because allows is const yet records every key it is asked about, granted or not.
  mutable std::vector<std::string> asked;
  bool allows(std::string_view key, const CallerInfo& caller) const override {
    asked.emplace_back(key);
    // A caller that is not local, or not window "main", is refused before the granted list is
    // looked at.
    if (caller.origin.kind != Origin::Kind::local || caller.window_label != "main") return false;
    for (const auto& g : granted) {
      if (g == key) return true;
    }
    return false;
  }
};

// A call with its outcome, for the window "main" on a local page.
struct TestCall {
  std::shared_ptr<Outcome> outcome = std::make_shared<Outcome>();
  Call call;

  TestCall(std::string command, nlohmann::json args, std::shared_ptr<ResourceTable> resources = nullptr,
           TaskRuntime* tasks = nullptr) {
    call.command = std::move(command);
    call.args = std::move(args);
    // The sink shares this struct's outcome, so a copy of outcome taken out still receives replies
    // after the TestCall is gone.
    call.reply = std::make_shared<ReplyChannel>(std::make_unique<RecordingSink>(outcome));
    // This caller is the one FakeAccess can allow: local origin, window "main".
    call.caller = CallerInfo{"main", "main", Origin{Origin::Kind::local, "tabrin://localhost/index.html"}};
    call.resources = std::move(resources);
    call.tasks = tasks;
  }
};

// The process arguments of a test: exactly the list it was given.
class FixedArguments : public ProcessArguments {
 public:
  explicit FixedArguments(std::vector<std::string> args) : args_(std::move(args)) {}
  std::vector<std::string> list() const override { return args_; }

 private:
  std::vector<std::string> args_;
};

}  // namespace tabrin::platform::testing
