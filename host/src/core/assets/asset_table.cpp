/*
 * Finds, unpacks and labels files that are built into the program as brotli data. A request path
 * goes through find to a table entry, and decompress turns that entry into a new string on each
 * call, with nothing cached. The media type depends on the path's extension alone, through the
 * lookup shared by mediaType and contentTypeHeader.
 */
#include "core/assets/asset_table.h"

#include <brotli/decode.h>

#include <algorithm>
#include <cctype>

namespace velmora::assets {

std::span<const EmbeddedAsset> all() { return {kEmbeddedAssets, kEmbeddedAssetCount}; }

// A linear, case-sensitive comparison of the whole path; nullptr means no such asset. The result
// points into the static table, so the caller does not free it.
const EmbeddedAsset* find(std::string_view path) {
  if (path.empty() || path == "/") path = "/index.html";
  for (const auto& a : all())
    if (path == a.path) return &a;
  return nullptr;
}

std::optional<std::string> decompress(const EmbeddedAsset& asset) {
  std::string out(asset.size, '\0');
  size_t outSize = asset.size;
  // An empty output buffer still needs a valid pointer for the decoder.
  uint8_t dummy = 0;
  uint8_t* dst = asset.size ? reinterpret_cast<uint8_t*>(out.data()) : &dummy;
  // outSize goes in as the buffer's capacity and comes back as the bytes produced, so output
  // shorter than recorded is refused too.
  if (BrotliDecoderDecompress(asset.compressedSize, asset.compressed, &outSize, dst) != BROTLI_DECODER_RESULT_SUCCESS ||
      outSize != asset.size)
    return std::nullopt;
  return out;
}

namespace {
struct TypeEntry {
  std::string_view ext, type;
  bool text;
};
constexpr TypeEntry kTypes[] = {
    {"html", "text/html", true},       {"htm", "text/html", true},         {"js", "text/javascript", true},
    {"mjs", "text/javascript", true},  {"css", "text/css", true},          {"json", "application/json", true},
    {"wasm", "application/wasm", false}, {"png", "image/png", false},      {"svg", "image/svg+xml", true},
    {"jpg", "image/jpeg", false},      {"jpeg", "image/jpeg", false},      {"ico", "image/x-icon", false},
    {"txt", "text/plain", true},
};
constexpr TypeEntry kDefault = {"", "application/octet-stream", false};

// The dot is sought only after the last slash, so "/v1.2/readme" gets the default type, as does a
// name like ".html" whose only dot comes first. "/a/LOGO.PNG" is lowered to "png" and matches.
const TypeEntry& lookup(std::string_view path) {
  auto slash = path.find_last_of('/');
  std::string_view name = slash == std::string_view::npos ? path : path.substr(slash + 1);
  auto dot = name.find_last_of('.');
  if (dot == std::string_view::npos || dot == 0) return kDefault;
  std::string ext(name.substr(dot + 1));
  std::transform(ext.begin(), ext.end(), ext.begin(), [](unsigned char c) { return std::tolower(c); });
  for (const auto& t : kTypes)
    if (t.ext == ext) return t;
  return kDefault;
}
}  // namespace

std::string_view mediaType(std::string_view path) { return lookup(path).type; }

std::string contentTypeHeader(std::string_view path) {
  const auto& t = lookup(path);
  std::string v(t.type);
  if (t.text) v += "; charset=utf-8";
  return v;
}

}  // namespace velmora::assets
