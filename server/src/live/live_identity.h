// Who is asking: the account behind the identity headers of a live request. The live side has no
// accounts of its own; it asks the sync storage through this one function.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

namespace httplib {
struct Request;
}

namespace velmora::server::live {

using AccountId = std::int64_t;

/// The account whose e-mail and sync key these are, or nothing (also for empty values).
using AccountCheck = std::function<std::optional<AccountId>(const std::string& email, const std::string& key)>;

/// Reads "X-Sync-Email" and "X-Sync-Key" and asks `check`; nothing when either is missing.
std::optional<AccountId> requestAccount(const httplib::Request& req, const AccountCheck& check);

}  // namespace velmora::server::live
