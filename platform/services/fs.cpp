#include "platform/services/fs.hpp"

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <new>
#include <stdexcept>

#include "platform/bridge/args.hpp"
#include "platform/runtime/tasks.hpp"
#include "platform/services/handoff.hpp"
#include "platform/services/system_error.hpp"

namespace tabrin::platform {
namespace {

std::runtime_error refusal(std::string text) { return std::runtime_error(std::move(text)); }

std::string invalid_rid(ResourceId rid) { return "The resource id " + std::to_string(rid) + " is invalid."; }

std::shared_ptr<OpenFile> open_file(const ResourceTable& table, ResourceId rid) {
  auto file = std::dynamic_pointer_cast<OpenFile>(table.get(rid));
  if (!file) throw refusal(invalid_rid(rid));
  return file;
}

nlohmann::ordered_json millis(const statx_timestamp& t, bool present) {
  if (!present) return nullptr;
  return static_cast<std::int64_t>(t.tv_sec) * 1000 + t.tv_nsec / 1'000'000;
}

// No base directory is in the scope, so a path resolved against one could never pass.
void refuse_base_dir(const std::optional<nlohmann::json>& options, const std::string& path) {
  if (options && options->contains("baseDir") && !(*options)["baseDir"].is_null()) {
    throw refusal("forbidden path: " + path);
  }
}

void require_in_scope(const PermittedScope& scope, const std::string& path) {
  if (!scope.allows(path)) throw refusal("forbidden path: " + path);
}

}  // namespace

void raise_descriptor_limit() {
  struct rlimit limit {};
  if (::getrlimit(RLIMIT_NOFILE, &limit) != 0 || limit.rlim_cur >= limit.rlim_max) return;
  limit.rlim_cur = limit.rlim_max;
  ::setrlimit(RLIMIT_NOFILE, &limit);  // unchanged when refused: the cap then follows the old limit
}

std::size_t open_file_cap() {
  struct rlimit limit {};
  if (::getrlimit(RLIMIT_NOFILE, &limit) != 0 || limit.rlim_cur == RLIM_INFINITY) return max_open_files_per_page;
  return std::min<std::size_t>(max_open_files_per_page, static_cast<std::size_t>(limit.rlim_cur) / 2);
}

std::uint64_t OpenFile::seek(std::int64_t offset, int whence) {
  const std::lock_guard guard(lock_);
  const off_t position = ::lseek(fd_.get(), offset, whence);
  if (position < 0) throw refusal("failed to seek file with error: " + describe_os_error(errno));
  return static_cast<std::uint64_t>(position);
}

std::vector<std::uint8_t> OpenFile::read_once(std::uint64_t length) {
  const std::lock_guard guard(lock_);
  struct stat st {};
  const off_t position = ::lseek(fd_.get(), 0, SEEK_CUR);
  if (::fstat(fd_.get(), &st) != 0 || position < 0) {
    throw refusal("faied to read bytes from file with error: " + describe_os_error(errno));
  }
  // Only regular files are opened, so a read delivers at most what is left; a file that grows
  // meanwhile gives a short read, which the page asks again for.
  const auto left = static_cast<std::uint64_t>(std::max<off_t>(st.st_size - position, 0));
  std::vector<std::uint8_t> buffer;
  try {
    buffer.resize(static_cast<std::size_t>(std::min(length, left)));
  } catch (const std::bad_alloc&) {
    throw refusal("failed to allocate a read buffer of " + std::to_string(length) + " bytes");
  }
  for (;;) {
    const ssize_t got = ::read(fd_.get(), buffer.data(), buffer.size());
    if (got >= 0) {
      buffer.resize(static_cast<std::size_t>(got));
      return buffer;
    }
    // An interrupted call read nothing, so asking again is still the one read.
    if (errno != EINTR) throw refusal("faied to read bytes from file with error: " + describe_os_error(errno));
  }
}

nlohmann::ordered_json fs_stat(const PermittedScope& scope, const std::string& path) {
  require_in_scope(scope, path);
  struct statx st {};
  const std::string target = scope_path(path);
  if (::statx(AT_FDCWD, target.c_str(), AT_STATX_SYNC_AS_STAT, STATX_BASIC_STATS | STATX_BTIME, &st) != 0) {
    throw refusal("failed to get metadata of path: " + path + " with error: " + describe_os_error(errno));
  }
  // The facts of another file put under the granted name are not the page's to learn.
  const FileIdentity found{makedev(st.stx_dev_major, st.stx_dev_minor), st.stx_ino};
  if (!scope.holds(path, found)) {
    throw refusal("failed to get metadata of path: " + path + " with error: " + std::string(changed_file_error));
  }
  const auto type = st.stx_mode & S_IFMT;
  nlohmann::ordered_json reply;
  reply["isFile"] = type == S_IFREG;
  reply["isDirectory"] = type == S_IFDIR;
  reply["isSymlink"] = type == S_IFLNK;
  reply["size"] = static_cast<std::uint64_t>(st.stx_size);
  reply["mtime"] = millis(st.stx_mtime, st.stx_mask & STATX_MTIME);
  reply["atime"] = millis(st.stx_atime, st.stx_mask & STATX_ATIME);
  reply["birthtime"] = millis(st.stx_btime, st.stx_mask & STATX_BTIME);
  reply["readonly"] = (st.stx_mode & 0222) == 0;
  reply["fileAttribues"] = nullptr;
  reply["dev"] = static_cast<std::uint64_t>(makedev(st.stx_dev_major, st.stx_dev_minor));
  reply["ino"] = static_cast<std::uint64_t>(st.stx_ino);
  reply["mode"] = static_cast<std::uint32_t>(st.stx_mode);
  reply["nlink"] = static_cast<std::uint64_t>(st.stx_nlink);
  reply["uid"] = static_cast<std::uint32_t>(st.stx_uid);
  reply["gid"] = static_cast<std::uint32_t>(st.stx_gid);
  reply["rdev"] = static_cast<std::uint64_t>(makedev(st.stx_rdev_major, st.stx_rdev_minor));
  reply["blksize"] = static_cast<std::uint64_t>(st.stx_blksize);
  reply["blocks"] = static_cast<std::uint64_t>(st.stx_blocks);
  return reply;
}

ResourceId fs_open(const PermittedScope& scope, ResourceTable& table, const std::string& path, bool wants_write) {
  require_in_scope(scope, path);
  // The window holds no write permission, so a request to write, create or truncate is refused
  // rather than quietly opened for reading.
  if (wants_write) {
    throw refusal("failed to open file at path: " + path + " with error: " + describe_os_error(EACCES));
  }
  const std::size_t cap = open_file_cap();
  if (table.size() >= cap) {
    throw refusal("failed to open file at path: " + path + " with error: too many open files: the page already holds " +
                  std::to_string(cap) + ", the most it may; close one first");
  }
  const std::string target = scope_path(path);
  // Non-blocking so that an admitted FIFO cannot stall the window in open().
  UniqueFd fd(::open(target.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK));
  if (fd.get() < 0) {
    throw refusal("failed to open file at path: " + path + " with error: " + describe_os_error(errno));
  }
  // Asked of the open descriptor, not the path, so a swap after the check cannot slip one in: a
  // FIFO, device or folder could block a worker's read (and the file's lock) for good.
  struct stat st {};
  if (::fstat(fd.get(), &st) != 0) {
    throw refusal("failed to open file at path: " + path + " with error: " + describe_os_error(errno));
  }
  // The grant is for the file admitted, not its name: another file linked or renamed into its place
  // is refused. Files opened before stay open on what they opened.
  if (!scope.holds(path, identity_of(st))) {
    throw refusal("failed to open file at path: " + path + " with error: " + std::string(changed_file_error));
  }
  if (!S_ISREG(st.st_mode)) throw refusal("failed to open file at path: " + path + " with error: not a regular file");
  const int flags = ::fcntl(fd.get(), F_GETFL);
  if (flags >= 0) ::fcntl(fd.get(), F_SETFL, flags & ~O_NONBLOCK);
  return table.add(std::make_shared<OpenFile>(std::move(fd)));
}

std::uint64_t fs_seek(ResourceTable& table, ResourceId rid, std::int64_t offset, std::uint32_t whence) {
  const auto file = open_file(table, rid);
  const int mode = whence == 0 ? SEEK_SET : whence == 1 ? SEEK_CUR : SEEK_END;
  return file->seek(offset, mode);
}

ByteReply fs_read(ResourceTable& table, ResourceId rid, std::uint64_t len, ReadBudget& budget) {
  if (len > max_read_length) {
    throw refusal("failed to allocate a read buffer of " + std::to_string(len) + " bytes: the largest read is " +
                  std::to_string(max_read_length) + " bytes");
  }
  const auto file = open_file(table, rid);
  // The whole reply counts, zeros included: the web engine holds all of it while it is sent.
  auto lease = std::make_shared<ReadBudget::Lease>(budget.acquire(len + read_trailer_bytes));
  ByteReply reply;
  reply.data = file->read_once(len);
  const std::uint64_t count = reply.data.size();
  reply.zeros = len - count;
  reply.trailer.resize(read_trailer_bytes);
  for (std::size_t i = 0; i < read_trailer_bytes; ++i) {
    reply.trailer[i] = static_cast<std::uint8_t>(count >> (8 * (read_trailer_bytes - 1 - i)));
  }
  reply.hold = std::move(lease);
  return reply;
}

void resources_close(ResourceTable& table, ResourceId rid) {
  if (!table.take(rid)) throw refusal(invalid_rid(rid));
}

bool FsService::handle(std::string_view command, Call& call) {
  const ArgsReader args(call.args, command);
  auto reply = call.reply;
  if (command == "stat") {
    const std::string path = args.string("path");
    refuse_base_dir(args.optional_record("options"), path);
    reply->json(fs_stat(*scope_, path).dump());
    return true;
  }
  if (command == "open") {
    const std::string path = args.string("path");
    const auto options = args.optional_record("options");
    bool wants_write = false;
    if (options) {
      for (const char* key : {"write", "append", "truncate", "create", "createNew"}) {
        wants_write = wants_write || args.optional_bool(*options, key, "options").value_or(false);
      }
    }
    refuse_base_dir(options, path);
    const ResourceId rid = fs_open(*scope_, *call.resources, path, wants_write);
    // Sent before the reply, on the same channel to the web process, so the descriptor is there
    // by the time the page learns the id.
    if (call.descriptors) call.descriptors->hand_over(call.caller, rid, open_file(*call.resources, rid)->descriptor());
    reply->json(nlohmann::json(rid).dump());
    return true;
  }
  if (command == "seek") {
    const ResourceId rid = args.u32("rid");
    const std::int64_t offset = args.i64("offset");
    const std::uint32_t whence = args.u32("whence");
    if (whence > 2) throw ArgsError("invalid args `whence` for command `seek`: invalid value: integer `" +
                                    std::to_string(whence) + "`, expected 0, 1 or 2");
    call.tasks->spawn([reply, table = call.resources, rid, offset, whence] {
      try {
        reply->json(nlohmann::json(fs_seek(*table, rid, offset, whence)).dump());
      } catch (const std::exception& e) {
        reply->refuse(e.what());
      }
    });
    return true;
  }
  if (command == "read") {
    const ResourceId rid = args.u32("rid");
    const std::uint64_t len = args.u64("len");
    call.tasks->spawn([reply, table = call.resources, budget = budget_, rid, len] {
      try {
        reply->bytes(fs_read(*table, rid, len, *budget));
      } catch (const std::exception& e) {
        reply->refuse(e.what());
      }
    });
    return true;
  }
  return false;
}

bool ResourcesService::handle(std::string_view command, Call& call) {
  if (command != "close") return false;
  const ArgsReader args(call.args, command);
  resources_close(*call.resources, args.u32("rid"));
  call.reply->json(std::string("null"));
  return true;
}

}  // namespace tabrin::platform
