#pragma once

#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "platform/bridge/access.hpp"
#include "platform/bridge/call.hpp"
#include "platform/services/service.hpp"

namespace tabrin::platform {

// The program's handler for names that are not service commands: true when it took the call.
using CommandHandler = std::function<bool(Call&)>;

inline constexpr std::string_view service_prefix = "plugin:";

// Routes each call: key, access check, arguments and command, or "not found".
class Bridge {
 public:
  Bridge(std::string key, const AccessChecker& access, std::vector<Service*> services, CommandHandler handler);

  void dispatch(std::string_view presented_key, Call call);
  // The grant's answer for one service command from this caller.
  bool allows(std::string_view command, const CallerInfo& caller);

 private:
  bool key_matches(std::string_view presented) const;
  void dispatch_service(Call& call);

  std::string key_;
  const AccessChecker& access_;
  std::mutex access_lock_;
  std::vector<Service*> services_;
  CommandHandler handler_;
};

// The argument record of a call from the body the page sent; anything that does not parse as JSON
// comes out as null, which the bridge refuses as it refuses any body that is not an object.
nlohmann::json call_args_from_body(std::string_view body);

// A fresh random key for one launch, as hex text.
std::string make_bridge_key();

}  // namespace tabrin::platform
