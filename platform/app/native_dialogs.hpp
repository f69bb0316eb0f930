#pragma once

#include <memory>

#include "platform/services/dialog.hpp"

namespace tabrin::platform {

// The toolkit's file chooser and message boxes.
std::shared_ptr<DialogBackend> make_native_dialogs();

}  // namespace tabrin::platform
