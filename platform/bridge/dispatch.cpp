/*
 * Routes each page call. A per-launch random key, compared in constant time, must match first;
 * otherwise the call is dropped unanswered. Names with the service prefix pass the access grant
 * (serialized by a mutex), are split into service and command, and go to the first service of that
 * name. Any other name goes to the program's handler. Every exception becomes a refusal carrying
 * its message, and anything nobody takes is refused as "not found".
 */
#include "platform/bridge/dispatch.hpp"

#include <sys/random.h>

#include <array>
#include <cstdint>
#include <exception>
#include <stdexcept>

#include "platform/bridge/args.hpp"

namespace tabrin::platform {
namespace {

// 32 random bytes become 64 hex characters.
constexpr std::size_t bridge_key_bytes = 32;

std::string not_found(std::string_view name) { return "Command " + std::string(name) + " not found"; }

}  // namespace

nlohmann::json call_args_from_body(std::string_view body) {
  // Parsing runs with exceptions off, so malformed text yields a discarded value, which becomes
  // null.
  auto args = nlohmann::json::parse(body, nullptr, false);
  if (args.is_discarded()) return nullptr;
  return args;
}

std::string make_bridge_key() {
  std::array<std::uint8_t, bridge_key_bytes> raw{};
  std::size_t filled = 0;
  // `getrandom` may return fewer bytes than asked, so this loops until the buffer is full. Any
  // negative return throws.
  while (filled < raw.size()) {
    const ssize_t got = getrandom(raw.data() + filled, raw.size() - filled, 0);
    if (got < 0) throw std::runtime_error("no system randomness for the bridge key");
    filled += static_cast<std::size_t>(got);
  }
  static constexpr char digits[] = "0123456789abcdef";
  std::string key;
  key.reserve(raw.size() * 2);
  for (const std::uint8_t b : raw) {
    // High nibble first, so the byte 0xA7 becomes "a7".
    key.push_back(digits[b >> 4]);
    key.push_back(digits[b & 0xF]);
  }
  return key;
}

Bridge::Bridge(std::string key, const AccessChecker& access, std::vector<Service*> services, CommandHandler handler)
    : key_(std::move(key)), access_(access), services_(std::move(services)), handler_(std::move(handler)) {}

bool Bridge::key_matches(std::string_view presented) const {
  // Compared in constant time so the page cannot probe the key byte by byte.
  if (key_.empty() || presented.size() != key_.size()) return false;
  unsigned char diff = 0;
  for (std::size_t i = 0; i < key_.size(); ++i) diff |= static_cast<unsigned char>(presented[i] ^ key_[i]);
  return diff == 0;
}

void Bridge::dispatch(std::string_view presented_key, Call call) {
  // The `ReplyChannel` abandons the call when its last share is released unanswered.
  if (!key_matches(presented_key)) return;  // dropped: the channel goes unanswered
  try {
    if (std::string_view(call.command).starts_with(service_prefix)) {
      dispatch_service(call);
    } else if (!handler_ || !handler_(call)) {
      call.reply->refuse(not_found(call.command));
    }
  } catch (const ArgsError& e) {
    call.reply->refuse(e.what());
  } catch (const std::exception& e) {
    call.reply->refuse(e.what());
  }
}

bool Bridge::allows(std::string_view command, const CallerInfo& caller) {
  // Serializes every call into the checker, including the rights queries made outside `dispatch`.
  const std::lock_guard lock(access_lock_);
  return access_.allows(command, caller);
}

void Bridge::dispatch_service(Call& call) {
  // The grant is checked on the full key before the service is looked up, so an ungranted name is
  // "not allowed" even when no service would take it.
  if (!allows(call.command, call.caller)) {
    call.reply->refuse("Command " + call.command + " not allowed by ACL");
    return;
  }
  // For "plugin:fs|read", `rest` is "fs|read": service "fs", command "read". A key with no bar
  // falls through to "not found".
  const std::string_view rest = std::string_view(call.command).substr(service_prefix.size());
  const auto bar = rest.find('|');
  if (bar != std::string_view::npos) {
    const std::string_view service_name = rest.substr(0, bar);
    const std::string command(rest.substr(bar + 1));
    for (Service* service : services_) {
      if (service->name() == service_name) {
        // Otherwise each argument would be reported missing, which hides what is wrong.
        if (!call.args.is_object()) {
          call.reply->refuse("invalid args for command `" + command + "`: the body is not a JSON object");
          return;
        }
        if (service->handle(command, call)) return;
        // Only the first service with that name is tried. If it declines the command, the call is
        // "not found".
        break;
      }
    }
  }
  call.reply->refuse(not_found(call.command));
}

}  // namespace tabrin::platform
