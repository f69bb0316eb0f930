#pragma once

#include "config/assets/asset_table.hpp"

namespace tabrin::config {

// The built front end ("/index.html" and its one script), compressed at build time.
// Defined by the generated source of the library tabrin_embedded_assets.
const AssetTable& embedded_asset_table();

}  // namespace tabrin::config
