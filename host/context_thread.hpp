#pragma once

#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace tabrin::host {

inline constexpr std::size_t context_thread_stack = std::size_t{8} << 20;
// At most 15 bytes: the system's limit for a thread name.
inline constexpr std::string_view context_thread_name = "tabrin-app-ctx";

// Runs `work` on a thread of its own with the 8 MiB stack and the fixed name, and waits for it.
// Yields the system's description when the thread cannot be created.
std::optional<std::string> run_on_context_thread(std::function<void()> work);

}  // namespace tabrin::host
