/*
 * Tests Bridge::dispatch with a fake access list, one echo service and a handler for the program's
 * own commands. A call without the exact key is dropped unanswered. A command the list does not
 * grant is refused before its arguments are read. Then bad arguments are refused, and only then
 * does the service or own handler run. Body parsing, remote origins, ReplyChannel's answer-once
 * rule and the key format are checked as well.
 */
#include "platform/bridge/dispatch.hpp"

#include <gtest/gtest.h>

#include "platform/bridge/args.hpp"
#include "platform/tests/fakes.hpp"

namespace tabrin::platform {
namespace {

using testing::FakeAccess;
using testing::Outcome;
using testing::TestCall;

// The key every test presents unless it passes a wrong one on purpose.
constexpr const char* key = "0123456789abcdef";

// A service with one command, `echo`, that declares one text argument.
class EchoService : public Service {
 public:
  int runs = 0;
  std::string_view name() const override { return "echo"; }
  bool handle(std::string_view command, Call& call) override {
    if (command != "echo") return false;
    const std::string text = ArgsReader(call.args, command).string("text");
    ++runs;
    call.reply->json(nlohmann::json(text).dump());
    return true;
  }
};

struct BridgeFixture : ::testing::Test {
  FakeAccess access;
  EchoService echo;
  std::vector<std::string> handled;
  // The program's own handler: takes only "own", records it and answers "mine"; anything else
  // falls through to not found.
  Bridge bridge{key, access, {&echo}, [this](Call& call) {
                  if (call.command != "own") return false;
                  handled.push_back(call.command);
                  call.reply->json(std::string("\"mine\""));
                  return true;
                }};

  // Grants echo's "echo" and "other" only. So "other" reaches the service and is not found, while
  // "write" stops at the access list.
  BridgeFixture() { access.granted = {"plugin:echo|echo", "plugin:echo|other"}; }

  // Dispatches a fresh call and returns the outcome that its reply fills.
  std::shared_ptr<Outcome> send(const std::string& command, const char* args, std::string_view presented = key) {
    TestCall test(command, nlohmann::json::parse(args));
    auto outcome = test.outcome;
    bridge.dispatch(presented, std::move(test.call));
    return outcome;
  }
};

TEST_F(BridgeFixture, DropsCallsWithoutTheKeyBeforeAnythingElse) {
  // Empty, differing only in the case of one letter, and a short prefix. Each is abandoned, the
  // access list is never asked and the service never runs.
  for (const std::string_view wrong : {std::string_view(), std::string_view("0123456789abcdeF"), std::string_view("01")}) {
    const auto outcome = send("plugin:echo|echo", R"({"text":"x"})", wrong);
    EXPECT_EQ(outcome->kind, Outcome::Kind::abandoned);
  }
  EXPECT_TRUE(access.asked.empty());
  EXPECT_EQ(echo.runs, 0);
}

struct OrderCase {
  const char* command;
  const char* args;
  Outcome::Kind kind;
  const char* text;
};

class BridgeOrder : public BridgeFixture, public ::testing::WithParamInterface<OrderCase> {};

TEST_P(BridgeOrder, AnswersInTheFixedOrder) {
  const auto& c = GetParam();
  const auto outcome = send(c.command, c.args);
  EXPECT_EQ(outcome->kind, c.kind);
  EXPECT_EQ(outcome->text, c.text);
}

// A valid call, then the refusal of each stage in order. Names match byte for byte, so "Echo",
// "Own" and "own " with a trailing space all fail.
INSTANTIATE_TEST_SUITE_P(
    Cases, BridgeOrder,
    ::testing::Values(
        OrderCase{"plugin:echo|echo", R"({"text":"hi"})", Outcome::Kind::json, "\"hi\""},
        // Not granted: refused before the arguments are looked at.
        OrderCase{"plugin:echo|write", R"({})", Outcome::Kind::refused, "Command plugin:echo|write not allowed by ACL"},
        OrderCase{"plugin:Echo|echo", R"({"text":"hi"})", Outcome::Kind::refused,
                  "Command plugin:Echo|echo not allowed by ACL"},
        OrderCase{"plugin:echo", R"({})", Outcome::Kind::refused, "Command plugin:echo not allowed by ACL"},
        OrderCase{"plugin:echo|echo", R"({})", Outcome::Kind::refused,
                  "invalid args `text` for command `echo`: command echo missing required key text"},
        // Granted, but the service has no such command.
        OrderCase{"plugin:echo|other", R"({})", Outcome::Kind::refused, "Command plugin:echo|other not found"},
        OrderCase{"own", R"({"anything":1})", Outcome::Kind::json, "\"mine\""},
        OrderCase{"Own", R"({})", Outcome::Kind::refused, "Command Own not found"},
        OrderCase{"own ", R"({})", Outcome::Kind::refused, "Command own  not found"}));

class BridgeBodies : public BridgeFixture, public ::testing::WithParamInterface<const char*> {};

// Said as it is, instead of as a missing first argument.
TEST_P(BridgeBodies, RefusesABodyThatIsNotAJsonObject) {
  TestCall test("plugin:echo|echo", call_args_from_body(GetParam()));
  bridge.dispatch(key, std::move(test.call));
  EXPECT_EQ(test.outcome->kind, Outcome::Kind::refused);
  EXPECT_EQ(test.outcome->text, "invalid args for command `echo`: the body is not a JSON object");
  EXPECT_EQ(echo.runs, 0);
}

// Truncated JSON, an array, empty text, invalid UTF-8, a string, null and a number: none is an
// object.
INSTANTIATE_TEST_SUITE_P(Cases, BridgeBodies,
                         ::testing::Values("{\"text\":", "[]", "", "{\"text\":\"\xff\"}", "\"text\"", "null", "1"));

TEST_F(BridgeFixture, ReadsAnObjectBodyAsTheArguments) {
  TestCall test("plugin:echo|echo", call_args_from_body(R"({"text":"ok"})"));
  bridge.dispatch(key, std::move(test.call));
  EXPECT_EQ(test.outcome->text, "\"ok\"");
}

TEST_F(BridgeFixture, ChecksServiceCommandsOnlyAndNeverTheProgramsOwn) {
  send("own", "{}");
  send("plugin:echo|echo", R"({"text":"a"})");
  // "own" runs without consulting the list, so asked holds only the echo command.
  EXPECT_EQ(access.asked, std::vector<std::string>{"plugin:echo|echo"});
  EXPECT_EQ(handled.size(), 1u);
}

TEST_F(BridgeFixture, RefusesEveryServiceCommandToAPageFromElsewhere) {
  TestCall test("plugin:echo|echo", nlohmann::json::parse(R"({"text":"x"})"));
  // A remote origin is refused although the command itself is granted.
  test.call.caller.origin = Origin{Origin::Kind::remote, "https://example.invalid/"};
  bridge.dispatch(key, std::move(test.call));
  EXPECT_EQ(test.outcome->text, "Command plugin:echo|echo not allowed by ACL");
  EXPECT_EQ(echo.runs, 0);
}

TEST(ReplyChannel, AnswersOnceAndAbandonsWhenReleasedUnanswered) {
  auto answered = std::make_shared<Outcome>();
  {
    ReplyChannel channel(std::make_unique<testing::RecordingSink>(answered));
    // The later refusal is ignored; the first answer stays recorded.
    channel.json(std::string("1"));
    channel.refuse("late");
  }
  EXPECT_EQ(answered->kind, Outcome::Kind::json);
  EXPECT_EQ(answered->text, "1");

  auto dropped = std::make_shared<Outcome>();
  { ReplyChannel channel(std::make_unique<testing::RecordingSink>(dropped)); }
  EXPECT_EQ(dropped->kind, Outcome::Kind::abandoned);
}

TEST(BridgeKey, IsFreshHexEachTime) {
  const auto a = make_bridge_key();
  const auto b = make_bridge_key();
  // Two keys differ, and each is 64 lowercase hex digits.
  EXPECT_EQ(a.size(), 64u);
  EXPECT_NE(a, b);
  EXPECT_EQ(a.find_first_not_of("0123456789abcdef"), std::string::npos);
}

}  // namespace
}  // namespace tabrin::platform
