#pragma once

#include <webkit2/webkit2.h>

#include <memory>
#include <string_view>

#include "platform/app/shell_context.hpp"
#include "platform/bridge/dispatch.hpp"
#include "platform/runtime/tasks.hpp"
#include "platform/services/resource_table.hpp"

namespace tabrin::platform::gtk {

inline constexpr std::string_view app_scheme = "tabrin";
// Pages of the embedded front end are served from here, and only these are local.
inline constexpr std::string_view app_origin = "tabrin://localhost";
// POSTs below this path are bridge calls; the rest of the origin is the asset table.
inline constexpr std::string_view bridge_path = "/__tabrin_ipc/";
inline constexpr std::string_view bridge_key_header = "Tabrin-Bridge-Key";
// Argument records are small; a body larger than this is not read as a call.
inline constexpr std::size_t max_call_body = std::size_t{16} << 20;

// Serves the custom scheme: assets by exact path (falling back to "/index.html") and bridge calls.
class SchemeServer {
 public:
  SchemeServer(const AssetProvider& assets, Bridge& bridge, std::shared_ptr<ResourceTable> resources,
               TaskRuntime& tasks, MainThread& main, std::string window_label,
               std::shared_ptr<DescriptorHandoff> descriptors = nullptr)
      : assets_(assets), bridge_(bridge), resources_(std::move(resources)), tasks_(tasks), main_(main),
        window_label_(std::move(window_label)), descriptors_(std::move(descriptors)) {}

  void register_on(WebKitWebContext* context);
  // The page that held the current resources is gone: its files are closed (once no running command
  // uses them) and the next page starts with an empty table.
  void new_page() { resources_ = std::make_shared<ResourceTable>(); }

 private:
  static void on_request(WebKitURISchemeRequest* request, gpointer self);
  void serve_asset(WebKitURISchemeRequest* request, std::string_view path);
  void serve_call(WebKitURISchemeRequest* request, std::string_view path);

  const AssetProvider& assets_;
  Bridge& bridge_;
  std::shared_ptr<ResourceTable> resources_;
  TaskRuntime& tasks_;
  MainThread& main_;
  std::string window_label_;
  std::shared_ptr<DescriptorHandoff> descriptors_;
};

// The MIME type served for an asset path, by its extension.
std::string_view content_type_for(std::string_view path);

// Whether a page address belongs to the embedded front end.
bool is_app_url(std::string_view url);

}  // namespace tabrin::platform::gtk
