#pragma once

#include <cstdint>

// The application icon, drawn at any square size: a light violet table grid (a header row over
// three columns of cells) on a rounded square shaded from blue at the top left to violet at the
// bottom right. Integer-only and constexpr so the window icon is plain constant data.
namespace tabrin::config::icon {

// Every shape is laid out on a canvas of this many units a side.
inline constexpr int canvas = 1024;
// Samples per pixel along each axis, for smooth edges.
inline constexpr int samples = 4;

struct Rgb {
  int r, g, b;
};
inline constexpr Rgb gradient_start{59, 130, 246};  // blue
inline constexpr Rgb gradient_end{124, 58, 237};    // violet
inline constexpr Rgb grid_colour{237, 233, 254};    // light violet

inline constexpr int tile_margin = 32;
inline constexpr int tile_radius = 208;
inline constexpr int grid_left = 224, grid_right = 800, grid_top = 256, grid_bottom = 768;
inline constexpr int grid_header_bottom = 400;
inline constexpr int grid_row_line = 584;
inline constexpr int grid_stroke = 44;

constexpr bool in_band(int v, int centre, int half) { return v >= centre - half && v < centre + half; }

constexpr bool in_tile(int x, int y) {
  const int lo = tile_margin, hi = canvas - tile_margin;
  if (x < lo || x >= hi || y < lo || y >= hi) return false;
  const int cx = x < lo + tile_radius ? lo + tile_radius : (x > hi - tile_radius ? hi - tile_radius : x);
  const int cy = y < lo + tile_radius ? lo + tile_radius : (y > hi - tile_radius ? hi - tile_radius : y);
  const long dx = x - cx, dy = y - cy;
  return dx * dx + dy * dy <= static_cast<long>(tile_radius) * tile_radius;
}

constexpr bool in_grid(int x, int y) {
  if (x < grid_left || x >= grid_right || y < grid_top || y >= grid_bottom) return false;
  const int h = grid_stroke / 2;
  if (y < grid_header_bottom) return true;  // the header row is solid
  if (x < grid_left + grid_stroke || x >= grid_right - grid_stroke) return true;
  if (y >= grid_bottom - grid_stroke) return true;
  const int column = (grid_right - grid_left) / 3;
  if (in_band(x, grid_left + column, h) || in_band(x, grid_left + 2 * column, h)) return true;
  return in_band(y, grid_row_line, h);
}

constexpr Rgb colour_at(int x, int y) {
  if (in_grid(x, y)) return grid_colour;
  const int t = x + y;  // 0 .. 2 * canvas
  const int span = 2 * canvas;
  return {gradient_start.r + (gradient_end.r - gradient_start.r) * t / span,
          gradient_start.g + (gradient_end.g - gradient_start.g) * t / span,
          gradient_start.b + (gradient_end.b - gradient_start.b) * t / span};
}

// Writes size * size RGBA pixels, rows from top to bottom, into out.
constexpr void render(std::uint8_t* out, int size) {
  const int per_pixel = samples * samples;
  for (int py = 0; py < size; ++py) {
    for (int px = 0; px < size; ++px) {
      int r = 0, g = 0, b = 0, covered = 0;
      for (int sy = 0; sy < samples; ++sy) {
        for (int sx = 0; sx < samples; ++sx) {
          const int x = ((px * samples + sx) * 2 + 1) * canvas / (2 * samples * size);
          const int y = ((py * samples + sy) * 2 + 1) * canvas / (2 * samples * size);
          if (!in_tile(x, y)) continue;
          const Rgb c = colour_at(x, y);
          r += c.r;
          g += c.g;
          b += c.b;
          ++covered;
        }
      }
      std::uint8_t* p = out + (static_cast<long>(py) * size + px) * 4;
      p[0] = static_cast<std::uint8_t>(covered ? r / covered : 0);
      p[1] = static_cast<std::uint8_t>(covered ? g / covered : 0);
      p[2] = static_cast<std::uint8_t>(covered ? b / covered : 0);
      p[3] = static_cast<std::uint8_t>(covered * 255 / per_pixel);
    }
  }
}

}  // namespace tabrin::config::icon
