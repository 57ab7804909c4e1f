// The area download's file, written by the host as the tiles arrive: a command starts a download into
// a path the user chose in the save dialog (the path scope decides), the app scheme's /area-tile route
// puts tiles into it, and a command finishes it (renamed into place) or aborts it (nothing is left).
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <string>

#include "core/base/worker_pool.h"
#include "core/bridge/dispatcher.h"
#include "core/files/path_scope.h"
#include "core/offline/tile_writer.h"

namespace velmora::commands {

class AreaDownloads {
 public:
  explicit AreaDownloads(PathScope& scope) : scope_(scope) {}

  struct Begun {
    std::uint64_t id = 0;  // 0 on error
    std::string path;      // the resolved target
    std::string error;
  };
  // `variant` is "rmaps" or "osmand". The path must be allowed by the scope and end in ".sqlitedb".
  Begun begin(const std::string& path, const std::string& variant, std::int64_t minZoom, std::int64_t maxZoom);
  std::shared_ptr<offline::TileWriter> find(std::uint64_t id) const;
  // The writer leaves the registry; null when no download has that id.
  std::shared_ptr<offline::TileWriter> take(std::uint64_t id);

 private:
  PathScope& scope_;
  mutable std::mutex mutex_;
  std::uint64_t next_ = 1;
  std::map<std::uint64_t, std::shared_ptr<offline::TileWriter>> writers_;
};

// begin_area_download {path, variant, minZoom, maxZoom} → {id, path};
// finish_area_download {id} → {path, tiles}; abort_area_download {id} → whether one was running.
void registerAreaDownload(bridge::Registry& registry, AreaDownloads& downloads, WorkerPool& files);

}  // namespace velmora::commands
