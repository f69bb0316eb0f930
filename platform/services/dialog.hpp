#pragma once

#include <atomic>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/services/scope.hpp"
#include "platform/services/service.hpp"

namespace tabrin::platform {

struct FileFilter {
  std::string name;
  std::vector<std::string> extensions;
};

enum class MessageButtons { ok, ok_cancel, yes_no };

// The native dialogs. Either call may come from any thread; the backend shows its dialog
// where its toolkit allows and calls `done` once, on the thread that owns the window.
class DialogBackend {
 public:
  virtual ~DialogBackend() = default;
  virtual void pick_file(std::vector<FileFilter> filters, std::function<void(std::optional<std::string>)> done) = 0;
  virtual void message_box(std::string title, std::string message, MessageButtons buttons,
                           std::function<void(bool)> done) = 0;
};

// The "dialog" service: the open dialog admits the picked file to the file service's scope
// before it replies; message, confirm and ask serve the page's replaced alert and confirm. One native
// dialog at a time, of any kind: a request while one is up shows nothing and is answered at once as
// a dismissal (an open with null, as a cancel; a message with null; a confirm or ask with false).
class DialogService : public Service {
 public:
  DialogService(std::shared_ptr<PermittedScope> scope, std::shared_ptr<DialogBackend> backend)
      : scope_(std::move(scope)), backend_(std::move(backend)) {}
  std::string_view name() const override { return "dialog"; }
  std::string init_script() const override;
  bool handle(std::string_view command, Call& call) override;

 private:
  std::shared_ptr<PermittedScope> scope_;
  std::shared_ptr<DialogBackend> backend_;
  std::shared_ptr<std::atomic<bool>> dialog_up_ = std::make_shared<std::atomic<bool>>(false);
};

}  // namespace tabrin::platform
