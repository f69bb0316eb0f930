/*
 * Tests ArgsReader's refusals and decoding. Each parameter case parses a JSON argument object and
 * reads one key as the named kind. It then expects an ArgsError whose text names the key, the
 * command "read" and the reason. A second test reads well-typed values back unchanged.
 */
#include "platform/bridge/args.hpp"

#include <gtest/gtest.h>

namespace tabrin::platform {
namespace {

// One refusal: the JSON arguments, the key read, the reader to use ("string", "u64", "i64", "u32"
// or "record"), and the exact expected message.
struct ArgCase {
  const char* args;
  const char* key;
  const char* kind;
  const char* refusal;
};

class ArgsRefusal : public ::testing::TestWithParam<ArgCase> {};

TEST_P(ArgsRefusal, NamesKeyCommandAndReason) {
  const auto& c = GetParam();
  const auto args = nlohmann::json::parse(c.args);
  const ArgsReader reader(args, "read");
  const std::string kind = c.kind;
  try {
    if (kind == "string") (void)reader.string(c.key);
    if (kind == "u64") (void)reader.u64(c.key);
    if (kind == "i64") (void)reader.i64(c.key);
    if (kind == "u32") (void)reader.u32(c.key);
    if (kind == "record") (void)reader.optional_record(c.key);
    // Reached only when no read threw; a kind matching none of the names also ends here.
    FAIL() << "accepted " << c.args;
  } catch (const ArgsError& e) {
    EXPECT_EQ(e.what(), std::string(c.refusal));
  }
}

// The cases cover a missing key, null, a string for a number, and 4294967296, one past the u32
// maximum. They also cover negatives for unsigned kinds, the u64 maximum for an i64, and wrong
// types for string and map. A top-level null counts as a missing key.
INSTANTIATE_TEST_SUITE_P(
    Cases, ArgsRefusal,
    ::testing::Values(
        ArgCase{R"({})", "rid", "u32", "invalid args `rid` for command `read`: command read missing required key rid"},
        ArgCase{R"({"rid":null})", "rid", "u32", "invalid args `rid` for command `read`: invalid type: null, expected u32"},
        ArgCase{R"({"rid":"1"})", "rid", "u32",
                "invalid args `rid` for command `read`: invalid type: string \"1\", expected u32"},
        ArgCase{R"({"rid":4294967296})", "rid", "u32",
                "invalid args `rid` for command `read`: invalid value: integer `4294967296`, expected u32"},
        ArgCase{R"({"rid":-1})", "rid", "u32", "invalid args `rid` for command `read`: invalid value: integer `-1`, expected u32"},
        ArgCase{R"({"len":1.5})", "len", "u64",
                "invalid args `len` for command `read`: invalid type: floating point `1.5`, expected u64"},
        ArgCase{R"({"len":-3})", "len", "u64", "invalid args `len` for command `read`: invalid value: integer `-3`, expected u64"},
        ArgCase{R"({"offset":18446744073709551615})", "offset", "i64",
                "invalid args `offset` for command `read`: invalid value: integer `18446744073709551615`, expected i64"},
        ArgCase{R"({"path":7})", "path", "string", "invalid args `path` for command `read`: invalid type: integer `7`, expected a string"},
        ArgCase{R"({"options":[1]})", "options", "record",
                "invalid args `options` for command `read`: invalid type: sequence, expected a map"},
        ArgCase{R"(null)", "path", "string", "invalid args `path` for command `read`: command read missing required key path"}));

TEST(ArgsReader, DecodesWellTypedValues) {
  // len sits at the top of the u64 range. An absent options gives an empty optional rather than a
  // refusal.
  const auto args = nlohmann::json::parse(R"({"rid":7,"len":18446744073709551615,"offset":-5,"path":"ü.parquet"})");
  const ArgsReader reader(args, "read");
  EXPECT_EQ(reader.u32("rid"), 7u);
  EXPECT_EQ(reader.u64("len"), 18446744073709551615ull);
  EXPECT_EQ(reader.i64("offset"), -5);
  EXPECT_EQ(reader.string("path"), "ü.parquet");
  EXPECT_FALSE(reader.optional_record("options").has_value());
}

}  // namespace
}  // namespace tabrin::platform
