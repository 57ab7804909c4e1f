#include "gui/assets/area_route.h"

#include <cstdint>
#include <cstdlib>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "core/base/worker_pool.h"
#include "core/commands/area_download.h"
#include "core/net/tile_fetch.h"
#include "core/offline/tile_writer.h"
#include "gui/assets/query_params.h"
#include "gui/assets/scheme_response.h"

namespace velmora::assets {
namespace {

// /area-tile: see area_route.h. Answers 200 "stored" or "duplicate"; 502 with the reason when the host's
// fetch failed or its answer is no image; 422 for page bytes that are no image; 404 for an unknown or
// finished download; 400 for a malformed position; 500 for a write error.
struct AreaTileRequest {
  std::uint64_t id = 0;
  int z = -1, x = -1, y = -1;
  std::string url;
};

std::optional<AreaTileRequest> parseAreaTile(const char* address) {
  std::map<std::string, std::string> params = queryParams(address);
  auto number = [&](const char* name, long long max) -> long long {
    auto found = params.find(name);
    if (found == params.end() || found->second.empty() || found->second.size() > 19) return -1;
    for (char c : found->second)
      if (c < '0' || c > '9') return -1;
    long long n = std::atoll(found->second.c_str());
    return n <= max ? n : -1;
  };
  long long id = number("id", (1LL << 53)), z = number("z", 30);
  long long x = z >= 0 ? number("x", (1LL << z) - 1) : -1, y = z >= 0 ? number("y", (1LL << z) - 1) : -1;
  if (id <= 0 || z < 0 || x < 0 || y < 0) return std::nullopt;
  AreaTileRequest out;
  out.id = std::uint64_t(id);
  out.z = int(z), out.x = int(x), out.y = int(y);
  if (auto url = params.find("url"); url != params.end()) out.url = url->second;
  return out;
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

}  // namespace

void serveAreaTile(WebKitURISchemeRequest* request, const AreaTiles& area, const char* address) {
  std::optional<AreaTileRequest> at = parseAreaTile(address);
  std::shared_ptr<offline::TileWriter> writer = at && area.downloads ? area.downloads->find(at->id) : nullptr;
  const char* method = webkit_uri_scheme_request_get_http_method(request);
  const bool post = method && std::string_view(method) == "POST";
  if (!at) return respondTyped(request, 400, "Bad Request", "Неверный адрес тайла", "text/plain", "text/plain; charset=utf-8");
  if (!writer || !area.pool || !area.fetches) {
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
  area.fetches->post([request, writer, at = *at, url = *target.url] {
    // Positions still waiting when the download stopped cost the service nothing.
    if (!writer->open()) return finishAreaTile(request, 404, "Скачивание уже завершено");
    net::TileOutcome outcome = net::judgeTileResponse(net::httpGet(net::tileRequest(url)), url);
    if (!outcome.ok) return finishAreaTile(request, 502, outcome.error);
    putAreaTile(request, *writer, at, outcome.bytes, 502);
  });
}

}  // namespace velmora::assets
