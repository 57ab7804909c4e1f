// The certificate and key the web listener answers TLS with (OpenSSL), loaded once at start.
#pragma once

#include <memory>
#include <string>

typedef struct ssl_ctx_st SSL_CTX;

namespace velmora::server {

class TlsContext {
 public:
  /// Loads a PEM certificate chain and its private key; nothing, with `error` set, when they do not
  /// load or do not belong together.
  static std::shared_ptr<TlsContext> load(const std::string& certFile, const std::string& keyFile, std::string& error);
  ~TlsContext();
  TlsContext(const TlsContext&) = delete;
  TlsContext& operator=(const TlsContext&) = delete;

  SSL_CTX* get() const { return ctx_; }

 private:
  explicit TlsContext(SSL_CTX* ctx) : ctx_(ctx) {}
  SSL_CTX* ctx_;
};

}  // namespace velmora::server
