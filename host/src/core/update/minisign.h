// minisign signatures (Ed25519): public keys and signature files as minisign writes them, both
// signature forms (the message itself, "Ed", or its BLAKE2b-512 digest, "ED"), and the signature
// over the trusted comment. Nothing downloaded is used before verify...() says it is genuine.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace velmora::update {

struct PublicKey {
  std::array<unsigned char, 8> keyId{};
  std::array<unsigned char, 32> key{};
};

struct Signature {
  bool prehashed = false;  // "ED": the signature covers the BLAKE2b-512 digest of the file
  std::array<unsigned char, 8> keyId{};
  std::array<unsigned char, 64> signature{};
  std::string trustedComment;
  std::array<unsigned char, 64> globalSignature{};  // over signature || trusted comment
};

// Accept the file text, or the base64 encoding of the file (as settings and manifests carry it).
// On failure `error` says why.
std::optional<PublicKey> parsePublicKey(std::string_view text, std::string* error);
std::optional<Signature> parseSignature(std::string_view text, std::string* error);

// nullopt when genuine, else the reason.
std::optional<std::string> verifyBytes(const PublicKey& key, const Signature& sig, std::string_view data);
std::optional<std::string> verifyFile(const PublicKey& key, const Signature& sig, const std::string& path);

std::string keyIdHex(const std::array<unsigned char, 8>& id);

}  // namespace velmora::update
