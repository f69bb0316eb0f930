#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace tabrin::config {

// A semantic version: major.minor.patch, an optional pre-release part after "-" and an optional
// build part after "+", each a dot-separated list of identifiers.
struct SemanticVersion {
  std::uint64_t major = 0;
  std::uint64_t minor = 0;
  std::uint64_t patch = 0;
  std::string pre_release;
  std::string build;

  bool operator==(const SemanticVersion&) const = default;
};

std::optional<SemanticVersion> parse_semantic_version(std::string_view text);

}  // namespace tabrin::config
