/*
 * Implements PageFiles as a map from resource id to a handed descriptor and its rights, valid only
 * for the current document token. add keeps an entry only for the current, nonzero document, an
 * open descriptor and at least one right. new_document clears the map. read and seek look up the
 * id, check the matching right and make one system call, and they return nothing on any refusal or
 * failure.
 */
#include "platform/webprocess/page_files.hpp"

#include <sys/types.h>
#include <unistd.h>

#include <cerrno>

namespace tabrin::platform {

void PageFiles::add(std::uint64_t document, ResourceId rid, UniqueFd fd, HandoffRights rights) {
  // document_ starts at 0 and document 0 is refused, so nothing is kept before new_document sets a
  // nonzero token.
  if (document == 0 || document != document_ || fd.get() < 0 || !rights.any()) return;
  files_.insert_or_assign(rid, Entry{std::move(fd), rights});
}

void PageFiles::drop(ResourceId rid) { files_.erase(rid); }

void PageFiles::new_document(std::uint64_t document) {
  files_.clear();
  document_ = document;
}

std::optional<std::size_t> PageFiles::read(ResourceId rid, std::span<std::uint8_t> into) const {
  const auto it = files_.find(rid);
  if (it == files_.end() || !it->second.rights.read) return std::nullopt;
  for (;;) {
    const ssize_t got = ::read(it->second.fd.get(), into.data(), into.size());
    if (got >= 0) return static_cast<std::size_t>(got);
    // An interrupted call read nothing, so asking again is still the one read.
    if (errno != EINTR) return std::nullopt;
  }
}

std::optional<std::uint64_t> PageFiles::seek(ResourceId rid, std::int64_t offset, int whence) const {
  const auto it = files_.find(rid);
  if (it == files_.end() || !it->second.rights.seek) return std::nullopt;
  // An unknown whence is refused here and never reaches lseek.
  if (whence != SEEK_SET && whence != SEEK_CUR && whence != SEEK_END) return std::nullopt;
  const off_t position = ::lseek(it->second.fd.get(), offset, whence);
  if (position < 0) return std::nullopt;
  return static_cast<std::uint64_t>(position);
}

}  // namespace tabrin::platform
