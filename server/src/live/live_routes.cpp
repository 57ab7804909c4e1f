/*
 * Registers handlers that translate between JSON requests and the device registry and favorites
 * store. The account routes identify the caller first (401), then check the input, then call the
 * registry or store and map its result to a status code. Device reports pass through
 * readDeviceReport, which turns loose JSON into a DeviceReport before the registry sees it. The
 * handlers share one LiveContext through a shared_ptr.
 */
#include "live/live_routes.h"

#include <cctype>
#include <cmath>

#include <httplib.h>

#include "guarded_server.h"
#include "live/json_answer.h"
#include "live/object_route.h"
#include "server_limits.h"

namespace velmora::server::live {

namespace {

using nlohmann::json;

// Both limits count bytes, not characters: in UTF-8, 100 two-byte letters already fill the 200.
// The error text in readDeviceReport spells out 200, so change both together.
constexpr std::size_t kMaxNameBytes = 200;
constexpr std::size_t kMaxStatusBytes = 32;
constexpr std::int64_t kFutureSlackMs = 5 * 60 * 1000;

// Missing, non-numeric and non-finite values all come out as nothing. The number 5 and the number
// 5.0 are accepted, the text "5" is not.
std::optional<double> finiteNumber(const json& body, const char* name) {
  auto it = body.find(name);
  if (it == body.end() || !it->is_number()) return std::nullopt;
  double value = it->get<double>();
  return std::isfinite(value) ? std::optional<double>(value) : std::nullopt;
}

}  // namespace

// Fills `out` field by field as the checks pass, so after an error it is partly written and the
// caller must drop it. The body must be a JSON object, since value() throws on other types; the
// report route gets one from acceptAccountObject.
std::string readDeviceReport(const json& body, std::int64_t nowMs, DeviceReport& out) {
  // "uniqueId" counts only when "deviceId" is absent; a "deviceId" that is present but null does
  // not fall back to it.
  auto id = deviceIdOf(body.contains("deviceId") ? body["deviceId"] : body.value("uniqueId", json()));
  if (!id) return "deviceId must be 1-64 letters, digits or -_.:";
  out.id = *id;
  auto lat = finiteNumber(body, "lat");
  auto lon = finiteNumber(body, "lon");
  // The bounds are inclusive: a latitude of 90 passes, 90.1 is refused. Presence is tested first,
  // so the optionals are read only when set.
  if (!lat || !lon || std::fabs(*lat) > 90 || std::fabs(*lon) > 180) return "lat and lon must be numbers in range";
  out.lat = *lat;
  out.lon = *lon;
  // A missing name becomes the device id. An explicit null counts as present, is not a text and is
  // refused.
  auto name = body.value("name", json(*id));
  if (!name.is_string() || name.get_ref<const std::string&>().size() > kMaxNameBytes) {
    return "name must be a text of at most 200 bytes";
  }
  out.name = name.get<std::string>();
  // These three are optional, and a value of the wrong type is treated as absent instead of
  // refusing the report. Only a battery number outside 0-100 is an error.
  out.speed = finiteNumber(body, "speed");
  out.altitude = finiteNumber(body, "altitude");
  out.battery = finiteNumber(body, "battery");
  if (out.battery && (*out.battery < 0 || *out.battery > 100)) return "battery must be 0-100";
  // A null status equals a missing one and leaves out.statusCode as it was.
  if (auto status = body.find("statusCode"); status != body.end() && !status->is_null()) {
    if (!status->is_string() || status->get_ref<const std::string&>().size() > kMaxStatusBytes) {
      return "statusCode must be a short text";
    }
    out.statusCode = status->get<std::string>();
  }
  // The server's time is the default; it stays when "time" is missing, not a text, unreadable or
  // too far ahead.
  out.timeMs = nowMs;
  if (auto time = body.find("time"); time != body.end() && time->is_string()) {
    // A device clock ahead of the server's would keep the device "recent" forever.
    if (auto parsed = parseIsoTime(time->get<std::string>()); parsed && *parsed <= nowMs + kFutureSlackMs) {
      // The stored time never lies after nowMs: with nowMs 1,000,000, a time of 990,000 is kept
      // and one of 1,100,000 becomes 1,000,000.
      out.timeMs = std::min(*parsed, nowMs);
    }
  }
  return {};
}

// The context is moved to the heap because the handlers run long after this call returns. Its
// `devices` and `favorites` are plain pointers: both must be set and must outlive the server's
// handlers.
void registerLiveRoutes(GuardedServer& server, LiveContext ctx) {
  auto shared = std::make_shared<LiveContext>(std::move(ctx));

  server.Get("/api/live2/devices", [shared](const httplib::Request&, httplib::Response& res) {
    auto body = shared->devices->deviceListJson(shared->now());
    res.set_header("Cache-Control", "no-store");
    res.set_content(*body, "application/json");
  });

  server.Get("/api/live2/my-devices", [shared](const httplib::Request& req, httplib::Response& res) {
    auto account = requestAccount(req, shared->accounts);
    // refuse returns void, so this form writes the answer and leaves the handler in one statement.
    if (!account) return refuse(res, 401, "unknown e-mail or sync key");
    answer(res, 200, {{"ok", true}, {"devices", shared->devices->myDevices(*account, shared->now())}});
  });

  server.Get("/api/live2/history", [shared](const httplib::Request& req, httplib::Response& res) {
    auto account = requestAccount(req, shared->accounts);
    if (!account) return refuse(res, 401, "unknown e-mail or sync key");
    auto id = deviceIdOf(json(req.get_param_value("deviceId")));
    // A malformed id skips the registry and ends in the same 404 as a device for which history
    // returns nothing.
    auto points = id ? shared->devices->history(*account, *id) : std::nullopt;
    if (!points) return refuse(res, 404, "no such device of this account");
    json list = json::array();
    for (const auto& p : *points) list.push_back({{"lat", p.lat}, {"lon", p.lon}, {"time", isoTime(p.timeMs)}});
    answer(res, 200, {{"ok", true}, {"points", std::move(list)}});
  });

  acceptAccountObject(server, "POST", "/api/live2/report", kJsonBodyLimit, shared->accounts,
      [shared](AccountId account, const json& body, httplib::Response& res) {
    // The clock is read once, so the cap on the reported time and the registry work with the same
    // moment.
    std::int64_t now = shared->now();
    DeviceReport report;
    if (auto error = readDeviceReport(body, now, report); !error.empty()) {
      return refuse(res, 400, error);
    }
    // There is no default branch, so compilers can warn when a new ReportResult is left unhandled
    // here.
    switch (shared->devices->report(account, report, now)) {
      case ReportResult::Stored:
        return answer(res, 200, {{"ok", true}});
      case ReportResult::OwnedByOther:
        return refuse(res, 403, "the device belongs to another account");
      case ReportResult::TooMany:
        return refuse(res, 429, "too many devices");
    }
  });

  acceptAccountObject(server, "PUT", "/api/live2/status", kJsonBodyLimit, shared->accounts,
      [shared](AccountId account, const json& body, httplib::Response& res) {
    auto sender = deviceIdOf(body.value("senderDeviceId", json()));
    if (!sender) return refuse(res, 400, "senderDeviceId must be 1-64 letters, digits or -_.:");
    auto code = body.value("statusCode", json());
    // An empty code is refused here, while a device report may carry an empty "statusCode".
    if (!code.is_string() || code.get_ref<const std::string&>().empty() ||
        code.get_ref<const std::string&>().size() > kMaxStatusBytes) {
      return refuse(res, 400, "statusCode must be a short text");
    }
    if (!shared->devices->setStatus(account, *sender, code.get<std::string>(), shared->now())) {
      return refuse(res, 429, "too many installations");
    }
    answer(res, 200, {{"ok", true}});
  });

  server.Get("/api/live2/favorites", [shared](const httplib::Request& req, httplib::Response& res) {
    auto account = requestAccount(req, shared->accounts);
    if (!account) return refuse(res, 401, "unknown e-mail or sync key");
    const auto& limits = shared->favorites->limits();
    answer(res, 200,
           {{"ok", true},
            {"favorites", shared->favorites->load(*account)},
            {"limits", {{"maxGroups", limits.maxGroups}, {"maxMembersPerGroup", limits.maxMembersPerGroup}}}});
  });

  // Unlike the object routes, this one passes any valid JSON value on, so save must cope with a
  // body that is not an object.
  server.acceptBody("PUT", "/api/live2/favorites", kJsonBodyLimit,
                    [shared](const httplib::Request& req, httplib::Response& res, const std::string& body) {
                      auto account = requestAccount(req, shared->accounts);
                      if (!account) return refuse(res, 401, "unknown e-mail or sync key");
                      // The third argument turns exceptions off: malformed text yields a discarded
                      // value, which has to be tested before use.
                      json parsed = json::parse(body, nullptr, false);
                      if (parsed.is_discarded()) return refuse(res, 400, "the body must be JSON");
                      SaveOutcome outcome = shared->favorites->save(*account, parsed, isoTime(shared->now()));
                      switch (outcome.kind) {
                        case SaveOutcome::Kind::Saved:
                          return answer(res, 200,
                                        {{"ok", true}, {"version", outcome.version}, {"updatedAt", outcome.updatedAt}});
                        case SaveOutcome::Kind::Conflict:
                          // A conflict answers with the store's version along with the error, so
                          // the client can see which version it collided with.
                          return answer(res, 409,
                                        {{"ok", false}, {"error", outcome.error}, {"version", outcome.version}});
                        case SaveOutcome::Kind::Invalid:
                          return refuse(res, 400, outcome.error);
                        case SaveOutcome::Kind::Failed:
                          return refuse(res, 500, outcome.error);
                      }
                    });
}

}  // namespace velmora::server::live
