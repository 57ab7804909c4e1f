// Cross-origin policy: the app origin, loopback http origins (browser tests, development) and any
// configured extra origins are echoed back; nothing is answered with "*".
#pragma once

#include <string>
#include <vector>

namespace httplib {
class Server;
}

namespace velmora::server {

inline constexpr const char* kAppOrigin = "velmora://localhost";

class CorsPolicy {
 public:
  explicit CorsPolicy(std::vector<std::string> extraOrigins = {}) : extra_(std::move(extraOrigins)) {}
  bool allows(const std::string& origin) const;

 private:
  std::vector<std::string> extra_;
};

/// True for http://127.0.0.1[:port], http://localhost[:port] and http://[::1][:port], the port 1-65535.
bool isLoopbackHttpOrigin(const std::string& origin);

/// Adds the CORS headers to every answer and answers preflight requests.
void installCors(httplib::Server& server, const CorsPolicy& policy);

}  // namespace velmora::server
