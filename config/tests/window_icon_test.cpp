#include "config/icon/window_icon.hpp"

#include <gtest/gtest.h>

#include "config/icon/render_icon.hpp"

namespace tabrin::config {
namespace {

struct Pixel {
  int r, g, b, a;
};

Pixel at(const WindowIcon& icon, std::uint32_t x, std::uint32_t y) {
  const std::uint8_t* p = icon.rgba.data() + (y * icon.width + x) * 4;
  return {p[0], p[1], p[2], p[3]};
}

TEST(WindowIcon, IsA32By32RgbaPicture) {
  const WindowIcon icon = default_window_icon();
  EXPECT_EQ(icon.width, 32u);
  EXPECT_EQ(icon.height, 32u);
  EXPECT_EQ(icon.rgba.size(), 4096u);
  // Constant data: every call refers to the same pixels.
  EXPECT_EQ(default_window_icon().rgba.data(), icon.rgba.data());
}

TEST(WindowIcon, ShowsALightGridOnABlueToVioletRoundedSquare) {
  const WindowIcon icon = default_window_icon();
  // Rounded corners are transparent; the edge midpoints are covered.
  for (auto [x, y] : {std::pair{0u, 0u}, {31u, 0u}, {0u, 31u}, {31u, 31u}}) EXPECT_EQ(at(icon, x, y).a, 0);
  EXPECT_EQ(at(icon, 16, 2).a, 255);
  // Shaded from blue at the top left to violet at the bottom right.
  const Pixel top_left = at(icon, 5, 5), bottom_right = at(icon, 26, 26);
  EXPECT_GT(top_left.b, top_left.r);
  EXPECT_GT(bottom_right.r, top_left.r);
  EXPECT_LT(bottom_right.g, top_left.g);
  // The header row is solid grid colour; a body cell shows the tile through it.
  const Pixel header = at(icon, 16, 10);
  EXPECT_EQ(header.r, icon::grid_colour.r);
  EXPECT_EQ(header.g, icon::grid_colour.g);
  EXPECT_EQ(header.b, icon::grid_colour.b);
  EXPECT_LT(at(icon, 10, 16).g, 200);
}

TEST(RenderIcon, DrawsAtTheBundleSizes) {
  for (int size : {16, 24, 48, 64, 128, 256}) {
    std::vector<std::uint8_t> pixels(static_cast<std::size_t>(size) * size * 4);
    icon::render(pixels.data(), size);
    EXPECT_EQ(pixels[3], 0) << size;
    const std::size_t centre = (static_cast<std::size_t>(size) / 2 * size + size / 2) * 4;
    EXPECT_EQ(pixels[centre + 3], 255) << size;
  }
}

}  // namespace
}  // namespace tabrin::config
