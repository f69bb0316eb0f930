/*
 * Renders the 32 by 32 window icon once, at compile time, into a constant byte array, and hands
 * out a view of that array together with its size.
 */
#include "config/icon/window_icon.hpp"

#include <array>

#include "config/icon/render_icon.hpp"

namespace tabrin::config {
namespace {

// 32 × 32 × 4 = 4096 bytes, one RGBA quadruple per pixel.
constexpr std::size_t icon_bytes = std::size_t{window_icon_size} * window_icon_size * 4;

constexpr std::array<std::uint8_t, icon_bytes> draw_window_icon() {
  std::array<std::uint8_t, icon_bytes> pixels{};
  icon::render(pixels.data(), window_icon_size);
  return pixels;
}

constexpr std::array<std::uint8_t, icon_bytes> window_icon_pixels = draw_window_icon();

}  // namespace

WindowIcon default_window_icon() {
  return {window_icon_pixels, window_icon_size, window_icon_size};
}

}  // namespace tabrin::config
