/*
 * Serves the app's own scheme to the web view: asset paths come from the asset provider, falling
 * back to the index page, and POSTs under the bridge path become bridge calls. Every answer is a
 * memory input stream over GBytes, wrapped in a scheme response with its type, a no-store cache
 * header and an exact content length. A call reads its body at once, needs the key header and a
 * complete body, decodes its command from the path, marks its caller local or remote by the view's
 * current page, and goes to the bridge with a SchemeReply. Whichever thread answers, that reply
 * finishes the request through the main thread's queue.
 */
#include "platform/gtk/scheme.hpp"

#include <libsoup/soup.h>

#include <algorithm>
#include <array>
#include <string>
#include <utility>
#include <vector>

#include "platform/gtk/gobject_ptr.hpp"

namespace tabrin::platform::gtk {
namespace {

// Served for any path the asset table lacks, and its name, not the asked path, then picks the
// content type.
constexpr std::string_view fallback_page = "/index.html";

// 4 MiB; a larger fill is streamed as several slices of this one block.
constexpr std::size_t zero_block_size = std::size_t{4} << 20;
// Zeros that every reply's zero fill points into, never written. Not const, so that they sit in
// .bss (the zero page) instead of taking 4 MiB of the executable.
std::array<std::uint8_t, zero_block_size> zero_block{};

// Wraps the vector without copying its bytes: the vector moves to the heap and the GBytes' free
// function deletes it on the last unref. Data pointer and size are read before release hands
// ownership to that function.
GBytesPtr bytes_of(std::vector<std::uint8_t> data) {
  auto owned = std::make_unique<std::vector<std::uint8_t>>(std::move(data));
  const auto* begin = owned->data();
  const auto size = owned->size();
  return GBytesPtr(g_bytes_new_with_free_func(begin, size,
                                              [](gpointer p) { std::unique_ptr<std::vector<std::uint8_t>>(static_cast<std::vector<std::uint8_t>*>(p)); },
                                              owned.release()));
}

// g_bytes_new copies the text, so the view need not outlive the GBytes.
GBytesPtr bytes_of(std::string_view text) { return GBytesPtr(g_bytes_new(text.data(), text.size())); }

// The stream and its exact length, used both for the response and for the Content-Length header.
struct Body {
  GObjectPtr<GInputStream> stream;
  gint64 size = 0;
};

Body body_of(GBytesPtr bytes) {
  const auto size = static_cast<gint64>(g_bytes_get_size(bytes.get()));
  return {adopt_ref(g_memory_input_stream_new_from_bytes(bytes.get())), size};
}

// The reply streams its zero fill from the shared block and keeps its hold until WebKit drops it.
Body body_of(ByteReply reply) {
  // The stream yields data, then the zero fill, then the trailer, in the order they are added.
  auto stream = adopt_ref(g_memory_input_stream_new());
  auto* memory = G_MEMORY_INPUT_STREAM(stream.get());
  const auto size = static_cast<gint64>(reply.size());
  g_memory_input_stream_add_bytes(memory, bytes_of(std::move(reply.data)).get());
  const GBytesPtr zeros(g_bytes_new_static(zero_block.data(), zero_block.size()));
  // For 10 MiB of zeros this adds slices of 4, 4 and 2 MiB, each a view into the same static
  // block, so no zero bytes are allocated.
  for (std::uint64_t left = reply.zeros; left > 0;) {
    const auto part = static_cast<std::size_t>(std::min<std::uint64_t>(left, zero_block.size()));
    g_memory_input_stream_add_bytes(memory, GBytesPtr(g_bytes_new_from_bytes(zeros.get(), 0, part)).get());
    left -= part;
  }
  g_memory_input_stream_add_bytes(memory, bytes_of(std::move(reply.trailer)).get());
  // Stored as data on the stream, so whatever the hold keeps alive lasts until WebKit drops the
  // stream; boxed on the heap because the data slot takes a plain pointer.
  if (reply.hold) {
    auto hold = std::make_unique<std::shared_ptr<void>>(std::move(reply.hold));
    g_object_set_data_full(G_OBJECT(stream.get()), "tabrin-hold", hold.release(),
                           [](gpointer p) { std::unique_ptr<std::shared_ptr<void>>(static_cast<std::shared_ptr<void>*>(p)); });
  }
  // Moves the existing reference into the GInputStream pointer without taking another.
  return {GObjectPtr<GInputStream>(G_INPUT_STREAM(stream.release())), size};
}

void finish(WebKitURISchemeRequest* request, guint status, const char* reason, std::string_view type, Body body) {
  const auto response = adopt_ref(webkit_uri_scheme_response_new(body.stream.get(), body.size));
  const std::string content_type(type);
  webkit_uri_scheme_response_set_status(response.get(), status, reason);
  // WebKit shows the page a type only when it is in both places.
  webkit_uri_scheme_response_set_content_type(response.get(), content_type.c_str());
  // Ownership of these headers passes to the response when they are set.
  SoupMessageHeaders* headers = soup_message_headers_new(SOUP_MESSAGE_HEADERS_RESPONSE);
  soup_message_headers_append(headers, "Content-Type", content_type.c_str());
  soup_message_headers_append(headers, "Cache-Control", "no-store");
  // The bridge script sizes its buffer by it, rather than growing one as chunks arrive.
  soup_message_headers_set_content_length(headers, body.size);
  webkit_uri_scheme_response_set_http_headers(response.get(), headers);  // takes the headers
  webkit_uri_scheme_request_finish_with_response(request, response.get());
}

void finish(WebKitURISchemeRequest* request, guint status, const char* reason, std::string_view type, GBytesPtr bytes) {
  finish(request, status, reason, type, body_of(std::move(bytes)));
}

// Finishes its request on the window's thread, whichever thread answers.
class SchemeReply : public ReplySink {
 public:
  // Takes a reference, so the request stays alive while the call runs on worker threads.
  SchemeReply(WebKitURISchemeRequest* request, MainThread& main) : request_(take_ref(request)), main_(main) {}

  void json(std::string text) override {
    post([text = std::move(text)](WebKitURISchemeRequest* r) {
      finish(r, 200, "OK", "application/json", bytes_of(text));
    });
  }
  // Moved into a shared_ptr so the posted lambda stays copyable, as std::function requires.
  void bytes(ByteReply reply) override {
    auto body = std::make_shared<ByteReply>(std::move(reply));
    post([body](WebKitURISchemeRequest* r) {
      finish(r, 200, "OK", "application/octet-stream", body_of(std::move(*body)));
    });
  }
  void refuse(std::string text) override {
    post([text = std::move(text)](WebKitURISchemeRequest* r) {
      finish(r, 400, "Bad Request", "text/plain; charset=utf-8", bytes_of(text));
    });
  }
  // Finishing with a cancellation error ends the page's request instead of leaving it pending.
  void abandon() override {
    post([](WebKitURISchemeRequest* r) {
      GError* error = g_error_new_literal(G_IO_ERROR, G_IO_ERROR_CANCELLED, "call dropped");
      webkit_uri_scheme_request_finish_error(r, error);
      g_error_free(error);
    });
  }

 private:
  template <typename F>
  void post(F finish_with) {
    // The request leaves the member on the first post; the shared_ptr keeps the capture copyable.
    auto request = std::make_shared<GObjectPtr<WebKitURISchemeRequest>>(std::move(request_));
    main_.post([request, finish_with = std::move(finish_with)]() mutable { finish_with(request->get()); });
  }

  GObjectPtr<WebKitURISchemeRequest> request_;
  MainThread& main_;
};

// `complete` is true for no body at all or a clean end of stream, and false on a read error or
// once the body passes max_call_body; 16 MiB plus one byte stops after the chunk that crosses the
// limit.
std::string read_body(WebKitURISchemeRequest* request, bool& complete) {
  complete = true;
  const auto stream = adopt_ref(webkit_uri_scheme_request_get_http_body(request));
  std::string body;
  if (!stream) return body;
  std::array<char, 64 * 1024> chunk{};
  for (;;) {
    const gssize got = g_input_stream_read(stream.get(), chunk.data(), chunk.size(), nullptr, nullptr);
    if (got <= 0) {
      complete = got == 0;
      return body;
    }
    body.append(chunk.data(), static_cast<std::size_t>(got));
    if (body.size() > max_call_body) {
      complete = false;
      return body;
    }
  }
}

}  // namespace

// Suffix match in table order, first hit wins: "/app.min.js" gives text/javascript; anything
// unmatched is served as octet-stream.
std::string_view content_type_for(std::string_view path) {
  static constexpr std::array<std::pair<std::string_view, std::string_view>, 10> types{{
      {".html", "text/html; charset=utf-8"},
      {".js", "text/javascript; charset=utf-8"},
      {".mjs", "text/javascript; charset=utf-8"},
      {".css", "text/css; charset=utf-8"},
      {".json", "application/json"},
      {".svg", "image/svg+xml"},
      {".png", "image/png"},
      {".ico", "image/x-icon"},
      {".wasm", "application/wasm"},
      {".woff2", "font/woff2"},
  }};
  for (const auto& [extension, type] : types) {
    if (path.ends_with(extension)) return type;
  }
  return "application/octet-stream";
}

bool is_app_url(std::string_view url) {
  return url.starts_with(app_origin) && url.size() > app_origin.size() && url[app_origin.size()] == '/';
}

// Secure and CORS-enabled, so the page's fetches to its own scheme get the treatment of a secure
// origin.
void SchemeServer::register_on(WebKitWebContext* context) {
  const std::string scheme(app_scheme);
  webkit_web_context_register_uri_scheme(context, scheme.c_str(), &SchemeServer::on_request, this, nullptr);
  WebKitSecurityManager* security = webkit_web_context_get_security_manager(context);
  webkit_security_manager_register_uri_scheme_as_secure(security, scheme.c_str());
  webkit_security_manager_register_uri_scheme_as_cors_enabled(security, scheme.c_str());
}

void SchemeServer::on_request(WebKitURISchemeRequest* request, gpointer self) {
  auto* server = static_cast<SchemeServer*>(self);
  const char* raw_path = webkit_uri_scheme_request_get_path(request);
  // A request with no path is treated as the root.
  const std::string_view path = raw_path ? raw_path : "/";
  const char* method = webkit_uri_scheme_request_get_http_method(request);
  // No exception may unwind through WebKit; a call that fails this far is abandoned by its channel.
  try {
    // Only POSTs reach the bridge; a GET under the bridge path is looked up as an asset.
    if (method && std::string_view(method) == "POST" && path.starts_with(bridge_path)) {
      server->serve_call(request, path);
    } else {
      server->serve_asset(request, path);
    }
  } catch (...) {
  }
}

void SchemeServer::serve_asset(WebKitURISchemeRequest* request, std::string_view path) {
  std::string_view served = path;
  auto bytes = assets_.fetch(path);
  if (!bytes) {
    served = fallback_page;
    bytes = assets_.fetch(fallback_page);
  }
  if (!bytes) {
    finish(request, 404, "Not Found", "text/plain; charset=utf-8", bytes_of(std::string_view("not found")));
    return;
  }
  finish(request, 200, "OK", content_type_for(served), bytes_of(std::move(*bytes)));
}

void SchemeServer::serve_call(WebKitURISchemeRequest* request, std::string_view path) {
  // Made before any check, so each early return below drops this channel together with the request
  // it holds.
  auto reply = std::make_shared<ReplyChannel>(std::make_unique<SchemeReply>(request, main_));
  SoupMessageHeaders* headers = webkit_uri_scheme_request_get_http_headers(request);
  const std::string header(bridge_key_header);
  const char* key = headers ? soup_message_headers_get_one(headers, header.c_str()) : nullptr;
  bool complete = false;
  const std::string body = read_body(request, complete);
  if (!key || !complete) return;  // dropped unanswered

  // The command is the rest of the path, percent-decoded: "/__tabrin_ipc/fs%3Aopen" gives
  // "fs:open"; a string GLib cannot unescape yields null and the call is dropped.
  const std::string encoded(path.substr(bridge_path.size()));
  const GCharPtr command(g_uri_unescape_string(encoded.c_str(), nullptr));
  if (!command) return;

  Call call;
  call.command = command.get();
  call.args = call_args_from_body(body);
  call.reply = std::move(reply);
  call.caller.window_label = window_label_;
  // One view per window, so both labels name the same window.
  call.caller.webview_label = window_label_;
  WebKitWebView* view = webkit_uri_scheme_request_get_web_view(request);
  const char* page = view ? webkit_web_view_get_uri(view) : nullptr;
  const std::string page_url = page ? page : "";
  // Local only while the view currently shows an app page; no view or no page gives a remote
  // origin with an empty address.
  call.caller.origin = is_app_url(page_url) ? Origin{Origin::Kind::local, page_url} : Origin{Origin::Kind::remote, page_url};
  call.resources = resources_;
  call.tasks = &tasks_;
  call.descriptors = descriptors_;
  // The key presented in the header travels with the call; the bridge holds the key it was built
  // with.
  bridge_.dispatch(key, std::move(call));
}

}  // namespace tabrin::platform::gtk
