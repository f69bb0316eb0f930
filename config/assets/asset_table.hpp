#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

namespace tabrin::config {

using Bytes = std::vector<std::uint8_t>;

// One embedded file: its exact path (with the leading "/") and its bytes as a Brotli stream.
struct AssetEntry {
  std::string_view path;
  std::span<const std::uint8_t> stored;
};

enum class ScriptHashKind { script };

// A content-security hash source: "'sha256-" + Base64 of the digest + "'".
struct ScriptHash {
  ScriptHashKind kind = ScriptHashKind::script;
  std::string_view text;
};

// Further hashes for one page.
struct PageHashes {
  std::string_view path;
  std::span<const ScriptHash> hashes;
};

// The shell reaches the embedded front end only through these four operations.
class Assets {
 public:
  virtual ~Assets() = default;
  virtual void prepare() = 0;
  // The decompressed bytes of the entry with exactly this path, or nothing.
  virtual std::optional<Bytes> fetch_asset(std::string_view path) const = 0;
  // The entries in table order, with their stored (compressed) bytes.
  virtual std::vector<AssetEntry> list_assets() const = 0;
  // The script hashes, then the page hashes of this path.
  virtual std::vector<ScriptHash> script_hashes_for(std::string_view path) const = 0;
};

// The constant table: every member refers to constant data, so copies are cheap and the table
// keeps no state; its operations may run on several threads at once.
class AssetTable final : public Assets {
 public:
  AssetTable(std::span<const AssetEntry> entries, std::span<const ScriptHash> script_hashes,
             std::span<const PageHashes> page_hashes)
      : entries_(entries), script_hashes_(script_hashes), page_hashes_(page_hashes) {}

  void prepare() override {}
  std::optional<Bytes> fetch_asset(std::string_view path) const override;
  std::vector<AssetEntry> list_assets() const override;
  std::vector<ScriptHash> script_hashes_for(std::string_view path) const override;

 private:
  std::span<const AssetEntry> entries_;
  std::span<const ScriptHash> script_hashes_;
  std::span<const PageHashes> page_hashes_;
};

// Decompresses a whole Brotli stream; nothing when it is corrupt, truncated or followed by
// stray bytes.
std::optional<Bytes> decompress_brotli(std::span<const std::uint8_t> stored);

}  // namespace tabrin::config
