#include "gui/assets/scheme_handler.h"

#include <libsoup/soup.h>

#include "core/assets/asset_table.h"

namespace velmora::assets {
namespace {

struct SchemeState {
  std::function<WebKitWebView*()> allowedView;
};

void respond(WebKitURISchemeRequest* request, int status, const char* reason, std::string body,
             const std::string& path) {
  auto* owned = new std::string(std::move(body));
  GBytes* bytes = g_bytes_new_with_free_func(owned->data(), owned->size(),
                                             [](gpointer p) { delete static_cast<std::string*>(p); }, owned);
  GInputStream* stream = g_memory_input_stream_new_from_bytes(bytes);
  WebKitURISchemeResponse* response =
      webkit_uri_scheme_response_new(stream, static_cast<gint64>(g_bytes_get_size(bytes)));
  webkit_uri_scheme_response_set_status(response, static_cast<guint>(status), reason);
  std::string type(mediaType(path));
  webkit_uri_scheme_response_set_content_type(response, type.c_str());
  // fetch() sees only the header, not the content type above.
  SoupMessageHeaders* headers = soup_message_headers_new(SOUP_MESSAGE_HEADERS_RESPONSE);
  soup_message_headers_append(headers, "Content-Type", contentTypeHeader(path).c_str());
  soup_message_headers_append(headers, "Cache-Control", "no-cache");
  webkit_uri_scheme_response_set_http_headers(response, headers);
  webkit_uri_scheme_request_finish_with_response(request, response);
  g_object_unref(response);
  g_object_unref(stream);
  g_bytes_unref(bytes);
}

void onRequest(WebKitURISchemeRequest* request, gpointer data) {
  auto* state = static_cast<SchemeState*>(data);
  WebKitWebView* allowed = state->allowedView();
  if (!allowed || webkit_uri_scheme_request_get_web_view(request) != allowed) {
    GError* error = g_error_new_literal(G_IO_ERROR, G_IO_ERROR_PERMISSION_DENIED, "not served to this view");
    webkit_uri_scheme_request_finish_error(request, error);
    g_error_free(error);
    return;
  }
  GUri* uri = g_uri_parse(webkit_uri_scheme_request_get_uri(request), G_URI_FLAGS_NONE, nullptr);
  std::string host = uri && g_uri_get_host(uri) ? g_uri_get_host(uri) : "";
  std::string path = uri ? g_uri_get_path(uri) : "";
  if (uri) g_uri_unref(uri);
  if (host != "localhost") {
    respond(request, 404, "Not Found", "Not found\n", "/404.txt");
    return;
  }
  const EmbeddedAsset* asset = find(path);
  if (!asset) {
    respond(request, 404, "Not Found", "Not found\n", "/404.txt");
    return;
  }
  auto body = decompress(*asset);
  if (!body) {
    g_warning("embedded asset %s does not decompress", asset->path);
    respond(request, 500, "Internal Server Error", "Broken asset\n", "/500.txt");
    return;
  }
  respond(request, 200, "OK", std::move(*body), asset->path);
}

}  // namespace

void registerAppScheme(WebKitWebContext* context, const std::string& scheme,
                       std::function<WebKitWebView*()> allowedView) {
  auto* state = new SchemeState{std::move(allowedView)};
  webkit_web_context_register_uri_scheme(context, scheme.c_str(), onRequest, state,
                                         [](gpointer p) { delete static_cast<SchemeState*>(p); });
  WebKitSecurityManager* security = webkit_web_context_get_security_manager(context);
  // Secure: a secure context for the page. Display-isolated: remote pages can neither frame nor fetch it.
  // Not local: that would break same-scheme fetch and blob downloads.
  webkit_security_manager_register_uri_scheme_as_secure(security, scheme.c_str());
  webkit_security_manager_register_uri_scheme_as_display_isolated(security, scheme.c_str());
}

}  // namespace velmora::assets
