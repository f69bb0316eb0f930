#include "platform/services/scope.hpp"

#include <unistd.h>

#include <gtest/gtest.h>

namespace tabrin::platform {
namespace {

TEST(PermittedScope, StartsEmptyAndAdmitsExactlyOneFile) {
  PermittedScope scope;
  EXPECT_FALSE(scope.allows("/data/a.parquet"));
  scope.admit_file("/data/a.parquet");
  EXPECT_TRUE(scope.allows("/data/a.parquet"));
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
  EXPECT_TRUE(scope.allows("file://" + std::string(cwd.data()) + "/rel%20dir/%C3%BC.parquet"));
  EXPECT_FALSE(scope.allows("file://otherhost" + absolute));
  EXPECT_FALSE(scope.allows("file:///a%00b"));
}

TEST(PermittedScope, DenyWinsOverAllow) {
  PermittedScope scope;
  scope.admit_file("/x.parquet");
  scope.deny_file("/x.parquet");
  EXPECT_FALSE(scope.allows("/x.parquet"));
}

}  // namespace
}  // namespace tabrin::platform
