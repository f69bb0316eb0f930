#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <optional>
#include <span>

#include "platform/services/handoff.hpp"
#include "platform/services/resource_table.hpp"
#include "platform/services/unique_fd.hpp"

namespace tabrin::platform {

// The descriptors that the host handed to this web process for one page, by resource id, with what
// the grant lets the page do with each. Nothing here opens a file: the host alone decides that.
// Every answer of "nothing" leaves the call to the host, whose reply (or refusal) then stands.
class PageFiles {
 public:
  // A later descriptor under the same id replaces the earlier one; one sent for another document
  // than the current one is dropped.
  void add(std::uint64_t document, ResourceId rid, UniqueFd fd, HandoffRights rights);
  void drop(ResourceId rid);
  // A new document: no id from the one before it may be served here.
  void new_document(std::uint64_t document);
  std::size_t size() const { return files_.size(); }

  // One system read into `into` from the file's position (shared with the host's descriptor), as
  // the host's read makes it; nothing when this id is not served here or the read fails.
  std::optional<std::size_t> read(ResourceId rid, std::span<std::uint8_t> into) const;
  // The new position; nothing when this id is not served here or the seek fails.
  std::optional<std::uint64_t> seek(ResourceId rid, std::int64_t offset, int whence) const;

 private:
  struct Entry {
    UniqueFd fd;
    HandoffRights rights;
  };
  std::map<ResourceId, Entry> files_;
  std::uint64_t document_ = 0;
};

}  // namespace tabrin::platform
