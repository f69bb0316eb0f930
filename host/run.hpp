#pragma once

#include <memory>

#include "platform/app/process_args.hpp"

namespace tabrin::host {

// Exit status of every start-up failure.
inline constexpr int startup_failure_status = 101;

// Puts the application together in its fixed order and runs it until the window closes.
// A start-up failure is reported on standard error and ends the process with status 101.
void run(std::shared_ptr<const platform::ProcessArguments> args);

}  // namespace tabrin::host
