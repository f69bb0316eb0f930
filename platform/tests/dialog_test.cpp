/*
 * Tests DialogService against a scripted backend with a shared scope. A picked file is admitted
 * before the reply, and a non-UTF-8 name is answered as a file URL. A cancelled dialog admits
 * nothing, and only one dialog of any kind is shown at a time. The backend can hold a dialog open,
 * so a test issues more calls while one is up and answers it later from the test thread.
 */
#include "platform/services/dialog.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string_view>

#include "platform/bridge/args.hpp"
#include "platform/runtime/tasks.hpp"
#include "platform/tests/fakes.hpp"

namespace tabrin::platform {
namespace {

using testing::Outcome;
using testing::TestCall;

// Answers at once with pick or accept. With hold set, it queues the answer for answer_held
// instead.
class ScriptedDialogs : public DialogBackend {
 public:
  // The path the chooser returns; unset stands for a cancelled dialog.
  std::optional<std::string> pick;
  bool accept = true;
  std::vector<FileFilter> seen_filters;
  MessageButtons seen_buttons = MessageButtons::ok;
  std::string seen_message;

  // While set, a dialog stays up until `answer_held` answers it with `pick` or `accept`.
  bool hold = false;
  std::size_t boxes_shown = 0;

  void pick_file(std::vector<FileFilter> filters, std::function<void(std::optional<std::string>)> done) override {
    seen_filters = std::move(filters);
    if (!hold) {
      done(pick);
      return;
    }
    // pick is read when the answer runs, not now, so a test can change pick after the dialog is
    // held.
    held([this, done = std::move(done)] { done(pick); });
  }
  // Waits until `count` dialogs have been held up, and says how many there are.
  std::size_t wait_for_held(std::size_t count) {
    std::unique_lock lock(mutex_);
    // Gives up after 30 seconds instead of hanging, and returns the count so the assertion shows
    // any shortfall.
    shown_.wait_for(lock, std::chrono::seconds(30), [&] { return held_.size() >= count; });
    return held_.size();
  }
  void answer_held(std::size_t index) {
    std::function<void()> answer;
    {
      const std::lock_guard lock(mutex_);
      // The slot is moved out, not erased, so held_ counts every dialog ever held and indices stay
      // stable. The answer runs after the lock is released, so an answer that leads to another
      // dialog can call held without waiting on this same mutex.
      answer = std::move(held_.at(index));
    }
    answer();
  }
  void message_box(std::string, std::string message, MessageButtons buttons, std::function<void(bool)> done) override {
    // Counts every box reaching the backend, held or not, so a test can prove a refused one never
    // arrived.
    ++boxes_shown;
    seen_message = std::move(message);
    seen_buttons = buttons;
    if (!hold) {
      done(accept);
      return;
    }
    held([this, done = std::move(done)] { done(accept); });
  }

 private:
  std::mutex mutex_;
  std::condition_variable shown_;
  std::vector<std::function<void()>> held_;

  void held(std::function<void()> answer) {
    const std::lock_guard lock(mutex_);
    held_.push_back(std::move(answer));
    shown_.notify_all();
  }
};

struct DialogFixture : ::testing::Test {
  std::shared_ptr<PermittedScope> scope = std::make_shared<PermittedScope>();
  std::shared_ptr<ScriptedDialogs> dialogs = std::make_shared<ScriptedDialogs>();
  TaskRuntime tasks{1};
  DialogService service{scope, dialogs};

  // The call's outcome, which may still be pending.
  std::shared_ptr<Outcome> start(const std::string& command, const char* args) {
    TestCall test(command, nlohmann::json::parse(args), nullptr, &tasks);
    auto outcome = test.outcome;
    // Handles the call as the bridge would: an unhandled command and an argument error both end as
    // a refusal.
    try {
      if (!service.handle(command, test.call)) test.call.reply->refuse("not handled");
    } catch (const ArgsError& e) {
      test.call.reply->refuse(e.what());
    }
    return outcome;
  }
  std::shared_ptr<Outcome> send(const std::string& command, const char* args) {
    auto outcome = start(command, args);
    // Blocks until the outcome is filled; start leaves it pending for calls a held dialog keeps
    // open.
    outcome->wait();
    return outcome;
  }
};

constexpr const char* page_open_args =
    R"({"options":{"multiple":false,"filters":[{"name":"Parquet","extensions":["parquet"]}]}})";

TEST_F(DialogFixture, PickedFileIsAdmittedAloneBeforeTheReply) {
  dialogs->pick = "/data/ü picked.parquet";
  const auto outcome = send("open", page_open_args);
  EXPECT_EQ(outcome->text, "\"/data/ü picked.parquet\"");
  // Only the exact picked path is admitted, not its folder or any sibling.
  EXPECT_TRUE(scope->allows("/data/ü picked.parquet"));
  EXPECT_FALSE(scope->allows("/data/other.parquet"));
  ASSERT_EQ(dialogs->seen_filters.size(), 1u);
  EXPECT_EQ(dialogs->seen_filters[0].name, "Parquet");
  EXPECT_EQ(dialogs->seen_filters[0].extensions, std::vector<std::string>{"parquet"});
}

// The reply is JSON, which cannot carry the name's bytes: the page gets a "file:" URL that the
// file commands decode back to the picked file.
TEST_F(DialogFixture, PickedNameThatIsNotUtf8IsAnsweredAsAFileUrl) {
  dialogs->pick = "/data/caf\xe9.parquet";
  const auto outcome = send("open", page_open_args);
  ASSERT_EQ(outcome->kind, Outcome::Kind::json) << outcome->text;
  // 0xE9 alone is not UTF-8, so page_path encodes it as %E9. The scope accepts both the URL and
  // the raw bytes because both resolve to the same text.
  EXPECT_EQ(outcome->text, "\"file:///data/caf%E9.parquet\"");
  EXPECT_TRUE(scope->allows("file:///data/caf%E9.parquet"));
  EXPECT_TRUE(scope->allows("/data/caf\xe9.parquet"));
  EXPECT_FALSE(scope->allows("/data/caf.parquet"));
}

TEST_F(DialogFixture, CancelledDialogRepliesNullAndAdmitsNothing) {
  dialogs->pick.reset();
  EXPECT_EQ(send("open", page_open_args)->text, "null");
  EXPECT_FALSE(scope->allows("/data/ü picked.parquet"));
}

TEST_F(DialogFixture, OpenWhileAChooserIsUpIsAnsweredNullAndShowsNoOther) {
  dialogs->hold = true;
  dialogs->pick = "/data/first.parquet";
  const auto first = start("open", page_open_args);
  // With the first chooser held, a second open is answered null at once and nothing new is held.
  ASSERT_EQ(dialogs->wait_for_held(1), 1u);

  dialogs->pick = "/data/second.parquet";
  EXPECT_EQ(send("open", page_open_args)->text, "null");
  EXPECT_EQ(dialogs->wait_for_held(1), 1u);
  EXPECT_FALSE(scope->allows("/data/second.parquet"));

  dialogs->pick = "/data/first.parquet";
  dialogs->answer_held(0);
  first->wait();
  EXPECT_EQ(first->text, "\"/data/first.parquet\"");

  // Once answered, the next request shows a chooser again.
  dialogs->pick = "/data/third.parquet";
  const auto third = start("open", page_open_args);
  // The count is 2 because answered dialogs keep their slot in held_.
  ASSERT_EQ(dialogs->wait_for_held(2), 2u);
  dialogs->answer_held(1);
  third->wait();
  EXPECT_EQ(third->text, "\"/data/third.parquet\"");
}

// Page script calling alert in a loop once stacked one modal box per call. While any dialog is up,
// another of any kind shows nothing and is answered as dismissed; once it is answered, the next shows.
TEST_F(DialogFixture, OneDialogOfAnyKindAtATime) {
  struct Second {
    const char* command;
    const char* args;
    const char* reply;
  };
  const std::vector<Second> seconds{{"message", R"({"message":"again","title":"Mine"})", "null"},
                                    {"confirm", R"({"message":"again"})", "false"},
                                    {"ask", R"({"message":"again"})", "false"},
                                    {"open", page_open_args, "null"}};
  dialogs->hold = true;
  dialogs->accept = true;
  dialogs->pick = "/data/picked.parquet";
  std::size_t held = 0;
  // Runs first with a message box up, then with a chooser up; held is the next slot index, 0 then
  // 1.
  for (const char* first_command : {"message", "open"}) {
    SCOPED_TRACE(first_command);
    const auto first = start(first_command, std::string_view(first_command) == "open" ? page_open_args
                                                                                       : R"({"message":"first"})");
    ASSERT_EQ(dialogs->wait_for_held(held + 1), held + 1);
    const std::size_t boxes = dialogs->boxes_shown;
    for (const auto& second : seconds) {
      EXPECT_EQ(send(second.command, second.args)->text, second.reply) << second.command;
    }
    // None of the refused calls reached the backend while the first was up.
    EXPECT_EQ(dialogs->boxes_shown, boxes);
    EXPECT_EQ(dialogs->wait_for_held(held + 1), held + 1);
    dialogs->answer_held(held++);
    // The held dialog's own call still completes as json once answered.
    EXPECT_EQ(first->wait(), Outcome::Kind::json);
  }
  // Free again: a confirm shows and is answered by the user.
  const auto next = start("confirm", R"({"message":"now?"})");
  ASSERT_EQ(dialogs->wait_for_held(held + 1), held + 1);
  dialogs->answer_held(held);
  next->wait();
  // accept is still true, so the confirm answers true.
  EXPECT_EQ(next->text, "true");
}

TEST_F(DialogFixture, BadFiltersAreRefusedAsInvalidArgs) {
  const auto outcome = send("open", R"({"options":{"filters":[{"name":1}]}})");
  EXPECT_EQ(outcome->kind, Outcome::Kind::refused);
  // Only the prefix naming the key and the command is checked.
  EXPECT_TRUE(outcome->text.starts_with("invalid args `options` for command `open`: "));
}

struct BoxCase {
  const char* command;
  bool accept;
  MessageButtons buttons;
  const char* reply;
};

class MessageBoxes : public DialogFixture, public ::testing::WithParamInterface<BoxCase> {};

TEST_P(MessageBoxes, ReplyByKind) {
  const auto& c = GetParam();
  dialogs->accept = c.accept;
  EXPECT_EQ(send(c.command, R"({"message":"Sure?"})")->text, c.reply);
  EXPECT_EQ(dialogs->seen_buttons, c.buttons);
  EXPECT_EQ(dialogs->seen_message, "Sure?");
}

// message answers null whatever the choice. confirm uses ok/cancel and ask uses yes/no, each
// answering the choice as a boolean.
INSTANTIATE_TEST_SUITE_P(Cases, MessageBoxes,
                         ::testing::Values(BoxCase{"message", true, MessageButtons::ok, "null"},
                                           BoxCase{"confirm", true, MessageButtons::ok_cancel, "true"},
                                           BoxCase{"confirm", false, MessageButtons::ok_cancel, "false"},
                                           BoxCase{"ask", true, MessageButtons::yes_no, "true"}));

TEST_F(DialogFixture, StartScriptReplacesAlertAndConfirm) {
  const std::string script = service.init_script();
  // Checks only that the script mentions window.alert and both commands, not how it behaves.
  EXPECT_NE(script.find("window.alert"), std::string::npos);
  EXPECT_NE(script.find("plugin:dialog|message"), std::string::npos);
  EXPECT_NE(script.find("plugin:dialog|confirm"), std::string::npos);
}

}  // namespace
}  // namespace tabrin::platform
