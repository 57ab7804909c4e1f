// The live endpoints on a loopback listener with a fake clock and two fixed accounts.
#include <gtest/gtest.h>
#include <httplib.h>

#include <atomic>
#include <thread>

#include <nlohmann/json.hpp>

#include "background_server.h"
#include "guarded_server.h"
#include "live/live_routes.h"
#include "temp_dir.h"

using namespace velmora::server;
using namespace velmora::server::live;
using nlohmann::json;

namespace {

// Milliseconds since the Unix epoch, the unit the fake clock uses in all these tests.
constexpr std::int64_t kStart = 1'800'000'000'000;  // 2027-01-15T08:00:00Z

// One server with its own registry, favorites store and clock. The routes keep pointers to these
// members, and running is declared last so that it is destroyed first, while everything the
// handlers use still exists.
struct Live {
  explicit Live(RegistryLimits limits = {}, const std::string& database = {})
      : devices(limits), favorites(database), server(ServerLimits{}) {
    AccountCheck check = [](const std::string& email, const std::string& key) -> std::optional<AccountId> {
      if (email == "a@crew.ru" && key == "key-a") return 1;
      if (email == "b@crew.ru" && key == "key-b") return 2;
      return std::nullopt;
    };
    // The lambda reads now at each call, so a test moves the server's time by changing the member.
    // It is atomic because handlers read it on other threads. Routes are registered before the
    // server starts to run.
    registerLiveRoutes(server, {check, &devices, &favorites, [this] { return now.load(); }});
    running.emplace(server);
  }
  httplib::Client client() { return httplib::Client("127.0.0.1", running->port); }

  std::atomic<std::int64_t> now{kStart};
  DeviceRegistry devices;
  FavoritesStore favorites;
  GuardedServer server;
  std::optional<test::BackgroundServer> running;
};

const httplib::Headers kA = {{"X-Sync-Email", "a@crew.ru"}, {"X-Sync-Key", "key-a"}};
const httplib::Headers kB = {{"X-Sync-Email", "b@crew.ru"}, {"X-Sync-Key", "key-b"}};

httplib::Result post(httplib::Client& c, const httplib::Headers& who, const json& body) {
  return c.Post("/api/live2/report", who, body.dump(), "application/json");
}

json bodyOf(const httplib::Result& res) { return json::parse(res->body); }

// Sent without account headers, because the device list is open to everyone.
json deviceList(httplib::Client& c) {
  auto res = c.Get("/api/live2/devices");
  EXPECT_EQ(res->status, 200);
  return bodyOf(res)["devices"];
}

}  // namespace

TEST(LiveDevices, ReportsAppearInTheOpenListWithOnlineByTheServerClock) {
  Live live;
  auto c = live.client();
  // The id is sent in lower case with spaces around it and comes back as CREW-7, so ids are
  // trimmed and upper-cased before they are stored.
  auto res = post(c, kA, {{"deviceId", " crew-7 "}, {"name", "<b>Экипаж</b>"}, {"lat", 55.5}, {"lon", 37.25},
                          {"speed", 42.5}, {"battery", 81}, {"statusCode", "race"}, {"time", "2027-01-15T07:59:58Z"}});
  ASSERT_EQ(res->status, 200) << res->body;
  json list = deviceList(c);
  ASSERT_EQ(list.size(), 1u);
  EXPECT_EQ(list[0]["uniqueId"], "CREW-7");
  EXPECT_EQ(list[0]["name"], "<b>Экипаж</b>");  // stored as sent; clients insert it as text
  EXPECT_EQ(list[0]["lat"], 55.5);
  EXPECT_EQ(list[0]["speed"], 42.5);
  EXPECT_EQ(list[0]["battery"], 81);
  EXPECT_EQ(list[0]["monitorStatusCode"], "race");
  // The time shown is the device's own, two seconds behind the server clock, written out with
  // milliseconds.
  EXPECT_EQ(list[0]["lastUpdate"], "2027-01-15T07:59:58.000Z");
  EXPECT_EQ(list[0]["status"], "online");
  // A field that was not reported is left out of the entry, not sent as null or zero.
  EXPECT_FALSE(list[0].contains("altitude"));

  // By the fake clock the report is now 31 seconds old, which is past the online window.
  live.now += 31'000;
  EXPECT_EQ(deviceList(c)[0]["status"], "offline");
  // A second report moves the device and brings it back online.
  ASSERT_EQ(post(c, kA, {{"deviceId", "CREW-7"}, {"lat", 55.6}, {"lon", 37.3}})->status, 200);
  live.now += 500;  // the list is rebuilt at most twice a second
  list = deviceList(c);
  EXPECT_EQ(list[0]["lat"], 55.6);
  EXPECT_EQ(list[0]["status"], "online");
  // The second report had no name, so the id stands in for it; unlike the status, the earlier name
  // is not kept.
  EXPECT_EQ(list[0]["name"], "CREW-7");
  EXPECT_EQ(list[0]["monitorStatusCode"], "race") << "a report without a status keeps the last one";
}

TEST(LiveDevices, RefusesReportsWithoutAnAccountOrWithBadFields) {
  Live live;
  auto c = live.client();
  json good = {{"deviceId", "X1"}, {"lat", 1.0}, {"lon", 2.0}};
  EXPECT_EQ(post(c, {}, good)->status, 401);
  // A real address with the other account's key is refused in the same way as no headers at all.
  EXPECT_EQ(post(c, {{"X-Sync-Email", "a@crew.ru"}, {"X-Sync-Key", "key-b"}}, good)->status, 401);
  // Each body breaks one rule: a missing, malformed or overlong id (65 characters, one past the
  // limit of 64), a coordinate that is text, out of range or absent, a battery above 100, a name
  // that is not text, and an array instead of an object.
  const json bad[] = {
      {{"lat", 1.0}, {"lon", 2.0}},
      {{"deviceId", "a b"}, {"lat", 1.0}, {"lon", 2.0}},
      {{"deviceId", std::string(65, 'A')}, {"lat", 1.0}, {"lon", 2.0}},
      {{"deviceId", "X1"}, {"lat", "55.1"}, {"lon", 2.0}},
      {{"deviceId", "X1"}, {"lat", 91.0}, {"lon", 2.0}},
      {{"deviceId", "X1"}, {"lon", 2.0}},
      {{"deviceId", "X1"}, {"lat", 1.0}, {"lon", 2.0}, {"battery", 140}},
      {{"deviceId", "X1"}, {"lat", 1.0}, {"lon", 2.0}, {"name", 5}},
      json::array({1, 2}),
  };
  for (const auto& body : bad) EXPECT_EQ(post(c, kA, body)->status, 400) << body.dump();
  EXPECT_EQ(c.Post("/api/live2/report", kA, "<html>", "application/json")->status, 400);
  // No refused report may leave a device behind, not even those with a usable id.
  EXPECT_TRUE(deviceList(c).empty());
}

TEST(LiveDevices, ADeviceBelongsToTheAccountThatFirstReportedIt) {
  Live live;
  auto c = live.client();
  ASSERT_EQ(post(c, kA, {{"deviceId", "X1"}, {"lat", 1.0}, {"lon", 2.0}})->status, 200);
  // The lower-case x1 is the same device as X1, so account B cannot take it over by changing the
  // case, and the position below stays A's.
  EXPECT_EQ(post(c, kB, {{"deviceId", "x1"}, {"lat", 9.0}, {"lon", 9.0}})->status, 403);
  EXPECT_EQ(deviceList(c)[0]["lat"], 1.0);

  auto mine = bodyOf(c.Get("/api/live2/my-devices", kA));
  ASSERT_EQ(mine["devices"].size(), 1u);
  EXPECT_EQ(mine["devices"][0]["deviceId"], "X1");
  EXPECT_EQ(mine["devices"][0]["online"], true);
  EXPECT_TRUE(bodyOf(c.Get("/api/live2/my-devices", kB))["devices"].empty());
  EXPECT_EQ(c.Get("/api/live2/my-devices")->status, 401);
  // Reading another account's history gives 404, where reporting under its id gave 403.
  EXPECT_EQ(c.Get("/api/live2/history?deviceId=X1", kB)->status, 404);
}

TEST(LiveDevices, HistoryIsBoundedAndDevicesAndInstallationsLimited) {
  RegistryLimits limits;
  limits.historyPoints = 3;
  limits.devicesPerAccount = 2;
  limits.installationsPerAccount = 1;
  Live live(limits);
  auto c = live.client();
  // Latitudes 0 to 4 are sent with room for three points, so 0 and 1 drop out and the history runs
  // from 2 to 4, oldest first.
  for (int i = 0; i < 5; ++i) ASSERT_EQ(post(c, kA, {{"deviceId", "X1"}, {"lat", i}, {"lon", 0}})->status, 200);
  auto history = bodyOf(c.Get("/api/live2/history?deviceId=x1", kA))["points"];
  ASSERT_EQ(history.size(), 3u);
  EXPECT_EQ(history[0]["lat"], 2);
  EXPECT_EQ(history[2]["lat"], 4);
  EXPECT_EQ(post(c, kA, {{"deviceId", "X2"}, {"lat", 0}, {"lon", 0}})->status, 200);
  // X1 and X2 already fill A's two places. The refused report does not claim X3 either, since B
  // can register it on the next line.
  EXPECT_EQ(post(c, kA, {{"deviceId", "X3"}, {"lat", 0}, {"lon", 0}})->status, 429);
  EXPECT_EQ(post(c, kB, {{"deviceId", "X3"}, {"lat", 0}, {"lon", 0}})->status, 200) << "the limit is per account";
  auto status = [&](const std::string& sender) {
    return c.Put("/api/live2/status", kA, json({{"senderDeviceId", sender}, {"statusCode", "race"}}).dump(), "application/json")->status;
  };
  EXPECT_EQ(status("DESK-1"), 200);
  // A known installation may send again at the limit; only a new id such as DESK-2 needs a free
  // place.
  EXPECT_EQ(status("DESK-1"), 200);
  EXPECT_EQ(status("DESK-2"), 429);
}

TEST(LiveStatus, AnInstallationsStatusReachesItsAccountsDeviceAndItsOwnDeviceList) {
  Live live;
  auto c = live.client();
  ASSERT_EQ(post(c, kA, {{"deviceId", "PHONE"}, {"lat", 1.0}, {"lon", 2.0}})->status, 200);
  auto put = [&](const httplib::Headers& who, const json& body) {
    return c.Put("/api/live2/status", who, body.dump(), "application/json");
  };
  // The sender id is normalized like a device id, so "phone" finds the reported device PHONE.
  EXPECT_EQ(put(kA, {{"senderDeviceId", "phone"}, {"statusCode", "sos"}, {"emoji", "🆘"}, {"label", "SOS"}})->status, 200);
  EXPECT_EQ(deviceList(c)[0]["monitorStatusCode"], "sos");
  // B may use the same id for an installation of its own: the call succeeds but must not touch A's
  // device.
  EXPECT_EQ(put(kB, {{"senderDeviceId", "phone"}, {"statusCode", "race"}})->status, 200);
  // Moves past the half second for which the list may be reused; otherwise the check could read
  // the list built before B's call.
  live.now += 500;
  EXPECT_EQ(deviceList(c)[0]["monitorStatusCode"], "sos") << "another account's status does not reach the device";

  EXPECT_EQ(put(kA, {{"senderDeviceId", "desk-1"}, {"statusCode", "tourism"}})->status, 200);
  // The account's own list joins reported devices with installations known only from a status,
  // here PHONE first and then DESK-1.
  auto mine = bodyOf(c.Get("/api/live2/my-devices", kA))["devices"];
  ASSERT_EQ(mine.size(), 2u);
  EXPECT_EQ(mine[1]["deviceId"], "DESK-1");
  EXPECT_EQ(mine[1]["deviceType"], "desktop");
  EXPECT_EQ(put({}, {{"senderDeviceId", "desk-1"}, {"statusCode", "race"}})->status, 401);
  EXPECT_EQ(put(kA, {{"statusCode", "race"}})->status, 400);
  EXPECT_EQ(put(kA, {{"senderDeviceId", "d"}, {"statusCode", 3}})->status, 400);
}

namespace {

httplib::Result putFavorites(httplib::Client& c, const httplib::Headers& who, const json& doc) {
  return c.Put("/api/live2/favorites", who, doc.dump(), "application/json");
}

// A save document whose version is the one the client last read. The members hold one id in two
// cases, so the stored list should shrink from ab, AB, c to AB, C. The extra braces around the
// group make nlohmann build an array with one object; with one pair fewer, groups would become an
// object.
json groupsDoc(std::int64_t version, const std::string& name) {
  return {{"schemaVersion", 1},
          {"version", version},
          {"activeGroupId", "all"},
          {"groups", {{{"id", "g-1"}, {"name", name}, {"color", "#FF6B00"}, {"members", {"ab", "AB", "c"}}}}}};
}

}  // namespace

TEST(LiveFavorites, VersionsRiseAtEverySaveAndAStaleSaveGets409WithTheCurrentVersion) {
  Live live;
  auto c = live.client();
  // An account that has saved nothing reads version 0 with no groups, and so its first save must
  // send 0.
  auto first = bodyOf(c.Get("/api/live2/favorites", kA));
  EXPECT_EQ(first["favorites"]["version"], 0);
  EXPECT_EQ(first["favorites"]["groups"], json::array());
  EXPECT_EQ(first["limits"]["maxGroups"], 10);

  auto saved = putFavorites(c, kA, groupsDoc(0, "Экипажи"));
  ASSERT_EQ(saved->status, 200) << saved->body;
  EXPECT_EQ(bodyOf(saved)["version"], 1);
  auto stale = putFavorites(c, kA, groupsDoc(0, "Другие"));
  EXPECT_EQ(stale->status, 409);
  EXPECT_EQ(bodyOf(stale)["version"], 1);
  EXPECT_EQ(bodyOf(stale)["ok"], false);
  // A version ahead of the stored one conflicts too: the number must equal the held version, not
  // merely be no older.
  EXPECT_EQ(putFavorites(c, kA, groupsDoc(5, "Вперёд"))->status, 409);

  auto held = bodyOf(c.Get("/api/live2/favorites", kA))["favorites"];
  EXPECT_EQ(held["version"], 1);
  EXPECT_EQ(held["groups"][0]["name"], "Экипажи");
  EXPECT_EQ(held["groups"][0]["members"], json({"AB", "C"}));
  EXPECT_EQ(held["updatedAt"], "2027-01-15T08:00:00.000Z");
  // Sending the held version 1 succeeds and yields 2, so the refused saves in between used up no
  // numbers.
  EXPECT_EQ(bodyOf(putFavorites(c, kA, groupsDoc(1, "Второй")))["version"], 2);

  // Another account has its own document.
  EXPECT_EQ(bodyOf(c.Get("/api/live2/favorites", kB))["favorites"]["version"], 0);
  EXPECT_EQ(c.Get("/api/live2/favorites")->status, 401);
}

// Both savers send the version held at the start of the round. In round 0 both send 0, one save
// makes it 1, and the other gets 409 with 1. Each round thus raises the version by exactly one,
// which is why the loop counter can serve as the base version.
TEST(LiveFavorites, TwoConcurrentSavesOfOneVersionEndWithOneWinner) {
  test::TempDir dir;
  Live live({}, (dir.path() / "velmora.sqlite3").string());
  for (int round = 0; round < 20; ++round) {
    std::atomic<int> ok{0}, conflict{0};
    std::vector<std::thread> savers;
    for (int i = 0; i < 2; ++i) {
      savers.emplace_back([&, i] {
        auto c = live.client();
        auto res = putFavorites(c, kA, groupsDoc(round, "saver " + std::to_string(i)));
        (res && res->status == 200 ? ok : conflict)++;
        // A request without any response was counted as a conflict above, so the body is read only
        // after a real 409.
        if (res && res->status == 409) {
          EXPECT_EQ(bodyOf(res)["version"], round + 1);
        }
      });
    }
    // The threads hold references to the counters of this round, so they must be joined before the
    // counts are read and the variables go away.
    for (auto& t : savers) t.join();
    ASSERT_EQ(ok, 1);
    ASSERT_EQ(conflict, 1);
  }
}

TEST(LiveFavorites, RefusesDocumentsThatAreNotGroupDocuments) {
  Live live;
  auto c = live.client();
  json tooMany = groupsDoc(0, "x");
  // Ids g-2 to g-11 join the existing g-1 and make 11 groups, one more than the advertised maximum
  // of 10.
  for (int i = 2; i <= 11; ++i) tooMany["groups"].push_back({{"id", "g-" + std::to_string(i)}, {"name", "n"}});
  json tooManyMembers = groupsDoc(0, "x");
  // M0 to M25 are 26 distinct members on top of AB and C, so merging duplicates still leaves 28.
  for (int i = 0; i < 26; ++i) tooManyMembers["groups"][0]["members"].push_back("M" + std::to_string(i));
  // Covers a wrong top-level type, a missing or textual version, groups that are not an array, the
  // id "all", repeated and missing group ids, a numeric member, and the two oversized documents
  // built above.
  const json bad[] = {
      json::array(),
      "text",
      {{"groups", json::array()}},
      {{"version", "1"}},
      {{"version", 0}, {"groups", "g"}},
      {{"version", 0}, {"groups", {{{"id", "all"}, {"name", "n"}}}}},
      {{"version", 0}, {"groups", {{{"id", "a"}}, {{"id", "a"}}}}},
      {{"version", 0}, {"groups", {{{"name", "no id"}}}}},
      {{"version", 0}, {"groups", {{{"id", "a"}, {"members", {1}}}}}},
      tooMany,
      tooManyMembers,
  };
  for (const auto& doc : bad) {
    auto res = putFavorites(c, kA, doc);
    EXPECT_EQ(res->status, 400) << doc.dump();
    EXPECT_FALSE(bodyOf(res)["error"].get<std::string>().empty());
  }
  EXPECT_EQ(c.Put("/api/live2/favorites", kA, "<html></html>", "application/json")->status, 400);
  // Version 0 shows that none of the refused documents was stored, even in part.
  EXPECT_EQ(bodyOf(c.Get("/api/live2/favorites", kA))["favorites"]["version"], 0);
}

// Works on the store directly, without a server. The inner block destroys the first store, so the
// second one can know the document only from the file.
TEST(LiveFavorites, SavedDocumentsOutliveTheStore) {
  test::TempDir dir;
  {
    FavoritesStore store((dir.path() / "live.sqlite3").string());
    ASSERT_EQ(store.save(7, groupsDoc(0, "Конвой"), "2027-01-01T00:00:00.000Z").kind, SaveOutcome::Kind::Saved);
  }
  FavoritesStore again((dir.path() / "live.sqlite3").string());
  auto doc = again.load(7);
  EXPECT_EQ(doc["version"], 1);
  EXPECT_EQ(doc["groups"][0]["name"], "Конвой");
  // The version check also survives reopening: the file holds version 1, so a save based on 0 is a
  // conflict.
  EXPECT_EQ(again.save(7, groupsDoc(0, "stale"), "x").kind, SaveOutcome::Kind::Conflict);
}

TEST(LiveTimes, ReadsTheIsoFormsDevicesSend) {
  // A fraction is read as a decimal part, so .5 means 500 ms, and an offset is subtracted: 11:00
  // at +03:00 is 08:00 UTC. A time without a zone is refused, as is a dot with no digits.
  EXPECT_EQ(parseIsoTime("2027-01-15T08:00:00Z"), kStart);
  EXPECT_EQ(parseIsoTime("2027-01-15T08:00:00.5Z"), kStart + 500);
  EXPECT_EQ(parseIsoTime("2027-01-15T11:00:00.250+03:00"), kStart + 250);
  for (const char* bad : {"", "2027-01-15", "2027-01-15T08:00:00", "2027-13-15T08:00:00Z", "2027-01-15T08:00:00Zjunk",
                          "2027-01-15T08:00:00.Z"}) {
    EXPECT_FALSE(parseIsoTime(bad)) << bad;
  }
  // Milliseconds are padded to three digits on output, so 7 becomes .007.
  EXPECT_EQ(isoTime(kStart + 7), "2027-01-15T08:00:00.007Z");
}
