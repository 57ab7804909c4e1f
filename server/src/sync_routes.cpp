/*
 * Answers the three sync requests: checks the input, calls SyncStore and turns the result into
 * JSON. Registration hands a device its key or leaves it waiting for approval; pull and push first
 * go through authenticate(), which turns the two sync headers into an AccountRef. Push splits the
 * body into named members and passes on their JSON text, while pull streams a body that several
 * requests may share. The handlers hold a reference to the store, so it must outlive them.
 */
#include "sync_routes.h"

#include <algorithm>

#include <httplib.h>
#include <nlohmann/json.hpp>

#include "account_rules.h"
#include "guarded_server.h"
#include "json_scan.h"
#include "server_limits.h"
#include "sync_store.h"

namespace velmora::server {
namespace {

// Texts the desktop shows after "Ошибка: ".
constexpr const char* kWrongCredentials = "Неверный email или ключ синхронизации";
constexpr const char* kPending =
    "Этот email уже привязан к другому устройству. Новое устройство ждёт подтверждения администратором сервера; "
    "после подтверждения нажмите «Привязать» ещё раз";
constexpr const char* kTooManyPending = "Слишком много устройств ждут подтверждения для этого email";

// Answers can carry a sync key or account state, so no cache may keep them.
void answer(httplib::Response& res, int status, const nlohmann::json& body) {
  res.status = status;
  res.set_header("Cache-Control", "no-store");
  res.set_content(body.dump(), "application/json; charset=utf-8");
}

void refuse(httplib::Response& res, int status, const std::string& error) {
  answer(res, status, {{"ok", false}, {"error", error}});
}

// The account named by the two sync headers, or nothing (with the one answer every failure gets).
std::optional<AccountRef> authenticate(SyncStore& store, const httplib::Request& req, httplib::Response& res) {
  auto email = normalizeEmail(req.get_header_value("X-Sync-Email"));
  // An absent header reads as an empty string and ends in the same 401 as a wrong key. When
  // nothing is returned the answer is already written, so callers just return.
  std::string key = req.get_header_value("X-Sync-Key");
  std::optional<AccountRef> account;
  if (email && !key.empty()) account = store.authenticate(*email, key);
  if (!account) refuse(res, 401, kWrongCredentials);
  return account;
}

std::string textMember(const nlohmann::json& doc, const char* name) {
  auto at = doc.find(name);
  return at != doc.end() && at->is_string() ? at->get<std::string>() : std::string();
}

void registerDevice(SyncStore& store, const std::string& body, httplib::Response& res) {
  // With exceptions off, bad input gives a discarded value instead of throwing out of the handler.
  auto doc = nlohmann::json::parse(body, nullptr, false);
  if (doc.is_discarded()) return refuse(res, 400, "Некорректный JSON");
  if (!doc.is_object()) return refuse(res, 400, "Ожидается JSON-объект с полями email, deviceId, deviceType");
  auto email = normalizeEmail(textMember(doc, "email"));
  if (!email) return refuse(res, 400, "Некорректный email");
  std::string deviceId = textMember(doc, "deviceId");
  if (!isValidDeviceText(deviceId)) return refuse(res, 400, "Некорректный deviceId");
  // Only an absent deviceType becomes "unknown"; one that is present but not a string is checked
  // as an empty text.
  std::string deviceType = doc.contains("deviceType") ? textMember(doc, "deviceType") : "unknown";
  if (!isValidDeviceText(deviceType)) return refuse(res, 400, "Некорректный deviceType");

  RegisterOutcome outcome = store.registerDevice(*email, deviceId, deviceType);
  switch (outcome.kind) {
    case RegisterOutcome::Kind::Bound:
      return answer(res, 200, {{"ok", true}, {"syncKey", outcome.syncKey}, {"devices", outcome.devices}});
    // 202 because the request is on record: the device gets its key by sending the same request
    // again after approval.
    case RegisterOutcome::Kind::Pending:
      return answer(res, 202, {{"ok", false}, {"pending", true}, {"devices", outcome.devices}, {"error", kPending}});
    case RegisterOutcome::Kind::Refused:
      return refuse(res, 429, kTooManyPending);
  }
}

void push(SyncStore& store, const AccountRef& account, const std::string& body, httplib::Response& res) {
  // The whole body is checked first because the members are stored and later sent back as raw
  // text, and because the parse of deviceId below throws on bad JSON.
  if (auto problem = jsonProblem(body); !problem.empty()) return refuse(res, 400, "Некорректный JSON: " + problem);
  auto top = jsonObjectMembers(body);
  if (!top) return refuse(res, 400, "Ожидается JSON-объект с полем data");
  std::optional<std::vector<JsonMember>> data;
  std::string deviceId;
  for (const auto& member : *top) {
    // A repeated name overwrites the earlier one: the last data member counts, and if that one is
    // not an object the push is refused.
    if (member.name == "data") data = jsonObjectMembers(member.value);
    // An unusable deviceId does not stop the push; the parts are then stored with an empty device
    // id.
    if (member.name == "deviceId" && member.value.size() <= 1024) {
      auto value = nlohmann::json::parse(member.value);
      deviceId = value.is_string() && isValidDeviceText(value.get<std::string>()) ? value.get<std::string>() : "";
    }
  }
  if (!data) return refuse(res, 400, "Поле data должно быть JSON-объектом");
  if (auto error = store.push(account.id, *data, deviceId); !error.empty()) return refuse(res, 400, error);
  answer(res, 200, {{"ok", true}});
}

}  // namespace

void registerSyncRoutes(GuardedServer& server, SyncStore& store, std::size_t pushLimit) {
  server.acceptBody("POST", "/api/email/register", kJsonBodyLimit,
                    [&store](const httplib::Request&, httplib::Response& res, const std::string& body) {
                      registerDevice(store, body, res);
                    });

  server.Get("/api/sync/pull", [&store](const httplib::Request& req, httplib::Response& res) {
    auto account = authenticate(store, req, res);
    if (!account) return;
    // Every request sending the same revision shares one copy of the answer.
    std::shared_ptr<const PullBody> body = store.pull(*account);
    res.set_header("Cache-Control", "no-store");
    // The lambda's copy of the pointer keeps the text alive until it is sent, even if a push drops
    // it from the cache meanwhile. Each call writes at most 1 MiB, so an answer of 2.5 MiB goes
    // out as 1, 1 and 0.5.
    res.set_content_provider(body->json.size(), "application/json; charset=utf-8",
                             [body](size_t offset, size_t length, httplib::DataSink& sink) {
                               return sink.write(body->json.data() + offset, std::min<size_t>(length, 1 << 20));
                             });
  });

  server.acceptBody("POST", "/api/sync/push", pushLimit,
                    [&store](const httplib::Request& req, httplib::Response& res, const std::string& body) {
                      if (auto account = authenticate(store, req, res)) push(store, *account, body, res);
                    });
}

}  // namespace velmora::server
