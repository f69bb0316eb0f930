// Writes the bundle icons from the same drawing as the window icon.
// Usage: tabrin_write_icons <icons folder>
#include <zlib.h>

#include <array>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <string>
#include <string_view>
#include <vector>

#include "config/icon/render_icon.hpp"

namespace {

using Bytes = std::vector<std::uint8_t>;

// The Windows icon group's images, in this order.
constexpr std::array<int, 6> ico_sizes{32, 16, 24, 48, 64, 256};

// One ICNS element: its four-character type and the pixel size drawn for it.
struct IcnsImage {
  std::string_view type;
  int size;
};
constexpr std::array<IcnsImage, 6> icns_images{{
    {"icp4", 16}, {"icp5", 32}, {"icp6", 64}, {"ic07", 128}, {"ic08", 256}, {"ic13", 256}}};

// Most significant byte first, as PNG chunk lengths and ICNS lengths require.
void put_be32(Bytes& out, std::uint32_t v) {
  for (int shift = 24; shift >= 0; shift -= 8) out.push_back(static_cast<std::uint8_t>(v >> shift));
}
void put_le16(Bytes& out, std::uint32_t v) {
  out.push_back(static_cast<std::uint8_t>(v));
  out.push_back(static_cast<std::uint8_t>(v >> 8));
}
// Written as two 16-bit halves, low half first, so 0x12345678 comes out as 78 56 34 12.
void put_le32(Bytes& out, std::uint32_t v) {
  put_le16(out, v & 0xffff);
  put_le16(out, v >> 16);
}

// The length counts only the data, while the CRC covers the type plus the data. That is why start
// is taken after the length is written.
void put_chunk(Bytes& out, std::string_view type, const Bytes& data) {
  put_be32(out, static_cast<std::uint32_t>(data.size()));
  const std::size_t start = out.size();
  out.insert(out.end(), type.begin(), type.end());
  out.insert(out.end(), data.begin(), data.end());
  const uLong crc = crc32(0, out.data() + start, static_cast<uInt>(out.size() - start));
  put_be32(out, static_cast<std::uint32_t>(crc));
}

// Renders the pixels, puts filter byte 0 before each row, deflates the result with zlib, and wraps
// it in the PNG signature and IHDR, IDAT and IEND chunks. A 16-pixel icon gives 16 rows of 1 + 64
// = 65 bytes, 1040 raw bytes in all.
Bytes png(int size) {
  std::vector<std::uint8_t> rgba(static_cast<std::size_t>(size) * size * 4);
  tabrin::config::icon::render(rgba.data(), size);
  Bytes raw;  // each row behind a "no filter" byte
  for (int y = 0; y < size; ++y) {
    raw.push_back(0);
    const auto row = rgba.begin() + static_cast<long>(y) * size * 4;
    raw.insert(raw.end(), row, row + size * 4);
  }
  // compressBound gives the worst-case size; compress2 then writes the actual length back into
  // packed_size.
  uLongf packed_size = compressBound(static_cast<uLong>(raw.size()));
  Bytes packed(packed_size);
  compress2(packed.data(), &packed_size, raw.data(), static_cast<uLong>(raw.size()), Z_BEST_COMPRESSION);
  packed.resize(packed_size);

  Bytes out = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
  Bytes header;
  put_be32(header, static_cast<std::uint32_t>(size));
  put_be32(header, static_cast<std::uint32_t>(size));
  header.insert(header.end(), {8, 6, 0, 0, 0});  // 8-bit RGBA, no interlace
  put_chunk(out, "IHDR", header);
  put_chunk(out, "IDAT", packed);
  put_chunk(out, "IEND", {});
  return out;
}

// Builds a 6-byte header, then one 16-byte directory entry per image, then the PNGs back to back.
// With six images the first PNG begins at 6 + 16 × 6 = 102.
Bytes ico() {
  std::vector<Bytes> images;
  for (int size : ico_sizes) images.push_back(png(size));
  Bytes out;
  put_le16(out, 0);
  put_le16(out, 1);  // icon
  put_le16(out, static_cast<std::uint32_t>(images.size()));
  std::uint32_t offset = static_cast<std::uint32_t>(6 + 16 * images.size());
  for (std::size_t i = 0; i < images.size(); ++i) {
    const int size = ico_sizes[i];
    // A single byte cannot hold 256, so a 256-pixel width and height are written as 0.
    out.push_back(static_cast<std::uint8_t>(size == 256 ? 0 : size));
    out.push_back(static_cast<std::uint8_t>(size == 256 ? 0 : size));
    // Colour count and reserved byte, both zero.
    out.push_back(0);
    out.push_back(0);
    put_le16(out, 1);   // planes
    put_le16(out, 32);  // bits per pixel
    put_le32(out, static_cast<std::uint32_t>(images[i].size()));
    put_le32(out, offset);
    offset += static_cast<std::uint32_t>(images[i].size());
  }
  for (const Bytes& image : images) out.insert(out.end(), image.begin(), image.end());
  return out;
}

Bytes icns() {
  Bytes body;
  for (const IcnsImage& image : icns_images) {
    const Bytes data = png(image.size);
    body.insert(body.end(), image.type.begin(), image.type.end());
    // Each element's length includes its own 8-byte type-and-length header.
    put_be32(body, static_cast<std::uint32_t>(data.size() + 8));
    body.insert(body.end(), data.begin(), data.end());
  }
  Bytes out = {'i', 'c', 'n', 's'};
  // The file length likewise includes the 8-byte header that opens with "icns".
  put_be32(out, static_cast<std::uint32_t>(body.size() + 8));
  out.insert(out.end(), body.begin(), body.end());
  return out;
}

// Truncates any existing file. Success is read from the stream state after flush, so a path that
// cannot be opened or a failed write returns false.
bool write(const std::string& path, const Bytes& bytes) {
  std::ofstream file(path, std::ios::binary | std::ios::trunc);
  file.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  return static_cast<bool>(file.flush());
}

}  // namespace

// Exits with 2 on wrong usage, with 1 at the first file that cannot be written, and with 0
// otherwise.
int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s <icons folder>\n", argv[0]);
    return 2;
  }
  const std::string dir = argv[1];
  const std::pair<std::string, Bytes> files[] = {
      {"32x32.png", png(32)},    {"128x128.png", png(128)}, {"128x128@2x.png", png(256)},
      {"icon.icns", icns()},     {"icon.ico", ico()},
  };
  for (const auto& [name, bytes] : files) {
    if (!write(dir + "/" + name, bytes)) {
      std::fprintf(stderr, "tabrin_write_icons: cannot write %s/%s\n", dir.c_str(), name.c_str());
      return 1;
    }
  }
  return 0;
}
