// The groups document of each account with its version. A save must name the version it was
// made from; a save made from an older one is refused with the current version, so two
// installations editing at once never overwrite each other unnoticed. With a database file the
// documents live in its table `live_favorites` (the sync storage's file, which the live side
// shares); without one they are kept in memory.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "live/live_identity.h"
#include "sqlite_db.h"

namespace velmora::server::live {

struct FavoritesLimits {
  int maxGroups = 10;
  int maxMembersPerGroup = 25;
};

struct SaveOutcome {
  enum class Kind { Saved, Conflict, Invalid, Failed } kind = Kind::Invalid;
  std::int64_t version = 0;  // Saved: the new version; Conflict: the current one
  std::string updatedAt;     // Saved
  std::string error;         // all but Saved
};

/// The document for a new account.
nlohmann::json emptyFavorites();

class FavoritesStore {
 public:
  /// `databasePath` empty: memory only. Throws SqliteError when the file cannot be opened.
  explicit FavoritesStore(const std::string& databasePath, FavoritesLimits limits = {});

  nlohmann::json load(AccountId account);
  SaveOutcome save(AccountId account, const nlohmann::json& document, const std::string& nowIso);
  const FavoritesLimits& limits() const { return limits_; }
  /// Every account's group with this id (ids are the groups' own, so rarely more than one).
  std::vector<std::pair<AccountId, nlohmann::json>> groupsWithId(const std::string& groupId);

 private:
  nlohmann::json held(AccountId account);  // under mutex_
  void store(AccountId account, const nlohmann::json& document);  // under mutex_

  FavoritesLimits limits_;
  std::mutex mutex_;
  std::unique_ptr<Database> db_;
  std::map<AccountId, nlohmann::json> memory_;
};

/// The document as stored: checked and normalised (members upper-cased without duplicates), or an error text.
std::string normaliseFavorites(const nlohmann::json& document, const FavoritesLimits& limits, nlohmann::json& out);

}  // namespace velmora::server::live
