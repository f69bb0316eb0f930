/*
 * Tests DroppedFiles, which holds only the URI list of the latest drop until take hands it over,
 * and first_dropped_file, which turns a drop's URIs into one local path. The cases show that URIs
 * with other schemes are skipped, but the first file URI decides the result. When that URI names
 * another host, is relative, or decodes to a NUL or a slash, the result is nullopt, even if a
 * usable file URI follows.
 */
#include "platform/services/drops.hpp"

#include <gtest/gtest.h>

namespace tabrin::platform {
namespace {

// Each dropped call replaces the held list rather than adding to it, and take empties it, so a
// second take at once returns nothing.
TEST(DroppedFiles, HoldsTheLatestDropUntilItIsTakenOnce) {
  DroppedFiles drops;
  EXPECT_TRUE(drops.take().empty());
  drops.dropped({"file:///a.parquet"});
  drops.dropped({"file:///b.parquet", "file:///c.parquet"});
  EXPECT_EQ(drops.take(), (std::vector<std::string>{"file:///b.parquet", "file:///c.parquet"}));
  EXPECT_TRUE(drops.take().empty());
  drops.dropped({"file:///d.parquet"});
  drops.dropped({});
  EXPECT_TRUE(drops.take().empty()) << "a drop without files leaves nothing of the one before";
}

// name becomes the test's suffix through the lambda at the end of the instantiation, so gtest
// needs it to hold only letters, digits and underscores.
struct UriCase {
  const char* name;
  std::vector<std::string> uris;
  std::optional<std::string> expected;
};

class FirstDroppedFile : public ::testing::TestWithParam<UriCase> {};

TEST_P(FirstDroppedFile, IsTheFirstLocalFileUriAlone) { EXPECT_EQ(first_dropped_file(GetParam().uris), GetParam().expected); }

// Escapes are decoded to raw bytes and kept even when they are not valid UTF-8, as
// not_utf8_bytes_kept shows with a lone 0xE9.
INSTANTIATE_TEST_SUITE_P(
    Cases, FirstDroppedFile,
    ::testing::Values(
        UriCase{"nothing", {}, std::nullopt},
        UriCase{"one_file", {"file:///data/a.parquet"}, "/data/a.parquet"},
        UriCase{"escapes_decoded", {"file:///data/a%20b%C3%BC.parquet"}, "/data/a bü.parquet"},
        UriCase{"not_utf8_bytes_kept", {"file:///data/caf%E9.parquet"}, "/data/caf\xe9.parquet"},
        UriCase{"localhost", {"file://localhost/data/a.parquet"}, "/data/a.parquet"},
        UriCase{"capital_scheme", {"FILE:///data/a.parquet"}, "/data/a.parquet"},
        UriCase{"two_files_first_wins", {"file:///data/a.parquet", "file:///data/b.parquet"}, "/data/a.parquet"},
        UriCase{"first_file_whatever_its_name", {"file:///data/notes.csv", "file:///data/b.parquet"},
                "/data/notes.csv"},
        UriCase{"other_schemes_are_no_files",
                {"https://example.invalid/a.parquet", "mailto:x", "file:///data/b.parquet"},
                "/data/b.parquet"},
        UriCase{"no_file_at_all", {"https://example.invalid/a.parquet", "text"}, std::nullopt},
        UriCase{"another_machine", {"file://elsewhere/data/a.parquet", "file:///data/b.parquet"}, std::nullopt},
        UriCase{"relative", {"file:data/a.parquet", "file:///data/b.parquet"}, std::nullopt},
        UriCase{"nul_escape", {"file:///data/a%00.parquet"}, std::nullopt},
        UriCase{"escaped_slash", {"file:///data%2Fa.parquet"}, std::nullopt}),
    [](const ::testing::TestParamInfo<UriCase>& case_info) { return std::string(case_info.param.name); });

}  // namespace
}  // namespace tabrin::platform
