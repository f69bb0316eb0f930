#include <gtk/gtk.h>

#include "platform/app/native_dialogs.hpp"
#include "platform/gtk/dialog_owner.hpp"
#include "platform/gtk/gobject_ptr.hpp"
#include "platform/gtk/main_thread.hpp"

namespace tabrin::platform {
namespace gtk {
namespace {

GtkWindow* owner = nullptr;  // weak: cleared by GObject when the window goes

}  // namespace

void set_dialog_owner(GtkWindow* window) {
  if (owner) g_object_remove_weak_pointer(G_OBJECT(owner), reinterpret_cast<gpointer*>(&owner));
  owner = window;
  if (owner) g_object_add_weak_pointer(G_OBJECT(owner), reinterpret_cast<gpointer*>(&owner));
}

GtkWindow* dialog_owner() { return owner; }

}  // namespace gtk

namespace {

using gtk::GCharPtr;
using gtk::GObjectPtr;

// GTK windows live on the main thread only, so each dialog is shown there, asynchronously,
// and the window goes on handling other calls while it is up.
class GtkDialogs : public DialogBackend {
 public:
  void pick_file(std::vector<FileFilter> filters, std::function<void(std::optional<std::string>)> done) override {
    main_.post([filters = std::move(filters), done = std::move(done)]() mutable { show_chooser(filters, std::move(done)); });
  }

  void message_box(std::string title, std::string message, MessageButtons buttons,
                   std::function<void(bool)> done) override {
    main_.post([title = std::move(title), message = std::move(message), buttons, done = std::move(done)]() mutable {
      show_message(title, message, buttons, std::move(done));
    });
  }

 private:
  struct Pending {
    GObjectPtr<GtkFileChooserNative> chooser;
    std::function<void(std::optional<std::string>)> done;
  };

  static void show_chooser(const std::vector<FileFilter>& filters, std::function<void(std::optional<std::string>)> done) {
    auto pending = std::make_unique<Pending>();
    pending->chooser = gtk::adopt_ref(gtk_file_chooser_native_new("Open File", gtk::dialog_owner(),
                                                                  GTK_FILE_CHOOSER_ACTION_OPEN, "_Open", "_Cancel"));
    // Modal to the window, so the page takes no input (another Ctrl+O) while the user chooses.
    gtk_native_dialog_set_modal(GTK_NATIVE_DIALOG(pending->chooser.get()), TRUE);
    pending->done = std::move(done);
    GtkFileChooser* chooser = GTK_FILE_CHOOSER(pending->chooser.get());
    gtk_file_chooser_set_select_multiple(chooser, FALSE);
    for (const auto& filter : filters) {
      GtkFileFilter* gtk_filter = gtk_file_filter_new();  // floating; the chooser takes it
      gtk_file_filter_set_name(gtk_filter, filter.name.c_str());
      for (const auto& extension : filter.extensions) {
        gtk_file_filter_add_pattern(gtk_filter, ("*." + extension).c_str());
      }
      gtk_file_chooser_add_filter(chooser, gtk_filter);
    }
    g_signal_connect(pending->chooser.get(), "response", G_CALLBACK(+[](GtkNativeDialog* dialog, gint response, gpointer data) {
      std::unique_ptr<Pending> owned(static_cast<Pending*>(data));
      g_signal_handlers_disconnect_by_data(dialog, data);
      // An exception must not unwind through GTK; an unanswered call is abandoned instead.
      try {
        std::optional<std::string> picked;
        if (response == GTK_RESPONSE_ACCEPT) {
          // The name's bytes as the system has them, whatever their encoding.
          const GCharPtr name(gtk_file_chooser_get_filename(GTK_FILE_CHOOSER(dialog)));
          if (name) picked = std::string(name.get());
        }
        owned->done(std::move(picked));
      } catch (...) {
      }
    }), pending.get());
    gtk_native_dialog_show(GTK_NATIVE_DIALOG(pending->chooser.get()));
    pending.release();  // owned by the response handler from here on
  }

  static void show_message(const std::string& title, const std::string& message, MessageButtons buttons,
                           std::function<void(bool)> done) {
    const GtkButtonsType type = buttons == MessageButtons::ok          ? GTK_BUTTONS_OK
                                : buttons == MessageButtons::ok_cancel ? GTK_BUTTONS_OK_CANCEL
                                                                       : GTK_BUTTONS_YES_NO;
    GtkWidget* dialog =
        gtk_message_dialog_new(gtk::dialog_owner(), GTK_DIALOG_MODAL, GTK_MESSAGE_INFO, type, "%s", message.c_str());
    gtk_window_set_title(GTK_WINDOW(dialog), title.empty() ? "Tabrin" : title.c_str());
    auto owned = std::make_unique<std::function<void(bool)>>(std::move(done));
    g_signal_connect(dialog, "response", G_CALLBACK(+[](GtkDialog* self, gint response, gpointer data) {
      std::unique_ptr<std::function<void(bool)>> callback(static_cast<std::function<void(bool)>*>(data));
      g_signal_handlers_disconnect_by_data(self, data);
      gtk_widget_destroy(GTK_WIDGET(self));
      try {
        (*callback)(response == GTK_RESPONSE_OK || response == GTK_RESPONSE_YES);
      } catch (...) {
      }
    }), owned.release());
    gtk_widget_show(dialog);
  }

  gtk::GlibMainThread main_;
};

}  // namespace

std::shared_ptr<DialogBackend> make_native_dialogs() { return std::make_shared<GtkDialogs>(); }

}  // namespace tabrin::platform
