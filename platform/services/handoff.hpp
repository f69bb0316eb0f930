#pragma once

#include "platform/bridge/call.hpp"
#include "platform/services/resource_table.hpp"

namespace tabrin::platform {

// The user message that carries one opened file's descriptor to the page's web process.
inline constexpr const char* handoff_message_name = "tabrin.opened-file";
// The document it is for, the resource id, then whether the web process may serve "plugin:fs|read"
// and "plugin:fs|seek" on it by itself; the descriptor is the message's one file descriptor.
inline constexpr const char* handoff_message_format = "(tubb)";
// The web process names each new document of the page with a random token, before any of its
// script runs. A descriptor is kept only for the document it was sent for: one opened for the page
// before a reload, but sent after the new document began, is dropped.
inline constexpr const char* document_message_name = "tabrin.document";
inline constexpr const char* document_message_format = "(t)";

// What the web process may do with a handed descriptor: exactly what the grant lets the caller ask
// of the host, so that the page's own path is never wider than the host's.
struct HandoffRights {
  bool read = false;
  bool seek = false;
  bool any() const { return read || seek; }
};

// Sends a copy of an opened file's descriptor to the calling page's web process.
class DescriptorHandoff {
 public:
  virtual ~DescriptorHandoff() = default;
  // `fd` stays the caller's; the web process receives a descriptor of its own.
  virtual void hand_over(const CallerInfo& caller, ResourceId rid, int fd) = 0;
};

}  // namespace tabrin::platform
