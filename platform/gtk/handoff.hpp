#pragma once

#include <webkit2/webkit2.h>

#include "platform/bridge/dispatch.hpp"
#include "platform/services/handoff.hpp"

namespace tabrin::platform::gtk {

// Sends opened files' descriptors to the web process of the window's one view, with the rights the
// grant gives the caller for reading and seeking (a caller granted neither gets none), each for the
// document that the web process last announced.
class ViewHandoff : public DescriptorHandoff {
 public:
  explicit ViewHandoff(Bridge& bridge) : bridge_(bridge) {}
  ViewHandoff(const ViewHandoff&) = delete;
  ViewHandoff& operator=(const ViewHandoff&) = delete;
  ~ViewHandoff() override { attach(nullptr); }

  // The view that receives the descriptors; none before the window exists or after it is gone.
  void attach(WebKitWebView* view);
  void hand_over(const CallerInfo& caller, ResourceId rid, int fd) override;

 private:
  static gboolean on_message(WebKitWebView* view, WebKitUserMessage* message, gpointer self);

  Bridge& bridge_;
  WebKitWebView* view_ = nullptr;  // weak: cleared by GObject when the view goes
  std::uint64_t document_ = 0;  // none announced yet: nothing is sent
};

// What the grant lets `caller` do with a handed file by itself.
HandoffRights handoff_rights(Bridge& bridge, const CallerInfo& caller);

}  // namespace tabrin::platform::gtk
