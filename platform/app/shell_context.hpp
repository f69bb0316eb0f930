#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/bridge/access.hpp"

namespace tabrin::platform {

// The embedded front end, looked up by exact path ("/index.html").
class AssetProvider {
 public:
  virtual ~AssetProvider() = default;
  virtual std::optional<std::vector<std::uint8_t>> fetch(std::string_view path) const = 0;
};

struct WindowSettings {
  std::string label;
  std::string url;
  std::string title;
  double width = 0;
  double height = 0;
};

// RGBA, 8 bits per channel, rows top to bottom; borrowed from constant data.
struct IconPixels {
  std::span<const std::uint8_t> rgba;
  int width = 0;
  int height = 0;
};

// What the shell needs of the application's configuration to build the window and its bridge.
struct ShellContext {
  WindowSettings window;
  IconPixels icon;
  std::shared_ptr<const AssetProvider> assets;
  std::shared_ptr<const AccessChecker> access;
};

}  // namespace tabrin::platform
