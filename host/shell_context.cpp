/*
 * Turns the built application context into the shell's description: the first configured window,
 * the default icon, and two adapters that answer asset fetches and access checks from that
 * context. Both adapters hold one shared copy, so the context lives as long as either adapter
 * does.
 */
#include "host/shell_context.hpp"

#include <stdexcept>

#include "config/permissions/access.hpp"

namespace tabrin::host {
namespace {

// Both adapters share ownership of the one context, so the shell keeps it whole.
struct SharedContext {
  config::AppContext context;
};

class ContextAssets : public platform::AssetProvider {
 public:
  explicit ContextAssets(std::shared_ptr<const SharedContext> shared) : shared_(std::move(shared)) {}
  std::optional<std::vector<std::uint8_t>> fetch(std::string_view path) const override {
    return shared_->context.assets->fetch_asset(path);
  }

 private:
  std::shared_ptr<const SharedContext> shared_;
};

class ContextAccess : public platform::AccessChecker {
 public:
  explicit ContextAccess(std::shared_ptr<const SharedContext> shared) : shared_(std::move(shared)) {}
  // Maps the caller onto a config call site, where a local origin counts as the embedded page and
  // any other as remote with its URL. The verdict is admit_call against the context's authority.
  bool allows(std::string_view key, const platform::CallerInfo& caller) const override {
    const config::CallSite site{caller.window_label, caller.webview_label,
                                caller.origin.kind == platform::Origin::Kind::local
                                    ? config::PageOrigin::embedded()
                                    : config::PageOrigin::remote(caller.origin.url)};
    return config::admit_call(shared_->context.authority, key, site).admitted;
  }

 private:
  std::shared_ptr<const SharedContext> shared_;
};

}  // namespace

platform::ShellContext shell_context_from(config::AppContext context) {
  // Checked first because front() below needs at least one window; any windows after the first are
  // not used.
  if (context.config.windows.empty()) throw std::runtime_error("the configuration has no window");
  auto shared = std::make_shared<SharedContext>(SharedContext{std::move(context)});
  const config::WindowSpec& spec = shared->context.config.windows.front();
  const config::WindowIcon& icon = shared->context.default_window_icon;
  platform::ShellContext shell;
  shell.window = {spec.label, spec.url, spec.title, spec.width, spec.height};
  // The icon's width and height are narrowed to int for the shell's icon type.
  shell.icon = {icon.rgba, static_cast<int>(icon.width), static_cast<int>(icon.height)};
  shell.assets = std::make_shared<ContextAssets>(shared);
  shell.access = std::make_shared<ContextAccess>(shared);
  return shell;
}

}  // namespace tabrin::host
