#include "platform/services/dialog.hpp"

#include "platform/bridge/args.hpp"
#include "platform/runtime/tasks.hpp"
#include "platform/services/dialog_init_js.hpp"

namespace tabrin::platform {
namespace {

std::vector<FileFilter> read_filters(const nlohmann::json& options) {
  std::vector<FileFilter> filters;
  const auto it = options.find("filters");
  if (it == options.end() || it->is_null()) return filters;
  const auto bad = [] {
    throw ArgsError("invalid args `options` for command `open`: invalid type for `filters`, expected a list of "
                    "records with a `name` text and an `extensions` list of texts");
  };
  if (!it->is_array()) bad();
  for (const auto& entry : *it) {
    if (!entry.is_object() || !entry.contains("name") || !entry["name"].is_string() ||
        !entry.contains("extensions") || !entry["extensions"].is_array()) {
      bad();
    }
    FileFilter filter{entry["name"].get<std::string>(), {}};
    for (const auto& extension : entry["extensions"]) {
      if (!extension.is_string()) bad();
      filter.extensions.push_back(extension.get<std::string>());
    }
    filters.push_back(std::move(filter));
  }
  return filters;
}

std::string optional_text(const nlohmann::json& args, const char* key) {
  const auto it = args.is_object() ? args.find(key) : args.end();
  return it != args.end() && it->is_string() ? it->get<std::string>() : std::string();
}

}  // namespace

std::string DialogService::init_script() const { return std::string(dialog_init_js); }

bool DialogService::handle(std::string_view command, Call& call) {
  const ArgsReader args(call.args, command);
  auto reply = call.reply;
  if (command == "open") {
    const auto options = args.optional_record("options").value_or(nlohmann::json::object());
    auto filters = read_filters(options);
    // Decided where the calls arrive, in their order: the page's callers take null for "nothing
    // picked", so a request while a dialog is up changes nothing and that dialog answers its own.
    if (dialog_up_->exchange(true)) {
      reply->json(std::string("null"));
      return true;
    }
    // The dialog itself is shown by the backend on the window's thread; the task only hands it over,
    // so other calls keep flowing while it is up.
    call.tasks->spawn([scope = scope_, backend = backend_, dialog_up = dialog_up_, reply,
                       filters = std::move(filters)]() mutable {
      backend->pick_file(std::move(filters), [scope, dialog_up, reply](std::optional<std::string> picked) {
        // Free again before the reply, so the page may open the next one as soon as it has this one.
        dialog_up->store(false);
        // Runs inside the toolkit's response handler, which no exception may leave.
        try {
          if (!picked) {
            reply->json(std::string("null"));
            return;
          }
          scope->admit_file(*picked, Readmission::renew);
          const std::string named = page_path(*picked);
          reply->json(named.empty() ? std::string("null") : nlohmann::json(named).dump());
        } catch (const std::exception& e) {
          reply->refuse(e.what());
        }
      });
    });
    return true;
  }
  if (command == "message" || command == "confirm" || command == "ask") {
    const std::string message = args.string("message");
    const std::string title = optional_text(call.args, "title");
    const MessageButtons buttons = command == "message" ? MessageButtons::ok
                                   : command == "ask"   ? MessageButtons::yes_no
                                                        : MessageButtons::ok_cancel;
    const bool boolean_reply = command != "message";
    const auto answer = [reply, boolean_reply](bool accepted) {
      reply->json(std::string(boolean_reply ? (accepted ? "true" : "false") : "null"));
    };
    // As the chooser: while any dialog is up, another box is not shown but answered as dismissed, so
    // page script cannot pile boxes up behind the one the user sees.
    if (dialog_up_->exchange(true)) {
      answer(false);
      return true;
    }
    backend_->message_box(title, message, buttons, [dialog_up = dialog_up_, answer](bool accepted) {
      dialog_up->store(false);
      answer(accepted);
    });
    return true;
  }
  return false;
}

}  // namespace tabrin::platform
