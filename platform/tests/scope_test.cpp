/*
 * Checks PermittedScope. It starts empty and matches admitted files exactly. It resolves relative
 * paths and file URLs to their absolute form. It holds the file identity found at admission until
 * asked to renew it, and a deny overrides an admit.
 */
#include "platform/services/scope.hpp"

#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>

#include <gtest/gtest.h>

namespace tabrin::platform {
namespace {

TEST(PermittedScope, StartsEmptyAndAdmitsExactlyOneFile) {
  PermittedScope scope;
  EXPECT_FALSE(scope.allows("/data/a.parquet"));
  scope.admit_file("/data/a.parquet");
  EXPECT_TRUE(scope.allows("/data/a.parquet"));
  // Paths are not normalised, so dot segments, trailing slashes, changed case and a trailing
  // newline all fail to match.
  for (const char* other : {"/data/b.parquet", "/data", "/data/", "/data/a.parquet/", "/data/./a.parquet",
                            "/data/x/../a.parquet", "/DATA/a.parquet", "/data/a.parquet\n", ""}) {
    EXPECT_FALSE(scope.allows(other)) << other;
  }
}

TEST(PermittedScope, MatchesAdmittedRelativePathsAndFileUrlsByTheirAbsoluteForm) {
  PermittedScope scope;
  scope.admit_file("rel dir/ü.parquet");
  std::vector<char> cwd(4096);
  ASSERT_NE(getcwd(cwd.data(), cwd.size()), nullptr);
  const std::string absolute = std::string(cwd.data()) + "/rel dir/ü.parquet";
  EXPECT_TRUE(scope.allows("rel dir/ü.parquet"));
  EXPECT_TRUE(scope.allows(absolute));
  // Percent escapes in a file URL are decoded, so %20 and %C3%BC match the space and the ü.
  EXPECT_TRUE(scope.allows("file://" + std::string(cwd.data()) + "/rel%20dir/%C3%BC.parquet"));
  // A file URL that names a host is refused.
  EXPECT_FALSE(scope.allows("file://otherhost" + absolute));
  // A URL carrying an encoded NUL is refused.
  EXPECT_FALSE(scope.allows("file:///a%00b"));
}

TEST(PermittedScope, HoldsTheFileFoundAtAdmissionAndRenewsItWhenAskedTo) {
  char folder[] = "/tmp/tabrin-scope-XXXXXX";
  ASSERT_NE(mkdtemp(folder), nullptr);
  const std::string path = std::string(folder) + "/a.parquet";
  const std::string other = std::string(folder) + "/b.parquet";
  for (const auto& p : {path, other}) {
    FILE* f = std::fopen(p.c_str(), "w");
    ASSERT_NE(f, nullptr);
    std::fclose(f);
  }
  const auto identity = [](const std::string& p) {
    struct stat st {};
    EXPECT_EQ(::stat(p.c_str(), &st), 0);
    return identity_of(st);
  };
  const FileIdentity first = identity(path);
  const FileIdentity second = identity(other);
  PermittedScope scope;
  EXPECT_FALSE(scope.holds(path, first));
  scope.admit_file(path);
  EXPECT_TRUE(scope.holds(path, first));
  EXPECT_TRUE(scope.holds("file://" + path, first));
  EXPECT_FALSE(scope.holds(path, second));
  EXPECT_FALSE(scope.holds(other, second));
  // The rename puts b's file at a's path, so the path now names a different file.
  ASSERT_EQ(std::rename(other.c_str(), path.c_str()), 0);
  // keep leaves the identity recorded at the first admission in place.
  scope.admit_file(path, Readmission::keep);
  EXPECT_TRUE(scope.holds(path, first));
  // renew records the identity now found at the path.
  scope.admit_file(path, Readmission::renew);
  EXPECT_TRUE(scope.holds(path, second));
  EXPECT_FALSE(scope.holds(path, first));
  std::remove(path.c_str());
  rmdir(folder);
}

TEST(PermittedScope, DenyWinsOverAllow) {
  PermittedScope scope;
  scope.admit_file("/x.parquet");
  scope.deny_file("/x.parquet");
  EXPECT_FALSE(scope.allows("/x.parquet"));
}

}  // namespace
}  // namespace tabrin::platform
