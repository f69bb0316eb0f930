#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

namespace tabrin::config {

// The default window icon: RGBA pixels, 8 bits per channel, rows from top to bottom.
struct WindowIcon {
  std::span<const std::uint8_t> rgba;
  std::uint32_t width = 0;
  std::uint32_t height = 0;
};

inline constexpr std::uint32_t window_icon_size = 32;

// The built-in 32 by 32 icon over constant pixels that live as long as the program.
WindowIcon default_window_icon();

}  // namespace tabrin::config
