/*
 * Reports whether the compiled-in product_version string is non-empty.
 */
#include "config/version.hpp"

namespace tabrin::config {

bool is_product_version_set() { return !product_version.empty(); }

}  // namespace tabrin::config
