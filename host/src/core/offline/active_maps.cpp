/*
 * Keeps the opened maps in one mutex-guarded table keyed by file name. Activation looks the name
 * up, has its path checked and the file opened without the lock, then locks again to store the
 * result. Lookups by address first decode the id with nameOf, the inverse of idOf, and search the
 * same table for that name. Callers receive shared pointers, so removing an entry does not end the
 * use of a map already handed out.
 */
#include "core/offline/active_maps.h"

#include "core/offline/map_names.h"

namespace velmora::offline {
namespace {

int hexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

}  // namespace

std::string ActiveMaps::idOf(std::string_view name) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string out;
  // Bytes are taken unsigned so that c >> 4 stays within kHex: a space, 0x20, becomes "%20". '%'
  // is escaped too, so nameOf can undo the result exactly.
  for (unsigned char c : name) {
    const bool plain = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' ||
                       c == '.' || c == '_' || c == '~';
    if (plain) {
      out += char(c);
    } else {
      out += '%';
      out += kHex[c >> 4];
      out += kHex[c & 15];
    }
  }
  return out;
}

std::optional<std::string> ActiveMaps::nameOf(std::string_view id) {
  std::string out;
  for (std::size_t i = 0; i < id.size(); ++i) {
    char c = id[i];
    if (c == '%') {
      if (i + 2 >= id.size()) return std::nullopt;
      const int hi = hexValue(id[i + 1]), lo = hexValue(id[i + 2]);
      if (hi < 0 || lo < 0) return std::nullopt;
      c = char(hi * 16 + lo);
      i += 2;
    }
    // Tested after decoding, so "%2F" is refused just as a bare '/' is.
    if (c == '/' || c == '\0') return std::nullopt;
    out += c;
  }
  if (out.empty()) return std::nullopt;
  return out;
}

ActiveMaps::Activated ActiveMaps::activate(std::string_view name) {
  {
    std::lock_guard lock(mutex_);
    if (auto it = maps_.find(name); it != maps_.end()) return {it->second, {}};
  }
  // Bare names only: the key is the name the page lists, and no folder part can lead elsewhere.
  if (name.find('/') != std::string_view::npos) return {nullptr, "Карта вне папки карт: " + std::string(name)};
  MapPath checked = checkMapPath(folder_, name);
  if (!checked.path) return {nullptr, checked.error};
  OfflineMap::Opened opened = OfflineMap::open(*checked.path);
  if (!opened.map) {
    std::string error = openErrorText(opened.error);
    if (!opened.detail.empty()) error += ": " + opened.detail;
    return {nullptr, error};
  }
  // Declared before the lock, so an entry that loses the race is destroyed after unlocking.
  auto entry = std::make_shared<ActiveMap>(ActiveMap{std::string(name), idOf(name), std::move(opened.map)});
  std::lock_guard lock(mutex_);
  // Two activations of one name may race; the first to arrive stays, the other connection closes.
  auto [it, inserted] = maps_.emplace(entry->name, entry);
  return {it->second, {}};
}

bool ActiveMaps::deactivate(std::string_view name) {
  std::shared_ptr<ActiveMap> released;  // destroyed after the lock: closing never holds up lookups
  std::lock_guard lock(mutex_);
  auto it = maps_.find(name);
  if (it == maps_.end()) return false;
  released = std::move(it->second);
  maps_.erase(it);
  return true;
}

std::shared_ptr<ActiveMap> ActiveMaps::find(std::string_view id) const {
  std::optional<std::string> name = nameOf(id);
  if (!name) return nullptr;
  std::lock_guard lock(mutex_);
  auto it = maps_.find(*name);
  return it == maps_.end() ? nullptr : it->second;
}

}  // namespace velmora::offline
