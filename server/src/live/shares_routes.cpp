/*
 * Accepts GPX shares for a group or for another device of the same account, and serves the inbox,
 * data and acknowledgement of both kinds. A send passes acceptSend and readShare, gets its kind
 * and recipients from the route, and goes to ShareStore::add; `stored` turns the result into the
 * answer. The remaining routes are registered in a loop over kApis, each handler holding its own
 * kind.
 */
#include <httplib.h>

#include "guarded_server.h"
#include "live/messages_routes.h"

namespace velmora::server::live {

using nlohmann::json;
using namespace relay;

namespace {

constexpr std::size_t kMaxNameBytes = 200;
// The GPX travels as a JSON text: escapes can make the body larger than the data.
constexpr std::size_t kShareBodyLimit = 24 * 1024 * 1024;

struct ShareApi {
  ShareKind kind;
  const char* base;
};
// The base paths repeat those written out in the two POST routes below and have to stay equal to
// them.
constexpr ShareApi kApis[] = {{ShareKind::Group, "/api/live2/group-share"}, {ShareKind::Self, "/api/live2/self-share"}};

/// The common part of both sends; false after refusing.
bool readShare(RelayContext& ctx, const Sender& sender, const json& body, httplib::Response& res, NewShare& out) {
  auto data = body.value("data", json());
  if (!data.is_string()) {
    refuse(res, 400, "data must be the GPX text");
    return false;
  }
  // `text` points into the local `data`, so the GPX has to be copied into `out` before this
  // function returns.
  const auto& text = data.get_ref<const std::string&>();
  // The size is checked before the content, so an oversized text is refused without being
  // examined.
  if (text.size() > ctx.shares->limits().maxDataBytes) {
    refuse(res, 413, "the GPX is larger than " + std::to_string(ctx.shares->limits().maxDataBytes) + " bytes");
    return false;
  }
  if (!looksLikeGpx(text)) {
    refuse(res, 400, "data is not a GPX document");
    return false;
  }
  // Missing or blank fields take their fallbacks; only a text that is too long or a value that is
  // no text leads to the 400. An empty client id is allowed.
  auto name = shortField(body, "name", kMaxNameBytes, "GPX");
  auto type = shortField(body, "type", 32, "gpx");
  auto clientId = shortField(body, "clientShareId", 64, "");
  if (!name || !type || !clientId) {
    refuse(res, 400, "name, type and clientShareId must be short texts");
    return false;
  }
  out.senderAccount = sender.account;
  out.senderDevice = sender.device;
  out.senderName = sender.name;
  out.clientId = *clientId;
  out.name = *name;
  out.type = *type;
  out.data = text;
  out.createdMs = ctx.now();
  return true;
}

// `extra` is a copy that grows into the whole answer, so it must be a JSON object: adding a named
// field to an array would throw.
void stored(httplib::Response& res, const StoredShare& result, json extra) {
  if (result.kind == StoredShare::Kind::OverQuota) return refuse(res, 507, "too much shared data is stored for this account");
  extra["ok"] = true;
  extra["shareId"] = result.shareId;
  answer(res, 200, extra);
}

/// "?deviceId=" as an own device id: empty when not given, nothing when malformed.
std::optional<std::string> queryDevice(const httplib::Request& req) {
  // Checks the form only, not who owns the device. The inbox route asks the registry afterwards,
  // and the acknowledgement passes the account along with the device.
  if (!req.has_param("deviceId")) return std::string();
  return normalDeviceId(req.get_param_value("deviceId"));
}

}  // namespace

void registerShareRoutes(GuardedServer& server, std::shared_ptr<RelayContext> ctx) {
  acceptSend(server, "/api/live2/group-share", kShareBodyLimit, ctx,
      [ctx](const Sender& sender, const json& body, httplib::Response& res) {
    NewShare share;
    if (!readShare(*ctx, sender, body, res, share)) return;
    auto groupId = shortField(body, "groupId", 64, "");
    if (!groupId || groupId->empty() || *groupId == "all") return refuse(res, 400, "groupId must name one group");
    auto group = resolveGroup(*ctx->favorites, *ctx->devices, sender.account, share.senderDevice, *groupId);
    if (!group) return refuse(res, 404, "no such group for this sender");
    share.kind = ShareKind::Group;
    share.groupId = group->groupId;
    // The group's name comes from the groups document or the fallback; unlike a group message, a
    // share ignores a "groupName" in the body.
    share.groupName = group->groupName.empty() ? "Группа" : group->groupName;
    std::vector<Recipient> recipients = group->members;
    // The owner's desktops see shares from the members, not their own ones.
    if (group->owner != sender.account) recipients.push_back({group->owner, ""});
    // The count covers member devices only: with two members and a sender from another account,
    // three recipients are stored but deliveredCount is 2.
    stored(res, ctx->shares->add(share, recipients), {{"deliveredCount", group->members.size()}});
  });

  acceptSend(server, "/api/live2/self-share", kShareBodyLimit, ctx,
      [ctx](const Sender& sender, const json& body, httplib::Response& res) {
    NewShare share;
    if (!readShare(*ctx, sender, body, res, share)) return;
    auto id = deviceIdOf(body.value("targetDeviceId", json()));
    auto owner = id ? ctx->devices->ownerOf(*id) : std::nullopt;
    // The order of the tests matters: an owner exists only when `id` was valid, so `*id` is not
    // read for a malformed target. A device cannot share with itself.
    if (!owner || owner->account != sender.account || *id == share.senderDevice) {
      return refuse(res, 404, "targetDeviceId must be another device of this account");
    }
    share.kind = ShareKind::Self;
    share.targetDevice = *id;
    // A sent name that is too long or no text is replaced by the id instead of refusing the share.
    share.targetName = shortField(body, "targetDeviceName", kMaxNameBytes, owner->name.empty() ? *id : owner->name).value_or(*id);
    stored(res, ctx->shares->add(share, {{sender.account, *id}}), json::object());
  });

  for (const auto& api : kApis) {
    const std::string base = api.base;
    // The handlers outlive the loop, so they capture `kind` by value.
    const ShareKind kind = api.kind;
    server.Get(base + "/inbox", [ctx, kind](const httplib::Request& req, httplib::Response& res) {
      auto account = requestAccount(req, ctx->accounts);
      if (!account) return refuse(res, 401, "unknown e-mail or sync key");
      auto device = queryDevice(req);
      // A self share is addressed to one device, so its inbox needs a deviceId. For group shares
      // the empty device is valid: it is how the owner's account as a whole is addressed.
      if (!device || (kind == ShareKind::Self && device->empty())) return refuse(res, 400, "deviceId must be a device id");
      // The lookup runs before the test for an empty device, whose result is then ignored. A
      // device the registry does not know is let through.
      if (auto owner = ctx->devices->ownerOf(*device); !device->empty() && owner && owner->account != *account) {
        return refuse(res, 403, "deviceId is not a device of this account");
      }
      answer(res, 200, {{"ok", true}, {"shares", ctx->shares->inbox(kind, *account, *device)}});
    });

    // The pattern takes exactly one path segment as the share id, which the handler reads from
    // matches[1].
    server.Get(base + R"(/([^/]+)/data)", [ctx, kind](const httplib::Request& req, httplib::Response& res) {
      auto account = requestAccount(req, ctx->accounts);
      if (!account) return refuse(res, 401, "unknown e-mail or sync key");
      // Here the store gets only the kind, the share id and the account; a deviceId in the query
      // has no effect.
      auto data = ctx->shares->data(kind, req.matches[1].str(), *account);
      if (!data) return refuse(res, 404, "no such share for this account");
      res.set_header("Cache-Control", "no-store");
      res.set_content(std::move(*data), "application/gpx+xml; charset=utf-8");
    });

    // An acknowledgement is fully described by its path and query, so the body limit is 0 and the
    // handler ignores the body.
    server.acceptBody("DELETE", base + R"(/([^/]+)/ack)", 0,
                      [ctx, kind](const httplib::Request& req, httplib::Response& res, const std::string&) {
                        auto account = requestAccount(req, ctx->accounts);
                        if (!account) return refuse(res, 401, "unknown e-mail or sync key");
                        auto device = queryDevice(req);
                        if (!device) return refuse(res, 400, "deviceId must be a device id");
                        // Without a deviceId the empty device is passed, the same form in which a
                        // group owner's account is addressed on sending.
                        if (!ctx->shares->acknowledge(kind, req.matches[1].str(), *account, *device)) {
                          return refuse(res, 404, "no such share in this inbox");
                        }
                        answer(res, 200, {{"ok", true}});
                      });
  }
}

}  // namespace velmora::server::live
