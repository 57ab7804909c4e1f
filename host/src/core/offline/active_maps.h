// The maps switched on in this run, by file name in the maps folder. A map is opened once at
// activation; tile reads hold it by a shared pointer, so switching it off while a read runs is safe
// and the SQLite connection closes when the last reader lets go.
#pragma once

#include <filesystem>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

#include "core/offline/offline_map.h"

namespace velmora::offline {

struct ActiveMap {
  std::string name;  // the file name in the maps folder
  std::string id;    // the name as one address path segment
  std::unique_ptr<OfflineMap> map;
};

class ActiveMaps {
 public:
  explicit ActiveMaps(std::filesystem::path folder) : folder_(std::move(folder)) {}

  struct Activated {
    std::shared_ptr<ActiveMap> map;  // null on error
    std::string error;
  };
  // Opens `name` (a file name in the maps folder) unless it is already on; thread-safe, and the file
  // is opened outside the lock. A name that leads out of the folder is refused.
  Activated activate(std::string_view name);
  // False when the map was not on.
  bool deactivate(std::string_view name);
  // By the id of an address; null when no such map is on.
  std::shared_ptr<ActiveMap> find(std::string_view id) const;

  const std::filesystem::path& folder() const { return folder_; }

  // Every byte outside A–Z a–z 0–9 - . _ ~ as %XX, so the id never holds a separator.
  static std::string idOf(std::string_view name);
  // The name of an id; nullopt for a malformed escape or one that decodes to "/" or NUL.
  static std::optional<std::string> nameOf(std::string_view id);

 private:
  std::filesystem::path folder_;
  mutable std::mutex mutex_;
  std::map<std::string, std::shared_ptr<ActiveMap>, std::less<>> maps_;
};

}  // namespace velmora::offline
