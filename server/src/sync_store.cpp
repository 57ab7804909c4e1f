/*
 * Keeps accounts, their devices and their synced data in one SQLite file, reached through two
 * connections: one for changes, under writeMutex_, and one for reads, under readMutex_. A device
 * registers, waits for approve() unless its email is new, and registers again to receive its key;
 * authenticate() then turns email and key into an account id and revision. A push stores the parts
 * and raises the revision, and pull() compares that revision with its cached answer, guarded by
 * cacheMutex_, to see whether the answer is still current.
 */
#include "sync_store.h"

#include <filesystem>

#include <nlohmann/json.hpp>

#include "account_rules.h"
#include "sync_keys.h"

namespace velmora::server {
namespace {

// One entry per schema version: kMigrations[i] takes the schema from version i to i + 1.
const char* const kMigrations[] = {
    R"sql(
CREATE TABLE accounts (
  id INTEGER PRIMARY KEY,
  email TEXT NOT NULL UNIQUE,
  created_at TEXT NOT NULL,
  revision INTEGER NOT NULL DEFAULT 0,
  updated_at TEXT
);
CREATE TABLE devices (
  account_id INTEGER NOT NULL REFERENCES accounts(id) ON DELETE CASCADE,
  device_id TEXT NOT NULL,
  device_type TEXT NOT NULL,
  key_hash BLOB,
  bound_at TEXT,
  requested_at TEXT,
  approved_at TEXT,
  PRIMARY KEY (account_id, device_id)
);
CREATE INDEX devices_pending ON devices(requested_at) WHERE requested_at IS NOT NULL;
CREATE TABLE sync_parts (
  account_id INTEGER NOT NULL REFERENCES accounts(id) ON DELETE CASCADE,
  name TEXT NOT NULL,
  body TEXT NOT NULL,
  bytes INTEGER NOT NULL,
  updated_at TEXT NOT NULL,
  device_id TEXT NOT NULL,
  PRIMARY KEY (account_id, name)
);
)sql",
};
constexpr int kMigrationCount = sizeof kMigrations / sizeof kMigrations[0];
// Keeps the index in migrate() inside the array: raising the schema version without adding an
// entry does not compile.
static_assert(kMigrationCount == kSyncSchemaVersion);

// Limit for the JSON text of all cached pull answers together.
constexpr std::size_t kPullCacheBytes = 256 * 1024 * 1024;
// Counted in bytes, not letters: 33 Cyrillic letters in UTF-8 take 66 bytes and are too long.
constexpr std::size_t kMaxPartNameBytes = 64;

std::string databasePath(const std::string& dataDir) {
  return (std::filesystem::path(dataDir) / kSyncDatabaseFile).string();
}

// Both settings belong to a connection, not to the file, so each of the two connections needs
// them. With WAL, NORMAL may lose the latest commits in a power cut but does not corrupt the
// database.
void configure(Database& db) {
  db.exec("PRAGMA foreign_keys = ON");
  db.exec("PRAGMA synchronous = NORMAL");
}

void migrate(Database& db) {
  // WAL lets the read connection work while a push holds the write lock. The mode is stored in the
  // file, so setting it on one connection is enough, but it cannot be changed inside a
  // transaction.
  db.exec("PRAGMA journal_mode = WAL");
  int version = 0;
  {
    Statement s(db.handle(), "PRAGMA user_version");
    if (s.step()) version = static_cast<int>(s.integer(0));
  }
  if (version > kSyncSchemaVersion) {
    throw SqliteError("the database has schema version " + std::to_string(version) + ", newer than this server's " +
                      std::to_string(kSyncSchemaVersion));
  }
  for (; version < kSyncSchemaVersion; ++version) {
    // The schema change and its version number commit together, so a failed step leaves the file
    // at the last complete version. A new file reports version 0, runs kMigrations[0] and becomes
    // version 1.
    Transaction t(db, true);
    db.exec(kMigrations[version]);
    db.exec(("PRAGMA user_version = " + std::to_string(version + 1)).c_str());
    t.commit();
  }
}

int boundDevices(Database& db, std::int64_t accountId) {
  Statement s(db.handle(), "SELECT count(*) FROM devices WHERE account_id = ? AND key_hash IS NOT NULL");
  s.bind(1, accountId);
  return s.step() ? static_cast<int>(s.integer(0)) : 0;
}

}  // namespace

SyncStore::SyncStore(const std::string& dataDir) : write_(databasePath(dataDir)), read_(databasePath(dataDir)) {
  configure(write_);
  migrate(write_);
  configure(read_);
}

// The first device of an unknown email creates the account and is bound at once. Any later
// registration, even from a device that already has a key, needs an approval, which is used up
// when the key is handed out.
RegisterOutcome SyncStore::registerDevice(const std::string& email, const std::string& deviceId,
                                          const std::string& deviceType) {
  std::lock_guard lock(writeMutex_);
  Transaction t(write_, true);
  std::string now = isoNow();
  std::optional<std::int64_t> accountId;
  {
    Statement s(write_.handle(), "SELECT id FROM accounts WHERE email = ?");
    s.bind(1, email);
    if (s.step()) accountId = s.integer(0);
  }

  // Gives the device a fresh key and commits. The key itself leaves only in the outcome, as the
  // table gets just its hash. Clearing both request times ends the approval, so the next
  // registration has to wait again. The devices are counted after the insert, so the number
  // includes this one.
  auto bind = [&](std::int64_t id) {
    std::string key = newSyncKey();
    KeyHash hash = hashSyncKey(key);
    Statement s(write_.handle(),
                "INSERT INTO devices (account_id, device_id, device_type, key_hash, bound_at) VALUES (?, ?, ?, ?, ?) "
                "ON CONFLICT (account_id, device_id) DO UPDATE SET device_type = excluded.device_type, "
                "key_hash = excluded.key_hash, bound_at = excluded.bound_at, requested_at = NULL, approved_at = NULL");
    s.bind(1, id).bind(2, deviceId).bind(3, deviceType).bindBlob(4, hash.data(), hash.size()).bind(5, now);
    s.run();
    RegisterOutcome outcome{RegisterOutcome::Kind::Bound, std::move(key), boundDevices(write_, id)};
    t.commit();
    return outcome;
  };

  if (!accountId) {
    Statement s(write_.handle(), "INSERT INTO accounts (email, created_at) VALUES (?, ?)");
    s.bind(1, email).bind(2, now);
    s.run();
    return bind(write_.lastInsertId());
  }

  bool requested = false;
  bool approved = false;
  {
    Statement s(write_.handle(), "SELECT requested_at, approved_at FROM devices WHERE account_id = ? AND device_id = ?");
    s.bind(1, *accountId).bind(2, deviceId);
    if (s.step()) {
      requested = !s.isNull(0);
      approved = !s.isNull(1);
    }
  }
  if (approved) return bind(*accountId);

  RegisterOutcome outcome{RegisterOutcome::Kind::Pending, {}, boundDevices(write_, *accountId)};
  // Asking again while waiting changes nothing: the first request time stays and the limit is not
  // checked again.
  if (!requested) {
    Statement count(write_.handle(), "SELECT count(*) FROM devices WHERE account_id = ? AND requested_at IS NOT NULL");
    count.bind(1, *accountId);
    // An approved device that has not yet fetched its key still has requested_at set, so it counts
    // towards the limit too.
    if (count.step() && count.integer(0) >= kMaxPendingPerAccount) {
      outcome.kind = RegisterOutcome::Kind::Refused;
      return outcome;
    }
    // For a device that is already bound, the conflict branch leaves key_hash alone, so its old
    // key keeps working until bind() replaces it.
    Statement s(write_.handle(),
                "INSERT INTO devices (account_id, device_id, device_type, requested_at) VALUES (?, ?, ?, ?) "
                "ON CONFLICT (account_id, device_id) DO UPDATE SET device_type = excluded.device_type, "
                "requested_at = excluded.requested_at");
    s.bind(1, *accountId).bind(2, deviceId).bind(3, deviceType).bind(4, now);
    s.run();
  }
  t.commit();
  return outcome;
}

// The revision returned with the id is what pull() later compares with its cache, so it has to be
// read anew for each request.
std::optional<AccountRef> SyncStore::authenticate(const std::string& email, const std::string& key) {
  static const KeyHash kNoAccount = hashSyncKey("no account has this hash");
  KeyHash presented = hashSyncKey(key);
  std::lock_guard lock(readMutex_);
  Statement s(read_.handle(),
              "SELECT a.id, a.revision, d.key_hash FROM accounts a "
              "LEFT JOIN devices d ON d.account_id = a.id AND d.key_hash IS NOT NULL WHERE a.email = ?");
  s.bind(1, email);
  std::optional<AccountRef> account;
  bool match = false;
  bool anyRow = false;
  // One row per bound device, all with the same id and revision because emails are unique. The
  // loop does not stop at a match, so the time taken does not show which device's key fitted.
  while (s.step()) {
    anyRow = true;
    account = AccountRef{s.integer(0), s.integer(1)};
    KeyHash stored = kNoAccount;
    std::string_view blob = s.blob(2);
    if (blob.size() == stored.size()) std::copy(blob.begin(), blob.end(), stored.begin());
    match = sameKeyHash(presented, stored) | match;
  }
  // No account: the same comparison, whose result cannot admit anyone.
  if (!anyRow && sameKeyHash(presented, kNoAccount)) match = false;
  if (!match) return std::nullopt;
  return account;
}

// Merges by name: parts that are not in this push stay as they were, and of two parts with the
// same name the later one wins. Returns an error text for the client, or an empty string on
// success; database failures throw.
std::string SyncStore::push(std::int64_t accountId, const std::vector<JsonMember>& parts, const std::string& deviceId) {
  for (const auto& part : parts) {
    if (part.name.empty() || part.name.size() > kMaxPartNameBytes) {
      return "имя раздела данных пустое или длиннее " + std::to_string(kMaxPartNameBytes) + " байт";
    }
  }
  {
    std::lock_guard lock(writeMutex_);
    Transaction t(write_, true);
    std::string now = isoNow();
    Statement upsert(write_.handle(),
                     "INSERT INTO sync_parts (account_id, name, body, bytes, updated_at, device_id) "
                     "VALUES (?, ?, ?, ?, ?, ?) ON CONFLICT (account_id, name) DO UPDATE SET body = excluded.body, "
                     "bytes = excluded.bytes, updated_at = excluded.updated_at, device_id = excluded.device_id");
    for (const auto& part : parts) {
      // buildPull() writes its own version member, so a stored one would appear twice in the
      // answer.
      if (part.name == "version") continue;
      upsert.bind(1, accountId).bind(2, part.name).bind(3, part.value);
      upsert.bind(4, static_cast<std::int64_t>(part.value.size())).bind(5, now).bind(6, deviceId);
      upsert.run();
      // SQLite refuses new parameters on a statement that has been stepped and not reset.
      upsert.reset();
    }
    // Counted after the upserts, since only then is it known how many names were new and how many
    // replaced stored ones.
    Statement count(write_.handle(), "SELECT count(*) FROM sync_parts WHERE account_id = ?");
    count.bind(1, accountId);
    if (count.step() && static_cast<std::size_t>(count.integer(0)) > kMaxSyncParts) {
      return "в данных больше " + std::to_string(kMaxSyncParts) + " разделов";  // rolled back
    }
    Statement bump(write_.handle(), "UPDATE accounts SET revision = revision + 1, updated_at = ? WHERE id = ?");
    bump.bind(1, now).bind(2, accountId);
    bump.run();
    t.commit();
  }
  // The raised revision already keeps pull() from serving the old answer; dropping it here frees
  // its memory. cachedBytes_ must stay the sum of the cached texts, so it changes with each entry
  // added or removed.
  std::lock_guard lock(cacheMutex_);
  if (auto at = pullCache_.find(accountId); at != pullCache_.end()) {
    cachedBytes_ -= at->second->json.size();
    pullCache_.erase(at);
  }
  return {};
}

std::shared_ptr<const PullBody> SyncStore::pull(const AccountRef& account) {
  {
    std::lock_guard lock(cacheMutex_);
    auto at = pullCache_.find(account.id);
    if (at != pullCache_.end() && at->second->revision == account.revision) return at->second;
  }
  // Built without cacheMutex_, so a large account does not hold up the pulls of others. The result
  // may be newer than the caller's revision: if authenticate() saw 7 and a push then made it 8,
  // the body carries 8 and is cached as 8.
  auto body = buildPull(account.id);
  std::lock_guard lock(cacheMutex_);
  auto& slot = pullCache_[account.id];
  // Another request has cached the same or a newer revision in the meantime; keep that one.
  if (slot && slot->revision >= body->revision) return body;
  if (slot) cachedBytes_ -= slot->json.size();
  slot.reset();
  // Larger than the whole cache: hand it out without caching instead of emptying the cache in
  // vain.
  if (body->json.size() > kPullCacheBytes) {
    pullCache_.erase(account.id);
    return body;
  }
  // Room for this one: drop others (any order; a dropped one is rebuilt on its next pull).
  for (auto it = pullCache_.begin(); it != pullCache_.end() && cachedBytes_ + body->json.size() > kPullCacheBytes;) {
    // With 200 MiB cached and a new text of 100 MiB, entries go until at most 156 MiB are left.
    // The account's own slot was emptied above, so it has no bytes to subtract and is stepped
    // over.
    if (it->second) cachedBytes_ -= it->second->json.size();
    it = it->first == account.id ? std::next(it) : pullCache_.erase(it);
  }
  pullCache_[account.id] = body;
  cachedBytes_ += body->json.size();
  return body;
}

// Assembles the answer as text and never parses the stored parts, so push() must be given valid
// JSON values.
std::shared_ptr<const PullBody> SyncStore::buildPull(std::int64_t accountId) {
  auto body = std::make_shared<PullBody>();
  std::lock_guard lock(readMutex_);
  Transaction t(read_, false);  // the account's revision and its documents from one snapshot
  std::string updatedAt = "null";
  {
    Statement s(read_.handle(), "SELECT revision, updated_at, "
                                "(SELECT coalesce(sum(bytes), 0) FROM sync_parts WHERE account_id = ?1) "
                                "FROM accounts WHERE id = ?1");
    s.bind(1, accountId);
    if (s.step()) {
      body->revision = s.integer(0);
      if (!s.isNull(1)) updatedAt = nlohmann::json(s.text(1)).dump();
      // Reserves the stored size plus some room for names and punctuation, so that a large text is
      // not copied again and again as it grows.
      body->json.reserve(static_cast<std::size_t>(s.integer(2)) + 4096);
    }
  }
  // The version member comes first, so each part can simply put a comma before itself. An account
  // without parts or pushes gives {"ok":true,"updatedAt":null,"data":{"version":1}}.
  body->json += R"({"ok":true,"updatedAt":)" + updatedAt + R"(,"data":{"version":1)";
  Statement s(read_.handle(), "SELECT name, body FROM sync_parts WHERE account_id = ? ORDER BY name");
  s.bind(1, accountId);
  while (s.step()) {
    body->json += ',';
    body->json += nlohmann::json(s.text(0)).dump();
    body->json += ':';
    body->json += s.textView(1);
  }
  body->json += "}}";
  t.commit();
  return body;
}

// Lists the oldest request first and leaves out approved devices that have not yet fetched their
// key. The last column is true for a device that already holds a key and is asking for a new one.
std::vector<PendingDevice> SyncStore::pendingDevices() {
  std::lock_guard lock(readMutex_);
  Statement s(read_.handle(),
              "SELECT a.email, d.device_id, d.device_type, d.requested_at, d.key_hash IS NOT NULL "
              "FROM devices d JOIN accounts a ON a.id = d.account_id "
              "WHERE d.requested_at IS NOT NULL AND d.approved_at IS NULL ORDER BY d.requested_at, a.email");
  std::vector<PendingDevice> pending;
  while (s.step()) pending.push_back({s.text(0), s.text(1), s.text(2), s.text(3), s.integer(4) != 0});
  return pending;
}

// Only marks the request as approved; the key is made when the device registers again. After that
// both times are cleared, so a second approve() reports NotPending, while one before it reports
// AlreadyApproved.
ApproveOutcome SyncStore::approve(const std::string& email, const std::string& deviceId) {
  std::lock_guard lock(writeMutex_);
  Transaction t(write_, true);
  std::optional<std::int64_t> accountId;
  {
    Statement s(write_.handle(), "SELECT id FROM accounts WHERE email = ?");
    s.bind(1, email);
    if (s.step()) accountId = s.integer(0);
  }
  if (!accountId) return ApproveOutcome::UnknownAccount;
  bool requested = false;
  bool approved = false;
  {
    Statement s(write_.handle(), "SELECT requested_at, approved_at FROM devices WHERE account_id = ? AND device_id = ?");
    s.bind(1, *accountId).bind(2, deviceId);
    if (s.step()) {
      requested = !s.isNull(0);
      approved = !s.isNull(1);
    }
  }
  if (approved) return ApproveOutcome::AlreadyApproved;
  if (!requested) return ApproveOutcome::NotPending;
  Statement s(write_.handle(), "UPDATE devices SET approved_at = ? WHERE account_id = ? AND device_id = ?");
  // bind() keeps only a pointer to the text, so the time needs a variable that lives until run()
  // is done.
  std::string now = isoNow();
  s.bind(1, now).bind(2, *accountId).bind(3, deviceId);
  s.run();
  t.commit();
  return ApproveOutcome::Approved;
}

}  // namespace velmora::server
