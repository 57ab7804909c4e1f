/*
 * Keeps messages in SQLite: one row per message and one inbox row for each distinct account and
 * device it reaches. add clears old messages and writes both kinds of row in one transaction;
 * inbox joins them and pages forward by message id. One mutex serializes both methods on the
 * single connection, and expire relies on add holding it.
 */
#include "live/messages_store.h"

namespace velmora::server::live {

// An empty path opens an in-memory database, whose messages vanish with this object.
MessageStore::MessageStore(const std::string& databasePath, MessageLimits limits)
    : limits_(limits), db_(std::make_unique<Database>(databasePath.empty() ? ":memory:" : databasePath)) {
  db_->exec("PRAGMA journal_mode = WAL");
  // SQLite enforces foreign keys per connection and by default not at all; without this line,
  // deleting a message would leave its inbox rows behind.
  db_->exec("PRAGMA foreign_keys = ON");
  // AUTOINCREMENT keeps the ids of deleted messages from being used again. Readers' cursors depend
  // on ids that only grow.
  db_->exec(
      "CREATE TABLE IF NOT EXISTS live_messages (id INTEGER PRIMARY KEY AUTOINCREMENT, sender_account INTEGER NOT NULL, "
      "sender_device TEXT NOT NULL, sender_name TEXT NOT NULL, sender_status TEXT NOT NULL, client_id TEXT NOT NULL, "
      "scope TEXT NOT NULL, group_id TEXT NOT NULL, group_name TEXT NOT NULL, target_device TEXT NOT NULL, "
      "target_name TEXT NOT NULL, text TEXT NOT NULL, sent_at INTEGER NOT NULL)");
  // A client id is unique per sending account. Empty ones are exempt, so any number of messages
  // may go without.
  db_->exec(
      "CREATE UNIQUE INDEX IF NOT EXISTS live_messages_client ON live_messages (sender_account, client_id) "
      "WHERE client_id <> ''");
  db_->exec("CREATE INDEX IF NOT EXISTS live_messages_time ON live_messages (sent_at)");
  db_->exec(
      "CREATE TABLE IF NOT EXISTS live_message_inbox (message_id INTEGER NOT NULL REFERENCES live_messages(id) "
      "ON DELETE CASCADE, account_id INTEGER NOT NULL, device TEXT NOT NULL, PRIMARY KEY (account_id, device, message_id))");
}

void MessageStore::expire(std::int64_t nowMs) {
  Statement old(db_->handle(), "DELETE FROM live_messages WHERE sent_at < ?");
  old.bind(1, nowMs - limits_.retentionMs);
  old.run();
  // Keeps the newest maxMessages rows. With a limit of 3 and ids 1 to 5, skipping 5, 4 and 3 finds
  // 2, so 1 and 2 go. With no more rows than the limit, the subquery is NULL and nothing is
  // deleted.
  Statement over(db_->handle(),
                 "DELETE FROM live_messages WHERE id <= (SELECT id FROM live_messages ORDER BY id DESC LIMIT 1 OFFSET ?)");
  over.bind(1, limits_.maxMessages);
  over.run();
}

StoredMessage MessageStore::add(const NewMessage& m, const std::vector<Recipient>& recipients) {
  std::lock_guard lock(mutex_);
  Transaction transaction(*db_, true);
  if (!m.clientId.empty()) {
    // A retry after a lost answer names the same client id: it gets the stored message back.
    Statement seen(db_->handle(), "SELECT id FROM live_messages WHERE sender_account = ? AND client_id = ?");
    seen.bind(1, m.senderAccount).bind(2, m.clientId);
    // Nothing has been written yet, so leaving without a commit loses nothing, and a retry does
    // not trigger expire.
    if (seen.step()) return {"m" + std::to_string(seen.integer(0)), true};
  }
  expire(m.sentAtMs);
  Statement insert(db_->handle(),
                   "INSERT INTO live_messages (sender_account, sender_device, sender_name, sender_status, client_id, "
                   "scope, group_id, group_name, target_device, target_name, text, sent_at) "
                   "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)");
  insert.bind(1, m.senderAccount).bind(2, m.senderDevice).bind(3, m.senderName).bind(4, m.senderStatus);
  insert.bind(5, m.clientId).bind(6, m.group ? "group" : "direct").bind(7, m.groupId).bind(8, m.groupName);
  insert.bind(9, m.targetDevice).bind(10, m.targetName).bind(11, m.text).bind(12, m.sentAtMs);
  insert.run();
  std::int64_t id = db_->lastInsertId();
  // OR IGNORE absorbs duplicates, such as a device listed twice in a group or a sender who is also
  // a recipient.
  Statement row(db_->handle(), "INSERT OR IGNORE INTO live_message_inbox (message_id, account_id, device) VALUES (?, ?, ?)");
  auto deliver = [&](AccountId account, const std::string& device) {
    row.bind(1, id).bind(2, account).bind(3, device);
    row.run();
    // A statement that has run must be reset before it can take the next recipient's values.
    row.reset();
  };
  // The sender's own row lets the sending device read the message back as outgoing.
  deliver(m.senderAccount, m.senderDevice);
  for (const auto& r : recipients) deliver(r.account, r.device);
  transaction.commit();
  return {"m" + std::to_string(id), false};
}

InboxPage MessageStore::inbox(AccountId account, const std::string& device, std::int64_t after) {
  std::lock_guard lock(mutex_);
  InboxPage page;
  Statement newest(db_->handle(), "SELECT COALESCE(MAX(id), 0) FROM live_messages");
  newest.step();
  std::int64_t head = newest.integer(0);
  if (after > head || after < 0) after = 0;
  // When nothing new is found, the reader gets its own position back.
  page.cursor = after;
  // DISTINCT matters when one message has both an account row and a device row for the same
  // reader: the join finds it twice, the page shows it once.
  Statement s(db_->handle(),
              "SELECT DISTINCT m.id, m.sender_account, m.sender_device, m.sender_name, m.sender_status, m.client_id, "
              "m.scope, m.group_id, m.group_name, m.target_device, m.target_name, m.text, m.sent_at "
              "FROM live_message_inbox i JOIN live_messages m ON m.id = i.message_id "
              "WHERE i.account_id = ? AND (i.device = '' OR i.device = ?) AND m.id > ? ORDER BY m.id LIMIT ?");
  s.bind(1, account).bind(2, device).bind(3, after).bind(4, static_cast<std::int64_t>(limits_.pageSize));
  while (s.step()) {
    // A reader that names no device sees everything as incoming, even messages from its own
    // account.
    bool outgoing = s.integer(1) == account && !device.empty() && s.text(2) == device;
    nlohmann::json item = {{"messageId", "m" + std::to_string(s.integer(0))},
                           {"scope", s.text(6)},
                           {"direction", outgoing ? "outgoing" : "incoming"},
                           {"senderUniqueId", s.text(2)},
                           {"senderName", s.text(3)},
                           {"senderStatusCode", s.isNull(4) || s.textView(4).empty() ? nlohmann::json() : nlohmann::json(s.text(4))},
                           {"text", s.text(11)},
                           {"sentAt", s.integer(12)}};
    if (!s.textView(5).empty()) item["clientMessageId"] = s.text(5);
    if (s.text(6) == "group") {
      item["groupId"] = s.text(7);
      item["groupName"] = s.text(8);
    } else {
      item["targetUniqueId"] = s.text(9);
      item["targetName"] = s.text(10);
    }
    page.messages.push_back(std::move(item));
    // The cursor ends at the last id on the page, so a full page continues without a gap: after
    // ids 1 to 200, the next request asks for ids above 200.
    page.cursor = s.integer(0);
  }
  return page;
}

}  // namespace velmora::server::live
