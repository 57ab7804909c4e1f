// Accounts, devices and the synced documents in one SQLite file under the data folder
// (velmora.sqlite3, WAL). The schema carries its version (PRAGMA user_version) and is migrated
// when the store opens; a file from a newer server is refused.
//
// Every device of an account holds a key of its own. The first device of a new e-mail gets one at
// once; another device is only recorded as pending until an operator approves it, and its next
// register then issues its key. So knowing an e-mail (and a device identifier, which other devices
// see) never yields a key.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "json_scan.h"
#include "sqlite_db.h"

namespace velmora::server {

inline constexpr int kSyncSchemaVersion = 1;
inline constexpr const char* kSyncDatabaseFile = "velmora.sqlite3";
/// Pending requests one account may collect before further ones are refused.
inline constexpr int kMaxPendingPerAccount = 16;
/// Documents (top-level members of a push's `data`) one account may hold.
inline constexpr std::size_t kMaxSyncParts = 64;

struct RegisterOutcome {
  enum class Kind { Bound, Pending, Refused } kind = Kind::Refused;
  std::string syncKey;  // Bound only
  int devices = 0;      // devices holding a key, after this request
};

struct AccountRef {
  std::int64_t id = 0;
  std::int64_t revision = 0;  // grows with every push
};

struct PendingDevice {
  std::string email;
  std::string deviceId;
  std::string deviceType;
  std::string requestedAt;
  bool bound = false;  // the device holds a key already and asked again
};

enum class ApproveOutcome { Approved, AlreadyApproved, NotPending, UnknownAccount };

/// The pull answer of one account at one revision, shared by every request that sends it.
struct PullBody {
  std::int64_t revision = 0;
  std::string json;
};

class SyncStore {
 public:
  /// Opens (creating) the database in `dataDir` and migrates it; throws SqliteError with the reason.
  explicit SyncStore(const std::string& dataDir);

  /// `email` normalised, device texts checked by the caller.
  RegisterOutcome registerDevice(const std::string& email, const std::string& deviceId, const std::string& deviceType);

  /// The account when `key` is one of its devices' keys. An unknown e-mail costs the same work as a
  /// wrong key, and every stored key of the account is compared in full.
  std::optional<AccountRef> authenticate(const std::string& email, const std::string& key);

  /// Stores each member of a push's `data` as the account's document of that name, replacing the
  /// one held before; `version` is not stored. Errors: an empty text, or a reason the push is refused.
  std::string push(std::int64_t accountId, const std::vector<JsonMember>& parts, const std::string& deviceId);

  /// The pull answer: {"ok":true,"updatedAt":…,"data":{"version":1, every stored document}}.
  std::shared_ptr<const PullBody> pull(const AccountRef& account);

  std::vector<PendingDevice> pendingDevices();
  ApproveOutcome approve(const std::string& email, const std::string& deviceId);

 private:
  std::shared_ptr<const PullBody> buildPull(std::int64_t accountId);

  std::mutex writeMutex_;
  Database write_;
  std::mutex readMutex_;
  Database read_;

  // Assembled pull answers by account, within a byte budget.
  std::mutex cacheMutex_;
  std::map<std::int64_t, std::shared_ptr<const PullBody>> pullCache_;
  std::size_t cachedBytes_ = 0;
};

}  // namespace velmora::server
