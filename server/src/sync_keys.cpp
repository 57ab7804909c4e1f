/*
 * Makes sync keys, hashes them and compares the hashes; what gets hashed is the key's text, not
 * the 32 bytes behind it.
 */
#include "sync_keys.h"

#include <openssl/crypto.h>
#include <openssl/rand.h>
#include <openssl/sha.h>

#include <stdexcept>

namespace velmora::server {

std::string newSyncKey() {
  unsigned char bytes[32];
  if (RAND_bytes(bytes, sizeof bytes) != 1) throw std::runtime_error("no random bytes for a sync key");
  static constexpr char kHex[] = "0123456789abcdef";
  std::string key;
  key.reserve(2 * sizeof bytes);
  // High half first: the byte 0xA7 becomes "a7", so 32 bytes give 64 digits.
  for (unsigned char b : bytes) {
    key += kHex[b >> 4];
    key += kHex[b & 15];
  }
  // A plain memset of a buffer that is not read again could be optimised away.
  OPENSSL_cleanse(bytes, sizeof bytes);
  return key;
}

KeyHash hashSyncKey(std::string_view key) {
  KeyHash hash{};
  SHA256(reinterpret_cast<const unsigned char*>(key.data()), key.size(), hash.data());
  return hash;
}

bool sameKeyHash(const KeyHash& a, const KeyHash& b) { return CRYPTO_memcmp(a.data(), b.data(), a.size()) == 0; }

}  // namespace velmora::server
