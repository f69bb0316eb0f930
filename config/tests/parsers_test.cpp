#include <gtest/gtest.h>

#include "config/glob.hpp"
#include "config/semver.hpp"
#include "config/url.hpp"

namespace tabrin::config {
namespace {

TEST(SemanticVersion, ParsesValidVersions) {
  const std::pair<std::string_view, SemanticVersion> cases[] = {
      {"1.0.0", {1, 0, 0, "", ""}},
      {"0.10.2", {0, 10, 2, "", ""}},
      {"1.2.3-alpha.1", {1, 2, 3, "alpha.1", ""}},
      {"1.2.3-x-y.0", {1, 2, 3, "x-y.0", ""}},
      {"1.2.3+build.007", {1, 2, 3, "", "build.007"}},
      {"1.2.3-rc.1+sha.5114f85", {1, 2, 3, "rc.1", "sha.5114f85"}},
  };
  for (const auto& [text, expected] : cases) {
    const auto parsed = parse_semantic_version(text);
    ASSERT_TRUE(parsed) << text;
    EXPECT_EQ(*parsed, expected) << text;
  }
}

TEST(SemanticVersion, RejectsInvalidVersions) {
  for (std::string_view text :
       {"", "1", "1.0", "1.0.0.0", "01.0.0", "1.00.0", "1.0.0-", "1.0.0+", "1.0.0-01",
        "1.0.0-a..b", "1.0.0-a_b", "v1.0.0", " 1.0.0", "1.0.0 ", "1..0", "-1.0.0",
        "1.0.x", "99999999999999999999.0.0"}) {
    EXPECT_FALSE(parse_semantic_version(text)) << text;
  }
}

TEST(Url, ParsesAbsoluteUrlsAndRejectsOthers) {
  const auto url = parse_url("http://localhost:5173/");
  ASSERT_TRUE(url);
  EXPECT_EQ(url->scheme, "http");
  EXPECT_EQ(url->host, "localhost");
  EXPECT_EQ(url->port, 5173);
  EXPECT_EQ(url->path, "/");
  EXPECT_EQ(url->text, "http://localhost:5173/");
  for (std::string_view bad : {"", "not a url", "/relative", "http://[::1", "http://host:99999/"}) {
    EXPECT_FALSE(parse_url(bad)) << bad;
  }
}

TEST(GlobPattern, MatchesWholeLabels) {
  const auto main = GlobPattern::compile("main");
  ASSERT_TRUE(main);
  EXPECT_TRUE(main->matches("main"));
  for (std::string_view other : {"Main", "main2", "mai", "", "xmain"}) EXPECT_FALSE(main->matches(other)) << other;
  const auto wild = GlobPattern::compile("tool-*");
  ASSERT_TRUE(wild);
  EXPECT_TRUE(wild->matches("tool-"));
  EXPECT_TRUE(wild->matches("tool-a/b"));
  EXPECT_FALSE(wild->matches("tools"));
  EXPECT_FALSE(GlobPattern::compile("\xc3\x28"));
  EXPECT_FALSE(GlobPattern::compile(std::string_view("a\0b", 3)));
}

}  // namespace
}  // namespace tabrin::config
