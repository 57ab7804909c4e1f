// Validators for conditional GET: entity tags and HTTP dates.
#pragma once

#include <cstdint>
#include <ctime>
#include <optional>
#include <string>
#include <string_view>

namespace velmora::server {

/// Strong entity tag (quoted) of a body: FNV-1a 64 of the bytes and their length.
std::string entityTag(std::string_view body);

/// IMF-fixdate, e.g. "Sun, 06 Nov 1994 08:49:37 GMT".
std::string httpDate(std::time_t t);
std::optional<std::time_t> parseHttpDate(const std::string& text);

/// Whether a GET with these request headers may be answered 304. If-None-Match wins over
/// If-Modified-Since; a list and "*" are understood, weak tags compare weakly as GET allows.
bool isNotModified(const std::string& ifNoneMatch, const std::string& ifModifiedSince, const std::string& etag,
                   std::time_t lastModified);

}  // namespace velmora::server
