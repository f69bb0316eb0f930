#pragma once

#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "platform/bridge/call.hpp"
#include "platform/services/read_budget.hpp"
#include "platform/services/resource_table.hpp"
#include "platform/services/scope.hpp"
#include "platform/services/unique_fd.hpp"
#include "platform/services/service.hpp"

namespace tabrin::platform {

// The largest read buffer the service makes; a bigger `len` is refused instead of risking
// the process on one allocation.
inline constexpr std::uint64_t max_read_length = std::uint64_t{1} << 30;
inline constexpr std::size_t read_trailer_bytes = 8;
// What the replies of all reads in flight may hold together; later reads wait for room.
inline constexpr std::uint64_t max_read_bytes_in_flight = std::uint64_t{256} << 20;
// Open files one page may hold at once. Never more than half the descriptor limit either: the rest
// stay for the toolkit and the web engine, whose every reply needs some, so that a page that opens
// without closing is refused instead of stopping all replies.
inline constexpr std::size_t max_open_files_per_page = 4096;

// Raises the soft limit on open descriptors to the hard one (the usual soft limit of 1,024 is low
// for a viewer that opens a file per slice). Called once at start-up.
void raise_descriptor_limit();
// The open files one page may hold now, by the current limit.
std::size_t open_file_cap();

// A file opened for the page; its lock is held for one seek or one read.
class OpenFile : public Resource {
 public:
  explicit OpenFile(UniqueFd fd) : fd_(std::move(fd)) {}
  // Borrowed for handing a copy to the page's web process; the file keeps it.
  int descriptor() const { return fd_.get(); }
  std::uint64_t seek(std::int64_t offset, int whence);
  // One system read of up to `length` bytes from the position. The buffer is no larger than what is
  // left of the file, so a large `length` near the end costs nothing.
  std::vector<std::uint8_t> read_once(std::uint64_t length);

 private:
  std::mutex lock_;
  UniqueFd fd_;
};

// The results of the file commands, apart from the bridge so they are tested directly.
// Failures are thrown as std::runtime_error carrying the page's refusal text.
nlohmann::ordered_json fs_stat(const PermittedScope& scope, const std::string& path);
ResourceId fs_open(const PermittedScope& scope, ResourceTable& table, const std::string& path,
                   bool wants_write);
std::uint64_t fs_seek(ResourceTable& table, ResourceId rid, std::int64_t offset, std::uint32_t whence);
// The read reply: the bytes read, zeros to `len` (never held), the count; it holds its share of
// `budget` until it has been sent.
ByteReply fs_read(ResourceTable& table, ResourceId rid, std::uint64_t len, ReadBudget& budget);
void resources_close(ResourceTable& table, ResourceId rid);

// The "fs" service: stat and open on the calling thread, seek and read as tasks.
class FsService : public Service {
 public:
  explicit FsService(std::uint64_t read_budget = max_read_bytes_in_flight)
      : scope_(std::make_shared<PermittedScope>()), budget_(std::make_shared<ReadBudget>(read_budget)) {}
  std::string_view name() const override { return "fs"; }
  bool handle(std::string_view command, Call& call) override;
  const std::shared_ptr<PermittedScope>& scope() const { return scope_; }
  const std::shared_ptr<ReadBudget>& budget() const { return budget_; }

 private:
  std::shared_ptr<PermittedScope> scope_;
  std::shared_ptr<ReadBudget> budget_;
};

// The shell's own "resources" service.
class ResourcesService : public Service {
 public:
  std::string_view name() const override { return "resources"; }
  bool handle(std::string_view command, Call& call) override;
};

}  // namespace tabrin::platform
