#pragma once

#include <string_view>

namespace tabrin::config {

// The product version that the page's about popover and the bundle report.
inline constexpr std::string_view product_version = "0.1.0";

bool is_product_version_set();

}  // namespace tabrin::config
