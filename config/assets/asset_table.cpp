/*
 * Serves the embedded front end from constant tables. A fetch scans the entries in order for an
 * exact path match and decompresses that entry's Brotli stream on every call; nothing decompressed
 * is cached. decompress_brotli feeds the decoder in 4096-byte windows and drains its output
 * through a buffer of the same size. It stops when the stream ends exactly at the end of the
 * input, and gives nothing on an error, on truncation or on trailing bytes.
 */
#include "config/assets/asset_table.hpp"

#include <brotli/decode.h>

#include <algorithm>
#include <memory>

namespace tabrin::config {
namespace {

// Both the input window and the output buffer of the decoder.
constexpr std::size_t decode_buffer_size = 4096;

// Lets unique_ptr destroy the decoder on every return path.
struct DecoderFree {
  void operator()(BrotliDecoderState* state) const { BrotliDecoderDestroyInstance(state); }
};

}  // namespace

std::optional<Bytes> decompress_brotli(std::span<const std::uint8_t> stored) {
  const std::unique_ptr<BrotliDecoderState, DecoderFree> decoder(
      BrotliDecoderCreateInstance(nullptr, nullptr, nullptr));
  if (!decoder) return std::nullopt;

  Bytes out;
  // The compressed size serves only as a starting capacity; out grows as the decoded bytes arrive.
  out.reserve(stored.size());
  std::uint8_t buffer[decode_buffer_size];
  std::size_t offset = 0;
  while (true) {
    // For an empty input the window is 0, the decoder asks for more input, and the function
    // returns nothing.
    const std::size_t window = std::min(decode_buffer_size, stored.size() - offset);
    std::size_t available_in = window;
    const std::uint8_t* next_in = stored.data() + offset;
    BrotliDecoderResult result = BROTLI_DECODER_RESULT_NEEDS_MORE_OUTPUT;
    // Drains output until the decoder stops asking for room; each pass appends what was written to
    // out.
    while (result == BROTLI_DECODER_RESULT_NEEDS_MORE_OUTPUT) {
      std::size_t available_out = decode_buffer_size;
      std::uint8_t* next_out = buffer;
      result = BrotliDecoderDecompressStream(decoder.get(), &available_in, &next_in,
                                             &available_out, &next_out, nullptr);
      out.insert(out.end(), buffer, next_out);
    }
    // Offset moves only by the bytes the decoder consumed. For example, a 4096-byte window with 96
    // bytes left over moves it by 4000, and those 96 bytes are offered again in the next window.
    offset += window - available_in;
    switch (result) {
      case BROTLI_DECODER_RESULT_SUCCESS:
        // A stream followed by stray bytes is not one of ours.
        if (offset != stored.size()) return std::nullopt;
        return out;
      case BROTLI_DECODER_RESULT_NEEDS_MORE_INPUT:
        // All input has been given, but the stream is unfinished.
        if (offset == stored.size()) return std::nullopt;  // truncated
        break;
      default:
        return std::nullopt;
    }
  }
}

std::optional<Bytes> AssetTable::fetch_asset(std::string_view path) const {
  for (const AssetEntry& entry : entries_) {
    // The first entry with this path wins. A corrupt stream gives nothing, just as a missing path
    // does.
    if (entry.path == path) return decompress_brotli(entry.stored);
  }
  return std::nullopt;
}

std::vector<AssetEntry> AssetTable::list_assets() const {
  return {entries_.begin(), entries_.end()};
}

// Every path gets the shared hashes, and each page entry with this exact path adds its own. For
// example, 2 shared hashes and one matching page with 1 hash give 3. An unknown path gets only the
// shared ones.
std::vector<ScriptHash> AssetTable::script_hashes_for(std::string_view path) const {
  std::vector<ScriptHash> hashes(script_hashes_.begin(), script_hashes_.end());
  for (const PageHashes& page : page_hashes_) {
    if (page.path == path) hashes.insert(hashes.end(), page.hashes.begin(), page.hashes.end());
  }
  return hashes;
}

}  // namespace tabrin::config
