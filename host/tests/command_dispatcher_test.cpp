/*
 * Checks that the dispatcher takes only the two exact command names, whatever arguments come with
 * them. Answering admits the named file, while a declined call leaves the reply unanswered and the
 * scope empty. It also checks that a dropped file is answered once and that a missing argument
 * gives null.
 */
#include "host/command_dispatcher.hpp"

#include <stdlib.h>

#include <filesystem>
#include <fstream>

#include <gtest/gtest.h>

#include "platform/tests/fakes.hpp"

namespace tabrin::host {
namespace {

using platform::testing::FixedArguments;
using platform::testing::Outcome;
using platform::testing::TestCall;


// Each context gets its own arguments, an empty scope and an empty drop store, so cases share no
// grants.
CommandContext context_with(std::vector<std::string> args) {
  return {std::make_shared<FixedArguments>(std::move(args)), std::make_shared<platform::PermittedScope>(),
          std::make_shared<platform::DroppedFiles>()};
}

struct NameCase {
  const char* command;
  const char* args;
  bool taken;
  const char* reply;
};

class DispatcherNames : public ::testing::TestWithParam<NameCase> {};

TEST_P(DispatcherNames, TakesOnlyTheExactName) {
  const auto& c = GetParam();
  // The name holds a non-ASCII letter, a space and double quotes, so the expected reply shows the
  // JSON escaping with the quotes backslashed.
  const auto context = context_with({"tabrin", "/d/ü \"q\".parquet"});
  TestCall test(c.command, nlohmann::json::parse(c.args));
  EXPECT_EQ(command_dispatcher(test.call, context), c.taken);
  if (c.taken) {
    EXPECT_EQ(test.outcome->kind, Outcome::Kind::json);
    EXPECT_EQ(test.outcome->text, c.reply);
    EXPECT_TRUE(context.scope->allows("/d/ü \"q\".parquet"));
  } else {
    EXPECT_FALSE(test.call.reply->answered());
    EXPECT_FALSE(context.scope->allows("/d/ü \"q\".parquet"));
  }
}

// A change of case, a leading or trailing space, or a shortened name declines. The "ignored"
// argument shows that the arguments are not read.
INSTANTIATE_TEST_SUITE_P(Cases, DispatcherNames,
                         ::testing::Values(NameCase{"get_cli_file_path", "{}", true, "\"/d/ü \\\"q\\\".parquet\""},
                                           NameCase{"get_cli_file_path", R"({"ignored":[1,2]})", true,
                                                    "\"/d/ü \\\"q\\\".parquet\""},
                                           NameCase{"Get_cli_file_path", "{}", false, ""},
                                           NameCase{"get_cli_file_path ", "{}", false, ""},
                                           NameCase{" get_cli_file_path", "{}", false, ""},
                                           NameCase{"get_cli_file", "{}", false, ""},
                                           NameCase{"Get_dropped_file_path", "{}", false, ""},
                                           NameCase{"get_dropped_file_path ", "{}", false, ""},
                                           NameCase{"plugin:fs|stat", "{}", false, ""}));

TEST(CommandDispatcher, AnswersTheDroppedFileOnceAndNullWithoutOne) {
  const auto context = context_with({"tabrin", "/d/cli.parquet"});
  const auto take = [&] {
    TestCall test("get_dropped_file_path", nlohmann::json::object());
    EXPECT_TRUE(command_dispatcher(test.call, context));
    EXPECT_EQ(test.outcome->kind, Outcome::Kind::json);
    return test.outcome->text;
  };
  // Nothing has been dropped yet, so the call is still taken but answers null.
  EXPECT_EQ(take(), "null");
  std::string folder = (std::filesystem::temp_directory_path() / "tabrin-dispatch-XXXXXX").string();
  ASSERT_NE(mkdtemp(folder.data()), nullptr);
  const std::string named = folder + "/dropped.parquet";
  std::ofstream(named) << "PAR1";
  // The drop arrives as a file URI and is answered as the plain path. Only that path is admitted,
  // not the command-line file.
  context.drops->dropped({"file://" + named});
  EXPECT_EQ(take(), nlohmann::json(named).dump());
  EXPECT_TRUE(context.scope->allows(named));
  EXPECT_FALSE(context.scope->allows("/d/cli.parquet"));
  // The previous call took the drop, so asking again answers null.
  EXPECT_EQ(take(), "null");
  std::filesystem::remove_all(folder);
}

TEST(CommandDispatcher, AnswersNullWithoutAFileArgument) {
  const auto context = context_with({"tabrin"});
  TestCall test("get_cli_file_path", nlohmann::json::object());
  EXPECT_TRUE(command_dispatcher(test.call, context));
  EXPECT_EQ(test.outcome->text, "null");
}

}  // namespace
}  // namespace tabrin::host
