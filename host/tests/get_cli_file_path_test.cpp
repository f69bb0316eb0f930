#include "host/get_cli_file_path.hpp"

#include <gtest/gtest.h>

#include "platform/tests/fakes.hpp"

namespace tabrin::host {
namespace {

using platform::testing::FixedArguments;

struct PathCase {
  const char* name;
  std::vector<std::string> args;
  std::optional<std::string> expected;
};

class CliFilePath : public ::testing::TestWithParam<PathCase> {};

TEST_P(CliFilePath, TakesOnlyTheFirstArgumentWithTheExactSuffix) {
  EXPECT_EQ(cli_file_path(GetParam().args), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, CliFilePath,
    ::testing::Values(
        PathCase{"no_arguments", {"tabrin"}, std::nullopt},
        PathCase{"nothing_at_all", {}, std::nullopt},
        PathCase{"absolute", {"tabrin", "/data/a.parquet"}, "/data/a.parquet"},
        PathCase{"relative_unchanged", {"tabrin", "./sub/../a.parquet"}, "./sub/../a.parquet"},
        PathCase{"capital_suffix", {"tabrin", "a.PARQUET"}, std::nullopt},
        PathCase{"mixed_case_suffix", {"tabrin", "a.Parquet"}, std::nullopt},
        PathCase{"bare_suffix", {"tabrin", ".parquet"}, ".parquet"},
        PathCase{"shorter_than_suffix", {"tabrin", "parquet"}, std::nullopt},
        PathCase{"trailing_space", {"tabrin", "a.parquet "}, std::nullopt},
        PathCase{"two_files_first_wins", {"tabrin", "a.parquet", "b.parquet"}, "a.parquet"},
        PathCase{"option_first", {"tabrin", "--verbose", "a.parquet"}, std::nullopt},
        PathCase{"non_ascii", {"tabrin", "/data/dåtä 表.parquet"}, "/data/dåtä 表.parquet"},
        PathCase{"invalid_utf8", {"tabrin", "/data/\xff\xfe.parquet"}, std::nullopt},
        PathCase{"invalid_program_path", {"\xff\xfe", "a.parquet"}, "a.parquet"},
        PathCase{"missing_file_still_answered", {"tabrin", "/no/such/file.parquet"}, "/no/such/file.parquet"}),
    [](const ::testing::TestParamInfo<PathCase>& case_info) { return std::string(case_info.param.name); });

TEST(GetCliFilePath, AdmitsExactlyTheNamedFileAndNothingElse) {
  platform::PermittedScope scope;
  const FixedArguments args({"tabrin", "/data/a.parquet", "/data/b.parquet"});
  EXPECT_EQ(get_cli_file_path(args, scope), "/data/a.parquet");
  EXPECT_EQ(get_cli_file_path(args, scope), "/data/a.parquet");
  EXPECT_TRUE(scope.allows("/data/a.parquet"));
  EXPECT_FALSE(scope.allows("/data/b.parquet"));
  EXPECT_FALSE(scope.allows("/data"));
}

TEST(GetCliFilePath, AdmitsNothingWithoutAFile) {
  platform::PermittedScope scope;
  EXPECT_EQ(get_cli_file_path(FixedArguments({"tabrin", "a.PARQUET"}), scope), std::nullopt);
  EXPECT_FALSE(scope.allows("a.PARQUET"));
}

}  // namespace
}  // namespace tabrin::host
