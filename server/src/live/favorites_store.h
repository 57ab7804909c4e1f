// The groups document of each account with its version. A save must name the version it was
// made from; a save made from an older one is refused with the current version, so two
// installations editing at once never overwrite each other unnoticed. Documents are kept in
// memory and, with a data folder, one JSON file per account replaced atomically at every save.
#pragma once

#include <cstdint>
#include <map>
#include <mutex>
#include <string>

#include <nlohmann/json.hpp>

#include "live/live_identity.h"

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
  /// `folder` empty: memory only.
  explicit FavoritesStore(std::string folder, FavoritesLimits limits = {});

  nlohmann::json load(AccountId account);
  SaveOutcome save(AccountId account, const nlohmann::json& document, const std::string& nowIso);
  const FavoritesLimits& limits() const { return limits_; }

 private:
  nlohmann::json& held(AccountId account);  // under mutex_
  std::string fileOf(AccountId account) const;

  std::string folder_;
  FavoritesLimits limits_;
  std::mutex mutex_;
  std::map<AccountId, nlohmann::json> documents_;
};

/// The document as stored: checked and normalised (members upper-cased without duplicates), or an error text.
std::string normaliseFavorites(const nlohmann::json& document, const FavoritesLimits& limits, nlohmann::json& out);

}  // namespace velmora::server::live
