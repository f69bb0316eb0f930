/*
 * Covers argument selection: only the argument after the program path counts, and the suffix is
 * matched byte for byte. Names come back as given, even when missing or not UTF-8. The tests then
 * check what get_cli_file_path admits: only the found file, kept on its first identity across
 * calls. Non-UTF-8 names are answered as file URLs that the scope maps back to the same path.
 */
#include "host/get_cli_file_path.hpp"

#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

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

// A bare ".parquet" passes because only the ending is checked, while "--verbose" before a file
// yields nothing because only index 1 is read.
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
        PathCase{"not_utf8_as_given", {"tabrin", "/data/caf\xe9.parquet"}, "/data/caf\xe9.parquet"},
        PathCase{"invalid_program_path", {"\xff\xfe", "a.parquet"}, "a.parquet"},
        PathCase{"missing_file_still_answered", {"tabrin", "/no/such/file.parquet"}, "/no/such/file.parquet"}),
    [](const ::testing::TestParamInfo<PathCase>& case_info) { return std::string(case_info.param.name); });

TEST(GetCliFilePath, AdmitsExactlyTheNamedFileAndNothingElse) {
  platform::PermittedScope scope;
  const FixedArguments args({"tabrin", "/data/a.parquet", "/data/b.parquet"});
  EXPECT_EQ(get_cli_file_path(args, scope), "/data/a.parquet");
  // A second call gives the same answer and admits nothing more; b.parquet and the folder stay
  // outside the scope.
  EXPECT_EQ(get_cli_file_path(args, scope), "/data/a.parquet");
  EXPECT_TRUE(scope.allows("/data/a.parquet"));
  EXPECT_FALSE(scope.allows("/data/b.parquet"));
  EXPECT_FALSE(scope.allows("/data"));
}

// Page script may send the command again at any time: that must not move the grant to a file put
// under the name since.
TEST(GetCliFilePath, ASecondCallKeepsTheGrantOnTheFileFirstFound) {
  namespace fs = std::filesystem;
  const fs::path dir = fs::temp_directory_path() / ("tabrin-cli-" + std::to_string(::getpid()));
  fs::create_directories(dir);
  const std::string named = (dir / "a.parquet").string();
  std::ofstream(named) << "first";
  std::ofstream(dir / "b.parquet") << "second";
  platform::PermittedScope scope;
  const FixedArguments args({"tabrin", named});
  const auto identity = [](const fs::path& path) {
    struct stat st {};
    EXPECT_EQ(::stat(path.c_str(), &st), 0);
    return platform::identity_of(st);
  };
  // The stat identity of the first file is recorded before any grant, so it can be compared after
  // the swap.
  const auto first = identity(named);
  EXPECT_EQ(get_cli_file_path(args, scope), named);
  // Renaming b.parquet over the name puts a different file behind the same path.
  fs::rename(dir / "b.parquet", named);
  EXPECT_EQ(get_cli_file_path(args, scope), named);
  // holds checks path and identity together: the grant still points at the first file, not at the
  // one now under the name.
  EXPECT_TRUE(scope.holds(named, first));
  EXPECT_FALSE(scope.holds(named, identity(named)));
  fs::remove_all(dir);
}

struct UrlCase {
  const char* name;
  std::string arg;
  std::string answer;  // relative to the current folder when it does not start with "file:"
};

class NonUtf8Name : public ::testing::TestWithParam<UrlCase> {};

// JSON cannot carry such a name, so it is answered as a "file:" URL that the scope decodes back.
TEST_P(NonUtf8Name, IsAnsweredAsAFileUrlThatPassesTheScope) {
  platform::PermittedScope scope;
  const auto answer = get_cli_file_path(FixedArguments({"tabrin", GetParam().arg}), scope);
  ASSERT_TRUE(answer);
  // An empty answer marks the relative case, whose expected URL is built from the current folder
  // plus the argument, so a relative name is answered as an absolute file URL.
  const std::string expected = GetParam().answer.starts_with("file:")
                                   ? GetParam().answer
                                   : platform::page_path(std::filesystem::current_path().string() + "/" + GetParam().arg);
  EXPECT_EQ(*answer, expected);
  EXPECT_TRUE(nlohmann::json(*answer).dump().starts_with("\"file:///"));
  EXPECT_TRUE(scope.allows(*answer));
  EXPECT_TRUE(scope.allows(GetParam().arg));
  // The URL and the raw argument reduce to the same scope path, which is why the scope allows
  // either form.
  EXPECT_EQ(platform::scope_path(*answer), platform::scope_path(GetParam().arg));
}

// In reserved_bytes_too, the percent sign, space, # and ? are encoded along with the bad byte, so
// "50%" becomes "50%25" and "#" becomes "%23".
INSTANTIATE_TEST_SUITE_P(
    Cases, NonUtf8Name,
    ::testing::Values(UrlCase{"latin1", "/data/caf\xe9.parquet", "file:///data/caf%E9.parquet"},
                      UrlCase{"reserved_bytes_too", "/d/50% \xff#?.parquet", "file:///d/50%25%20%FF%23%3F.parquet"},
                      UrlCase{"relative", "caf\xe9.parquet", ""}),
    [](const ::testing::TestParamInfo<UrlCase>& case_info) { return std::string(case_info.param.name); });

TEST(GetCliFilePath, AdmitsNothingWithoutAFile) {
  platform::PermittedScope scope;
  // A wrong-case suffix finds no file, so the scope stays empty.
  EXPECT_EQ(get_cli_file_path(FixedArguments({"tabrin", "a.PARQUET"}), scope), std::nullopt);
  EXPECT_FALSE(scope.allows("a.PARQUET"));
}

}  // namespace
}  // namespace tabrin::host
