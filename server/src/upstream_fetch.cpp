/*
 * Fetches one address over HTTP with a size cap and hand-made redirect handling. fetchOverHttp
 * loops: splitUrl cuts the address, fetchOnce does a single exchange, and a redirect goes through
 * sameOriginRedirect to give the next address. Failures travel in the result's error text, not as
 * exceptions thrown here.
 */
#include "upstream_fetch.h"

#include <cstdint>
#include <limits>

#include <httplib.h>

#include "numbers.h"
#include "origin.h"

namespace velmora::server {
namespace {

bool isRedirect(int status) {
  return status == 301 || status == 302 || status == 303 || status == 307 || status == 308;
}

struct Exchange {
  FetchResult result;
  std::string location;
};

Exchange fetchOnce(const UrlParts& parts) {
  Exchange out;
  httplib::Client client(parts.origin);
  client.set_connection_timeout(8, 0);
  client.set_read_timeout(15, 0);
  client.set_write_timeout(15, 0);
  // Redirects must come back as plain answers, so that fetchOverHttp can check the target before
  // anything is sent to it.
  client.set_follow_location(false);
  bool tooLarge = false;
  // Stops the transfer at the headers when the announced length is over the cap. If no number can
  // be read from the header, tooLarge stays false and collect does the limiting.
  auto announcedTooLarge = [&](const httplib::Response& head) {
    auto length = head.get_header_value("Content-Length");
    auto bytes = parseDecimal<std::uint64_t>(length, 0, std::numeric_limits<std::uint64_t>::max());
    tooLarge = bytes && *bytes > kMaxTileBytes;
    return !tooLarge;
  };
  auto collect = [&](const char* data, size_t size) {
    // The body never exceeds the cap, so the subtraction cannot wrap. With 2,097,000 bytes held, a
    // piece of 152 still fits and one of 153 ends the transfer.
    if (size > kMaxTileBytes - out.result.body.size()) {
      tooLarge = true;
      return false;
    }
    out.result.body.append(data, size);
    return true;
  };
  auto res = client.Get(parts.target, {{"User-Agent", "velmora-server"}}, announcedTooLarge, collect);
  // This must be tested before res: a callback returning false cancels the request, which would
  // otherwise be reported as a mere cancellation. The partial body is dropped.
  if (tooLarge) {
    out.result.body.clear();
    out.result.error = "tile larger than " + std::to_string(kMaxTileBytes) + " bytes";
    return out;
  }
  if (!res) {
    out.result.error = httplib::to_string(res.error());
    return out;
  }
  out.result.status = res->status;
  out.result.contentType = res->get_header_value("Content-Type");
  out.location = res->get_header_value("Location");
  return out;
}

}  // namespace

std::optional<std::string> sameOriginRedirect(const std::string& from, const std::string& location) {
  auto base = splitUrl(from);
  if (!base || location.empty()) return std::nullopt;
  std::string target = location.substr(0, location.find('#'));
  std::string next;
  if (target.rfind("//", 0) == 0) {
    next = from.substr(0, from.find("://") + 1) + target;
  } else if (target.find("://") != std::string::npos) {
    next = target;
  } else if (target.rfind("/", 0) == 0) {
    next = base->origin + target;
  } else {
    // A relative location replaces the last path segment: "/a/b.png?k=1" with "c.png" loses its
    // query, is cut to "/a/" and becomes "/a/c.png".
    std::string path = base->target.substr(0, base->target.find('?'));
    next = base->origin + path.substr(0, path.rfind('/') + 1) + target;
  }
  auto parts = splitUrl(next);
  if (!parts) return std::nullopt;
  auto a = parseOrigin(base->origin);
  auto b = parseOrigin(parts->origin);
  // The parsed origins are compared, not their texts, and an address that yields no origin is
  // rejected.
  if (!a || !b || !(*a == *b)) return std::nullopt;
  return parts->origin + parts->target;
}

FetchResult fetchOverHttp(const std::string& url) {
  std::string current = url;
  for (int hop = 0;; ++hop) {
    auto parts = splitUrl(current);
    if (!parts) return {0, {}, {}, "bad upstream address"};
    Exchange got = fetchOnce(*parts);
    if (!got.result.error.empty() || !isRedirect(got.result.status)) return std::move(got.result);
    // hop 0 is the original request, so five redirects are followed in at most six requests, and a
    // sixth redirect is an error.
    if (hop == kMaxUpstreamRedirects) return {0, {}, {}, "too many redirects"};
    auto next = sameOriginRedirect(current, got.location);
    if (!next) return {0, {}, {}, "redirected away from the upstream's address"};
    current = *next;
  }
}

}  // namespace velmora::server
