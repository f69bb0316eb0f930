#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

namespace tabrin::platform {

class DescriptorHandoff;
class ResourceTable;
class TaskRuntime;

// Where the calling page came from: the embedded front end, or any other address.
struct Origin {
  enum class Kind { local, remote };
  Kind kind = Kind::local;
  std::string url;
};

struct CallerInfo {
  std::string window_label;
  std::string webview_label;
  Origin origin;
};

// A raw-bytes reply laid out as `data`, `zeros` zero bytes, then `trailer`. The zeros are never held
// in memory; `hold` (a share of a memory budget, say) lives until the transport has sent the last byte.
struct ByteReply {
  std::vector<std::uint8_t> data;
  std::uint64_t zeros = 0;
  std::vector<std::uint8_t> trailer;
  std::shared_ptr<void> hold;

  std::uint64_t size() const { return data.size() + zeros + trailer.size(); }
};

// The transport's end of one call. Exactly one of these is called, once.
class ReplySink {
 public:
  virtual ~ReplySink() = default;
  virtual void json(std::string text) = 0;
  virtual void bytes(ByteReply reply) = 0;
  virtual void refuse(std::string text) = 0;
  // The call ends without any answer (a dropped call).
  virtual void abandon() = 0;
};

// Guarantees at most one answer per call, from whichever thread finishes it;
// a channel released unanswered abandons its call so the transport can free it.
class ReplyChannel {
 public:
  explicit ReplyChannel(std::unique_ptr<ReplySink> sink) : sink_(std::move(sink)) {}
  ReplyChannel(const ReplyChannel&) = delete;
  ReplyChannel& operator=(const ReplyChannel&) = delete;
  ~ReplyChannel() {
    if (take()) sink_->abandon();
  }

  void json(std::string text) {
    if (take()) sink_->json(std::move(text));
  }
  void bytes(ByteReply reply) {
    if (take()) sink_->bytes(std::move(reply));
  }
  void refuse(std::string text) {
    if (take()) sink_->refuse(std::move(text));
  }
  bool answered() const { return done_.load(); }

 private:
  bool take() { return !done_.exchange(true); }

  std::unique_ptr<ReplySink> sink_;
  std::atomic<bool> done_{false};
};

// One bridge call as a service or the command handler receives it.
struct Call {
  std::string command;
  nlohmann::json args = nlohmann::json::object();
  std::shared_ptr<ReplyChannel> reply;
  CallerInfo caller;
  // The calling web view's resource table and the shell's task runtime.
  std::shared_ptr<ResourceTable> resources;
  TaskRuntime* tasks = nullptr;
  // Where an opened file's descriptor goes for the page's own reads; none when the page reads
  // through the host alone.
  std::shared_ptr<DescriptorHandoff> descriptors;
};

}  // namespace tabrin::platform
