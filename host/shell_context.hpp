#pragma once

#include "config/app_context.hpp"
#include "platform/app/shell_context.hpp"

namespace tabrin::host {

// Hands the built context to the shell: the window "main", the icon, the boxed asset table
// and the access check over the grant. The shell owns the context from here on.
platform::ShellContext shell_context_from(config::AppContext context);

}  // namespace tabrin::host
