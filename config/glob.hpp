#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>

struct _GPatternSpec;

namespace tabrin::config {

// A compiled glob pattern ("*" and "?" wildcards). Copies share the one immutable compiled form,
// so a pattern may be matched from several threads at once.
class GlobPattern {
 public:
  // Fails for a pattern that is not valid UTF-8.
  static std::optional<GlobPattern> compile(std::string_view pattern);

  // The whole text, byte for byte; a text with a NUL or broken UTF-8 matches nothing.
  bool matches(std::string_view text) const;
  const std::string& text() const { return text_; }

 private:
  struct Free {
    void operator()(_GPatternSpec* spec) const;
  };
  GlobPattern(std::string text, std::shared_ptr<_GPatternSpec> spec);

  std::string text_;
  std::shared_ptr<_GPatternSpec> spec_;
};

}  // namespace tabrin::config
