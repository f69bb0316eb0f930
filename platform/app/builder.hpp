#pragma once

#include <memory>
#include <vector>

#include "platform/bridge/dispatch.hpp"
#include "platform/services/drops.hpp"
#include "platform/services/service.hpp"

namespace tabrin::platform {

// Collects the services in registration order and exactly one command handler.
class AppBuilder {
 public:
  // The shell's defaults: no services yet, and a handler that declines every call.
  static AppBuilder make_default() {
    AppBuilder builder;
    builder.handler_ = [](Call&) { return false; };
    return builder;
  }

  AppBuilder& register_service(std::unique_ptr<Service> service) {
    services_.push_back(std::move(service));
    return *this;
  }
  // Replaces the handler set before, the default one included.
  AppBuilder& set_command_handler(CommandHandler handler) {
    handler_ = std::move(handler);
    return *this;
  }

  // Where the window keeps the files dropped on it; without it a drop reaches the page alone.
  AppBuilder& keep_drops_in(std::shared_ptr<DroppedFiles> drops) {
    drops_ = std::move(drops);
    return *this;
  }

  const std::vector<std::unique_ptr<Service>>& services() const { return services_; }
  const CommandHandler& command_handler() const { return handler_; }
  const std::shared_ptr<DroppedFiles>& drops() const { return drops_; }

 private:
  std::vector<std::unique_ptr<Service>> services_;
  CommandHandler handler_;
  std::shared_ptr<DroppedFiles> drops_;
};

}  // namespace tabrin::platform
