/*
 * Builds the OpenSSL server context from a certificate chain and a private key. load hands out a
 * shared owner only after both files have loaded and match; on failure it returns null and puts
 * the reason, often taken from OpenSSL's error queue, into the caller's string. The context is
 * freed with its last owner.
 */
#include "tls_context.h"

#include <openssl/err.h>
#include <openssl/ssl.h>
#include <openssl/x509.h>

namespace velmora::server {
namespace {

std::string lastError() {
  unsigned long code = ERR_get_error();
  // Only the earliest queued error is reported. The rest are dropped so that a later failure on
  // this thread does not pick up a stale reason.
  ERR_clear_error();
  if (code == 0) return "unknown error";
  char text[256];
  ERR_error_string_n(code, text, sizeof text);
  return text;
}

}  // namespace

std::shared_ptr<TlsContext> TlsContext::load(const std::string& certFile, const std::string& keyFile,
                                             std::string& error) {
  SSL_CTX* ctx = SSL_CTX_new(TLS_server_method());
  if (!ctx) {
    error = "cannot make a TLS context: " + lastError();
    return nullptr;
  }
  // Ownership passes to the wrapper at once, so each early return below frees ctx.
  std::shared_ptr<TlsContext> context(new TlsContext(ctx));
  SSL_CTX_set_min_proto_version(ctx, TLS1_2_VERSION);
  SSL_CTX_set_options(ctx, SSL_OP_NO_COMPRESSION | SSL_OP_NO_RENEGOTIATION);
  // Writes on the non-blocking socket may end part-way and go on from a moved buffer.
  SSL_CTX_set_mode(ctx, SSL_MODE_ENABLE_PARTIAL_WRITE | SSL_MODE_ACCEPT_MOVING_WRITE_BUFFER);
  if (SSL_CTX_use_certificate_chain_file(ctx, certFile.c_str()) != 1) {
    error = "cannot load the TLS certificate " + certFile + ": " + lastError();
    return nullptr;
  }
  if (SSL_CTX_use_PrivateKey_file(ctx, keyFile.c_str(), SSL_FILETYPE_PEM) != 1) {
    // With the certificate already in place, OpenSSL compares the key while loading it, so a
    // mismatch can surface here. Peeking leaves the queue intact for lastError in the other
    // branch.
    bool mismatch = ERR_GET_REASON(ERR_peek_last_error()) == X509_R_KEY_VALUES_MISMATCH;
    error = mismatch ? "the TLS key " + keyFile + " does not belong to the certificate " + certFile
                     : "cannot load the TLS key " + keyFile + ": " + lastError();
    ERR_clear_error();
    return nullptr;
  }
  if (SSL_CTX_check_private_key(ctx) != 1) {
    error = "the TLS key " + keyFile + " does not belong to the certificate " + certFile;
    return nullptr;
  }
  return context;
}

TlsContext::~TlsContext() { SSL_CTX_free(ctx_); }

}  // namespace velmora::server
