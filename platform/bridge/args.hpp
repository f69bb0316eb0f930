#pragma once

#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

namespace tabrin::platform {

// A missing or ill-typed argument; its text is the refusal the page receives.
class ArgsError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// Decodes the arguments that one command declares, naming that command in its refusals.
class ArgsReader {
 public:
  ArgsReader(const nlohmann::json& args, std::string_view command) : args_(args), command_(command) {}

  std::string string(std::string_view key) const;
  std::uint64_t u64(std::string_view key) const;
  std::int64_t i64(std::string_view key) const;
  std::uint32_t u32(std::string_view key) const;
  // A key that is absent or null yields nothing; anything else must be a record.
  std::optional<nlohmann::json> optional_record(std::string_view key) const;
  // A record member: absent or null yields nothing, otherwise a boolean.
  std::optional<bool> optional_bool(const nlohmann::json& record, std::string_view key,
                                    std::string_view outer_key) const;

 private:
  const nlohmann::json& required(std::string_view key, std::string_view expected) const;
  [[noreturn]] void fail(std::string_view key, const std::string& description) const;

  const nlohmann::json& args_;
  std::string command_;
};

}  // namespace tabrin::platform
