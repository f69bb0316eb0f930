/*
 * Reads one command's arguments from its JSON record, turning each wrong or missing value into an
 * `ArgsError`. The page receives that error's text as its refusal. Every required getter goes
 * through `required`, then checks the JSON kind and range. `describe` and `invalid_type` build the
 * text that `fail` wraps with the key and the command name. The optional getters treat absence and
 * null the same and throw only when a present value has the wrong kind.
 */
#include "platform/bridge/args.hpp"

#include <limits>

namespace tabrin::platform {
namespace {

// Scalars carry their dumped value. Strings come out quoted by `dump`, so they get no backticks.
std::string describe(const nlohmann::json& value) {
  switch (value.type()) {
    case nlohmann::json::value_t::null: return "null";
    case nlohmann::json::value_t::boolean: return "boolean `" + value.dump() + "`";
    case nlohmann::json::value_t::number_integer:
    case nlohmann::json::value_t::number_unsigned: return "integer `" + value.dump() + "`";
    case nlohmann::json::value_t::number_float: return "floating point `" + value.dump() + "`";
    case nlohmann::json::value_t::string: return "string " + value.dump();
    case nlohmann::json::value_t::array: return "sequence";
    case nlohmann::json::value_t::object: return "map";
    default: return "value";
  }
}

// For example, `true` where a string is expected gives "invalid type: boolean `true`, expected a
// string".
std::string invalid_type(const nlohmann::json& value, std::string_view expected) {
  return "invalid type: " + describe(value) + ", expected " + std::string(expected);
}

}  // namespace

// Always throws. For `u32("offset")` on command `read` given -1, the text is "invalid args
// `offset` for command `read`: invalid value: integer `-1`, expected u32".
void ArgsReader::fail(std::string_view key, const std::string& description) const {
  throw ArgsError("invalid args `" + std::string(key) + "` for command `" + command_ + "`: " + description);
}

// A key that is present but null counts as the wrong type, not as missing. The returned reference
// points into `args_`, so it is valid only while the caller's JSON lives.
const nlohmann::json& ArgsReader::required(std::string_view key, std::string_view expected) const {
  if (args_.is_object()) {
    const auto it = args_.find(key);
    if (it != args_.end()) {
      if (it->is_null()) fail(key, invalid_type(*it, expected));
      return *it;
    }
  }
  // Reached when the key is absent or when the arguments are not an object at all.
  fail(key, "command " + command_ + " missing required key " + std::string(key));
}

std::string ArgsReader::string(std::string_view key) const {
  const auto& value = required(key, "a string");
  if (!value.is_string()) fail(key, invalid_type(value, "a string"));
  return value.get<std::string>();
}

std::uint64_t ArgsReader::u64(std::string_view key) const {
  const auto& value = required(key, "u64");
  if (value.is_number_unsigned()) return value.get<std::uint64_t>();
  // A negative integer is a wrong value of the right kind, so it gets "invalid value" rather than
  // "invalid type". Floats, strings and the rest fall through to "invalid type".
  if (value.is_number_integer() && value.get<std::int64_t>() >= 0) return value.get<std::uint64_t>();
  if (value.is_number_integer()) fail(key, "invalid value: " + describe(value) + ", expected u64");
  fail(key, invalid_type(value, "u64"));
}

std::int64_t ArgsReader::i64(std::string_view key) const {
  const auto& value = required(key, "i64");
  // nlohmann reports unsigned numbers as integers too, so the unsigned case is excluded here and
  // range-checked below.
  if (value.is_number_integer() && !value.is_number_unsigned()) return value.get<std::int64_t>();
  if (value.is_number_unsigned()) {
    // For example, 9223372036854775808 (one past the `int64_t` maximum) is refused as an invalid
    // value.
    if (value.get<std::uint64_t>() <= static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max())) {
      return static_cast<std::int64_t>(value.get<std::uint64_t>());
    }
    fail(key, "invalid value: " + describe(value) + ", expected i64");
  }
  fail(key, invalid_type(value, "i64"));
}

std::uint32_t ArgsReader::u32(std::string_view key) const {
  const auto& value = required(key, "u32");
  if (value.is_number_integer()) {
    // Any negative value, or anything above 4294967295, is refused. For example, 4294967296 gives
    // "invalid value: integer `4294967296`, expected u32".
    const bool negative = !value.is_number_unsigned() && value.get<std::int64_t>() < 0;
    if (!negative && value.get<std::uint64_t>() <= std::numeric_limits<std::uint32_t>::max()) {
      return static_cast<std::uint32_t>(value.get<std::uint64_t>());
    }
    fail(key, "invalid value: " + describe(value) + ", expected u32");
  }
  fail(key, invalid_type(value, "u32"));
}

std::optional<nlohmann::json> ArgsReader::optional_record(std::string_view key) const {
  // Arguments that are not an object yield nothing here rather than an error. The record is
  // returned as a copy.
  if (!args_.is_object()) return std::nullopt;
  const auto it = args_.find(key);
  if (it == args_.end() || it->is_null()) return std::nullopt;
  if (!it->is_object()) fail(key, invalid_type(*it, "a map"));
  return *it;
}

std::optional<bool> ArgsReader::optional_bool(const nlohmann::json& record, std::string_view key,
                                              std::string_view outer_key) const {
  const auto it = record.find(key);
  if (it == record.end() || it->is_null()) return std::nullopt;
  // The refusal names the outer key and appends the member. For example: "invalid args `options`
  // for command `open`: invalid type: string "x", expected a boolean for `recursive`".
  if (!it->is_boolean()) fail(outer_key, invalid_type(*it, "a boolean") + " for `" + std::string(key) + "`");
  return it->get<bool>();
}

}  // namespace tabrin::platform
