// Sync keys: 256 random bits from the system's cryptographic source, handed out once as 64 hex
// digits and stored only as their SHA-256, which is compared in constant time.
#pragma once

#include <array>
#include <string>
#include <string_view>

namespace velmora::server {

using KeyHash = std::array<unsigned char, 32>;

/// A new key; throws when the system has no random bytes to give.
std::string newSyncKey();
KeyHash hashSyncKey(std::string_view key);
/// Compares every byte, whatever the first difference.
bool sameKeyHash(const KeyHash& a, const KeyHash& b);

}  // namespace velmora::server
