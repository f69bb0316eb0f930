/*
 * Table-driven tests for three small parsers: semantic versions, absolute URLs and whole-label
 * glob patterns. Each case pairs an input with its expected outcome, and failures print the
 * offending input.
 */
#include <gtest/gtest.h>

#include "config/glob.hpp"
#include "config/semver.hpp"
#include "config/url.hpp"

namespace tabrin::config {
namespace {

TEST(SemanticVersion, ParsesValidVersions) {
  // Pre-release and build text are kept without their leading '-' or '+'. Leading zeros are
  // accepted in build metadata, as in "build.007".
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
  // Covers missing or extra parts, leading zeros in numbers and in numeric pre-release ids, empty
  // identifiers, a bad character, a "v" prefix, surrounding spaces, and a major version too large
  // to hold.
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
  // An unclosed IPv6 bracket and a port above 65535 both fail, as do relative and free text.
  for (std::string_view bad : {"", "not a url", "/relative", "http://[::1", "http://host:99999/"}) {
    EXPECT_FALSE(parse_url(bad)) << bad;
  }
}

struct GlobCase {
  std::string_view pattern;
  std::string_view text;
  bool matches;
};

// The labels "main" and "mainx" share one buffer, so the view "main" is not NUL-terminated.
constexpr std::string_view mainx = "mainx";

// The substr cases require the matcher to honour the view's length rather than read on to a NUL.
// Texts containing NUL never match.
constexpr GlobCase glob_cases[] = {
    {"main", "main", true},
    {"main", "Main", false},
    {"main", "main2", false},
    {"main", "mai", false},
    {"main", "", false},
    {"main", "xmain", false},
    {"main", mainx.substr(0, 4), true},
    {"*n", mainx.substr(0, 4), true},
    {"m*n", mainx.substr(0, 4), true},
    {"main", std::string_view("main\0", 5), false},
    {"m*", std::string_view("m\0", 2), false},
    {"tool-*", "tool-", true},
    {"tool-*", "tool-a/b", true},
    {"tool-*", "tools", false},
    {"*a?", "ab\xe2", false},  // broken UTF-8 at the end of a tail match
    {"m*", "m\xff", false},
};

TEST(GlobPattern, MatchesWholeLabels) {
  for (const GlobCase& c : glob_cases) {
    const auto pattern = GlobPattern::compile(c.pattern);
    ASSERT_TRUE(pattern) << c.pattern;
    EXPECT_EQ(pattern->matches(c.text), c.matches) << c.pattern << " / " << c.text;
  }
  // Compilation itself can fail, as it does for both of these patterns; the second holds an
  // embedded NUL.
  EXPECT_FALSE(GlobPattern::compile("\xc3\x28"));
  EXPECT_FALSE(GlobPattern::compile(std::string_view("a\0b", 3)));
}

}  // namespace
}  // namespace tabrin::config
