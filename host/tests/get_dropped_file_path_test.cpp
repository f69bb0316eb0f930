/*
 * Builds a temporary folder of things a drop may name, drops their file URIs in set orders, and
 * checks that only a first entry that is a regular ".parquet" file is answered and admitted,
 * symlinks to such a file included. It also checks that one call consumes a drop and that non-file
 * URIs or bare names admit nothing.
 */
#include "host/get_dropped_file_path.hpp"

#include <glib.h>
#include <stdlib.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>

#include <gtest/gtest.h>

#include "config/glib_free.hpp"

namespace tabrin::host {
namespace {

namespace fs = std::filesystem;

// A folder with what a user may drop: files, a folder and a pipe named like Parquet files, links.
struct DropFolder : ::testing::Test {
  fs::path dir;
  platform::DroppedFiles drops;
  platform::PermittedScope scope;

  DropFolder() {
    std::string templ = (fs::temp_directory_path() / "tabrin-drops-XXXXXX").string();
    // mkdtemp replaces the XXXXXX in templ and returns it, giving each fixture a folder of its
    // own.
    dir = mkdtemp(templ.data());
    for (const char* name : {"a.parquet", "b.parquet", "notes.csv", "A.PARQUET", "a b ü.parquet"}) {
      std::ofstream(dir / name) << "PAR1";
    }
    fs::create_directory(dir / "x.parquet");
    // A named pipe with the suffix, which is not a regular file.
    EXPECT_EQ(::mkfifo((dir / "pipe.parquet").c_str(), 0600), 0);
    fs::create_symlink(dir / "a.parquet", dir / "link.parquet");
    fs::create_symlink(dir / "x.parquet", dir / "folder-link.parquet");
    // The link's target is never created, so the regular-file check fails through it.
    fs::create_symlink(dir / "gone", dir / "dangling.parquet");
  }
  ~DropFolder() override { fs::remove_all(dir); }

  std::string path(const char* name) const { return (dir / name).string(); }
  std::string uri(const char* name) const {
    // g_filename_to_uri percent-encodes the space and ü of "a b ü.parquet", so the code must
    // decode them back to the path.
    const GCharPtr text(g_filename_to_uri(path(name).c_str(), nullptr, nullptr));
    return text.get();
  }
};

struct DropCase {
  const char* label;
  std::vector<const char*> dropped;  // entries of the folder, dropped in this order
  const char* opened;                // the entry answered and admitted, or none
};

class DroppedFilePath : public DropFolder, public ::testing::WithParamInterface<DropCase> {};

TEST_P(DroppedFilePath, AdmitsTheFirstFileAloneWhenItIsARegularParquetFile) {
  const auto& c = GetParam();
  std::vector<std::string> uris;
  for (const char* name : c.dropped) uris.push_back(uri(name));
  drops.dropped(uris);
  const auto answer = get_dropped_file_path(drops, scope);
  if (c.opened) {
    EXPECT_EQ(answer, path(c.opened));
  } else {
    EXPECT_EQ(answer, std::nullopt);
  }
  for (const char* name : c.dropped) {
    // Each dropped entry is checked, and only the opened one may be allowed, so a rejected first
    // entry admits neither itself nor a later valid file.
    EXPECT_EQ(scope.allows(path(name)), c.opened && std::string_view(name) == c.opened) << name;
  }
  // The folder holding the entries is never admitted, whichever entry was opened.
  EXPECT_FALSE(scope.allows(dir.string()));
}

// The folder case drops b.parquet second to show that a valid later file is not tried after a
// rejected first entry.
INSTANTIATE_TEST_SUITE_P(
    Cases, DroppedFilePath,
    ::testing::Values(DropCase{"one_file", {"a.parquet"}, "a.parquet"},
                      DropCase{"escaped_name", {"a b ü.parquet"}, "a b ü.parquet"},
                      DropCase{"two_files_first_wins", {"a.parquet", "b.parquet"}, "a.parquet"},
                      DropCase{"first_not_parquet", {"notes.csv", "b.parquet"}, nullptr},
                      DropCase{"capital_suffix", {"A.PARQUET"}, nullptr},
                      DropCase{"folder", {"x.parquet", "b.parquet"}, nullptr},
                      DropCase{"pipe", {"pipe.parquet"}, nullptr},
                      DropCase{"link_to_a_file", {"link.parquet"}, "link.parquet"},
                      DropCase{"link_to_a_folder", {"folder-link.parquet"}, nullptr},
                      DropCase{"dangling_link", {"dangling.parquet"}, nullptr},
                      DropCase{"missing_file", {"missing.parquet"}, nullptr}),
    [](const ::testing::TestParamInfo<DropCase>& case_info) { return std::string(case_info.param.label); });

TEST_F(DropFolder, AnswersADropOnceAndNothingWithoutOne) {
  EXPECT_EQ(get_dropped_file_path(drops, scope), std::nullopt);
  drops.dropped({uri("a.parquet")});
  EXPECT_EQ(get_dropped_file_path(drops, scope), path("a.parquet"));
  // A second call after a single drop finds nothing left to take.
  EXPECT_EQ(get_dropped_file_path(drops, scope), std::nullopt);
  EXPECT_TRUE(scope.allows(path("a.parquet")));
}

TEST_F(DropFolder, ADropWithoutAFileUriAdmitsNothing) {
  // Neither entry is a file URI, so nothing is answered and b.parquet is admitted under no name.
  drops.dropped({"https://example.invalid/b.parquet", "b.parquet"});
  EXPECT_EQ(get_dropped_file_path(drops, scope), std::nullopt);
  EXPECT_FALSE(scope.allows(path("b.parquet")));
  EXPECT_FALSE(scope.allows("b.parquet"));
}

}  // namespace
}  // namespace tabrin::host
