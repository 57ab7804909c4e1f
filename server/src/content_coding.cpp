/*
 * Decides from an Accept-Encoding value whether gzip may be sent, and compresses a whole body in
 * memory. The two public functions share no state: the header check walks string views entry by
 * entry, while the compressor makes one zlib run into a buffer sized up front.
 */
#include "content_coding.h"

#include <zlib.h>

#include <algorithm>
#include <cstdlib>
#include <optional>
#include <stdexcept>

namespace velmora::server {
namespace {

std::string_view trim(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
  return s;
}

std::string lower(std::string_view s) {
  std::string out(s);
  for (char& c : out) c = (c >= 'A' && c <= 'Z') ? static_cast<char>(c + 32) : c;
  return out;
}

// q of an entry's parameters: 1 when absent; 0 for a malformed value, so nothing unclear is taken as consent.
double qualityOf(std::string_view params) {
  while (!params.empty()) {
    auto semi = params.find(';');
    std::string_view param = trim(params.substr(0, semi));
    params = semi == std::string_view::npos ? std::string_view() : params.substr(semi + 1);
    // Parameters other than q are skipped; the first q found decides.
    if (param.size() < 2 || (param[0] != 'q' && param[0] != 'Q') || param[1] != '=') continue;
    std::string value(trim(param.substr(2)));
    // Five characters are enough for "0.125"; "1.0000" has six and counts as 0.
    if (value.empty() || value.size() > 5 || value.find_first_not_of("0123456789.") != std::string::npos) return 0;
    return std::strtod(value.c_str(), nullptr);
  }
  return 1;
}

}  // namespace

bool acceptsGzip(std::string_view header) {
  // Stays unset until gzip is named, so "gzip;q=0, *" ends as false while "br, *" ends as true
  // through `any`. An empty header gives false.
  std::optional<bool> gzip;
  bool any = false;
  while (!header.empty()) {
    auto comma = header.find(',');
    std::string_view entry = header.substr(0, comma);
    header = comma == std::string_view::npos ? std::string_view() : header.substr(comma + 1);
    auto semi = entry.find(';');
    std::string coding = lower(trim(entry.substr(0, semi)));
    double q = semi == std::string_view::npos ? 1 : qualityOf(entry.substr(semi + 1));
    if (coding == "gzip" || coding == "x-gzip") gzip = q > 0;
    if (coding == "*") any = q > 0;
  }
  return gzip.value_or(any);
}

std::string gzipBytes(std::string_view data) {
  z_stream z{};
  // 15 window bits + 16: a gzip header and trailer around the deflate data.
  if (deflateInit2(&z, 6, Z_DEFLATED, 15 + 16, 8, Z_DEFAULT_STRATEGY) != Z_OK) throw std::runtime_error("deflateInit2");
  // deflateBound covers the worst case for this input, so one buffer suffices; it is cut to the
  // bytes written at the end.
  std::string out(deflateBound(&z, data.size()), '\0');
  z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.data()));
  z.avail_in = static_cast<uInt>(0);
  z.next_out = reinterpret_cast<Bytef*>(out.data());
  z.avail_out = static_cast<uInt>(0);
  // zlib counts in 32 bits; feed and drain in steps.
  constexpr std::size_t kStep = 1u << 30;
  std::size_t inLeft = data.size();
  std::size_t outLeft = out.size();
  int rc = Z_OK;
  while (rc != Z_STREAM_END) {
    if (z.avail_in == 0 && inLeft > 0) {
      z.avail_in = static_cast<uInt>(std::min(inLeft, kStep));
      inLeft -= z.avail_in;
    }
    if (z.avail_out == 0) {
      z.avail_out = static_cast<uInt>(std::min(outLeft, kStep));
      outLeft -= z.avail_out;
    }
    // Z_FINISH applies from the call that receives the last step; empty input finishes from the
    // first call.
    rc = deflate(&z, inLeft == 0 ? Z_FINISH : Z_NO_FLUSH);
    // Z_BUF_ERROR means only that no progress was possible; it is fatal once no output space is
    // left to hand out.
    bool stuck = rc == Z_BUF_ERROR && z.avail_out == 0 && outLeft == 0;
    if ((rc != Z_OK && rc != Z_STREAM_END && rc != Z_BUF_ERROR) || stuck) {
      deflateEnd(&z);
      throw std::runtime_error("deflate failed");
    }
  }
  out.resize(z.total_out);
  deflateEnd(&z);
  return out;
}

}  // namespace velmora::server
