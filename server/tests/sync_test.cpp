// The sync service over loopback: binding an e-mail, pull and push, isolation between accounts,
// wrong keys, bad input, limits, and data kept across a restart.
#include <gtest/gtest.h>

#include <fstream>
#include <regex>
#include <sstream>

#include "admin_commands.h"
#include "sync_server.h"
#include "sync_store.h"

using namespace velmora::server;
using test::Answer;
using test::SyncServer;

namespace {

// A push body in the desktop's form; `tracks` only when given.
std::string pushBody(const std::string& waypoints, const std::string& tracks = {}) {
  // Built as text and not through a JSON library, so that the spelling of numbers and escapes in
  // the arguments reaches the server unchanged. The `data` object stays open here for the optional
  // kinds and is closed by the first brace of the last piece. The arguments must be valid JSON
  // themselves, unless a test wants a broken body.
  std::string data = R"({"version":1,"settings":{"settings":{"theme":"dark"},"map":{"zoom":9},"updatedAt":"t"})";
  if (!waypoints.empty()) data += R"(,"waypoints":{"items":)" + waypoints + R"(,"replace":true})";
  if (!tracks.empty()) data += R"(,"tracks":{"items":)" + tracks + R"(,"replace":true})";
  return R"({"data":)" + data + R"(},"deviceId":"desk-1","deviceType":"desktop","timestamp":"2026-12-21T08:00:00.000Z"})";
}

int admin(const std::vector<std::string>& args, std::string* out = nullptr) {
  std::ostringstream o, e;
  // runAdminCommand may return no status at all; -1 keeps that apart from the 0, 1 and 2 the tests
  // expect. Normal and error output are joined, so a test can search both at once.
  int status = runAdminCommand(args, o, e).value_or(-1);
  if (out) *out = o.str() + e.str();
  return status;
}

}  // namespace

TEST(Sync, RegisterPushAndPull) {
  SyncServer s;
  ASSERT_EQ(s.startError, "");
  // The address is registered in mixed case, pulled in lower case and later pushed with capitals
  // and spaces around it. All three must reach the same account.
  Answer bound = s.registerDevice("Crew@Example.org", "desk-1");
  ASSERT_EQ(bound.status, 200) << bound.text;
  EXPECT_EQ(bound.body["ok"], true);
  EXPECT_EQ(bound.body["devices"], 1);
  std::string key = bound.body["syncKey"];
  // 64 lower-case hex digits, which is 32 bytes.
  EXPECT_TRUE(std::regex_match(key, std::regex("[0-9a-f]{64}"))) << key;

  // Nothing pushed yet: a document without kinds, so the desktop keeps its own lists.
  Answer empty = s.pull("crew@example.org", key);
  ASSERT_EQ(empty.status, 200) << empty.text;
  EXPECT_EQ(empty.body["data"], nlohmann::json({{"version", 1}}));
  EXPECT_TRUE(empty.body["updatedAt"].is_null());

  // The documents come back as sent (number spelling included), wrapped in `data`.
  const std::string waypoints = R"([{"id":"wp1","lat":55.7500000,"lng":37.6,"name":"Брод \u2116 1"}])";
  Answer pushed = s.push(" CREW@example.org ", key, pushBody(waypoints, R"([{"id":1,"points":[]}])"));
  ASSERT_EQ(pushed.status, 200) << pushed.text;
  EXPECT_EQ(pushed.body, nlohmann::json({{"ok", true}}));
  Answer pulled = s.pull("crew@example.org", key);
  ASSERT_EQ(pulled.status, 200);
  EXPECT_NE(pulled.text.find(R"("items":)" + waypoints), std::string::npos) << pulled.text;
  EXPECT_EQ(pulled.body["data"]["settings"]["map"]["zoom"], 9);
  EXPECT_EQ(pulled.body["data"]["tracks"]["items"][0]["id"], 1);
  EXPECT_TRUE(pulled.body["updatedAt"].is_string());

  // A push with fewer kinds replaces those and keeps the others.
  ASSERT_EQ(s.push("crew@example.org", key, pushBody("", R"([{"id":2}])")).status, 200);
  // That push had no waypoints key at all, which means "leave them alone" and not "delete them".
  // Tracks were sent, so the old list with id 1 is gone and not merged with the new one.
  Answer again = s.pull("crew@example.org", key);
  EXPECT_EQ(again.body["data"]["tracks"]["items"], nlohmann::json::parse(R"([{"id":2}])"));
  EXPECT_EQ(again.body["data"]["waypoints"]["items"][0]["id"], "wp1");
  EXPECT_EQ(again.body["data"]["version"], 1);
}

TEST(Sync, AccountsAreIsolatedAndWrongKeysAnswerAlike) {
  SyncServer s;
  ASSERT_EQ(s.startError, "");
  std::string keyA = s.keyFor("a@crew.test");
  std::string keyB = s.keyFor("b@crew.test");
  ASSERT_NE(keyA, keyB);
  ASSERT_EQ(s.push("a@crew.test", keyA, pushBody(R"([{"id":"only-a"}])")).status, 200);
  Answer b = s.pull("b@crew.test", keyB);
  ASSERT_EQ(b.status, 200);
  EXPECT_EQ(b.text.find("only-a"), std::string::npos);
  EXPECT_FALSE(b.body["data"].contains("waypoints"));

  std::string upper = keyA;
  // The cast to unsigned char is needed because toupper is undefined for negative char values.
  for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  // Each case breaks the credentials in one way. For "one digit off" the last digit becomes 1 if
  // it was 0 and otherwise 0, so it is sure to differ from the real key.
  struct Case {
    const char* what;
    httplib::Headers headers;
  } cases[] = {
      {"no headers", {}},
      {"no key", {{"X-Sync-Email", "a@crew.test"}}},
      {"empty key", {{"X-Sync-Email", "a@crew.test"}, {"X-Sync-Key", ""}}},
      {"no e-mail", {{"X-Sync-Key", keyA}}},
      {"unknown e-mail", {{"X-Sync-Email", "nobody@crew.test"}, {"X-Sync-Key", keyA}}},
      {"malformed e-mail", {{"X-Sync-Email", "a crew.test"}, {"X-Sync-Key", keyA}}},
      {"the other account's key", {{"X-Sync-Email", "a@crew.test"}, {"X-Sync-Key", keyB}}},
      {"one digit off", {{"X-Sync-Email", "a@crew.test"}, {"X-Sync-Key", keyA.substr(0, 63) + (keyA[63] == '0' ? "1" : "0")}}},
      {"a prefix of the key", {{"X-Sync-Email", "a@crew.test"}, {"X-Sync-Key", keyA.substr(0, 32)}}},
      {"the key in capitals", {{"X-Sync-Email", "a@crew.test"}, {"X-Sync-Key", upper}}},
  };
  // The first refusal becomes the pattern for the other 19 (ten cases, each as pull and push).
  // Identical status and body keep a caller from learning whether the e-mail exists or only the
  // key was wrong.
  std::string firstText;
  for (const auto& c : cases) {
    for (bool isPush : {false, true}) {
      auto res = isPush ? s.client().Post("/api/sync/push", c.headers, pushBody(R"([{"id":"evil"}])"), "application/json")
                        : s.client().Get("/api/sync/pull", c.headers);
      ASSERT_TRUE(res) << c.what;
      EXPECT_EQ(res->status, 401) << c.what;
      if (firstText.empty()) firstText = res->body;
      EXPECT_EQ(res->body, firstText) << c.what;
    }
  }
  EXPECT_NE(nlohmann::json::parse(firstText).value("error", ""), "");
  // The refusal must not echo the address that was asked about either.
  EXPECT_EQ(firstText.find("crew.test"), std::string::npos);
  // None of the refused pushes reached the account.
  EXPECT_EQ(s.pull("a@crew.test", keyA).text.find("evil"), std::string::npos);
}

TEST(Sync, AnotherDeviceWaitsForTheOperator) {
  SyncServer s;
  ASSERT_EQ(s.startError, "");
  std::string first = s.keyFor("crew@example.org", "desk-1");
  ASSERT_EQ(s.push("crew@example.org", first, pushBody(R"([{"id":"shared"}])")).status, 200);

  // Knowing the e-mail (even with a device identifier the account already has) gives no key.
  for (const char* device : {"phone-7", "phone-7", "desk-1"}) {
    // Asking twice changes nothing, and desk-1 has to wait although it is already bound, since a
    // device identifier proves nothing. The device count stays at 1 because a waiting request is
    // not a bound device.
    Answer held = s.registerDevice("crew@example.org", device);
    EXPECT_EQ(held.status, 202) << device;
    EXPECT_EQ(held.body["ok"], false);
    EXPECT_FALSE(held.body.contains("syncKey"));
    EXPECT_NE(held.body.value("error", ""), "");
    EXPECT_EQ(held.body["devices"], 1);
  }
  // The first device's key still works while its new request waits.
  EXPECT_EQ(s.pull("crew@example.org", first).status, 200);

  const std::string dataDir = s.options.dataDir;
  std::string listing;
  ASSERT_EQ(admin({"pending", "--data-dir", dataDir}, &listing), 0);
  // A listing line has tab-separated fields: e-mail, device, type and more after that. The type
  // reads desktop even for phone-7 because registerDevice sends that for every device.
  EXPECT_NE(listing.find("crew@example.org\tphone-7\tdesktop\t"), std::string::npos) << listing;
  EXPECT_NE(listing.find("desk-1"), std::string::npos) << listing;

  std::string message;
  // The exit status tells the failures apart: 1 when no such request is waiting, 2 when the device
  // argument is missing. Neither may use up the phone-7 request, which the last call approves.
  EXPECT_EQ(admin({"approve", "crew@example.org", "tablet-1", "--data-dir", dataDir}, &message), 1);
  EXPECT_EQ(admin({"approve", "nobody@example.org", "phone-7", "--data-dir", dataDir}, &message), 1);
  EXPECT_EQ(admin({"approve", "crew@example.org", "--data-dir", dataDir}), 2);
  EXPECT_EQ(admin({"approve", "CREW@example.org", "phone-7", "--data-dir=" + dataDir}, &message), 0) << message;

  // Approval itself hands out no key. The device has to register again, and that answer carries a
  // key of its own.
  Answer bound = s.registerDevice("crew@example.org", "phone-7");
  ASSERT_EQ(bound.status, 200) << bound.text;
  std::string second = bound.body["syncKey"];
  EXPECT_NE(second, first);
  EXPECT_EQ(bound.body["devices"], 2);
  // Both keys open the same account: the second reads what the first device pushed, and the first
  // is not replaced.
  EXPECT_NE(s.pull("crew@example.org", second).text.find("shared"), std::string::npos);
  EXPECT_EQ(s.pull("crew@example.org", first).status, 200);

  // The key went out once; asking again waits for another approval.
  EXPECT_EQ(s.registerDevice("crew@example.org", "phone-7").status, 202);
  ASSERT_EQ(admin({"pending", "--data-dir", dataDir}, &listing), 0);
  EXPECT_NE(listing.find("phone-7"), std::string::npos);
  // Listing a folder that does not exist must fail without creating it, or a mistyped path would
  // look like a server with nothing pending.
  EXPECT_EQ(admin({"pending", "--data-dir", (s.dir.path() / "elsewhere").string()}), 1);
  EXPECT_FALSE(std::filesystem::exists(s.dir.path() / "elsewhere"));
}

TEST(Sync, RefusesMalformedInputAndKeepsServing) {
  SyncServer s;
  ASSERT_EQ(s.startError, "");
  std::string key = s.keyFor("crew@example.org");
  // Sends valid credentials with each request, so a refusal here is about the body and not the
  // key.
  auto post = [&](const char* path, const std::string& body) {
    return test::answerOf(s.client().Post(path, {{"X-Sync-Email", "crew@example.org"}, {"X-Sync-Key", key}}, body,
                                          "application/json"));
  };
  struct Case {
    const char* what;
    const char* path;
    std::string body;
  } cases[] = {
      {"register: not JSON", "/api/email/register", "{email:"},
      {"register: an array", "/api/email/register", "[]"},
      {"register: e-mail abc", "/api/email/register", R"({"email":"abc","deviceId":"d"})"},
      {"register: e-mail without a dotted domain", "/api/email/register", R"({"email":"a@b","deviceId":"d"})"},
      {"register: e-mail with a space", "/api/email/register", R"({"email":"a b@c.de","deviceId":"d"})"},
      {"register: two at signs", "/api/email/register", R"({"email":"a@b@c.de","deviceId":"d"})"},
      {"register: e-mail a number", "/api/email/register", R"({"email":5,"deviceId":"d"})"},
      {"register: no device", "/api/email/register", R"({"email":"new@c.de"})"},
      {"register: device with a control character", "/api/email/register", "{\"email\":\"new@c.de\",\"deviceId\":\"a\\u0001\"}"},
      {"push: empty body", "/api/sync/push", ""},
      {"push: cut off", "/api/sync/push", pushBody("[{}]").substr(0, 40)},
      {"push: trailing text", "/api/sync/push", pushBody("[]") + "x"},
      {"push: invalid UTF-8", "/api/sync/push", R"({"data":{"waypoints":")" + std::string("\xC3\x28") + R"("}})"},
      {"push: lone surrogate", "/api/sync/push", R"({"data":{"waypoints":"\ud800"}})"},
      {"push: deep nesting", "/api/sync/push", R"({"data":{"waypoints":)" + std::string(2000, '[') + std::string(2000, ']') + "}}"},
      {"push: no data", "/api/sync/push", R"({"deviceId":"d"})"},
      {"push: data an array", "/api/sync/push", R"({"data":[1,2]})"},
      {"push: an array", "/api/sync/push", "[]"},
      {"push: a kind with an empty name", "/api/sync/push", R"({"data":{"":{}}})"},
  };
  for (const auto& c : cases) {
    Answer a = post(c.path, c.body);
    EXPECT_EQ(a.status, 400) << c.what << ": " << a.text;
    // The default is true, so an answer that lacks `ok` fails the check too.
    EXPECT_EQ(a.body.value("ok", true), false) << c.what;
    EXPECT_NE(a.body.value("error", ""), "") << c.what;
  }
  // Nothing of that was stored, and the server goes on.
  Answer pulled = s.pull("crew@example.org", key);
  ASSERT_EQ(pulled.status, 200);
  EXPECT_EQ(pulled.body["data"], nlohmann::json({{"version", 1}}));
  // This address appeared in two refused registrations above. Getting 200 and not 202 shows that
  // neither of them claimed it.
  EXPECT_EQ(s.registerDevice("new@c.de", "d").status, 200);

  // More kinds than an account may hold: refused as a whole.
  std::string many = R"({"data":{)";
  // Counts up to and including kMaxSyncParts, which makes one kind too many: k0, k1 and so on,
  // with a comma before each but the first.
  for (std::size_t i = 0; i <= kMaxSyncParts; ++i) many += (i ? "," : "") + std::string("\"k") + std::to_string(i) + "\":1";
  EXPECT_EQ(post("/api/sync/push", many + "}}").status, 400);
  // The single entry left is `version`, so not even the kinds within the limit were stored.
  EXPECT_EQ(s.pull("crew@example.org", key).body["data"].size(), 1u);
}

TEST(Sync, PushBodiesUpToTheConfiguredLimit) {
  // The limit is lowered to 4096 bytes, so that both sides of it can be tested with small bodies.
  SyncServer s({}, [](Options& o) { o.maxSyncBody = 4096; });
  ASSERT_EQ(s.startError, "");
  std::string key = s.keyFor("crew@example.org");
  std::string fits = pushBody("[\"" + std::string(3000, 'a') + "\"]");
  // Makes sure the wrapper around the 3000 letters has not grown past the limit, which would make
  // the next check fail for the wrong reason.
  ASSERT_LE(fits.size(), 4096u);
  EXPECT_EQ(s.push("crew@example.org", key, fits).status, 200);
  Answer large = s.push("crew@example.org", key, pushBody("[\"" + std::string(5000, 'b') + "\"]"));
  EXPECT_EQ(large.status, 413);
  EXPECT_NE(large.body.value("error", ""), "");
  // The refused push must leave the earlier document in place.
  EXPECT_NE(s.pull("crew@example.org", key).text.find(std::string(3000, 'a')), std::string::npos);

  // The default is 64 MiB.
  EXPECT_EQ(Options{}.maxSyncBody, 64u * 1024 * 1024);
}

TEST(Sync, ARestartKeepsAccountsAndData) {
  // Declared outside both server scopes, so the folder outlives the first server and the second
  // one opens the same data.
  test::TempDir dir;
  const std::string dataDir = (dir.path() / "data").string();
  std::string key;
  {
    SyncServer s(dataDir);
    ASSERT_EQ(s.startError, "");
    key = s.keyFor("crew@example.org");
    ASSERT_EQ(s.push("crew@example.org", key, pushBody(R"([{"id":"kept"}])")).status, 200);
    EXPECT_EQ(s.registerDevice("crew@example.org", "phone-1").status, 202);
  }
  {
    // A new server on the old folder. The key from the first run has to work unchanged, as the
    // device has no other copy to ask for.
    SyncServer s(dataDir);
    ASSERT_EQ(s.startError, "");
    Answer pulled = s.pull("crew@example.org", key);
    ASSERT_EQ(pulled.status, 200);
    EXPECT_EQ(pulled.body["data"]["waypoints"]["items"][0]["id"], "kept");
    // The e-mail is still taken, and the pending request is still there.
    EXPECT_EQ(s.registerDevice("crew@example.org", "desk-2").status, 202);
    std::string listing;
    ASSERT_EQ(admin({"pending", "--data-dir", dataDir}, &listing), 0);
    EXPECT_NE(listing.find("phone-1"), std::string::npos);
  }
  // The key is stored only as its hash: in no file of the data folder.
  for (const auto& entry : std::filesystem::directory_iterator(dataDir)) {
    // Read as binary to search the raw bytes, database pages included. By now both servers are
    // gone.
    std::ifstream file(entry.path(), std::ios::binary);
    std::string bytes((std::istreambuf_iterator<char>(file)), {});
    EXPECT_EQ(bytes.find(key), std::string::npos) << entry.path();
  }
}

TEST(Sync, RefusesADatabaseOfANewerSchema) {
  test::TempDir dir;
  const std::string dataDir = (dir.path() / "data").string();
  {
    SyncServer s(dataDir);
    ASSERT_EQ(s.startError, "");
  }
  {
    // Opened directly once the first server is gone, and closed at the end of this scope before
    // the next one starts. SQLite leaves user_version to the application; here it holds the schema
    // version.
    Database db((std::filesystem::path(dataDir) / kSyncDatabaseFile).string());
    Statement check(db.handle(), "PRAGMA user_version");
    ASSERT_TRUE(check.step());
    EXPECT_EQ(check.integer(0), kSyncSchemaVersion);
    db.exec("PRAGMA user_version = 99");
  }
  // start() has to report the version it found instead of opening tables it may not understand.
  SyncServer s(dataDir);
  EXPECT_NE(s.startError.find("schema version 99"), std::string::npos) << s.startError;
}
