#include "gui/assets/scheme_handler.h"

#include <libsoup/soup.h>

#include <map>
#include <memory>
#include <optional>
#include <utility>

#include "core/assets/asset_table.h"
#include "core/base/worker_pool.h"
#include "core/net/tile_fetch.h"
#include "core/offline/active_maps.h"
#include "core/offline/tile_address.h"
#include "core/offline/tile_mime.h"
#include "gui/assets/area_route.h"
#include "gui/assets/query_params.h"
#include "gui/assets/scheme_response.h"
#include "gui/assets/state_route.h"

namespace velmora::assets {
namespace {

struct SchemeState {
  std::function<WebKitWebView*()> allowedView;
  OfflineTiles offlineTiles;
  WorkerPool* onlineTiles;
  StateFiles stateFiles;
  AreaTiles areaTiles;
};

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
// as the response body rather than as a JSON array. A service that answered with no tile (an error
// status, or a body that is no image) gives 404, so the page does not ask it a second time; a refused
// address or a failed connection gives 502. Both carry the text.
constexpr const char* kNotAnImageText = "Ответ сервера не является изображением";

void serveOnlineTile(WebKitURISchemeRequest* request, WorkerPool* pool, const char* address) {
  std::map<std::string, std::string> params = queryParams(address);
  std::string url = params.count("url") ? params["url"] : std::string();
  net::TileTarget target = net::checkTileUrl(url);
  if (!target.url || !pool) {
    return respondTyped(request, 502, "Bad Gateway", target.url ? "" : target.error, "text/plain", "text/plain; charset=utf-8", "no-store");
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
            respondTyped(answer->first, 200, "OK", std::move(outcome.bytes), type, type, "no-store");
          } else if (outcome.ok) {
            // An error page or an empty body sent with a success status is no tile to show or keep.
            respondTyped(answer->first, 404, "Not Found", kNotAnImageText, "text/plain", "text/plain; charset=utf-8", "no-store");
          } else if (outcome.answered) {
            respondTyped(answer->first, 404, "Not Found", outcome.error, "text/plain", "text/plain; charset=utf-8", "no-store");
          } else {
            respondTyped(answer->first, 502, "Bad Gateway", outcome.error, "text/plain", "text/plain; charset=utf-8", "no-store");
          }
          g_object_unref(answer->first);
          return G_SOURCE_REMOVE;
        },
        answer);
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
  if (path == kStateFilePath) return serveStateFile(request, state->stateFiles, address);
  if (path == kAreaTilePath) return serveAreaTile(request, state->areaTiles, address);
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
                       WorkerPool* onlineTiles, StateFiles stateFiles, AreaTiles areaTiles) {
  auto* state = new SchemeState{std::move(allowedView), offlineTiles, onlineTiles, stateFiles, areaTiles};
  webkit_web_context_register_uri_scheme(context, scheme.c_str(), onRequest, state,
                                         [](gpointer p) { delete static_cast<SchemeState*>(p); });
  WebKitSecurityManager* security = webkit_web_context_get_security_manager(context);
  // Secure: a secure context for the page. Display-isolated: remote pages can neither frame nor fetch it.
  // Not local: that would break same-scheme fetch and blob downloads.
  webkit_security_manager_register_uri_scheme_as_secure(security, scheme.c_str());
  webkit_security_manager_register_uri_scheme_as_display_isolated(security, scheme.c_str());
}

}  // namespace velmora::assets
