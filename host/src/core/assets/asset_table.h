// The embedded asset table: request path -> brotli-compressed bytes, decompressed per request.
#pragma once

#include <cstddef>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace velmora::assets {

struct EmbeddedAsset {
  const char* path;  // "/index.html"
  const unsigned char* compressed;
  std::size_t compressedSize;
  std::size_t size;  // decompressed size
};

extern const EmbeddedAsset kEmbeddedAssets[];
extern const std::size_t kEmbeddedAssetCount;

std::span<const EmbeddedAsset> all();

// Looks a request path up; "/" and "" mean the document. Query and fragment are not part of it.
const EmbeddedAsset* find(std::string_view path);

// nullopt when the stored bytes do not decode to the recorded size.
std::optional<std::string> decompress(const EmbeddedAsset& asset);

// Media type for the path's extension, without parameters ("text/html").
std::string_view mediaType(std::string_view path);
// Value of the Content-Type header: text types carry their charset.
std::string contentTypeHeader(std::string_view path);

}  // namespace velmora::assets
