// Writes a downloaded area into a new "sqlitedb" tile database as the tiles arrive, so a download
// never has to fit in memory. The database grows in a temporary file beside the chosen path and is
// renamed into place only when the download ends or is stopped: the final name never names a
// half-written file, and a crash leaves only the temporary file, which the next start removes.
//
// Layout written: `tiles (x, y, z, s, image)` with the primary key (x, y, z, s) and s = 0, rows
// counted from the north; `info (minzoom, maxzoom)` with one row holding the smallest and largest
// stored z (what RMaps-layout tools write: for RMaps 17 − highest and 17 − lowest zoom).
//
// Threading: every call takes the writer's mutex, so tiles may be put from any worker thread.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

struct sqlite3;
struct sqlite3_stmt;

namespace velmora::offline {

// RMaps (and Locus) store 17 − zoom in `z`; OsmAnd stores the zoom itself.
enum class ZoomVariant { RMaps, OsmAnd };

inline std::int64_t variantStoredZ(ZoomVariant variant, int zoom) { return variant == ZoomVariant::RMaps ? 17 - zoom : zoom; }

// Temporary files of downloads end in this suffix and start with a dot, so no map list shows them.
inline constexpr std::string_view kDownloadTempSuffix = ".vmd-download";

class TileWriter {
 public:
  struct Created {
    std::unique_ptr<TileWriter> writer;  // null on error
    std::string error;
  };
  // `target` is absolute and already checked by the caller; its folder must exist. Zooms 0–30, min ≤ max.
  static Created create(const std::filesystem::path& target, ZoomVariant variant, int minZoom, int maxZoom);

  ~TileWriter();  // an unfinished writer removes its temporary file
  TileWriter(const TileWriter&) = delete;
  TileWriter& operator=(const TileWriter&) = delete;

  enum class PutStatus { Stored, Duplicate, NotImage, OutOfRange, Closed, Error };
  struct Put {
    PutStatus status = PutStatus::Error;
    std::string error;
  };
  // One tile at web-map position (z, x, y). Bytes that are no PNG, JPEG, WebP or GIF are refused.
  Put put(int z, int x, int y, std::string_view bytes);

  struct Finished {
    bool ok = false;
    std::string error;
    std::int64_t tiles = 0;
  };
  // Commits, writes the `info` row from the stored tiles, closes, syncs and renames into place.
  Finished finish();
  // Closes and removes the temporary file; the target is left as it was.
  void abort();

  std::int64_t tiles() const;
  // Still taking tiles: neither finished nor aborted.
  bool open() const;
  const std::filesystem::path& target() const { return target_; }
  const std::filesystem::path& tempPath() const { return temp_; }

 private:
  TileWriter() = default;
  void closeLocked();
  bool execLocked(const char* sql, std::string& error);

  mutable std::mutex mutex_;
  std::filesystem::path target_;
  std::filesystem::path temp_;
  ZoomVariant variant_ = ZoomVariant::OsmAnd;
  int minZoom_ = 0, maxZoom_ = 0;
  sqlite3* db_ = nullptr;
  sqlite3_stmt* insert_ = nullptr;
  std::int64_t stored_ = 0;
  int sinceCommit_ = 0;
  bool done_ = false;
};

// Removes the temporary files of downloads a crash left in `folder` (not below it). Answers how many.
int removeStaleDownloads(const std::filesystem::path& folder);

}  // namespace velmora::offline
