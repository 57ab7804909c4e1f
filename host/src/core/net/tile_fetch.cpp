/*
 * Fetches a tile in three steps, each fed by the one before: checkTileUrl parses and restricts the
 * address, tileRequest fills in the fixed request, and judgeTileResponse maps the exchange to
 * bytes or an error text. A refused address ends fetchTile before a request is made. The address
 * passed on is the serialised one, without user name, password or fragment.
 */
#include "core/net/tile_fetch.h"

#include "core/net/url.h"

namespace velmora::net {

TileTarget checkTileUrl(std::string_view text) {
  auto url = parseUrl(text);
  if (!url) return {std::nullopt, kTileBadUrlText};
  if (url->scheme != "http" && url->scheme != "https") return {std::nullopt, kTileSchemeText};
  // Credentials written into the address are not sent: the request carries no credentials at all.
  return {url->requestUrl(), {}};
}

HttpRequest tileRequest(const std::string& url) {
  HttpRequest r;
  r.url = url;
  r.userAgent = kTileUserAgent;
  r.headers = {std::string("Accept: ") + kTileAccept};
  r.connectTimeoutSeconds = 8;
  r.silenceTimeoutSeconds = 15;
  r.deadlineSeconds = kTileDeadlineSeconds;
  r.maxRedirects = 5;
  // The extra byte tells two cases apart: a body of 2097152 bytes is accepted, while one of
  // 2097153 reaches the cap and fails the size test in judgeTileResponse.
  r.bodyLimit = kTileMaxBytes + 1;
  return r;
}

TileOutcome judgeTileResponse(const HttpResult& result, const std::string& url) {
  if (!result.completed) return {false, {}, result.error};
  if (result.status >= 400)
    return {false, {}, "Request to " + url + " failed with HTTP status " + std::to_string(result.status), true};
  if (result.status < 200 || result.status >= 300) return {false, {}, "HTTP " + std::to_string(result.status), true};
  if (result.body.size() > kTileMaxBytes) return {false, {}, kTileTooLargeText};
  return {true, result.body, {}};
}

TileOutcome fetchTile(std::string_view text) {
  TileTarget target = checkTileUrl(text);
  if (!target.url) return {false, {}, target.error};
  return judgeTileResponse(httpGet(tileRequest(*target.url)), *target.url);
}

}  // namespace velmora::net
