#include "config/glob.hpp"

#include <glib.h>

namespace tabrin::config {

void GlobPattern::Free::operator()(_GPatternSpec* spec) const { g_pattern_spec_free(spec); }

GlobPattern::GlobPattern(std::string text, std::shared_ptr<_GPatternSpec> spec)
    : text_(std::move(text)), spec_(std::move(spec)) {}

std::optional<GlobPattern> GlobPattern::compile(std::string_view pattern) {
  std::string text(pattern);
  // The matcher works on UTF-8 text; a NUL would cut the pattern short.
  if (text.find('\0') != std::string::npos || !g_utf8_validate(text.data(), -1, nullptr)) {
    return std::nullopt;
  }
  std::shared_ptr<_GPatternSpec> spec(g_pattern_spec_new(text.c_str()), Free{});
  if (!spec) return std::nullopt;
  return GlobPattern(std::move(text), std::move(spec));
}

bool GlobPattern::matches(std::string_view text) const {
  // The matcher reads the text as a NUL-terminated UTF-8 string whatever length it is given, and
  // aborts on broken UTF-8 when it reverses the text for a tail match. So it gets its own
  // terminated copy, and a text it cannot read whole matches nothing.
  const std::string owned(text);
  if (owned.find('\0') != std::string::npos ||
      !g_utf8_validate(owned.data(), static_cast<gssize>(owned.size()), nullptr)) {
    return false;
  }
  return g_pattern_spec_match(spec_.get(), owned.size(), owned.c_str(), nullptr) != FALSE;
}

}  // namespace tabrin::config
