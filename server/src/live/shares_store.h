// GPX shares: a package sent to a group's members or to another device of the same account. The
// data is stored once; each recipient has an inbox row that its acknowledgement marks, so the
// share leaves that recipient's inbox while its data stays readable (for an import from the
// message) until it expires.
#pragma once

#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "live/messages_recipients.h"
#include "sqlite_db.h"

namespace velmora::server::live {

struct ShareLimits {
  std::size_t maxDataBytes = 10 * 1024 * 1024;
  std::int64_t retentionMs = 7LL * 24 * 3600 * 1000;
  std::int64_t maxBytesPerSender = 256LL * 1024 * 1024;  // stored data of one account's unexpired shares
};

enum class ShareKind { Group, Self };

struct NewShare {
  ShareKind kind = ShareKind::Group;
  AccountId senderAccount = 0;
  std::string senderDevice;
  std::string senderName;
  std::string clientId;
  std::string groupId;
  std::string groupName;
  std::string targetDevice;
  std::string targetName;
  std::string name;
  std::string type;
  std::string data;
  std::int64_t createdMs = 0;
};

struct StoredShare {
  enum class Kind { Stored, Repeated, OverQuota } kind = Kind::Stored;
  std::string shareId;
};

class ShareStore {
 public:
  explicit ShareStore(const std::string& databasePath, ShareLimits limits = {});

  StoredShare add(const NewShare& share, const std::vector<Recipient>& recipients);
  /// Unacknowledged shares of this kind for the reader (`device` empty: the account rows).
  nlohmann::json inbox(ShareKind kind, AccountId account, const std::string& device);
  /// The GPX text, for the sender's account and every account the share was delivered to.
  std::optional<std::string> data(ShareKind kind, const std::string& shareId, AccountId account);
  /// False when the reader has no unacknowledged row for the share.
  bool acknowledge(ShareKind kind, const std::string& shareId, AccountId account, const std::string& device);
  const ShareLimits& limits() const { return limits_; }

 private:
  ShareLimits limits_;
  std::mutex mutex_;
  std::unique_ptr<Database> db_;
};

/// True for a text that starts (after a byte-order mark, white space and an XML declaration or
/// comments) with a gpx element.
bool looksLikeGpx(const std::string& text);

}  // namespace velmora::server::live
