// Messages between desktops and the crews' devices, kept in the sync storage's SQLite file (or in
// memory without one). Every message is stored once with one inbox row per recipient; a reader
// sees the rows of its account as a whole and of its own device. The cursor is the message's row
// number, so a reader asking "after" its last cursor gets each message once.
#pragma once

#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "live/messages_recipients.h"
#include "sqlite_db.h"

namespace velmora::server::live {

struct MessageLimits {
  std::size_t maxTextBytes = 16000;  // 4000 characters of any script
  std::int64_t retentionMs = 7LL * 24 * 3600 * 1000;  // older messages are deleted
  std::int64_t maxMessages = 200'000;                  // over all accounts; the oldest go first
  int pageSize = 200;                                  // messages per inbox answer
};

struct NewMessage {
  AccountId senderAccount = 0;
  std::string senderDevice;
  std::string senderName;
  std::string senderStatus;
  std::string clientId;  // may be empty
  bool group = true;
  std::string groupId;
  std::string groupName;
  std::string targetDevice;
  std::string targetName;
  std::string text;
  std::int64_t sentAtMs = 0;
};

struct StoredMessage {
  std::string messageId;
  bool repeated = false;  // the sender's client id was used before: nothing new was stored
};

struct InboxPage {
  nlohmann::json messages = nlohmann::json::array();
  std::int64_t cursor = 0;
};

class MessageStore {
 public:
  /// `databasePath` empty: memory only. Throws SqliteError.
  explicit MessageStore(const std::string& databasePath, MessageLimits limits = {});

  /// Stores the message for the sender and the recipients (in one transaction).
  StoredMessage add(const NewMessage& message, const std::vector<Recipient>& recipients);
  /// The reader's messages after the cursor, oldest first; `device` empty reads the account rows only.
  /// A cursor beyond the newest message (another server's, or a damaged one) reads from the start.
  InboxPage inbox(AccountId account, const std::string& device, std::int64_t after);
  const MessageLimits& limits() const { return limits_; }

 private:
  void expire(std::int64_t nowMs);  // under mutex_

  MessageLimits limits_;
  std::mutex mutex_;
  std::unique_ptr<Database> db_;
};

}  // namespace velmora::server::live
