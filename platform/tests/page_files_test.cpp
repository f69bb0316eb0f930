/*
 * Checks that the page's reads and seeks on a duplicate of the host's descriptor give byte for
 * byte the replies the host gives, that both share one position, and that only granted entries of
 * the current document are served. It also checks that handoff_rights derives read and seek from
 * the caller's granted permissions and origin. The fixture writes a temporary file, admits it to
 * the scope and opens it with fs_open. Each test then hands the page a duplicate of that
 * descriptor.
 */
#include "platform/webprocess/page_files.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include <gtest/gtest.h>

#include "platform/gtk/handoff.hpp"
#include "platform/services/fs.hpp"
#include "platform/tests/fakes.hpp"

namespace tabrin::platform {
namespace {

namespace fs = std::filesystem;

// 1000 bytes, so the slices at 990 and beyond cross or pass the end.
constexpr std::size_t file_bytes = 1000;
constexpr ResourceId rid = 7;
// Any nonzero token will do: PageFiles::add ignores document 0, and the constructor makes this
// token the current one.
constexpr std::uint64_t document = 0x5eed;

// A file opened by the host's service, and the page's descriptor of it as the handoff makes one
// (a duplicate: the same open file, so one position).
struct PageFilesFixture : ::testing::Test {
  fs::path path;
  std::vector<std::uint8_t> content;
  PermittedScope scope;
  ResourceTable table;
  ReadBudget budget{std::uint64_t{1} << 20};
  ResourceId host_rid = 0;
  PageFiles files;

  PageFilesFixture() {
    files.new_document(document);
    std::string templ = (fs::temp_directory_path() / "tabrin-page-files-XXXXXX").string();
    path = fs::path(mkdtemp(templ.data())) / "file.parquet";
    content.resize(file_bytes);
    // Each byte depends on its position, so bytes read from a wrong offset compare unequal.
    for (std::size_t i = 0; i < content.size(); ++i) content[i] = static_cast<std::uint8_t>((i * 37 + 11) & 0xFF);
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(content.data()), content.size());
    scope.admit_file(path.string());
    host_rid = fs_open(scope, table, path.string(), false);
  }
  ~PageFilesFixture() override { fs::remove_all(path.parent_path()); }

  // A duplicate of the host's descriptor, as the handoff's fd list makes one.
  UniqueFd handed() {
    const auto file = std::dynamic_pointer_cast<OpenFile>(table.get(host_rid));
    // F_DUPFD_CLOEXEC makes a new descriptor for the same open file description, so the two
    // descriptors share one file offset.
    return UniqueFd(::fcntl(file->descriptor(), F_DUPFD_CLOEXEC, 0));
  }

  // What the host's read replies: the bytes read, zeros to len, the count.
  std::vector<std::uint8_t> host_reply(std::uint64_t len) {
    auto reply = fs_read(table, host_rid, len, budget);
    std::vector<std::uint8_t> flat = std::move(reply.data);
    // Near the end fs_read returns fewer bytes plus a zeros count, and this fills the reply out to
    // len before the trailer.
    flat.resize(flat.size() + reply.zeros, 0);
    flat.insert(flat.end(), reply.trailer.begin(), reply.trailer.end());
    return flat;
  }

  // The same reply laid out from a read in the page's process, as the bridge script lays it out.
  std::optional<std::vector<std::uint8_t>> page_reply(std::uint64_t len) {
    // The buffer starts zero-filled, so bytes the read does not reach match the host's zero
    // padding.
    std::vector<std::uint8_t> reply(len + read_trailer_bytes, 0);
    const auto count = files.read(rid, std::span<std::uint8_t>(reply.data(), len));
    if (!count) return std::nullopt;
    for (std::size_t i = 0; i < read_trailer_bytes; ++i) {
      // Byte i gets the count shifted right by 8 times (n-1-i), so the count is stored most
      // significant byte first after the len data bytes.
      reply[len + i] = static_cast<std::uint8_t>(*count >> (8 * (read_trailer_bytes - 1 - i)));
    }
    return reply;
  }
};

struct Slice {
  std::int64_t offset;
  std::uint64_t len;
};

TEST_F(PageFilesFixture, ReadsTheSameRepliesAsTheHostInsideAcrossAndPastTheEnd) {
  files.add(document, rid, handed(), {true, true});
  // For 990+64, 10 bytes are read, then 54 zeros follow and the count is 10. For 1000+16 and
  // 5000+8 the count is 0.
  for (const Slice slice : {Slice{0, 10}, Slice{123, 400}, Slice{990, 10}, Slice{990, 64}, Slice{1000, 16},
                            Slice{5000, 8}, Slice{0, 0}, Slice{0, 4096}}) {
    SCOPED_TRACE(std::to_string(slice.offset) + "+" + std::to_string(slice.len));
    // The host's read moves the shared position, so the page seeks to the offset again before its
    // own read.
    fs_seek(table, host_rid, slice.offset, 0);
    const auto expected = host_reply(slice.len);
    ASSERT_EQ(files.seek(rid, slice.offset, SEEK_SET), static_cast<std::uint64_t>(slice.offset));
    EXPECT_EQ(page_reply(slice.len), expected);
  }
}

TEST_F(PageFilesFixture, SharesThePositionWithTheHostsDescriptor) {
  files.add(document, rid, handed(), {true, true});
  fs_seek(table, host_rid, 100, 0);
  std::vector<std::uint8_t> got(50);
  // The page's read starts at 100 because the host's seek moved the shared position.
  ASSERT_EQ(files.read(rid, got), 50u);
  EXPECT_TRUE(std::equal(got.begin(), got.end(), content.begin() + 100));
  // The host goes on where the page's read stopped.
  EXPECT_EQ(fs_seek(table, host_rid, 0, 1), 150u);
}

TEST_F(PageFilesFixture, ServesOnlyWhatTheGrantAllowsForTheCurrentDocumentAndNothingAfterADrop) {
  std::vector<std::uint8_t> buffer(8);
  // This entry may only read, so the seek gets no answer and is left to the host.
  files.add(document, rid, handed(), {true, false});
  EXPECT_TRUE(files.read(rid, buffer).has_value());
  EXPECT_FALSE(files.seek(rid, 0, SEEK_SET).has_value());
  // Adding the same id again replaces the entry, so now only seek is allowed.
  files.add(document, rid, handed(), {false, true});
  EXPECT_FALSE(files.read(rid, buffer).has_value());
  EXPECT_TRUE(files.seek(rid, 0, SEEK_SET).has_value());
  EXPECT_FALSE(files.read(rid + 1, buffer).has_value());

  files.drop(rid);
  EXPECT_FALSE(files.seek(rid, 0, SEEK_SET).has_value());
  files.add(document, rid, handed(), {true, true});
  files.add(document, rid + 1, handed(), {true, true});
  // The new token clears both entries.
  files.new_document(document + 1);
  EXPECT_EQ(files.size(), 0u);
  EXPECT_FALSE(files.read(rid + 1, buffer).has_value());
  // Sent for the document before, and arriving after the new one began.
  files.add(document, rid, handed(), {true, true});
  // Still empty, because add ignores a descriptor sent for a document that is not the current one.
  EXPECT_EQ(files.size(), 0u);
  files.add(document + 1, rid, handed(), {true, true});
  EXPECT_EQ(files.size(), 1u);
  files.drop(rid);
  // Neither a grant of nothing nor a closed descriptor is kept.
  files.add(document + 1, rid, handed(), {false, false});
  files.add(document + 1, rid + 1, UniqueFd(), {true, true});
  EXPECT_EQ(files.size(), 0u);
}

TEST_F(PageFilesFixture, LeavesAFailingSeekToTheHost) {
  files.add(document, rid, handed(), {true, true});
  EXPECT_FALSE(files.seek(rid, -1, SEEK_SET).has_value());
  // lseek fails on a negative position, and whence 7 is rejected before lseek is called.
  EXPECT_FALSE(files.seek(rid, 0, 7).has_value());
}

TEST(HandoffRights, FollowTheGrantForTheCaller) {
  testing::FakeAccess access;
  Bridge bridge("k", access, {}, nullptr);
  const CallerInfo local{"main", "main", Origin{Origin::Kind::local, "tabrin://localhost/index.html"}};
  const CallerInfo remote{"main", "main", Origin{Origin::Kind::remote, "https://example.invalid/"}};
  struct Case {
    std::vector<std::string> granted;
    CallerInfo caller;
    bool read;
    bool seek;
  };
  // A remote caller gets no rights even with both permissions. Only the read permission gives read
  // alone, and open alone gives neither.
  for (const auto& c : {Case{{"plugin:fs|read", "plugin:fs|seek"}, local, true, true},
                        Case{{"plugin:fs|read"}, local, true, false}, Case{{"plugin:fs|open"}, local, false, false},
                        Case{{"plugin:fs|read", "plugin:fs|seek"}, remote, false, false}}) {
    access.granted = c.granted;
    const auto rights = gtk::handoff_rights(bridge, c.caller);
    EXPECT_EQ(rights.read, c.read);
    EXPECT_EQ(rights.seek, c.seek);
  }
}

}  // namespace
}  // namespace tabrin::platform
