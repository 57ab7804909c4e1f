// gzip for the pull answer: compressed once per stored revision and shared, since a working state
// is tens of megabytes of JSON that shrinks several times, and a crew's uplink is slow.
#pragma once

#include <string>
#include <string_view>

namespace velmora::server {

/// Whether an Accept-Encoding value accepts gzip: a "gzip", "x-gzip" or "*" entry with a q above 0
/// (an explicit "gzip;q=0" refuses it whatever "*" says).
bool acceptsGzip(std::string_view header);

/// `data` as one gzip member.
std::string gzipBytes(std::string_view data);

}  // namespace velmora::server
