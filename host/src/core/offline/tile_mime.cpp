/*
 * Compares a tile's leading bytes with known image signatures.
 */
#include "core/offline/tile_mime.h"

namespace velmora::offline {

std::optional<std::string_view> imageMimeOf(std::string_view b) {
  using namespace std::string_view_literals;
  if (b.starts_with("\x89PNG\r\n\x1a\n"sv)) return "image/png";
  if (b.starts_with("\xff\xd8\xff"sv)) return "image/jpeg";
  // Bytes 4 to 7 hold the RIFF size, which varies, so they are skipped.
  if (b.size() >= 12 && b.starts_with("RIFF"sv) && b.substr(8, 4) == "WEBP"sv) return "image/webp";
  if (b.starts_with("GIF87a"sv) || b.starts_with("GIF89a"sv)) return "image/gif";
  return std::nullopt;
}

}  // namespace velmora::offline
