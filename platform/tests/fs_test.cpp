/*
 * Tests FsService's file commands through handle, in a fresh temporary folder per test. In that
 * folder one ten-byte file is admitted to the service's scope and a sibling file is not. start
 * sends a command with the fixture's resource table and tasks, and turns an unhandled command or a
 * thrown exception into a refusal. send waits for the reply, and open and read wrap the common
 * round trips. The tests cover scope checks tied to the admitted file itself, read-only opening,
 * the byte reply with its big-endian count trailer, seeking, the read budget held until replies
 * are sent, descriptor limits and cleanup, and handing opened descriptors to the page.
 */
#include "platform/services/fs.hpp"

#include <dirent.h>
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <fstream>
#include <chrono>
#include <thread>

#include <gtest/gtest.h>

#include "platform/bridge/dispatch.hpp"
#include "platform/services/handoff.hpp"
#include "platform/tests/fakes.hpp"

namespace tabrin::platform {
namespace {

using testing::Outcome;
using testing::TestCall;
namespace fs = std::filesystem;

// Gives bytes that depend on position and seed, so a slice read at the wrong offset or from the
// wrong file compares unequal.
std::vector<std::uint8_t> pattern_bytes(std::size_t size, unsigned seed) {
  std::vector<std::uint8_t> bytes(size);
  for (std::size_t i = 0; i < size; ++i) bytes[i] = static_cast<std::uint8_t>((i * 131 + seed * 7 + (i >> 8)) & 0xFF);
  return bytes;
}

// Reads the reply's last eight bytes as a big-endian count. For example, a trailer of
// 0,0,0,0,0,0,0,4 gives 4. The reply must hold at least eight bytes.
std::uint64_t trailer_count(const std::vector<std::uint8_t>& reply) {
  std::uint64_t count = 0;
  for (std::size_t i = reply.size() - 8; i < reply.size(); ++i) count = (count << 8) | reply[i];
  return count;
}

// Counts this process's open descriptors by listing /proc/self/fd, so tests can compare the count
// before and after. The listing's own descriptor is counted alike both times.
std::size_t open_descriptors() {
  std::size_t count = 0;
  for ([[maybe_unused]] const auto& entry : fs::directory_iterator("/proc/self/fd")) ++count;
  return count;
}

// Lowers the soft descriptor limit for one test, as a user's session may have it, and restores it.
struct LowDescriptorLimit {
  rlimit saved{};
  explicit LowDescriptorLimit(rlim_t soft) {
    ::getrlimit(RLIMIT_NOFILE, &saved);
    // Only the soft limit is lowered; the hard limit stays, so the destructor can raise the soft
    // limit back to its saved value.
    rlimit low = saved;
    low.rlim_cur = soft;
    ::setrlimit(RLIMIT_NOFILE, &low);
  }
  ~LowDescriptorLimit() { ::setrlimit(RLIMIT_NOFILE, &saved); }
  static rlimit now() {
    rlimit limit{};
    ::getrlimit(RLIMIT_NOFILE, &limit);
    return limit;
  }
};

struct FsFixture : ::testing::Test {
  fs::path dir;
  std::string file;   // 10 bytes, admitted
  std::string other;  // same folder, never admitted
  TaskRuntime tasks{4};
  FsService service;
  std::shared_ptr<ResourceTable> table = std::make_shared<ResourceTable>();

  FsFixture() {
    std::string templ = (fs::temp_directory_path() / "tabrin-fs-XXXXXX").string();
    // mkdtemp fills in the XXXXXX in place, which is why templ is a modifiable string.
    dir = mkdtemp(templ.data());
    file = write("ten.parquet", pattern_bytes(10, 1));
    other = write("other.parquet", pattern_bytes(10, 2));
    // Only file is admitted here; other and every file written later stay out of scope unless a
    // test admits them.
    service.scope()->admit_file(file);
  }
  ~FsFixture() override { fs::remove_all(dir); }

  std::string write(const std::string& name, const std::vector<std::uint8_t>& bytes) {
    const auto path = dir / name;
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), bytes.size());
    return path.string();
  }

  // Sends without waiting for the answer.
  std::shared_ptr<Outcome> start(FsService& to, const std::string& command, nlohmann::json args) {
    // The TestCall dies on return, but the outcome returned is the one its sink holds, so replies
    // set later still land in it.
    TestCall test(command, std::move(args), table, &tasks);
    auto outcome = test.outcome;
    try {
      // handle returns false for a command FsService does not serve.
      if (!to.handle(command, test.call)) test.call.reply->refuse("not handled");
    } catch (const std::exception& e) {
      test.call.reply->refuse(e.what());
    }
    return outcome;
  }

  std::shared_ptr<Outcome> send(const std::string& command, nlohmann::json args) {
    auto outcome = start(service, command, std::move(args));
    outcome->wait();
    return outcome;
  }

  ResourceId open(const std::string& path) {
    const auto outcome = send("open", {{"path", path}, {"options", {{"read", true}}}});
    EXPECT_EQ(outcome->kind, Outcome::Kind::json) << outcome->text;
    // A successful open replies with the new resource id as JSON.
    return nlohmann::json::parse(outcome->text).get<ResourceId>();
  }

  std::vector<std::uint8_t> read(ResourceId rid, std::uint64_t len) {
    const auto outcome = send("read", {{"rid", rid}, {"len", len}});
    EXPECT_EQ(outcome->kind, Outcome::Kind::bytes) << outcome->text;
    // The data is the flattened reply: the bytes read, the zero padding, then the 8-byte count.
    return outcome->data;
  }
};

TEST_F(FsFixture, StatRepliesEveryKeyInOrderWithRealUnixFields) {
  const auto outcome = send("stat", {{"path", file}});
  ASSERT_EQ(outcome->kind, Outcome::Kind::json) << outcome->text;
  // ordered_json keeps the keys in the order they arrived, so the check below can test that order.
  const auto reply = nlohmann::ordered_json::parse(outcome->text);
  std::vector<std::string> keys;
  for (const auto& item : reply.items()) keys.push_back(item.key());
  EXPECT_EQ(keys, (std::vector<std::string>{"isFile", "isDirectory", "isSymlink", "size", "mtime", "atime",
                                            "birthtime", "readonly", "fileAttribues", "dev", "ino", "mode", "nlink",
                                            "uid", "gid", "rdev", "blksize", "blocks"}));
  struct stat st {};
  ASSERT_EQ(::stat(file.c_str(), &st), 0);
  EXPECT_EQ(reply["isFile"], true);
  EXPECT_EQ(reply["isDirectory"], false);
  EXPECT_EQ(reply["size"], 10);
  // mtime is in milliseconds: whole seconds times 1000, plus nanoseconds divided by a million.
  EXPECT_EQ(reply["mtime"], static_cast<std::int64_t>(st.st_mtim.tv_sec) * 1000 + st.st_mtim.tv_nsec / 1000000);
  EXPECT_EQ(reply["readonly"], false);
  EXPECT_TRUE(reply["fileAttribues"].is_null());
  EXPECT_EQ(reply["ino"], st.st_ino);
  EXPECT_EQ(reply["mode"], st.st_mode);
  EXPECT_EQ(reply["uid"], st.st_uid);
  EXPECT_EQ(reply["nlink"], st.st_nlink);
}

TEST_F(FsFixture, RefusesPathsOutsideTheScopeEvenInTheAdmittedFilesFolder) {
  // The path "/./ten.parquet" names the admitted file yet is refused, like the unadmitted sibling,
  // the folder and a missing name. Each refusal echoes the path as it was given.
  for (const std::string& path : {other, dir.string(), (dir / "missing.parquet").string(), dir.string() + "/./ten.parquet"}) {
    for (const char* command : {"stat", "open"}) {
      const auto outcome = send(command, {{"path", path}});
      EXPECT_EQ(outcome->kind, Outcome::Kind::refused);
      EXPECT_EQ(outcome->text, "forbidden path: " + path) << command;
    }
  }
  // No refused open left a resource in the table.
  EXPECT_EQ(table->size(), 0u);
}

TEST_F(FsFixture, RefusesAdmittedPathsResolvedAgainstABaseDirectory) {
  // Any non-null baseDir is refused, even with an admitted absolute path; a null baseDir acts as
  // if it were absent.
  EXPECT_EQ(send("stat", {{"path", file}, {"options", {{"baseDir", 1}}}})->text, "forbidden path: " + file);
  EXPECT_EQ(send("open", {{"path", file}, {"options", {{"read", true}, {"baseDir", 1}}}})->text, "forbidden path: " + file);
  EXPECT_EQ(send("stat", {{"path", file}, {"options", {{"baseDir", nullptr}}}})->kind, Outcome::Kind::json);
}

TEST_F(FsFixture, ReportsSystemErrorsOfAdmittedPaths) {
  const std::string missing = (dir / "gone.parquet").string();
  // A path may be admitted with no file there. Stat and open then report the system error with its
  // text and its errno, 2 for ENOENT.
  service.scope()->admit_file(missing);
  EXPECT_EQ(send("stat", {{"path", missing}})->text,
            "failed to get metadata of path: " + missing + " with error: No such file or directory (os error 2)");
  EXPECT_EQ(send("open", {{"path", missing}, {"options", {{"read", true}}}})->text,
            "failed to open file at path: " + missing + " with error: No such file or directory (os error 2)");
}

TEST_F(FsFixture, OpensForReadingOnlyAndNeverCreatesOrTruncates) {
  const std::string fresh = (dir / "fresh.parquet").string();
  service.scope()->admit_file(fresh);
  // Each write-like option is refused with the EACCES wording (os error 13), both for the existing
  // file and for an admitted name with no file. The checks after the loop show nothing was created
  // or truncated.
  for (const char* option : {"write", "append", "truncate", "create", "createNew"}) {
    for (const std::string& path : {file, fresh}) {
      const auto outcome = send("open", {{"path", path}, {"options", {{"read", true}, {option, true}}}});
      EXPECT_EQ(outcome->kind, Outcome::Kind::refused) << option;
      EXPECT_EQ(outcome->text, "failed to open file at path: " + path + " with error: Permission denied (os error 13)");
    }
  }
  EXPECT_FALSE(fs::exists(fresh));
  EXPECT_EQ(fs::file_size(file), 10u);
  EXPECT_EQ(table->size(), 0u);
}

// A FIFO without a writer would hold a worker (and the file's lock) in read() for good.
TEST_F(FsFixture, RefusesToOpenWhatIsNotARegularFile) {
  const std::string fifo = (dir / "fifo.parquet").string();
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  const std::string folder = (dir / "folder.parquet").string();
  fs::create_directory(folder);
  // Counted after the FIFO and the folder exist, so only descriptors the service leaves open could
  // change the count.
  const std::size_t before = open_descriptors();
  for (const std::string& path : {fifo, folder}) {
    service.scope()->admit_file(path);
    const auto outcome = send("open", {{"path", path}, {"options", {{"read", true}}}});
    EXPECT_EQ(outcome->kind, Outcome::Kind::refused);
    EXPECT_EQ(outcome->text, "failed to open file at path: " + path + " with error: not a regular file");
    EXPECT_EQ(send("stat", {{"path", path}})->kind, Outcome::Kind::json) << "stat still answers";
  }
  EXPECT_EQ(table->size(), 0u);
  EXPECT_EQ(open_descriptors(), before);
}

// The grant is for the file admitted: whatever puts another file under its name is refused, while
// what was opened before goes on reading the admitted file.
TEST_F(FsFixture, RefusesAnotherFilePutUnderTheAdmittedName) {
  // Each case changes what lies at an admitted path that is already open; refused says whether the
  // service must reject what is there afterwards.
  struct SwapCase {
    const char* name;
    std::function<void(const std::string& path)> swap;
    bool refused;
  };
  const auto replacement = pattern_bytes(10, 9);
  const std::vector<SwapCase> cases{
      {"a link to another file", [&](const std::string& path) {
         // The original file stays on disk under .orig while the name becomes a link.
         fs::rename(path, path + ".orig");
         fs::create_symlink(other, path);
       }, true},
      {"a save by rename", [&](const std::string& path) {
         const std::string saved = write("saved.tmp", replacement);
         fs::rename(saved, path);
       }, true},
      {"removed and written again", [&](const std::string& path) {
         const std::string held = path + ".held";  // kept, so the inode is not reused at once
         fs::rename(path, held);
         std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(replacement.data()), 10);
       }, true},
      {"written in place", [&](const std::string& path) {
         // Writing in place keeps the same file, so the grant still holds and both commands
         // answer.
         std::ofstream(path, std::ios::binary | std::ios::in).write(reinterpret_cast<const char*>(replacement.data()), 10);
       }, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case gets its own admitted file, named by its index in cases, so one case's swap cannot
    // touch the next case.
    const std::string path = write(std::string("granted-") + std::to_string(&c - cases.data()) + ".parquet", pattern_bytes(10, 1));
    service.scope()->admit_file(path);
    // Opened before the swap, so the test can show that this resource keeps reading the original
    // bytes.
    const ResourceId before = open(path);
    c.swap(path);
    const auto opened = send("open", {{"path", path}, {"options", {{"read", true}}}});
    const auto stat = send("stat", {{"path", path}});
    if (c.refused) {
      EXPECT_EQ(opened->text, "failed to open file at path: " + path + " with error: the file changed on disk; open it again");
      EXPECT_EQ(stat->text, "failed to get metadata of path: " + path + " with error: the file changed on disk; open it again");
      // Still the admitted file's bytes.
      const auto admitted = pattern_bytes(10, 1);
      const auto reply = read(before, 10);
      // Only the first ten bytes are compared; the reply also carries the count trailer.
      EXPECT_TRUE(std::equal(admitted.begin(), admitted.end(), reply.begin()));
      // Picked again, the file there now is the one granted.
      service.scope()->admit_file(path);
      EXPECT_EQ(send("open", {{"path", path}, {"options", {{"read", true}}}})->kind, Outcome::Kind::json);
    } else {
      EXPECT_EQ(opened->kind, Outcome::Kind::json) << opened->text;
      EXPECT_EQ(stat->kind, Outcome::Kind::json) << stat->text;
    }
  }
}

// Asked again by the same grant (the command-line file), the admission keeps the file first found.
TEST_F(FsFixture, AKeptAdmissionStaysOnTheFileFirstFound) {
  fs::rename(file, file + ".orig");
  // The admitted name now leads to other, and the first-admitted file lives on as .orig.
  fs::create_symlink(other, file);
  service.scope()->admit_file(file + ".orig", Readmission::keep);
  // With keep, re-admitting file does not move the grant to the link's target, so the open below
  // is refused.
  service.scope()->admit_file(file, Readmission::keep);
  EXPECT_EQ(send("open", {{"path", file}, {"options", {{"read", true}}}})->text,
            "failed to open file at path: " + file + " with error: the file changed on disk; open it again");
  // A path admitted where there was no file grants no file that appears there later.
  const std::string later = (dir / "later.parquet").string();
  service.scope()->admit_file(later, Readmission::keep);
  write("later.parquet", pattern_bytes(4, 5));
  // A keep re-admission after the file appears still grants nothing at that name, and the stat
  // below is refused.
  service.scope()->admit_file(later, Readmission::keep);
  EXPECT_EQ(send("stat", {{"path", later}})->text,
            "failed to get metadata of path: " + later + " with error: the file changed on disk; open it again");
  EXPECT_EQ(table->size(), 0u);
}

// A link picked by the user grants the file it leads to, under the link's own name.
TEST_F(FsFixture, AnAdmittedLinkGrantsTheFileItLeadsTo) {
  const std::string link = (dir / "link.parquet").string();
  fs::create_symlink(file, link);
  service.scope()->admit_file(link);
  // 18 bytes: the ten bytes of the linked file plus the 8-byte count.
  EXPECT_EQ(read(open(link), 10).size(), 18u);
  fs::remove(link);
  fs::create_symlink(other, link);
  EXPECT_EQ(send("open", {{"path", link}, {"options", {{"read", true}}}})->text,
            "failed to open file at path: " + link + " with error: the file changed on disk; open it again");
}

TEST_F(FsFixture, ReadRepliesTheBytesZerosAndABigEndianCount) {
  const auto bytes = pattern_bytes(10, 1);
  const ResourceId rid = open(file);

  // 6 of the 10 bytes are asked: 6 data bytes plus an 8-byte trailer counting 6 make 14.
  auto reply = read(rid, 6);
  ASSERT_EQ(reply.size(), 14u);
  EXPECT_TRUE(std::equal(bytes.begin(), bytes.begin() + 6, reply.begin()));
  EXPECT_EQ(trailer_count(reply), 6u);

  // 4 bytes left, 10 asked: the 4 bytes, 6 zeros, and the count in the trailer's last byte.
  reply = read(rid, 10);
  ASSERT_EQ(reply.size(), 18u);
  EXPECT_TRUE(std::equal(bytes.begin() + 6, bytes.end(), reply.begin()));
  EXPECT_EQ(std::vector<std::uint8_t>(reply.begin() + 4, reply.end()),
            (std::vector<std::uint8_t>{0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 4}));

  // At the end: len zeros and a zero count.
  reply = read(rid, 5);
  // At end of file, 5 asked gives 5 zero bytes and an all-zero trailer, 13 bytes in all.
  EXPECT_EQ(reply, std::vector<std::uint8_t>(13, 0));

  // A zero length still replies with the 8-byte trailer, which counts 0.
  EXPECT_EQ(read(rid, 0), std::vector<std::uint8_t>(8, 0));
}

TEST_F(FsFixture, SeeksFromStartCurrentAndEnd) {
  const ResourceId rid = open(file);
  struct SeekCase {
    std::int64_t offset;
    unsigned whence;
    const char* reply;
  };
  // whence 0, 1 and 2 seek from the start, the current position and the end: 3; then 3+2=5; then
  // 10-1=9; then 100, past the end, which is allowed. Each reply is the new position as JSON.
  for (const auto& c : {SeekCase{3, 0, "3"}, SeekCase{2, 1, "5"}, SeekCase{-1, 2, "9"}, SeekCase{100, 0, "100"}}) {
    const auto outcome = send("seek", {{"rid", rid}, {"offset", c.offset}, {"whence", c.whence}});
    EXPECT_EQ(outcome->text, c.reply);
  }
  // Past the end: the next read counts 0.
  EXPECT_EQ(trailer_count(read(rid, 4)), 0u);
  const auto bad = send("seek", {{"rid", rid}, {"offset", -1}, {"whence", 0}});
  EXPECT_EQ(bad->text, "failed to seek file with error: Invalid argument (os error 22)");
  // The failed seek left the position at 100.
  EXPECT_EQ(send("seek", {{"rid", rid}, {"offset", 0}, {"whence", 1}})->text, "100");
  // A whence outside 0 to 2 is rejected while the arguments are parsed.
  EXPECT_EQ(send("seek", {{"rid", rid}, {"offset", 0}, {"whence", 3}})->text,
            "invalid args `whence` for command `seek`: invalid value: integer `3`, expected 0, 1 or 2");
}

TEST_F(FsFixture, RefusesUnknownAndClosedResourceIds) {
  const ResourceId rid = open(file);
  ResourcesService resources;
  // Closing goes through ResourcesService on the same table, so a closed id is gone for read and
  // seek as well.
  const auto close = [&](ResourceId id) {
    TestCall test("close", {{"rid", id}}, table, &tasks);
    try {
      resources.handle("close", test.call);
    } catch (const std::exception& e) {
      test.call.reply->refuse(e.what());
    }
    return test.outcome;
  };
  // A successful close replies JSON null; closing the same id again is refused.
  EXPECT_EQ(close(rid)->text, "null");
  const std::string invalid = "The resource id " + std::to_string(rid) + " is invalid.";
  EXPECT_EQ(close(rid)->text, invalid);
  EXPECT_EQ(send("read", {{"rid", rid}, {"len", 4}})->text, invalid);
  EXPECT_EQ(send("seek", {{"rid", rid}, {"offset", 0}, {"whence", 0}})->text, invalid);
  EXPECT_EQ(send("read", {{"rid", 999}, {"len", 4}})->text, "The resource id 999 is invalid.");
}

TEST_F(FsFixture, RefusesALengthTooLargeToAllocate) {
  const ResourceId rid = open(file);
  // One past max_read_length and the largest uint64 are both refused before any bytes are read.
  for (const std::uint64_t len : {max_read_length + 1, std::uint64_t{18446744073709551615ull}}) {
    const auto outcome = send("read", {{"rid", rid}, {"len", len}});
    EXPECT_EQ(outcome->kind, Outcome::Kind::refused);
    EXPECT_NE(outcome->text.find("failed to allocate a read buffer"), std::string::npos);
  }
  // Nothing moved: the next read starts at 0.
  EXPECT_EQ(read(rid, 10)[0], pattern_bytes(10, 1)[0]);
}

// A large `len` near the end of a file once made a buffer of `len` bytes, zeros and all.
TEST_F(FsFixture, ReadHoldsOnlyTheBytesReadAndSendsTheZerosWithoutKeepingThem) {
  const ResourceId rid = open(file);
  // fs_read, called directly, returns the reply before it is flattened. data holds only the ten
  // bytes the file has, and zeros counts the rest of the asked length.
  const ByteReply reply = fs_read(*table, rid, max_read_length, *service.budget());
  EXPECT_EQ(reply.data, pattern_bytes(10, 1));
  EXPECT_EQ(reply.zeros, max_read_length - 10);
  EXPECT_EQ(reply.trailer, (std::vector<std::uint8_t>{0, 0, 0, 0, 0, 0, 0, 10}));
  EXPECT_EQ(reply.size(), max_read_length + 8);
  // The budget is charged the reply's full size, zeros and trailer included, capped at
  // max_read_bytes_in_flight; reply.hold keeps it charged.
  EXPECT_EQ(service.budget()->in_use(), std::min(max_read_length + 8, max_read_bytes_in_flight));
}

// Six reads of 1 GiB at once once took the host from 1.2 to 6.4 GiB in 20 seconds.
TEST_F(FsFixture, ReadsInFlightWaitForRoomUntilEarlierRepliesAreSent) {
  // A budget of 100 bytes.
  FsService small(100);
  small.scope()->admit_file(file);
  const auto open_small = [&] {
    const auto outcome = start(small, "open", {{"path", file}});
    outcome->wait();
    return nlohmann::json::parse(outcome->text).get<ResourceId>();
  };
  const ResourceId a = open_small();
  const ResourceId b = open_small();
  const ResourceId c = open_small();

  auto first = start(small, "read", {{"rid", a}, {"len", 60}});
  ASSERT_EQ(first->wait(), Outcome::Kind::bytes);
  // 60 bytes asked plus the 8-byte trailer: 68, held while first->hold lives.
  EXPECT_EQ(small.budget()->in_use(), 68u);
  // The first reply is still being sent (its outcome holds it): the second waits for room.
  auto second = start(small, "read", {{"rid", b}, {"len", 60}});
  // The third is started only once the second waits: the runtime may run its tasks in any order, and
  // a third that came first would take the room and keep it, its reply held, while the second waits.
  for (std::unique_lock guard(second->lock); small.budget()->waiting() < 1;) {
    // Polls in 1 ms steps until the budget reports one waiter; wait_for releases the lock, so the
    // sink can still set the outcome.
    second->changed.wait_for(guard, std::chrono::milliseconds(1));
  }
  // Larger than the whole budget: waits, after the second, until it is alone.
  auto third = start(small, "read", {{"rid", c}, {"len", 1000}});
  for (std::unique_lock guard(third->lock); small.budget()->waiting() < 2;) {
    third->changed.wait_for(guard, std::chrono::milliseconds(1));
  }
  EXPECT_EQ(second->kind, Outcome::Kind::none);

  { const std::lock_guard guard(first->lock); first->hold.reset(); }
  // Resetting first's hold returns its 68 bytes, so the second read fits.
  ASSERT_EQ(second->wait(), Outcome::Kind::bytes);
  // The file has 10 bytes, so the count is 10 even though 60 were asked.
  EXPECT_EQ(trailer_count(second->data), 10u);
  // The third read still waits: its capped charge of 100 needs the budget empty, and the second
  // still holds 68.
  EXPECT_EQ(third->kind, Outcome::Kind::none);
  { const std::lock_guard guard(second->lock); second->hold.reset(); }
  ASSERT_EQ(third->wait(), Outcome::Kind::bytes);
  EXPECT_EQ(third->data.size(), 1008u);
  EXPECT_EQ(small.budget()->in_use(), 100u);
  { const std::lock_guard guard(third->lock); third->hold.reset(); }
  // Once the last hold is reset, nothing is charged.
  EXPECT_EQ(small.budget()->in_use(), 0u);
}

TEST_F(FsFixture, ConcurrentSlicesOfSeveralFilesReturnTheirOwnBytes) {
  constexpr std::size_t size = 1 << 20;
  const std::vector<std::vector<std::uint8_t>> contents{pattern_bytes(size, 3), pattern_bytes(size, 4)};
  const std::vector<std::string> paths{write("a.parquet", contents[0]), write("b.parquet", contents[1])};
  for (const auto& p : paths) service.scope()->admit_file(p);

  constexpr int slicers = 16;
  constexpr int slices_each = 20;
  std::atomic<int> wrong{0};
  std::vector<std::thread> threads;
  for (int t = 0; t < slicers; ++t) {
    threads.emplace_back([&, t] {
      for (int s = 0; s < slices_each; ++s) {
        const std::size_t which = static_cast<std::size_t>(t + s) % 2;
        // Offsets vary with thread and slice and are reduced modulo size-4096, so a 4096-byte
        // slice always fits inside the file.
        const std::size_t start = static_cast<std::size_t>(t * 7919 + s * 104729) % (size - 4096);
        // Each slice opens its own resource, so seek and read on one id are not shared between
        // threads.
        const ResourceId rid = open(paths[which]);
        send("seek", {{"rid", rid}, {"offset", start}, {"whence", 0}});
        const auto reply = read(rid, 4096);
        // Compares everything except the trailer with the file at that offset, and requires a
        // count of the full 4096.
        if (!std::equal(reply.begin(), reply.end() - 8, contents[which].begin() + static_cast<std::ptrdiff_t>(start)) ||
            trailer_count(reply) != 4096) {
          ++wrong;
        }
        resources_close(*table, rid);
      }
    });
  }
  for (auto& thread : threads) thread.join();
  EXPECT_EQ(wrong.load(), 0);
  // Every slice closed its id, so the table is empty again.
  EXPECT_EQ(table->size(), 0u);
}

TEST_F(FsFixture, LeavesNoDescriptorOpenAfterThousandsOfCycles) {
  const std::size_t before = open_descriptors();
  for (int i = 0; i < 3000; ++i) {
    const ResourceId rid = fs_open(*service.scope(), *table, file, false);
    (void)fs_seek(*table, rid, 2, 0);
    (void)fs_read(*table, rid, 4, *service.budget());
    resources_close(*table, rid);
  }
  // An equal count shows each close released its descriptor over 3000 cycles.
  EXPECT_EQ(open_descriptors(), before);
}

TEST(DescriptorLimit, IsRaisedToTheHardLimit) {
  const LowDescriptorLimit low(64);
  ASSERT_EQ(LowDescriptorLimit::now().rlim_cur, 64u);
  // Raises the soft limit up to the hard limit, which LowDescriptorLimit left unchanged.
  raise_descriptor_limit();
  EXPECT_EQ(LowDescriptorLimit::now().rlim_cur, low.saved.rlim_max);
}

// Opening without closing once made every later reply stop when the descriptors ran out.
TEST_F(FsFixture, RefusesOpensBeyondHalfTheDescriptorLimitUntilOneCloses) {
  const LowDescriptorLimit low(64);
  // The cap is half the soft limit: 64 gives 32.
  ASSERT_EQ(open_file_cap(), 32u);
  std::vector<ResourceId> held;
  for (int i = 0; i < 32; ++i) held.push_back(open(file));
  const auto refused = send("open", {{"path", file}, {"options", {{"read", true}}}});
  EXPECT_EQ(refused->kind, Outcome::Kind::refused);
  EXPECT_EQ(refused->text, "failed to open file at path: " + file +
                               " with error: too many open files: the page already holds 32, the most it may; close one first");
  EXPECT_EQ(table->size(), 32u);
  // Descriptors are left for everything else.
  const UniqueFd spare(::open("/dev/null", O_RDONLY | O_CLOEXEC));
  EXPECT_GE(spare.get(), 0);
  resources_close(*table, held.back());
  // Closing one held file frees a slot, so the next open succeeds.
  EXPECT_EQ(send("open", {{"path", file}, {"options", {{"read", true}}}})->kind, Outcome::Kind::json);
}

// Records what the page's web process would be sent.
struct RecordingHandoff : DescriptorHandoff {
  // For each handover, records the id, the inode behind the descriptor, and whether a reply had
  // already been given.
  struct Handed {
    ResourceId rid;
    ino_t ino;
    bool replied_before;
  };
  std::vector<Handed> handed;
  std::shared_ptr<Outcome> outcome;
  void hand_over(const CallerInfo&, ResourceId rid, int fd) override {
    struct stat st {};
    ::fstat(fd, &st);
    handed.push_back({rid, st.st_ino, outcome && outcome->kind != Outcome::Kind::none});
  }
};

TEST_F(FsFixture, HandsTheOpenedFileToThePageBeforeTheReplyAndNothingForARefusedOpen) {
  const auto handoff = std::make_shared<RecordingHandoff>();
  const auto open_with_handoff = [&](const std::string& path) {
    TestCall test("open", {{"path", path}, {"options", {{"read", true}}}}, table, &tasks);
    test.call.descriptors = handoff;
    // The handoff sees this call's outcome, so replied_before reflects the order of handover and
    // reply.
    handoff->outcome = test.outcome;
    try {
      service.handle("open", test.call);
    } catch (const std::exception& e) {
      test.call.reply->refuse(e.what());
    }
    return test.outcome;
  };
  const auto opened = open_with_handoff(file);
  // The kind is checked without waiting, so the open reply is set before handle returns.
  ASSERT_EQ(opened->kind, Outcome::Kind::json);
  ASSERT_EQ(handoff->handed.size(), 1u);
  struct stat st {};
  ::stat(file.c_str(), &st);
  EXPECT_EQ(handoff->handed[0].rid, nlohmann::json::parse(opened->text).get<ResourceId>());
  // The inode matches the admitted file, so the descriptor handed over is that file's.
  EXPECT_EQ(handoff->handed[0].ino, st.st_ino);
  EXPECT_FALSE(handoff->handed[0].replied_before);

  // A refused open hands over no descriptor.
  EXPECT_EQ(open_with_handoff(other)->kind, Outcome::Kind::refused);
  EXPECT_EQ(handoff->handed.size(), 1u);
}

TEST_F(FsFixture, IdsStayUniqueWhileOpen) {
  std::set<ResourceId> ids;
  // All 50 stay open, and each got a distinct id.
  for (int i = 0; i < 50; ++i) ids.insert(open(file));
  EXPECT_EQ(ids.size(), 50u);
  EXPECT_EQ(table->size(), 50u);
}

}  // namespace
}  // namespace tabrin::platform
