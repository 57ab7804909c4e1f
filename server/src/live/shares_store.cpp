/*
 * Keeps shared GPX texts in SQLite, with one row per share and one inbox row per recipient. add()
 * turns a row number into a public id such as "sh42", and rowOf() turns that id back for data()
 * and acknowledge(). inbox() lists what a reader has not acknowledged yet, and acknowledge() marks
 * only that reader's row, so data() still finds the text. All four methods hold the same mutex
 * while they use the one database connection. Expired shares are deleted inside add(), so the age
 * of a share is not tested when it is read.
 */
#include "live/shares_store.h"

#include "live/device_registry.h"

namespace velmora::server::live {

namespace {

const char* kindText(ShareKind kind) { return kind == ShareKind::Group ? "group" : "self"; }

// Reverses the "sh" + number form that add() hands out: "sh42" gives 42, while "sh", "42" and
// "sh4x" give nullopt.
std::optional<std::int64_t> rowOf(const std::string& shareId) {
  // At most 20 characters leaves 18 digits, so the largest value is 999999999999999999, which fits
  // in 64 bits; the sum below therefore cannot overflow.
  if (shareId.size() < 3 || shareId.size() > 20 || shareId.rfind("sh", 0) != 0) return std::nullopt;
  std::int64_t value = 0;
  for (std::size_t i = 2; i < shareId.size(); ++i) {
    if (shareId[i] < '0' || shareId[i] > '9') return std::nullopt;
    value = value * 10 + (shareId[i] - '0');
  }
  return value;
}

}  // namespace

bool looksLikeGpx(const std::string& text) {
  // The byte-order mark takes three bytes in UTF-8; rfind with position 0 tests only the start of
  // the text.
  std::size_t at = text.rfind("\xEF\xBB\xBF", 0) == 0 ? 3 : 0;
  // Only the head is searched: a big document that is not GPX is not scanned to its end.
  std::size_t end = std::min(text.size(), at + 4096);
  while (at < end) {
    at = text.find_first_not_of(" \t\r\n", at);
    if (at == std::string::npos || at >= end) return false;
    if (text.compare(at, 4, "<gpx") == 0) {
      // The next character must end the element name, so "<gpx version" and "<gpx>" pass but
      // "<gpxdata>" does not. A text that stops right after "<gpx" is refused as well.
      return at + 4 < text.size() && std::string(" \t\r\n>").find(text[at + 4]) != std::string::npos;
    }
    if (text.compare(at, 2, "<?") == 0) {
      at = text.find("?>", at);
      if (at == std::string::npos) return false;
      // Steps past the closing mark, so the loop can meet more white space, another declaration or
      // a comment before the root element.
      at += 2;
    } else if (text.compare(at, 4, "<!--") == 0) {
      at = text.find("-->", at);
      if (at == std::string::npos) return false;
      at += 3;
    } else {
      return false;
    }
  }
  return false;
}

// An empty path gives a database in memory, which is gone when the store is destroyed.
ShareStore::ShareStore(const std::string& databasePath, ShareLimits limits)
    : limits_(limits), db_(std::make_unique<Database>(databasePath.empty() ? ":memory:" : databasePath)) {
  db_->exec("PRAGMA journal_mode = WAL");
  // SQLite enforces foreign keys only on connections that ask for it. Without this, deleting a
  // share would leave its inbox rows behind, because ON DELETE CASCADE would do nothing.
  db_->exec("PRAGMA foreign_keys = ON");
  db_->exec(
      "CREATE TABLE IF NOT EXISTS live_shares (id INTEGER PRIMARY KEY AUTOINCREMENT, kind TEXT NOT NULL, "
      "sender_account INTEGER NOT NULL, sender_device TEXT NOT NULL, sender_name TEXT NOT NULL, client_id TEXT NOT NULL, "
      "group_id TEXT NOT NULL, group_name TEXT NOT NULL, target_device TEXT NOT NULL, target_name TEXT NOT NULL, "
      "name TEXT NOT NULL, type TEXT NOT NULL, size INTEGER NOT NULL, data BLOB NOT NULL, created_at INTEGER NOT NULL)");
  // Backs the repeat check in add(): one sender cannot have two stored shares with the same client
  // id. Shares with an empty client id are outside the index, so any number of them may exist.
  db_->exec(
      "CREATE UNIQUE INDEX IF NOT EXISTS live_shares_client ON live_shares (sender_account, client_id) "
      "WHERE client_id <> ''");
  // The key starts with account and device, the two columns inbox() searches by, and allows one
  // row per reader and share.
  db_->exec(
      "CREATE TABLE IF NOT EXISTS live_share_inbox (share_id INTEGER NOT NULL REFERENCES live_shares(id) ON DELETE "
      "CASCADE, account_id INTEGER NOT NULL, device TEXT NOT NULL, acked INTEGER NOT NULL DEFAULT 0, "
      "PRIMARY KEY (account_id, device, share_id))");
}

// Stores the share and its inbox rows in one transaction. The order matters: first the repeat
// check, then expiry, then the quota, then the inserts. The Repeated and OverQuota results return
// before commit().
StoredShare ShareStore::add(const NewShare& s, const std::vector<Recipient>& recipients) {
  std::lock_guard lock(mutex_);
  Transaction transaction(*db_, true);
  // A client that sends again with the same client id gets the id of the first share, and nothing
  // is stored twice. This comes before the quota, so a repeat succeeds even for a sender who is at
  // the limit.
  if (!s.clientId.empty()) {
    Statement seen(db_->handle(), "SELECT id FROM live_shares WHERE sender_account = ? AND client_id = ?");
    seen.bind(1, s.senderAccount).bind(2, s.clientId);
    if (seen.step()) return {StoredShare::Kind::Repeated, "sh" + std::to_string(seen.integer(0))};
  }
  // Removes expired shares of every sender before the sum below, so they do not count against the
  // quota. With the default retention of 604800000 ms, a share exactly seven days old stays and
  // one a millisecond older goes.
  Statement old(db_->handle(), "DELETE FROM live_shares WHERE created_at < ?");
  old.bind(1, s.createdMs - limits_.retentionMs);
  old.run();
  // SUM over no rows is NULL in SQL; COALESCE makes it 0 for a sender without shares.
  Statement used(db_->handle(), "SELECT COALESCE(SUM(size), 0) FROM live_shares WHERE sender_account = ?");
  used.bind(1, s.senderAccount);
  used.step();
  // Reaching the limit exactly is allowed: with 256 MiB, 250 MiB stored plus 6 MiB passes, and one
  // byte more is OverQuota.
  if (used.integer(0) + static_cast<std::int64_t>(s.data.size()) > limits_.maxBytesPerSender) {
    return {StoredShare::Kind::OverQuota, {}};
  }
  Statement insert(db_->handle(),
                   "INSERT INTO live_shares (kind, sender_account, sender_device, sender_name, client_id, group_id, "
                   "group_name, target_device, target_name, name, type, size, data, created_at) "
                   "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)");
  insert.bind(1, kindText(s.kind)).bind(2, s.senderAccount).bind(3, s.senderDevice).bind(4, s.senderName);
  insert.bind(5, s.clientId).bind(6, s.groupId).bind(7, s.groupName).bind(8, s.targetDevice).bind(9, s.targetName);
  insert.bind(10, s.name).bind(11, s.type).bind(12, static_cast<std::int64_t>(s.data.size()));
  insert.bindBlob(13, s.data.data(), s.data.size()).bind(14, s.createdMs);
  insert.run();
  // Must be read before the inbox inserts, since each of those changes SQLite's last inserted row
  // id.
  std::int64_t id = db_->lastInsertId();
  // OR IGNORE lets the same recipient appear twice in the list and still get a single row.
  Statement row(db_->handle(), "INSERT OR IGNORE INTO live_share_inbox (share_id, account_id, device) VALUES (?, ?, ?)");
  for (const auto& r : recipients) {
    row.bind(1, id).bind(2, r.account).bind(3, r.device);
    row.run();
    // The statement is prepared once and has to be reset before it can run with the next
    // recipient.
    row.reset();
  }
  transaction.commit();
  return {StoredShare::Kind::Stored, "sh" + std::to_string(id)};
}

// Lists the shares oldest first, since ids grow with each insert. A reader with nothing waiting
// gets an empty array, not null.
nlohmann::json ShareStore::inbox(ShareKind kind, AccountId account, const std::string& device) {
  std::lock_guard lock(mutex_);
  Statement s(db_->handle(),
              "SELECT s.id, s.sender_device, s.sender_name, s.group_id, s.group_name, s.target_device, s.target_name, "
              "s.name, s.type, s.size, s.created_at FROM live_share_inbox i JOIN live_shares s ON s.id = i.share_id "
              "WHERE i.account_id = ? AND i.device = ? AND i.acked = 0 AND s.kind = ? ORDER BY s.id");
  s.bind(1, account).bind(2, device).bind(3, kindText(kind));
  nlohmann::json list = nlohmann::json::array();
  while (s.step()) {
    nlohmann::json entry = {{"shareId", "sh" + std::to_string(s.integer(0))},
                            {"senderUniqueId", s.text(1)},
                            {"senderDeviceId", s.text(1)},
                            {"senderName", s.text(2)},
                            {"senderDeviceName", s.text(2)},
                            {"name", s.text(7)},
                            {"type", s.text(8)},
                            {"size", s.integer(9)},
                            {"timestamp", isoTime(s.integer(10))}};
    // The kind decides which pair of members is sent: the group for group shares, the target
    // device for shares within one account.
    if (kind == ShareKind::Group) {
      entry["groupId"] = s.text(3);
      entry["groupName"] = s.text(4);
    } else {
      entry["targetDeviceId"] = s.text(5);
      entry["targetDeviceName"] = s.text(6);
    }
    list.push_back(std::move(entry));
  }
  return list;
}

// Malformed id, unknown share, other kind and an account without access all give nullopt, so a
// caller cannot tell them apart.
std::optional<std::string> ShareStore::data(ShareKind kind, const std::string& shareId, AccountId account) {
  auto row = rowOf(shareId);
  if (!row) return std::nullopt;
  std::lock_guard lock(mutex_);
  // The inbox test ignores both acked and device: any device of a receiving account can read the
  // text, also after an acknowledgement.
  Statement s(db_->handle(),
              "SELECT data FROM live_shares s WHERE s.id = ? AND s.kind = ? AND (s.sender_account = ? OR EXISTS "
              "(SELECT 1 FROM live_share_inbox i WHERE i.share_id = s.id AND i.account_id = ?))");
  s.bind(1, *row).bind(2, kindText(kind)).bind(3, account).bind(4, account);
  if (!s.step()) return std::nullopt;
  return std::string(s.blob(0));
}

bool ShareStore::acknowledge(ShareKind kind, const std::string& shareId, AccountId account, const std::string& device) {
  auto row = rowOf(shareId);
  if (!row) return false;
  std::lock_guard lock(mutex_);
  // The acked = 0 condition makes a second acknowledgement change no row and so return false.
  // Inbox rows hold no kind, hence the lookup in live_shares.
  Statement s(db_->handle(),
              "UPDATE live_share_inbox SET acked = 1 WHERE share_id = ? AND account_id = ? AND device = ? AND acked = 0 "
              "AND share_id IN (SELECT id FROM live_shares WHERE kind = ?)");
  s.bind(1, *row).bind(2, account).bind(3, device).bind(4, kindText(kind));
  s.run();
  // Still under the lock, so the count belongs to the update above and not to another thread's
  // statement.
  return db_->changes() > 0;
}

}  // namespace velmora::server::live
