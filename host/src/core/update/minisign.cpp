/*
 * Decodes minisign public keys and signatures into fixed-size arrays and checks data against them
 * with libsodium. Both parsers unwrap the text, split it into lines and decode the base64
 * payloads, whose lengths are checked before any bytes are copied. Both verify functions begin
 * with the key id and the trusted comment, then check either the message itself or its 64-byte
 * digest, as the signature's prehashed flag says.
 */
#include "core/update/minisign.h"

#include <fcntl.h>
#include <sodium.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <cstring>
#include <vector>

#include "core/base/base64.h"

namespace velmora::update {
namespace {

// The result is a view into the caller's text. The casts matter because isspace is undefined for
// negative char values.
std::string_view trim(std::string_view s) {
  while (!s.empty() && std::isspace(static_cast<unsigned char>(s.front()))) s.remove_prefix(1);
  while (!s.empty() && std::isspace(static_cast<unsigned char>(s.back()))) s.remove_suffix(1);
  return s;
}

// The views point into text, so the caller must keep that string alive; both parsers hold it in a
// local. Trailing blank lines are dropped to keep the line count exact: "a\r\nb\n" gives "a" and
// "b".
std::vector<std::string_view> lines(std::string_view text) {
  std::vector<std::string_view> out;
  std::size_t start = 0;
  // Running to i == size treats the end of the text as a line break, so a last line without a
  // newline is kept.
  for (std::size_t i = 0; i <= text.size(); ++i)
    if (i == text.size() || text[i] == '\n') {
      std::string_view line = text.substr(start, i - start);
      if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
      out.push_back(line);
      start = i + 1;
    }
  while (!out.empty() && trim(out.back()).empty()) out.pop_back();
  return out;
}

// The text as minisign wrote it: either given as is, or base64 of it.
std::string fileText(std::string_view text) {
  text = trim(text);
  if (text.starts_with("untrusted comment:")) return std::string(text);
  // Whitespace inside the base64 is removed before decoding, so wrapped text is accepted too.
  std::string compact;
  for (char c : text)
    if (!std::isspace(static_cast<unsigned char>(c))) compact += c;
  auto decoded = base64Decode(compact);
  if (decoded && decoded->starts_with("untrusted comment:")) return *decoded;
  // Text in neither form is passed on unchanged. A bare key line therefore still parses as a
  // public key, while a bare signature line fails the four-line check.
  return std::string(text);
}

bool sodiumReady() {
  // The static runs sodium_init once, even with several threads. It returns 1 when the library was
  // already initialised, hence the test for >= 0.
  static const bool ready = sodium_init() >= 0;
  return ready;
}

}  // namespace

// Walks from the last byte to the first: the bytes 01 02 03 04 05 06 07 08 give
// "0807060504030201".
std::string keyIdHex(const std::array<unsigned char, 8>& id) {
  static const char* hex = "0123456789ABCDEF";
  std::string out;
  // minisign prints the id as a little-endian number.
  for (int i = 7; i >= 0; --i) {
    out += hex[id[static_cast<std::size_t>(i)] >> 4];
    out += hex[id[static_cast<std::size_t>(i)] & 15];
  }
  return out;
}

std::optional<PublicKey> parsePublicKey(std::string_view text, std::string* error) {
  std::string file = fileText(text);
  auto ls = lines(file);
  std::string_view keyLine;
  for (auto l : ls)
    if (!l.starts_with("untrusted comment:") && !trim(l).empty()) {
      keyLine = trim(l);
      break;
    }
  auto raw = base64Decode(keyLine);
  // 42 bytes are 2 of algorithm, 8 of key id and 32 of key. The size is tested first, so the
  // copies below stay inside the buffer.
  if (!raw || raw->size() != 42 || raw->compare(0, 2, "Ed") != 0) {
    *error = "The update public key is not a minisign public key";
    return std::nullopt;
  }
  PublicKey key;
  std::memcpy(key.keyId.data(), raw->data() + 2, 8);
  std::memcpy(key.key.data(), raw->data() + 10, 32);
  return key;
}

std::optional<Signature> parseSignature(std::string_view text, std::string* error) {
  std::string file = fileText(text);
  auto ls = lines(file);
  // untrusted comment, signature, trusted comment, global signature
  if (ls.size() != 4 || !ls[0].starts_with("untrusted comment:") || !ls[2].starts_with("trusted comment: ")) {
    *error = "The update signature is not a minisign signature";
    return std::nullopt;
  }
  auto raw = base64Decode(trim(ls[1]));
  auto global = base64Decode(trim(ls[3]));
  // 74 bytes are 2 of algorithm, 8 of key id and 64 of signature; the global signature is 64 bytes
  // with no header.
  if (!raw || raw->size() != 74 || !global || global->size() != 64) {
    *error = "The update signature is not a minisign signature";
    return std::nullopt;
  }
  Signature sig;
  // The two algorithm marks differ only in the case of the second letter, so the comparison must
  // stay case-sensitive.
  if (raw->compare(0, 2, "Ed") == 0)
    sig.prehashed = false;
  else if (raw->compare(0, 2, "ED") == 0)
    sig.prehashed = true;
  else {
    *error = "The update signature uses an unknown algorithm";
    return std::nullopt;
  }
  std::memcpy(sig.keyId.data(), raw->data() + 2, 8);
  std::memcpy(sig.signature.data(), raw->data() + 10, 64);
  // The prefix is cut off because the global signature covers only the text after it.
  sig.trustedComment = std::string(ls[2].substr(std::strlen("trusted comment: ")));
  std::memcpy(sig.globalSignature.data(), global->data(), 64);
  return sig;
}

namespace {

// Runs before either form of message check, and also makes sure libsodium is initialised before
// any hashing. Comparing key ids gives a clear message for a wrong key; the proof is in the
// signature checks.
std::optional<std::string> checkKeyAndComment(const PublicKey& key, const Signature& sig) {
  if (!sodiumReady()) return "The signature library cannot start";
  if (key.keyId != sig.keyId)
    return "The update is signed with another key (" + keyIdHex(sig.keyId) + ", expected " + keyIdHex(key.keyId) + ")";
  // The signed bytes are the 64 signature bytes followed directly by the comment, in this order
  // and with no separator.
  std::string signedComment(reinterpret_cast<const char*>(sig.signature.data()), sig.signature.size());
  signedComment += sig.trustedComment;
  if (crypto_sign_verify_detached(sig.globalSignature.data(), reinterpret_cast<const unsigned char*>(signedComment.data()),
                                  signedComment.size(), key.key.data()) != 0)
    return "The trusted comment of the update signature does not verify";
  return std::nullopt;
}

std::optional<std::string> checkMessage(const PublicKey& key, const Signature& sig, const unsigned char* m,
                                        std::size_t n) {
  if (crypto_sign_verify_detached(sig.signature.data(), m, n, key.key.data()) != 0)
    return "The update package does not match its signature";
  return std::nullopt;
}

}  // namespace

std::optional<std::string> verifyBytes(const PublicKey& key, const Signature& sig, std::string_view data) {
  if (auto e = checkKeyAndComment(key, sig)) return e;
  const auto* bytes = reinterpret_cast<const unsigned char*>(data.data());
  if (!sig.prehashed) return checkMessage(key, sig, bytes, data.size());
  // The digest must have the full 64 bytes, since the signature was made over exactly that length.
  unsigned char digest[crypto_generichash_BYTES_MAX];
  crypto_generichash(digest, sizeof digest, bytes, data.size(), nullptr, 0);
  return checkMessage(key, sig, digest, sizeof digest);
}

std::optional<std::string> verifyFile(const PublicKey& key, const Signature& sig, const std::string& path) {
  if (auto e = checkKeyAndComment(key, sig)) return e;
  int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return "Cannot read the downloaded update: " + std::string(std::strerror(errno));
  struct stat st {};
  ::fstat(fd, &st);
  // The outcome is kept here instead of returned at once, so each branch reaches the close below.
  std::optional<std::string> result;
  if (sig.prehashed) {
    crypto_generichash_state state;
    crypto_generichash_init(&state, nullptr, 0, crypto_generichash_BYTES_MAX);
    // The prehashed form is read in 64 KiB pieces, so memory use does not grow with the package.
    std::vector<unsigned char> buf(1 << 16);
    ssize_t n;
    while ((n = ::read(fd, buf.data(), buf.size())) > 0) crypto_generichash_update(&state, buf.data(), static_cast<unsigned long long>(n));
    unsigned char digest[crypto_generichash_BYTES_MAX];
    crypto_generichash_final(&state, digest, sizeof digest);
    // The loop ends with 0 at the end of the file and with a negative value on a read error; a
    // digest of a partly read file is not compared.
    result = n < 0 ? std::optional<std::string>("Cannot read the downloaded update") : checkMessage(key, sig, digest, sizeof digest);
  } else if (st.st_size == 0) {
    // mmap refuses a length of 0, so an empty file is checked as a message of zero bytes.
    result = checkMessage(key, sig, reinterpret_cast<const unsigned char*>(""), 0);
  } else {
    // The plain form signs the whole message: map it rather than copy it.
    void* map = ::mmap(nullptr, static_cast<std::size_t>(st.st_size), PROT_READ, MAP_PRIVATE, fd, 0);
    if (map == MAP_FAILED) {
      result = "Cannot read the downloaded update: " + std::string(std::strerror(errno));
    } else {
      result = checkMessage(key, sig, static_cast<const unsigned char*>(map), static_cast<std::size_t>(st.st_size));
      ::munmap(map, static_cast<std::size_t>(st.st_size));
    }
  }
  ::close(fd);
  return result;
}

}  // namespace velmora::update
