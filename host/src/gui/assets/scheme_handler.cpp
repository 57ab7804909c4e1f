#include "gui/assets/scheme_handler.h"

#include <libsoup/soup.h>

#include <cstdlib>
#include <cstring>
#include <memory>
#include <optional>
#include <utility>

#include "core/assets/asset_table.h"
#include "core/base/worker_pool.h"
#include "core/commands/area_download.h"
#include "core/net/tile_fetch.h"
#include "core/offline/active_maps.h"
#include "core/offline/tile_address.h"
#include "core/offline/tile_mime.h"
#include "core/offline/tile_writer.h"

namespace velmora::assets {
namespace {

struct SchemeState {
  std::function<WebKitWebView*()> allowedView;
  OfflineTiles offlineTiles;
  WorkerPool* onlineTiles;
  AreaTiles areaTiles;
};

void respondTyped(WebKitURISchemeRequest* request, int status, const char* reason, std::string body,
                  const std::string& type, const std::string& header, const char* cacheControl = "no-cache") {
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
  webkit_uri_scheme_response_set_http_headers(response, headers);
  webkit_uri_scheme_request_finish_with_response(request, response);
  g_object_unref(response);
  g_object_unref(stream);
  g_bytes_unref(bytes);
}

void respond(WebKitURISchemeRequest* request, int status, const char* reason, std::string body,
             const std::string& path) {
  respondTyped(request, status, reason, std::move(body), std::string(mediaType(path)), contentTypeHeader(path));
}

void notFound(WebKitURISchemeRequest* request) { respond(request, 404, "Not Found", "Not found\n", "/404.txt"); }

// The read runs on the tile pool; WebKit wants the request finished on the main loop, so the answer
// goes back there. The request is held by a reference until then.
void serveOfflineTile(WebKitURISchemeRequest* request, const OfflineTiles& tiles, const std::string& rawPath) {
  std::optional<offline::TileAddress> address = offline::parseTilePath(rawPath);
  if (!address || !tiles.maps || !tiles.pool) return notFound(request);
  g_object_ref(request);
  tiles.pool->post([request, maps = tiles.maps, address = std::move(*address)] {
    struct Answer {
      WebKitURISchemeRequest* request;
      offline::Tile tile;
      bool mapActive;
    };
    auto* answer = new Answer{request, {}, false};
    if (std::shared_ptr<offline::ActiveMap> active = maps->find(address.id)) {
      answer->mapActive = true;
      answer->tile = active->map->tile(address.z, address.x, address.y);
    }
    g_main_context_invoke(
        nullptr,
        [](gpointer data) {
          std::unique_ptr<Answer> answer(static_cast<Answer*>(data));
          offline::Tile& tile = answer->tile;
          if (answer->mapActive && tile.status == offline::Tile::Status::Found) {
            respondTyped(answer->request, 200, "OK", std::move(tile.bytes), tile.mime, tile.mime);
          } else if (answer->mapActive && tile.status == offline::Tile::Status::Error) {
            g_warning("offline tile read failed: %s", tile.error.c_str());
            respond(answer->request, 500, "Internal Server Error", "Tile read failed\n", "/500.txt");
          } else {
            // No such map on, no such tile, or stored bytes that are no image: the page shows the empty tile.
            notFound(answer->request);
          }
          g_object_unref(answer->request);
          return G_SOURCE_REMOVE;
        },
        answer);
  });
}

// /tile-bytes?url=<address>: one online tile fetched by the host, for services that send the app's
// origin no cross-origin permission. Same rules as the fetch_tile_bytes command, but the bytes travel
// as the response body rather than as a JSON array. Refusals and failures answer 502 with the text.
constexpr const char* kNotAnImageText = "Ответ сервера не является изображением";

void serveOnlineTile(WebKitURISchemeRequest* request, WorkerPool* pool, const char* address) {
  GUri* uri = g_uri_parse(address, G_URI_FLAGS_NONE, nullptr);
  std::string url;
  if (uri && g_uri_get_query(uri)) {
    GHashTable* params = g_uri_parse_params(g_uri_get_query(uri), -1, "&", G_URI_PARAMS_NONE, nullptr);
    if (params) {
      if (auto* value = static_cast<const char*>(g_hash_table_lookup(params, "url"))) url = value;
      g_hash_table_unref(params);
    }
  }
  if (uri) g_uri_unref(uri);
  net::TileTarget target = net::checkTileUrl(url);
  if (!target.url || !pool) {
    return respondTyped(request, 502, "Bad Gateway", target.url ? "" : target.error, "text/plain", "text/plain; charset=utf-8");
  }
  g_object_ref(request);
  pool->post([request, url = *target.url] {
    auto* answer = new std::pair<WebKitURISchemeRequest*, net::TileOutcome>(
        request, net::judgeTileResponse(net::httpGet(net::tileRequest(url)), url));
    g_main_context_invoke(
        nullptr,
        [](gpointer data) {
          std::unique_ptr<std::pair<WebKitURISchemeRequest*, net::TileOutcome>> answer(
              static_cast<std::pair<WebKitURISchemeRequest*, net::TileOutcome>*>(data));
          net::TileOutcome& outcome = answer->second;
          std::optional<std::string_view> mime = outcome.ok ? offline::imageMimeOf(outcome.bytes) : std::nullopt;
          if (mime) {
            std::string type(*mime);
            respondTyped(answer->first, 200, "OK", std::move(outcome.bytes), type, type);
          } else if (outcome.ok) {
            // An error page or an empty body sent with a success status is no tile to show or keep.
            respondTyped(answer->first, 502, "Bad Gateway", kNotAnImageText, "text/plain", "text/plain; charset=utf-8");
          } else {
            respondTyped(answer->first, 502, "Bad Gateway", outcome.error, "text/plain", "text/plain; charset=utf-8");
          }
          g_object_unref(answer->first);
          return G_SOURCE_REMOVE;
        },
        answer);
  });
}

// /area-tile: see the header. Answers 200 "stored" or "duplicate"; 502 with the reason when the host's
// fetch failed or its answer is no image; 422 for page bytes that are no image; 404 for an unknown or
// finished download; 400 for a malformed position; 500 for a write error.
struct AreaTileRequest {
  std::uint64_t id = 0;
  int z = -1, x = -1, y = -1;
  std::string url;
};

std::optional<AreaTileRequest> parseAreaTile(const char* address) {
  GUri* uri = g_uri_parse(address, G_URI_FLAGS_NONE, nullptr);
  if (!uri) return std::nullopt;
  AreaTileRequest out;
  bool ok = false;
  if (const char* query = g_uri_get_query(uri)) {
    if (GHashTable* params = g_uri_parse_params(query, -1, "&", G_URI_PARAMS_NONE, nullptr)) {
      auto number = [&](const char* name, long long max) -> long long {
        auto* value = static_cast<const char*>(g_hash_table_lookup(params, name));
        if (!value || !*value || std::strlen(value) > 19) return -1;
        for (const char* c = value; *c; ++c)
          if (*c < '0' || *c > '9') return -1;
        long long n = std::atoll(value);
        return n <= max ? n : -1;
      };
      long long id = number("id", (1LL << 53)), z = number("z", 30);
      long long x = z >= 0 ? number("x", (1LL << z) - 1) : -1, y = z >= 0 ? number("y", (1LL << z) - 1) : -1;
      if (auto* url = static_cast<const char*>(g_hash_table_lookup(params, "url"))) out.url = url;
      if (id > 0 && z >= 0 && x >= 0 && y >= 0) {
        out.id = std::uint64_t(id);
        out.z = int(z), out.x = int(x), out.y = int(y);
        ok = true;
      }
      g_hash_table_unref(params);
    }
  }
  g_uri_unref(uri);
  return ok ? std::optional(out) : std::nullopt;
}

struct AreaTileAnswer {
  WebKitURISchemeRequest* request;
  int status;
  std::string text;
};

void finishAreaTile(WebKitURISchemeRequest* request, int status, std::string text) {
  auto* answer = new AreaTileAnswer{request, status, std::move(text)};
  g_main_context_invoke(
      nullptr,
      [](gpointer data) {
        std::unique_ptr<AreaTileAnswer> answer(static_cast<AreaTileAnswer*>(data));
        const char* reason = answer->status == 200 ? "OK" : answer->status == 502 ? "Bad Gateway" : "Refused";
        // no-store: every answer has its own address, and the engine's memory cache kept each one
        // (measured: the web process grew by about 4.5 KiB per tile).
        respondTyped(answer->request, answer->status, reason, std::move(answer->text), "text/plain",
                     "text/plain; charset=utf-8", "no-store");
        g_object_unref(answer->request);
        return G_SOURCE_REMOVE;
      },
      answer);
}

void putAreaTile(WebKitURISchemeRequest* request, offline::TileWriter& writer, const AreaTileRequest& at,
                 std::string_view bytes, int notImageStatus) {
  offline::TileWriter::Put put = writer.put(at.z, at.x, at.y, bytes);
  switch (put.status) {
    case offline::TileWriter::PutStatus::Stored: return finishAreaTile(request, 200, "stored");
    case offline::TileWriter::PutStatus::Duplicate: return finishAreaTile(request, 200, "duplicate");
    case offline::TileWriter::PutStatus::NotImage: return finishAreaTile(request, notImageStatus, put.error);
    case offline::TileWriter::PutStatus::OutOfRange: return finishAreaTile(request, 400, put.error);
    case offline::TileWriter::PutStatus::Closed: return finishAreaTile(request, 404, put.error);
    case offline::TileWriter::PutStatus::Error: return finishAreaTile(request, 500, put.error);
  }
}

void serveAreaTile(WebKitURISchemeRequest* request, const AreaTiles& area, WorkerPool* online, const char* address) {
  std::optional<AreaTileRequest> at = parseAreaTile(address);
  std::shared_ptr<offline::TileWriter> writer = at && area.downloads ? area.downloads->find(at->id) : nullptr;
  const char* method = webkit_uri_scheme_request_get_http_method(request);
  const bool post = method && std::string_view(method) == "POST";
  if (!at) return respondTyped(request, 400, "Bad Request", "Неверный адрес тайла", "text/plain", "text/plain; charset=utf-8");
  if (!writer || !area.pool || !online) {
    return respondTyped(request, 404, "Not Found", "Скачивание не найдено", "text/plain", "text/plain; charset=utf-8");
  }
  if (post) {
    g_object_ref(request);
    // The body stream is read on the worker: it may be large and is not needed on the main loop.
    GInputStream* body = webkit_uri_scheme_request_get_http_body(request);
    area.pool->post([request, body, writer, at = *at] {
      constexpr std::size_t kMaxTileBytes = 2u << 20;  // the host's cap on one fetched tile
      std::string bytes;
      if (body) {
        char buffer[65536];
        gssize n;
        while (bytes.size() <= kMaxTileBytes && (n = g_input_stream_read(body, buffer, sizeof buffer, nullptr, nullptr)) > 0)
          bytes.append(buffer, std::size_t(n));
        g_object_unref(body);
      }
      if (bytes.size() > kMaxTileBytes) return finishAreaTile(request, 413, "Тайл больше 2 МиБ");
      putAreaTile(request, *writer, at, bytes, 422);
    });
    return;
  }
  net::TileTarget target = net::checkTileUrl(at->url);
  if (!target.url) {
    return respondTyped(request, 502, "Bad Gateway", target.error, "text/plain", "text/plain; charset=utf-8");
  }
  g_object_ref(request);
  online->post([request, writer, at = *at, url = *target.url] {
    net::TileOutcome outcome = net::judgeTileResponse(net::httpGet(net::tileRequest(url)), url);
    if (!outcome.ok) return finishAreaTile(request, 502, outcome.error);
    putAreaTile(request, *writer, at, outcome.bytes, 502);
  });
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
  const char* address = webkit_uri_scheme_request_get_uri(request);
  GUri* uri = g_uri_parse(address, G_URI_FLAGS_NONE, nullptr);
  std::string host = uri && g_uri_get_host(uri) ? g_uri_get_host(uri) : "";
  std::string path = uri ? g_uri_get_path(uri) : "";
  if (uri) g_uri_unref(uri);
  if (host != "localhost") {
    respond(request, 404, "Not Found", "Not found\n", "/404.txt");
    return;
  }
  // Offline tiles are routed on the path as written: a map id keeps its escapes until the registry
  // decodes it, so an escaped "/" can never split it.
  GUri* raw = g_uri_parse(address, G_URI_FLAGS_ENCODED_PATH, nullptr);
  std::string rawPath = raw ? g_uri_get_path(raw) : "";
  if (raw) g_uri_unref(raw);
  if (rawPath.starts_with(offline::kTilePathPrefix)) return serveOfflineTile(request, state->offlineTiles, rawPath);
  if (path == kOnlineTilePath) return serveOnlineTile(request, state->onlineTiles, address);
  if (path == kAreaTilePath) return serveAreaTile(request, state->areaTiles, state->onlineTiles, address);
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
                       std::function<WebKitWebView*()> allowedView, OfflineTiles offlineTiles,
                       WorkerPool* onlineTiles, AreaTiles areaTiles) {
  auto* state = new SchemeState{std::move(allowedView), offlineTiles, onlineTiles, areaTiles};
  webkit_web_context_register_uri_scheme(context, scheme.c_str(), onRequest, state,
                                         [](gpointer p) { delete static_cast<SchemeState*>(p); });
  WebKitSecurityManager* security = webkit_web_context_get_security_manager(context);
  // Secure: a secure context for the page. Display-isolated: remote pages can neither frame nor fetch it.
  // Not local: that would break same-scheme fetch and blob downloads.
  webkit_security_manager_register_uri_scheme_as_secure(security, scheme.c_str());
  webkit_security_manager_register_uri_scheme_as_display_isolated(security, scheme.c_str());
}

}  // namespace velmora::assets
