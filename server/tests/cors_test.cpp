/*
 * Feeds one policy, built with a single configured origin, a list it must allow and a list it must
 * refuse, and prints the origin that fails.
 */
#include "cors.h"

#include <gtest/gtest.h>

using namespace velmora::server;

TEST(Cors, AllowsTheAppOriginLoopbackAndConfiguredOrigins) {
  CorsPolicy policy({"https://velmora.example"});
  for (const char* origin : {"velmora://localhost", "http://127.0.0.1:4173", "http://127.0.0.1", "http://localhost:80",
                             "http://[::1]:9222", "http://localhost:65535", "https://velmora.example"}) {
    EXPECT_TRUE(policy.allows(origin)) << origin;
  }
  // Ports must be plain decimals from 1 to 65535: 65535 passes above, while 0, 65536, a sign, a
  // space, a leading zero or trailing text is refused.
  for (const char* origin : {"", "null", "velmora://evil", "http://127.0.0.1.evil.test", "http://127.0.0.1:80x",
                             "http://127.0.0.1:1234567", "https://127.0.0.1:443", "http://localhost.test",
                             "https://velmora.example.evil", "http://localhost:99999", "http://localhost:0",
                             "http://localhost:65536", "http://localhost:", "http://localhost:+80", "http://localhost: 80",
                             "http://localhost:080", "http://localhost:80/", "http://user@localhost:80",
                             "http://localhost:80:80", "http://[::1]:99999"}) {
    EXPECT_FALSE(policy.allows(origin)) << origin;
  }
}
