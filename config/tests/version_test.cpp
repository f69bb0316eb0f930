/*
 * Fails if the product version constant is ever left empty.
 */
#include "config/version.hpp"

#include <gtest/gtest.h>

TEST(Version, IsSet) { EXPECT_TRUE(tabrin::config::is_product_version_set()); }
