/*
 * Assembles the application: a file service and a dialog service over one scope, a drop store, and
 * a command handler over all three. It then builds the generated context on a separate large-stack
 * thread and passes it to the platform loop. Any failure on the way prints a report and exits with
 * the start-up status.
 */
#include "host/run.hpp"

#include <cstdlib>
#include <exception>
#include <iostream>
#include <optional>

#include "config/app_context.hpp"
#include "config/assets/embedded_assets.hpp"
#include "host/command_dispatcher.hpp"
#include "host/context_thread.hpp"
#include "host/shell_context.hpp"
#include "platform/app/builder.hpp"
#include "platform/app/native_dialogs.hpp"
#include "platform/app/run.hpp"
#include "platform/services/dialog.hpp"
#include "platform/services/fs.hpp"

namespace tabrin::host {
namespace {

[[noreturn]] void fail_startup(const std::string& report) {
  std::cerr << report << std::endl;
  std::exit(startup_failure_status);
}

}  // namespace

void run(std::shared_ptr<const platform::ProcessArguments> args) {
  auto builder = platform::AppBuilder::make_default();

  auto fs = std::make_unique<platform::FsService>();
  // Taken before fs is moved into the builder; the same scope then goes to the dialog service and
  // to the commands.
  const auto scope = fs->scope();
  builder.register_service(std::move(fs));

  builder.register_service(std::make_unique<platform::DialogService>(scope, platform::make_native_dialogs()));

  // The window keeps what is dropped on it for the page, which asks for it with the program's command.
  auto drops = std::make_shared<platform::DroppedFiles>();
  builder.keep_drops_in(drops);

  builder.set_command_handler([context = CommandContext{std::move(args), scope, std::move(drops)}](
                                  platform::Call& call) { return command_dispatcher(call, context); });

  const config::AssetTable assets = config::embedded_asset_table();

  std::optional<config::AppContext> context;
  bool context_failed = false;
  // Capturing by reference is sound because the call joins the thread before returning; exceptions
  // are caught on that thread and reported back through the flag.
  const auto thread_error = run_on_context_thread([&] {
    try {
      context.emplace(config::build_app_context(assets));
    } catch (const std::exception& e) {
      std::cerr << "thread '" << context_thread_name << "' failed: " << e.what() << '\n';
      context_failed = true;
    }
  });
  if (thread_error) fail_startup("unable to create thread with 8MiB stack: " + *thread_error);
  // !context also covers work that returned without emplacing anything.
  if (context_failed || !context) fail_startup("error: the generated application context failed during its creation");

  const auto error = platform::run(std::move(builder), shell_context_from(std::move(*context)));
  if (error) fail_startup("error while running tabrin application: " + *error);
}

}  // namespace tabrin::host
