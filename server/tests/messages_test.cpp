// Messages and GPX shares on a loopback live listener with a fake clock. Account A is a desktop
// (installation DESK-A, phone PHONE-A) whose group g1 lists the crews CREW-1 and CREW-2 of account
// B; account C (device STRANGER) is in no group of A's.
#include <gtest/gtest.h>
#include <httplib.h>

#include <atomic>

#include <nlohmann/json.hpp>

#include "background_server.h"
#include "guarded_server.h"
#include "live/live_routes.h"
#include "live/messages_routes.h"
#include "temp_dir.h"

using namespace velmora::server;
using namespace velmora::server::live;
using nlohmann::json;

namespace {

constexpr std::int64_t kStart = 1'800'000'000'000;

const httplib::Headers kA = {{"X-Sync-Email", "a@crew.ru"}, {"X-Sync-Key", "key-a"}};
const httplib::Headers kB = {{"X-Sync-Email", "b@crew.ru"}, {"X-Sync-Key", "key-b"}};
const httplib::Headers kC = {{"X-Sync-Email", "c@crew.ru"}, {"X-Sync-Key", "key-c"}};

// Contains Cyrillic letters, so its length in bytes differs from its length in characters; the
// share test compares sizes in bytes.
const char* kGpx = "<?xml version=\"1.0\"?>\n<gpx version=\"1.1\"><wpt lat=\"55\" lon=\"37\"><name>КП1</name></wpt></gpx>";

// Runs the live and relay routes on one server and fills it with the crews, devices and group that
// the tests rely on. The routes hold pointers to the members above running, which is destroyed
// first because it is declared last.
struct Relay {
  explicit Relay(const std::string& database = {}, ShareLimits shareLimits = {})
      : favorites(database), messages(database), shares(database, shareLimits), server(ServerLimits{}) {
    AccountCheck check = [](const std::string& email, const std::string& key) -> std::optional<AccountId> {
      for (AccountId id = 1; id <= 3; ++id) {
        std::string letter(1, static_cast<char>('a' + id - 1));
        if (email == letter + "@crew.ru" && key == "key-" + letter) return id;
      }
      return std::nullopt;
    };
    auto clock = [this] { return now.load(); };
    // Both route sets share the registry, the favorites and the clock. Devices reported and groups
    // saved through the live routes are therefore what the relay routes use to find senders and
    // recipients.
    registerLiveRoutes(server, {check, &devices, &favorites, clock});
    registerRelayRoutes(server, {check, &devices, &favorites, &messages, &shares, clock});
    running.emplace(server);
    auto c = client();
    // Reporting is what ties each device to its account. NEVER-SEEN is left out on purpose, so
    // that the group has one member nobody has claimed.
    for (auto [who, id] : {std::pair{kB, "CREW-1"}, {kB, "CREW-2"}, {kC, "STRANGER"}, {kA, "PHONE-A"}}) {
      c.Post("/api/live2/report", who, json{{"deviceId", id}, {"name", std::string("Имя ") + id}, {"lat", 55.0}, {"lon", 37.0}}.dump(),
             "application/json");
    }
    // DESK-A never reports a position; its status alone makes it a known installation that can
    // send and receive.
    c.Put("/api/live2/status", kA, json{{"senderDeviceId", "DESK-A"}, {"statusCode", "race"}}.dump(), "application/json");
    // The group lists crew-1 in lower case, so delivery to CREW-1 also depends on the ids being
    // normalized.
    json groups = {{"version", 0},
                   {"groups", {{{"id", "g1"}, {"name", "Крю"}, {"members", {"crew-1", "CREW-2", "NEVER-SEEN"}}}}}};
    auto saved = c.Put("/api/live2/favorites", kA, groups.dump(), "application/json");
    EXPECT_TRUE(saved->status == 200 || saved->status == 409) << saved->body;  // 409: kept from before a restart
  }
  httplib::Client client() { return httplib::Client("127.0.0.1", running->port); }

  std::atomic<std::int64_t> now{kStart};
  DeviceRegistry devices;
  FavoritesStore favorites;
  MessageStore messages;
  ShareStore shares;
  GuardedServer server;
  std::optional<test::BackgroundServer> running;
};

httplib::Result postJson(httplib::Client& c, const std::string& path, const httplib::Headers& who, const json& body) {
  return c.Post(path, who, body.dump(), "application/json");
}

// The client argument is the sender's own id for the message; a retry repeats it so that the
// server can recognise the message.
json toGroup(const std::string& sender, const std::string& text, const std::string& client = "") {
  return {{"senderDeviceId", sender}, {"groupId", "g1"}, {"text", text}, {"clientMessageId", client}};
}

// Reads one page of messages after the given cursor. With no device named, the parameter is left
// out and the answer covers the rows of the account itself.
json inbox(httplib::Client& c, const httplib::Headers& who, const std::string& device, std::int64_t after = 0) {
  std::string path = "/api/live2/messages/inbox?after=" + std::to_string(after);
  if (!device.empty()) path += "&deviceId=" + device;
  auto res = c.Get(path, who);
  EXPECT_EQ(res->status, 200) << res->body;
  return json::parse(res->body);
}

// Keeps the order of the page, so comparing the result also checks the order of delivery.
std::vector<std::string> texts(const json& page) {
  std::vector<std::string> out;
  for (const auto& m : page["messages"]) out.push_back(m["text"]);
  return out;
}

using Texts = std::vector<std::string>;

}  // namespace

TEST(LiveMessages, GroupMessagesReachTheMembersAndTheOwningAccountOnly) {
  Relay relay;
  auto c = relay.client();
  auto sent = postJson(c, "/api/live2/messages/group", kA, toGroup("DESK-A", "<b>Старт</b> в 10"));
  ASSERT_EQ(sent->status, 200) << sent->body;
  EXPECT_EQ(json::parse(sent->body)["deliveredCount"], 2) << "the member that never reported is skipped";
  // Gives the reply a later time than the first message.
  relay.now += 1000;
  ASSERT_EQ(postJson(c, "/api/live2/messages/group", kB, toGroup("CREW-1", "Принято"))->status, 200);

  // The desktop is not listed as a member; it receives the crew's reply because its account owns
  // the group. Its own message comes back too, marked as outgoing.
  json desk = inbox(c, kA, "DESK-A");
  EXPECT_EQ(texts(desk), (Texts{"<b>Старт</b> в 10", "Принято"})) << "markup is kept as text";
  EXPECT_EQ(desk["messages"][0]["direction"], "outgoing");
  EXPECT_EQ(desk["messages"][1]["direction"], "incoming");
  EXPECT_EQ(desk["messages"][1]["senderUniqueId"], "CREW-1");
  EXPECT_EQ(desk["messages"][1]["senderName"], "Имя CREW-1");
  EXPECT_EQ(desk["messages"][1]["groupId"], "g1");
  EXPECT_EQ(desk["messages"][1]["groupName"], "Крю");
  EXPECT_EQ(texts(inbox(c, kB, "CREW-2")), (Texts{"<b>Старт</b> в 10", "Принято"}));
  // Direction depends on the reader: the reply that was incoming on the desktop is outgoing for
  // CREW-1, which sent it.
  json crew1 = inbox(c, kB, "CREW-1");
  EXPECT_EQ(crew1["messages"][1]["direction"], "outgoing");
  EXPECT_TRUE(inbox(c, kC, "STRANGER")["messages"].empty());
  EXPECT_TRUE(inbox(c, kB, "")["messages"].empty()) << "B owns no group: its account rows stay empty";
  // A device may not write to a group it is not in, nor send as another account's device.
  EXPECT_EQ(postJson(c, "/api/live2/messages/group", kC, toGroup("STRANGER", "x"))->status, 404);
  // CREW-1 is a member of the group, so only the ownership of the sender can refuse this: 403 for
  // another account's device, against 404 for an own device outside the group.
  EXPECT_EQ(postJson(c, "/api/live2/messages/group", kC, toGroup("CREW-1", "x"))->status, 403);
  EXPECT_EQ(c.Get("/api/live2/messages/inbox?deviceId=CREW-1", kC)->status, 403);
}

TEST(LiveMessages, DirectMessagesReachOnlyTheAddressedDevice) {
  Relay relay;
  auto c = relay.client();
  // The target is given in lower case and is stored as CREW-2, as the desktop's copy shows further
  // down.
  json body = {{"senderDeviceId", "DESK-A"}, {"targetUniqueId", "crew-2"}, {"targetName", "Вторые"}, {"text", "Где вы?"}};
  auto sent = postJson(c, "/api/live2/messages/direct", kA, body);
  ASSERT_EQ(sent->status, 200) << sent->body;
  std::string id = json::parse(sent->body)["messageId"];
  json crew2 = inbox(c, kB, "CREW-2");
  ASSERT_EQ(crew2["messages"].size(), 1u);
  // The id returned to the sender is the one the recipient sees, so both sides can refer to the
  // same message.
  EXPECT_EQ(crew2["messages"][0]["messageId"], id);
  EXPECT_EQ(crew2["messages"][0]["scope"], "direct");
  EXPECT_EQ(crew2["messages"][0]["senderUniqueId"], "DESK-A");
  EXPECT_TRUE(inbox(c, kB, "CREW-1")["messages"].empty());
  // B's account rows stay empty as well: a direct message is filed under the addressed device, not
  // under its account.
  EXPECT_TRUE(inbox(c, kB, "")["messages"].empty());

  // The reply goes to an installation that has only ever sent a status, which is enough to make it
  // addressable.
  json reply = {{"senderDeviceId", "CREW-2"}, {"targetUniqueId", "DESK-A"}, {"text", "На КП3"}};
  ASSERT_EQ(postJson(c, "/api/live2/messages/direct", kB, reply)->status, 200);
  json desk = inbox(c, kA, "DESK-A");
  EXPECT_EQ(texts(desk), (Texts{"Где вы?", "На КП3"}));
  EXPECT_EQ(desk["messages"][0]["targetUniqueId"], "CREW-2");
  EXPECT_TRUE(inbox(c, kA, "PHONE-A")["messages"].empty()) << "another device of the same account";
  EXPECT_EQ(postJson(c, "/api/live2/messages/direct", kA, {{"senderDeviceId", "DESK-A"}, {"targetUniqueId", "NOBODY"}, {"text", "x"}})->status,
            404);
}

TEST(LiveMessages, TheCursorDeliversEachMessageOnceAndAStrangeCursorReadsFromTheStart) {
  Relay relay;
  auto c = relay.client();
  // The clock stands still between the two sends, so the cursor has to tell messages apart even
  // when their times are equal.
  for (const char* text : {"один", "два"}) ASSERT_EQ(postJson(c, "/api/live2/messages/group", kB, toGroup("CREW-1", text))->status, 200);
  json first = inbox(c, kA, "DESK-A");
  std::int64_t cursor = first["cursor"];
  EXPECT_EQ(texts(first).size(), 2u);
  // The cursor is exclusive: reading from it does not repeat the last message already delivered.
  EXPECT_TRUE(inbox(c, kA, "DESK-A", cursor)["messages"].empty());
  EXPECT_EQ(inbox(c, kA, "DESK-A", cursor)["cursor"], cursor) << "an empty answer keeps the cursor";
  ASSERT_EQ(postJson(c, "/api/live2/messages/group", kB, toGroup("CREW-2", "три"))->status, 200);
  EXPECT_EQ(texts(inbox(c, kA, "DESK-A", cursor)), (Texts{"три"}));

  // A cursor far beyond any that was issued, here the size of a millisecond time, restarts from
  // the first message. The cursor returned is small again, so the client is back on a usable one
  // after a single request.
  json future = inbox(c, kA, "DESK-A", 1'800'000'000'000);
  EXPECT_EQ(texts(future).size(), 3u);
  EXPECT_LT(future["cursor"].get<std::int64_t>(), 1'000);
  // A negative, non-numeric, exponent or overflowing cursor is not an error: it reads from the
  // start with 200. The whole text must be a number, since taking 1e9 as a leading 1 could skip a
  // message.
  for (const char* bad : {"-5", "abc", "1e9", "99999999999999999999999"}) {
    auto res = c.Get(std::string("/api/live2/messages/inbox?deviceId=DESK-A&after=") + bad, kA);
    ASSERT_EQ(res->status, 200) << bad;
    EXPECT_EQ(json::parse(res->body)["messages"].size(), 3u) << bad;
  }
}

TEST(LiveMessages, RefusesBadSendsAndStoresARetriedOneOnce) {
  Relay relay;
  auto c = relay.client();
  // Separates the reasons for refusal: too long is 413; blank text, a wrong type, a missing or
  // malformed sender and the id "all" are 400; a well-formed id that names no group is 404.
  const std::pair<json, int> cases[] = {
      {toGroup("DESK-A", std::string(100'000, 'x')), 413},
      {toGroup("DESK-A", "   "), 400},
      {{{"senderDeviceId", "DESK-A"}, {"groupId", "all"}, {"text", "x"}}, 400},
      {{{"senderDeviceId", "DESK-A"}, {"groupId", "nope"}, {"text", "x"}}, 404},
      {{{"groupId", "g1"}, {"text", "x"}}, 400},
      {{{"senderDeviceId", "a b"}, {"groupId", "g1"}, {"text", "x"}}, 400},
      {{{"senderDeviceId", "DESK-A"}, {"groupId", "g1"}, {"text", 5}}, 400},
  };
  for (const auto& [body, status] : cases) EXPECT_EQ(postJson(c, "/api/live2/messages/group", kA, body)->status, status) << body.dump().substr(0, 80);
  EXPECT_EQ(c.Post("/api/live2/messages/group", kA, "{not json", "application/json")->status, 400);
  EXPECT_EQ(postJson(c, "/api/live2/messages/group", {}, toGroup("DESK-A", "x"))->status, 401);
  // None of the refused sends may show up, not even as an outgoing copy for the sender.
  EXPECT_TRUE(inbox(c, kA, "DESK-A")["messages"].empty());

  // Sends the same message twice with one client id, as a client does when it misses the first
  // answer. Both calls succeed with the same message id, and the recipient gets one copy.
  auto first = postJson(c, "/api/live2/messages/group", kA, toGroup("DESK-A", "повтор", "web_1"));
  auto again = postJson(c, "/api/live2/messages/group", kA, toGroup("DESK-A", "повтор", "web_1"));
  ASSERT_EQ(again->status, 200);
  EXPECT_EQ(json::parse(first->body)["messageId"], json::parse(again->body)["messageId"]);
  EXPECT_EQ(texts(inbox(c, kB, "CREW-2")), (Texts{"повтор"}));
  // The same client id from another account is another message.
  ASSERT_EQ(postJson(c, "/api/live2/messages/group", kB, toGroup("CREW-1", "свой", "web_1"))->status, 200);
  EXPECT_EQ(texts(inbox(c, kB, "CREW-2")), (Texts{"повтор", "свой"}));
}

TEST(LiveMessages, KeptInTheDatabaseAcrossRestartsUntilTheyExpire) {
  test::TempDir dir;
  std::string file = (dir.path() / "sync.sqlite").string();
  {
    // The inner block ends the first server and its stores, so what the second one delivers must
    // come from the file.
    Relay relay(file);
    auto c = relay.client();
    ASSERT_EQ(postJson(c, "/api/live2/messages/group", kA, toGroup("DESK-A", "до перезапуска"))->status, 200);
  }
  // The registry takes no database, so the constructor reports the devices again. The clock also
  // starts over at the same moment, so the earlier message is not yet old.
  Relay relay(file);
  auto c = relay.client();
  EXPECT_EQ(texts(inbox(c, kB, "CREW-1")), (Texts{"до перезапуска"}));
  // Eight days are 691,200,000 ms, more than a message is kept. The next read shows only the
  // message sent after the jump.
  relay.now += 8LL * 24 * 3600 * 1000;
  ASSERT_EQ(postJson(c, "/api/live2/messages/group", kA, toGroup("DESK-A", "через неделю"))->status, 200);
  EXPECT_EQ(texts(inbox(c, kB, "CREW-1")), (Texts{"через неделю"}));
}

namespace {

// Shares the sample GPX with group g1 by default; tests replace the data to try other content, and
// the client id plays the same part as in a message.
json groupShare(const std::string& sender, const std::string& data = kGpx, const std::string& client = "") {
  return {{"senderDeviceId", sender}, {"groupId", "g1"}, {"type", "gpx"}, {"name", "КП"}, {"data", data}, {"clientShareId", client}};
}

// Returns an empty array when the request fails, so that the caller's checks go on instead of
// failing to parse an error answer.
json shares(httplib::Client& c, const httplib::Headers& who, const std::string& path) {
  auto res = c.Get(path, who);
  EXPECT_EQ(res->status, 200) << path << " " << res->body;
  return res->status == 200 ? json::parse(res->body)["shares"] : json::array();
}

}  // namespace

TEST(LiveShares, GroupSharesReachTheMembersAndLeaveAnInboxWhenAcknowledged) {
  Relay relay;
  auto c = relay.client();
  auto sent = postJson(c, "/api/live2/group-share", kA, groupShare("DESK-A"));
  ASSERT_EQ(sent->status, 200) << sent->body;
  json answer = json::parse(sent->body);
  // Counts CREW-1 and CREW-2; the member that never reported is not counted, as with messages.
  EXPECT_EQ(answer["deliveredCount"], 2);
  std::string id = answer["shareId"];

  json crew1 = shares(c, kB, "/api/live2/group-share/inbox?deviceId=CREW-1");
  ASSERT_EQ(crew1.size(), 1u);
  EXPECT_EQ(crew1[0]["shareId"], id);
  EXPECT_EQ(crew1[0]["groupName"], "Крю");
  // The size is in bytes: the two Cyrillic letters in the name take two bytes each in UTF-8.
  EXPECT_EQ(crew1[0]["size"], std::string(kGpx).size());
  EXPECT_TRUE(shares(c, kA, "/api/live2/group-share/inbox").empty()) << "not offered back to its sender";
  EXPECT_TRUE(shares(c, kC, "/api/live2/group-share/inbox?deviceId=STRANGER").empty());
  // An account that is neither the sender nor a recipient gets 404, the same answer as for a share
  // that does not exist.
  EXPECT_EQ(c.Get("/api/live2/group-share/" + id + "/data", kC)->status, 404);
  EXPECT_EQ(c.Get("/api/live2/group-share/" + id + "/data", kA)->body, kGpx) << "the sender can import it again";

  // An acknowledgement removes the share from the inbox of one device only. A second one finds
  // nothing left to remove, and account C cannot acknowledge for B's device.
  EXPECT_EQ(c.Delete("/api/live2/group-share/" + id + "/ack?deviceId=CREW-1", kB)->status, 200);
  EXPECT_EQ(c.Delete("/api/live2/group-share/" + id + "/ack?deviceId=CREW-1", kB)->status, 404) << "twice";
  EXPECT_EQ(c.Delete("/api/live2/group-share/" + id + "/ack?deviceId=CREW-1", kC)->status, 404);
  EXPECT_TRUE(shares(c, kB, "/api/live2/group-share/inbox?deviceId=CREW-1").empty());
  EXPECT_EQ(shares(c, kB, "/api/live2/group-share/inbox?deviceId=CREW-2").size(), 1u) << "the other member still has it";
  EXPECT_EQ(c.Get("/api/live2/group-share/" + id + "/data", kB)->body, kGpx) << "readable after the acknowledgement";
  EXPECT_EQ(c.Get("/api/live2/self-share/" + id + "/data", kB)->status, 404) << "under the other api";

  // A member's share reaches the owning desktop, which acknowledges without a device id.
  auto fromCrew = postJson(c, "/api/live2/group-share", kB, groupShare("CREW-2"));
  ASSERT_EQ(fromCrew->status, 200);
  json desk = shares(c, kA, "/api/live2/group-share/inbox");
  ASSERT_EQ(desk.size(), 1u);
  EXPECT_EQ(desk[0]["senderName"], "Имя CREW-2");
  std::string crewShare = desk[0]["shareId"];
  // The desktop received this share as the owner of the group, so the row belongs to the account
  // and no device is named.
  EXPECT_EQ(c.Delete("/api/live2/group-share/" + crewShare + "/ack", kA)->status, 200);
  EXPECT_TRUE(shares(c, kA, "/api/live2/group-share/inbox").empty());
}

TEST(LiveShares, OwnDeviceSharesStayInsideTheAccount) {
  Relay relay;
  auto c = relay.client();
  // No group is involved: the target is another device of the same account, again given in lower
  // case.
  json body = {{"senderDeviceId", "DESK-A"}, {"targetDeviceId", "phone-a"}, {"name", "Маршрут"}, {"data", kGpx}};
  auto sent = postJson(c, "/api/live2/self-share", kA, body);
  ASSERT_EQ(sent->status, 200) << sent->body;
  json phone = shares(c, kA, "/api/live2/self-share/inbox?deviceId=PHONE-A");
  ASSERT_EQ(phone.size(), 1u);
  EXPECT_EQ(phone[0]["targetDeviceName"], "Имя PHONE-A");
  EXPECT_TRUE(shares(c, kA, "/api/live2/self-share/inbox?deviceId=DESK-A").empty());
  // Unlike the group inbox, this one has no account-wide rows, so the device id is required.
  EXPECT_EQ(c.Get("/api/live2/self-share/inbox", kA)->status, 400);

  body["targetDeviceId"] = "CREW-1";  // another account's device
  EXPECT_EQ(postJson(c, "/api/live2/self-share", kA, body)->status, 404);
  body["targetDeviceId"] = "DESK-A";  // itself
  EXPECT_EQ(postJson(c, "/api/live2/self-share", kA, body)->status, 404);
  // The refused share to CREW-1 must not have reached it either.
  EXPECT_TRUE(shares(c, kB, "/api/live2/self-share/inbox?deviceId=CREW-1").empty());
}

TEST(LiveShares, RefusesDataThatIsNotGpxOrTooLarge) {
  // Lowers the limit to 1000 bytes so that a small body can exceed it.
  ShareLimits small;
  small.maxDataBytes = 1000;
  Relay relay({}, small);
  auto c = relay.client();
  // The root element decides, not the mere presence of the tag: gpx nested in html and the longer
  // name gpxfoo are both refused. The last document is well formed, with a declaration and a
  // comment before the root, and fails only because its 2000 spaces pass the limit.
  const std::pair<std::string, int> cases[] = {
      {"{\"type\":\"FeatureCollection\"}", 400},
      {"<html><gpx></gpx></html>", 400},
      {"<gpxfoo/>", 400},
      {"", 400},
      {"<?xml version=\"1.0\"?><!-- c --><gpx>" + std::string(2000, ' ') + "</gpx>", 413},
  };
  for (const auto& [data, status] : cases) EXPECT_EQ(postJson(c, "/api/live2/group-share", kA, groupShare("DESK-A", data))->status, status) << data.substr(0, 40);
  // A byte order mark and a line break before the root are accepted.
  EXPECT_EQ(postJson(c, "/api/live2/group-share", kA, groupShare("DESK-A", "\xEF\xBB\xBF\n<gpx version=\"1.1\"></gpx>"))->status, 200);
  EXPECT_EQ(postJson(c, "/api/live2/group-share", kA, {{"senderDeviceId", "DESK-A"}, {"groupId", "g1"}, {"data", 7}})->status, 400);
}

TEST(LiveShares, AFiftyMebibyteBodyIsRefusedAndTheServerGoesOn) {
  Relay relay;
  auto c = relay.client();
  // The filler alone is 52,428,800 bytes.
  std::string data = "<gpx>" + std::string(50 * 1024 * 1024, 'x') + "</gpx>";
  auto res = postJson(c, "/api/live2/group-share", kA, groupShare("DESK-A", data));
  // The server answers 413 as soon as the limit is passed and closes; the client may still be writing.
  if (res) EXPECT_EQ(res->status, 413);
  // Uses a fresh connection, because the first may have been closed in the middle of the upload.
  auto c2 = relay.client();
  EXPECT_EQ(postJson(c2, "/api/live2/group-share", kA, groupShare("DESK-A"))->status, 200);
  // Exactly one share shows that the oversized one was not stored.
  EXPECT_EQ(shares(c2, kB, "/api/live2/group-share/inbox?deviceId=CREW-2").size(), 1u);
}

// Runs the same checks over every route in the table and compares whole answers, so a route that
// changes the order of its checks or the wording of an error fails here.
TEST(LiveRelay, EveryJsonPostChecksTheAccountThenTheBodyThenTheSenderWithTheSameAnswers) {
  Relay relay;
  auto c = relay.client();
  const json stranger = {{"ok", false}, {"error", "unknown e-mail or sync key"}};
  const json notObject = {{"ok", false}, {"error", "the body must be a JSON object"}};
  const json noSender = {{"ok", false}, {"error", "senderDeviceId must be 1-64 letters, digits or -_.:"}};
  const json othersSender = {{"ok", false}, {"error", "the device belongs to another account"}};
  const httplib::Headers wrongKey = {{"X-Sync-Email", "a@crew.ru"}, {"X-Sync-Key", "key-b"}};
  struct Route {
    const char* method;
    const char* path;
    bool relay;  // names its sender, which must not be another account's device
  };
  const Route routes[] = {
      {"POST", "/api/live2/messages/group", true}, {"POST", "/api/live2/messages/direct", true},
      {"POST", "/api/live2/group-share", true},    {"POST", "/api/live2/self-share", true},
      {"POST", "/api/live2/report", false},        {"PUT", "/api/live2/status", false},
  };
  for (const auto& route : routes) {
    // Parses without exceptions: a body that is not JSON becomes a discarded value, which fails
    // the comparison instead of ending the test.
    auto send = [&](const httplib::Headers& who, const std::string& body) {
      auto res = std::string(route.method) == "PUT" ? c.Put(route.path, who, body, "application/json")
                                                    : c.Post(route.path, who, body, "application/json");
      EXPECT_TRUE(res) << route.path;
      EXPECT_EQ(res->get_header_value("Cache-Control"), "no-store") << route.path;
      return std::pair{res->status, json::parse(res->body, nullptr, false)};
    };
    SCOPED_TRACE(route.path);
    // The account comes first: a stranger learns nothing about the body.
    EXPECT_EQ(send({}, "[1]"), std::pair(401, stranger));
    // A wrong key gets exactly the answer given for missing headers, so it does not reveal that
    // the address exists.
    EXPECT_EQ(send(wrongKey, "{}"), std::pair(401, stranger));
    for (const char* body : {"[1]", "{not json", "\"text\"", ""}) EXPECT_EQ(send(kA, body), std::pair(400, notObject)) << body;
    // The remaining checks do not fit the other two routes: a report names its device in deviceId,
    // and a status may reuse an id that belongs to another account.
    if (!route.relay) continue;
    EXPECT_EQ(send(kA, "{}"), std::pair(400, noSender));
    // Carries both text and data so that one body serves messages and shares. It names no group or
    // target, so getting 403 shows that the sender is checked before the recipient.
    EXPECT_EQ(send(kA, json{{"senderDeviceId", "crew-1"}, {"text", "x"}, {"data", kGpx}}.dump()), std::pair(403, othersSender));
  }
  EXPECT_TRUE(inbox(c, kB, "CREW-1")["messages"].empty());
}
