#pragma once

#include <mutex>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace tabrin::platform {

// The URIs of the latest drop on the window, as the window's own drop handler got them (the
// drag's text/uri-list), kept until the page takes them. This web engine hands the page no file of
// a drop from another application, so the page's drop zone asks the host for the drop's file.
class DroppedFiles {
 public:
  // A drop on the window; whatever an earlier drop left untaken goes.
  void dropped(std::vector<std::string> uris);
  // The latest drop's URIs, once: empty when there was none or it has been taken.
  std::vector<std::string> take();

 private:
  std::mutex lock_;
  std::vector<std::string> uris_;
};

// The path of the first file of a drop: its first "file:" URI, when that names a file on this
// machine (no host, or "localhost"). URIs of other schemes are no files and are passed over; later
// files are never looked at.
std::optional<std::string> first_dropped_file(std::span<const std::string> uris);

}  // namespace tabrin::platform
