#pragma once

#include <gtk/gtk.h>

namespace tabrin::platform::gtk {

// The window that the native dialogs belong to and are modal to: the program's one window, from
// when it is made until it is gone (none before or after). Main thread only.
void set_dialog_owner(GtkWindow* window);
GtkWindow* dialog_owner();

}  // namespace tabrin::platform::gtk
