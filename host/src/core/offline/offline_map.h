// One offline map file opened read-only with SQLite: its layout recognised once at open, its tiles
// answered through prepared statements.
//
// Threading: the connection is opened without SQLite's own mutexes; every call on one map takes the
// map's mutex, so a map may be used from any worker thread, one call at a time, while different maps
// run in parallel. A tile read holds the mutex for one indexed lookup.
//
// The file is opened `immutable`: no locks, no journal or WAL probing, nothing created beside it. The
// file must therefore not change while open (maps are complete copies in the maps folder; a writer must
// replace a file by rename, never rewrite it in place). A file deleted while open stays readable through
// the open descriptor (Linux keeps the inode until the map is closed), so reads go on answering the
// deleted map's tiles until it is switched off; its disk space is freed at close.
#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "core/offline/zoom_storage.h"

struct sqlite3;
struct sqlite3_stmt;

namespace velmora::offline {

enum class Layout { MBTiles, SqliteDb };

enum class OpenError { None, Missing, Unreadable, Empty, NotSqlite, Truncated, UnknownLayout, UnreadableInfo, Damaged };

// The user-facing reason for an open error (shown after "Ошибка загрузки карты: ").
const char* openErrorText(OpenError error);

struct Bounds {
  double west = 0, south = 0, east = 0, north = 0;
};

struct MapInfo {
  Layout layout = Layout::SqliteDb;
  int minZoom = 1, maxZoom = 18;
  std::string mime = "image/png";  // of the first stored tile when it is an image, else the layout's rule
  // MBTiles
  bool tmsRows = true;
  std::optional<Bounds> bounds;  // metadata `bounds`, when readable
  std::optional<int> metadataMinZoom, metadataMaxZoom;
  // sqlitedb
  ZoomStorage zoomStorage = ZoomStorage::Plain;
  ZoomBasis zoomBasis = ZoomBasis::StoredZ;
  bool hasS = false;
};

struct Tile {
  enum class Status { Found, Missing, NotImage, Error };
  Status status = Status::Missing;
  std::string bytes;  // when Found (or NotImage, the stored bytes)
  std::string mime;   // when Found
  std::string error;  // when Error
};

class OfflineMap {
 public:
  struct Opened {
    std::unique_ptr<OfflineMap> map;  // null on error
    OpenError error = OpenError::None;
    std::string detail;  // SQLite's message, when it had one
  };
  static Opened open(const std::filesystem::path& path);

  ~OfflineMap();
  OfflineMap(const OfflineMap&) = delete;
  OfflineMap& operator=(const OfflineMap&) = delete;

  const MapInfo& info() const { return info_; }
  const std::filesystem::path& path() const { return path_; }

  // The tile at web-map position (z, x, y), rows counted from the north.
  Tile tile(int z, int x, int y);
  bool hasTile(int z, int x, int y);

 private:
  OfflineMap() = default;
  // Binds the position to `stmt` as the layout stores it; false when it cannot be stored at all.
  bool bindPosition(sqlite3_stmt* stmt, int z, int x, int y) const;

  std::filesystem::path path_;
  MapInfo info_;
  std::mutex mutex_;
  sqlite3* db_ = nullptr;
  sqlite3_stmt* tileStmt_ = nullptr;
  sqlite3_stmt* existsStmt_ = nullptr;
};

}  // namespace velmora::offline
