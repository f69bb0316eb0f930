#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace tabrin::config {

// An absolute URL as the URL parser split it.
struct ParsedUrl {
  std::string text;  // the URL as the parser writes it back
  std::string scheme;
  std::string host;
  int port = -1;  // -1 when the URL names none
  std::string path;
};

std::optional<ParsedUrl> parse_url(std::string_view text);

}  // namespace tabrin::config
