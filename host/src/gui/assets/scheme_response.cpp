/*
 * Builds a WebKit response from a status, a body and headers, and finishes the request with it.
 * The body passes from string to GBytes to memory stream without its bytes being copied, and
 * respondText takes the same path with the plain-text types filled in.
 */
#include "gui/assets/scheme_response.h"

#include <libsoup/soup.h>

#include <utility>

namespace velmora::assets {

void respondTyped(WebKitURISchemeRequest* request, int status, const char* reason, std::string body,
                  const std::string& type, const std::string& header, const char* cacheControl,
                  const std::vector<std::pair<std::string, std::string>>& extra) {
  // Moved to the heap before data() is taken, because a short string keeps its bytes inside the
  // object itself. WebKit may read the stream after this function returns, so the GBytes deletes
  // the string with its last reference.
  auto* owned = new std::string(std::move(body));
  GBytes* bytes = g_bytes_new_with_free_func(owned->data(), owned->size(),
                                             [](gpointer p) { delete static_cast<std::string*>(p); }, owned);
  GInputStream* stream = g_memory_input_stream_new_from_bytes(bytes);
  WebKitURISchemeResponse* response =
      webkit_uri_scheme_response_new(stream, static_cast<gint64>(g_bytes_get_size(bytes)));
  webkit_uri_scheme_response_set_status(response, static_cast<guint>(status), reason);
  webkit_uri_scheme_response_set_content_type(response, type.c_str());
  // fetch() sees only the header, not the content type above.
  SoupMessageHeaders* headers = soup_message_headers_new(SOUP_MESSAGE_HEADERS_RESPONSE);
  soup_message_headers_append(headers, "Content-Type", header.c_str());
  soup_message_headers_append(headers, "Cache-Control", cacheControl);
  for (const auto& [name, value] : extra) soup_message_headers_append(headers, name.c_str(), value.c_str());
  // The response takes ownership of the headers, so they are not freed below.
  webkit_uri_scheme_response_set_http_headers(response, headers);
  webkit_uri_scheme_request_finish_with_response(request, response);
  g_object_unref(response);
  g_object_unref(stream);
  g_bytes_unref(bytes);
}

void respondText(WebKitURISchemeRequest* request, int status, const char* reason, std::string body,
                 const std::vector<std::pair<std::string, std::string>>& headers) {
  respondTyped(request, status, reason, std::move(body), "text/plain", "text/plain; charset=utf-8", "no-cache", headers);
}

}  // namespace velmora::assets
