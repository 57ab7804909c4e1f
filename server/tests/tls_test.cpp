// The web API over TLS with a throwaway self-signed certificate for 127.0.0.1 made by openssl.
#include <gtest/gtest.h>
#include <httplib.h>

#include <cstdlib>

#include "raw_http.h"
#include "sync_server.h"

using namespace velmora::server;

namespace {

// cert.pem (its own authority) and key.pem in `dir`; false when openssl failed.
bool makeCertificate(const test::TempDir& dir, const std::string& name = "") {
  std::string d = dir.path().string();
  std::string command = "openssl req -x509 -newkey ec -pkeyopt ec_paramgen_curve:prime256v1 -nodes -days 2 "
                        "-subj /CN=127.0.0.1 -addext subjectAltName=IP:127.0.0.1 -keyout '" + d + "/key" + name +
                        ".pem' -out '" + d + "/cert" + name + ".pem' >/dev/null 2>&1";
  return std::system(command.c_str()) == 0;
}

}  // namespace

TEST(Tls, TheWebApiSpeaksHttps) {
  test::TempDir certs;
  ASSERT_TRUE(makeCertificate(certs));
  const std::string cert = (certs.path() / "cert.pem").string();
  test::SyncServer s({}, [&](Options& o) {
    o.tlsCert = cert;
    o.tlsKey = (certs.path() / "key.pem").string();
  });
  ASSERT_EQ(s.startError, "");

  httplib::SSLClient client("127.0.0.1", s.server->webPort());
  client.set_ca_cert_path(cert.c_str());
  client.enable_server_certificate_verification(true);
  client.set_keep_alive(true);
  auto reg = client.Post("/api/email/register", R"({"email":"crew@example.org","deviceId":"d1","deviceType":"desktop"})",
                         "application/json");
  ASSERT_TRUE(reg) << httplib::to_string(reg.error());
  ASSERT_EQ(reg->status, 200) << reg->body;
  std::string key = nlohmann::json::parse(reg->body)["syncKey"];
  httplib::Headers auth{{"X-Sync-Email", "crew@example.org"}, {"X-Sync-Key", key}};
  // A body larger than one TLS record each way, on the same connection.
  std::string big(300 * 1024, 'x');
  auto pushed = client.Post("/api/sync/push", auth, R"({"data":{"notes":")" + big + R"("}})", "application/json");
  ASSERT_TRUE(pushed);
  EXPECT_EQ(pushed->status, 200) << pushed->body;
  auto pulled = client.Get("/api/sync/pull", auth);
  ASSERT_TRUE(pulled);
  EXPECT_EQ(pulled->status, 200);
  EXPECT_NE(pulled->body.find(big), std::string::npos);
  EXPECT_EQ(client.Get("/api/updates/latest.json")->status, 204);

  // Plain HTTP and junk on the TLS port get nothing, and the server goes on.
  httplib::Client plain("127.0.0.1", s.server->webPort());
  plain.set_read_timeout(std::chrono::seconds(5));
  auto refused = plain.Get("/api/updates/latest.json");
  EXPECT_TRUE(!refused || refused->status != 204);
  test::RawConnection junk(s.server->webPort());
  ASSERT_TRUE(junk.send(std::string("\x16\x03\x01\x00\x05hello", 10)));
  EXPECT_TRUE(junk.closedWithin(std::chrono::seconds(5)));
  // A client that does not trust the certificate is refused.
  httplib::SSLClient stranger("127.0.0.1", s.server->webPort());
  stranger.enable_server_certificate_verification(true);
  stranger.set_ca_cert_path("/nonexistent.pem");
  EXPECT_FALSE(stranger.Get("/api/updates/latest.json"));
  EXPECT_EQ(client.Get("/api/sync/pull", auth)->status, 200);

  // The live API stays plain HTTP.
  auto live = httplib::Client("127.0.0.1", s.server->livePort()).Get("/tiles/none/1/0/0");
  ASSERT_TRUE(live);
  EXPECT_EQ(live->status, 404);
}

TEST(Tls, RefusesToStartWithoutAUsableCertificate) {
  test::TempDir certs;
  ASSERT_TRUE(makeCertificate(certs, "1"));
  ASSERT_TRUE(makeCertificate(certs, "2"));
  auto cert = [&](const char* n) { return (certs.path() / (std::string("cert") + n + ".pem")).string(); };
  auto key = [&](const char* n) { return (certs.path() / (std::string("key") + n + ".pem")).string(); };
  struct Case {
    const char* what;
    std::string cert, key, expected;
  } cases[] = {
      {"missing certificate", "/nonexistent/cert.pem", key("1"), "cannot load the TLS certificate"},
      {"a key as the certificate", key("1"), key("1"), "cannot load the TLS certificate"},
      {"missing key", cert("1"), "/nonexistent/key.pem", "cannot load the TLS key"},
      {"another certificate's key", cert("1"), key("2"), "does not belong"},
  };
  for (const auto& c : cases) {
    Options o;
    o.webPort = 0;
    o.livePort = 0;
    o.tlsCert = c.cert;
    o.tlsKey = c.key;
    std::string error = VelmoraServer(o).start();
    EXPECT_NE(error.find(c.expected), std::string::npos) << c.what << ": " << error;
  }
}
