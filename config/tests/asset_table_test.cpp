/*
 * Tests the embedded asset table against the built web files in TABRIN_DIST_DIR. Fetched paths
 * must equal those files byte for byte, near-miss paths must yield nothing, listed entries are
 * stored Brotli-compressed in table order, and every path gets the one script hash. The expected
 * values come from independent helpers: a Brotli encoder call, and a quoted 'sha256-<base64>'
 * source built with GLib's checksum. Other tests build small AssetTable instances directly and
 * drive decompress_brotli through round trips, truncated streams, trailing bytes and garbage.
 */
#include "config/assets/asset_table.hpp"

#include <brotli/encode.h>
#include <glib.h>
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <memory>

#include "config/assets/embedded_assets.hpp"
#include "config/glib_free.hpp"

namespace tabrin::config {
namespace {

constexpr std::string_view page_path = "/index.html";
// The same file name appears in the read_dist calls below, so a rebuild that renames the script
// must update both places.
constexpr std::string_view script_path = "/assets/index-D6IyfkCb.js";

// Reads a built file whole in binary mode. A missing file records a failure but still returns
// empty bytes, so the comparison that follows also fails and shows which file was absent.
Bytes read_dist(std::string_view relative) {
  std::ifstream in(std::string(TABRIN_DIST_DIR) + "/" + std::string(relative), std::ios::binary);
  EXPECT_TRUE(in) << relative;
  return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

Bytes compress(const Bytes& raw) {
  // Allocates the encoder's worst-case bound first; the buffer is shrunk afterwards to the length
  // actually written.
  Bytes out(BrotliEncoderMaxCompressedSize(raw.size()));
  // In-out parameter: it passes in the buffer capacity and comes back as the compressed length.
  std::size_t size = out.size();
  EXPECT_TRUE(BrotliEncoderCompress(BROTLI_DEFAULT_QUALITY, BROTLI_DEFAULT_WINDOW, BROTLI_MODE_GENERIC,
                                    raw.size(), raw.data(), &size, out.data()));
  out.resize(size);
  return out;
}

// Deleter that lets unique_ptr release the GChecksum with g_checksum_free.
struct ChecksumFree {
  void operator()(GChecksum* checksum) const { g_checksum_free(checksum); }
};

// The digest is 32 bytes, and base64 of 32 bytes is 44 characters. The quoted result is therefore
// 8 ("'sha256-") + 44 + 1 = 53 characters, the length the hash test checks.
std::string sha256_source(const Bytes& raw) {
  const std::unique_ptr<GChecksum, ChecksumFree> checksum(g_checksum_new(G_CHECKSUM_SHA256));
  g_checksum_update(checksum.get(), raw.data(), static_cast<gssize>(raw.size()));
  guint8 digest[32];
  // In-out: it passes in the digest buffer size and receives the digest length that was written.
  gsize length = sizeof digest;
  g_checksum_get_digest(checksum.get(), digest, &length);
  const GCharPtr base64(g_base64_encode(digest, length));
  return "'sha256-" + std::string(base64.get()) + "'";
}

TEST(EmbeddedAssets, FetchYieldsTheBuiltFilesByteForByte) {
  const AssetTable& table = embedded_asset_table();
  const auto page = table.fetch_asset(page_path);
  ASSERT_TRUE(page);
  EXPECT_EQ(*page, read_dist("index.html"));
  // 15 is the length of "<!doctype html>", so this confirms the fetched bytes are plain HTML, not
  // the stored compressed form.
  EXPECT_EQ(std::string_view(reinterpret_cast<const char*>(page->data()), 15), "<!doctype html>");
  const auto script = table.fetch_asset(script_path);
  ASSERT_TRUE(script);
  EXPECT_EQ(*script, read_dist("assets/index-D6IyfkCb.js"));
}

TEST(EmbeddedAssets, OtherPathsYieldNothing) {
  const AssetTable& table = embedded_asset_table();
  // Lookup is exact. Case changes, missing or extra slashes, a query string, the bare root and the
  // empty path all miss.
  for (std::string_view path : {"index.html", "/INDEX.HTML", "/Index.html", "/", "", "/index.html/",
                                "/assets/index-d6iyfkcb.js", "assets/index-D6IyfkCb.js", "/favicon.ico",
                                "/index.html?x=1"}) {
    EXPECT_FALSE(table.fetch_asset(path)) << path;
  }
}

TEST(EmbeddedAssets, ListsTheTwoEntriesInTableOrderCompressed) {
  const std::vector<AssetEntry> entries = embedded_asset_table().list_assets();
  ASSERT_EQ(entries.size(), 2u);
  EXPECT_EQ(entries[0].path, page_path);
  EXPECT_EQ(entries[1].path, script_path);
  // Entries hold the stored compressed bytes. The first decompresses to the page; the second is
  // only checked to be smaller than its source.
  EXPECT_EQ(decompress_brotli(entries[0].stored), read_dist("index.html"));
  EXPECT_LT(entries[1].stored.size(), read_dist("assets/index-D6IyfkCb.js").size());
}

// The embedded table has no page-specific hashes, so every path, known, unknown or empty, gets
// just the shared script hash.
TEST(EmbeddedAssets, OneScriptHashForEveryPath) {
  const std::string expected = sha256_source(read_dist("assets/index-D6IyfkCb.js"));
  for (std::string_view path : {page_path, std::string_view("/missing.html"), std::string_view("")}) {
    const std::vector<ScriptHash> hashes = embedded_asset_table().script_hashes_for(path);
    ASSERT_EQ(hashes.size(), 1u) << path;
    EXPECT_EQ(hashes[0].kind, ScriptHashKind::script);
    EXPECT_EQ(hashes[0].text.size(), 53u);
    EXPECT_TRUE(hashes[0].text.starts_with("'sha256-"));
    EXPECT_EQ(hashes[0].text, expected);
  }
}

// Page-specific hashes are appended after the shared script hashes. A path without a PageHashes
// entry gets only the shared ones.
TEST(AssetTable, PageHashesFollowTheScriptHashes) {
  const ScriptHash script[] = {{ScriptHashKind::script, "'s'"}};
  const ScriptHash extra[] = {{ScriptHashKind::script, "'p'"}};
  const PageHashes pages[] = {{"/a.html", extra}};
  const AssetTable table({}, script, pages);
  const auto for_a = table.script_hashes_for("/a.html");
  ASSERT_EQ(for_a.size(), 2u);
  EXPECT_EQ(for_a[0].text, "'s'");
  EXPECT_EQ(for_a[1].text, "'p'");
  EXPECT_EQ(table.script_hashes_for("/b.html").size(), 1u);
}

// Output well beyond one 4,096-byte buffer, from input beyond one window.
Bytes sample_bytes() {
  // A fixed-seed linear congruential generator makes the data repeat identically. About one byte
  // in seven takes bits from the state and the rest are 'a', so the input compresses yet still
  // yields a multi-buffer stream.
  Bytes raw(50'000);
  std::uint32_t state = 12345;
  for (std::uint8_t& b : raw) {
    state = state * 1103515245u + 12345u;
    b = static_cast<std::uint8_t>((state >> 16) % 7 == 0 ? state >> 8 : 'a');
  }
  return raw;
}

TEST(DecompressBrotli, RoundTripsAcrossManyBuffers) {
  const Bytes raw = sample_bytes();
  const Bytes stored = compress(raw);
  // Guards the premise that the stored stream spans more than one 4096-byte buffer.
  ASSERT_GT(stored.size(), 4096u);
  EXPECT_EQ(decompress_brotli(stored), raw);
  // Empty input round-trips to an engaged, empty result, which is distinct from the empty optional
  // returned on failure.
  EXPECT_EQ(decompress_brotli(compress({})), Bytes{});
}

TEST(DecompressBrotli, CorruptStreamsYieldNothing) {
  const Bytes stored = compress(sample_bytes());
  // Cuts the stream at half its length, so it ends mid-stream.
  const Bytes truncated(stored.begin(), stored.begin() + static_cast<long>(stored.size() / 2));
  Bytes trailing_bytes = stored;
  // A complete stream followed by one extra byte must also be rejected.
  trailing_bytes.push_back(0);
  const Bytes trailing = trailing_bytes;
  const Bytes garbage = {'n', 'o', 't', ' ', 'b', 'r', 'o', 't', 'l', 'i'};
  for (const Bytes* bad : {&truncated, &trailing, &garbage}) {
    EXPECT_FALSE(decompress_brotli(*bad)) << bad->size();
  }
  // Zero bytes are not a valid stream, unlike the compressed empty input above.
  EXPECT_FALSE(decompress_brotli({}));

  // A damaged entry yields nothing through the table, like an unknown path.
  const AssetEntry entries[] = {{"/x", truncated}};
  EXPECT_FALSE(AssetTable(entries, {}, {}).fetch_asset("/x"));
}

}  // namespace
}  // namespace tabrin::config
