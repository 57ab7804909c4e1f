/*
 * Answers inbox reads and accepts group and direct messages. For a send, acceptSend settles the
 * account and the sending device, readMessage checks the fields both kinds share, and the route's
 * handler finds the recipients and passes everything to MessageStore::add. A helper that refuses
 * has already written the answer, so its caller just returns. The handlers share one RelayContext,
 * whose stores are plain pointers that must outlive them.
 */
#include "live/messages_routes.h"

#include <httplib.h>

#include "guarded_server.h"
#include "live/object_route.h"
#include "server_limits.h"

namespace velmora::server::live {

using nlohmann::json;

namespace relay {

// Only a device known to belong to another account is refused. An id the registry does not know
// may send, so an installation that never reported can still write.
void acceptSend(GuardedServer& server, const std::string& path, std::size_t limit, std::shared_ptr<RelayContext> ctx,
                SendHandler handler) {
  acceptAccountObject(server, "POST", path, limit, ctx->accounts,
                      [ctx, handler = std::move(handler)](AccountId account, const json& body, httplib::Response& res) {
                        auto id = deviceIdOf(body.value("senderDeviceId", json()));
                        if (!id) return refuse(res, 400, "senderDeviceId must be 1-64 letters, digits or -_.:");
                        auto owner = ctx->devices->ownerOf(*id);
                        if (owner && owner->account != account) return refuse(res, 403, "the device belongs to another account");
                        // An unknown device, or a known one with an empty name, appears to readers
                        // as "Десктоп".
                        handler({account, *id, owner && !owner->name.empty() ? owner->name : "Десктоп"}, body, res);
                      });
}

// The length is checked after trimming: with `max` 5, three letters between four spaces pass. The
// fallback is returned without being measured.
std::optional<std::string> shortField(const json& body, const char* name, std::size_t max, const std::string& fallback) {
  auto it = body.find(name);
  if (it == body.end() || it->is_null()) return fallback;
  if (!it->is_string()) return std::nullopt;
  std::string text = trimmed(it->get<std::string>());
  if (text.size() > max) return std::nullopt;
  return text.empty() ? fallback : text;
}

}  // namespace relay

namespace {

using namespace relay;

constexpr std::size_t kMaxNameBytes = 200;
constexpr std::size_t kMaxIdBytes = 64;

/// The reader's device from "?deviceId=": empty when not asked, nothing when malformed or another's.
std::optional<std::string> readerDevice(RelayContext& ctx, const httplib::Request& req, AccountId account) {
  // The empty text is still a set optional, so it passes the caller's 403 check, and the inbox
  // then reads the account rows only.
  if (!req.has_param("deviceId")) return std::string();
  auto id = normalDeviceId(req.get_param_value("deviceId"));
  if (!id) return std::nullopt;
  auto owner = ctx.devices->ownerOf(*id);
  // As in acceptSend, a device without a known owner passes.
  if (owner && owner->account != account) return std::nullopt;
  return id;
}

/// The common part of both sends: the text and the client id; false after refusing.
bool readMessage(RelayContext& ctx, const Sender& sender, const json& body, httplib::Response& res, NewMessage& out) {
  auto text = body.value("text", json());
  if (!text.is_string() || trimmed(text.get<std::string>()).empty()) {
    refuse(res, 400, "text must be a non-empty text");
    return false;
  }
  // The size limit applies to the trimmed text and counts bytes, and the trimmed text is what gets
  // stored.
  std::string kept = trimmed(text.get<std::string>());
  if (kept.size() > ctx.messages->limits().maxTextBytes) {
    refuse(res, 413, "text longer than " + std::to_string(ctx.messages->limits().maxTextBytes) + " bytes");
    return false;
  }
  // Without a client id the message goes out with an empty one, which switches off the repeat
  // check in MessageStore::add.
  auto clientId = shortField(body, "clientMessageId", kMaxIdBytes, "");
  auto status = shortField(body, "senderStatusCode", 32, "");
  if (!clientId || !status) {
    refuse(res, 400, "clientMessageId and senderStatusCode must be short texts");
    return false;
  }
  out.senderAccount = sender.account;
  out.senderDevice = sender.device;
  out.senderName = sender.name;
  out.senderStatus = *status;
  out.clientId = *clientId;
  out.text = std::move(kept);
  // The message is stamped by the server's clock, not the device's; add also measures the age of
  // old messages from this value.
  out.sentAtMs = ctx.now();
  return true;
}

// `stored.repeated` is not passed on: a retry gets the first message's id, with a delivered count
// taken from the current request.
void sent(httplib::Response& res, const StoredMessage& stored, std::size_t delivered) {
  answer(res, 200, {{"ok", true}, {"messageId", stored.messageId}, {"deliveredCount", delivered}});
}

}  // namespace

void registerMessageRoutes(GuardedServer& server, std::shared_ptr<RelayContext> ctx) {
  server.Get("/api/live2/messages/inbox", [ctx](const httplib::Request& req, httplib::Response& res) {
    auto account = requestAccount(req, ctx->accounts);
    if (!account) return refuse(res, 401, "unknown e-mail or sync key");
    auto device = readerDevice(*ctx, req, *account);
    if (!device) return refuse(res, 403, "deviceId is not a device of this account");
    std::int64_t after = 0;
    if (req.has_param("after")) {
      // Anything but a plain non-negative number reads from the start; merging by id keeps it harmless.
      const std::string text = req.get_param_value("after");
      // At most 18 digits keeps stoll from throwing: the largest such number,
      // 999,999,999,999,999,999, is below the 64-bit limit of about 9.22 * 10^18.
      if (!text.empty() && text.size() <= 18 && text.find_first_not_of("0123456789") == std::string::npos) {
        after = std::stoll(text);
      }
    }
    auto page = ctx->messages->inbox(*account, *device, after);
    answer(res, 200, {{"ok", true}, {"messages", std::move(page.messages)}, {"cursor", page.cursor}});
  });

  acceptSend(server, "/api/live2/messages/group", kJsonBodyLimit, ctx,
      [ctx](const Sender& sender, const json& body, httplib::Response& res) {
    NewMessage message;
    if (!readMessage(*ctx, sender, body, res, message)) return;
    auto groupId = shortField(body, "groupId", kMaxIdBytes, "");
    // A missing or blank groupId arrives as the empty text, an overlong or non-text one as
    // nothing; both end here together with "all".
    if (!groupId || groupId->empty() || *groupId == "all") {
      return refuse(res, 400, "groupId must name one group");
    }
    auto group = resolveGroup(*ctx->favorites, *ctx->devices, sender.account, message.senderDevice, *groupId);
    if (!group) return refuse(res, 404, "no such group for this sender");
    auto sentName = shortField(body, "groupName", kMaxNameBytes, "Группа");
    message.group = true;
    message.groupId = group->groupId;
    // The name in the groups document wins. The sent one counts only when that is empty, and a
    // sent name that is too long or no text becomes "Группа" instead of refusing the message.
    message.groupName = !group->groupName.empty() ? group->groupName : sentName.value_or("Группа");
    std::vector<Recipient> recipients = group->members;
    // The empty device addresses the owner's account as a whole. The answer counts member devices
    // only: three members give four recipients here, but a deliveredCount of 3.
    recipients.push_back({group->owner, ""});
    sent(res, ctx->messages->add(message, recipients), group->members.size());
  });

  acceptSend(server, "/api/live2/messages/direct", kJsonBodyLimit, ctx,
      [ctx](const Sender& sender, const json& body, httplib::Response& res) {
    NewMessage message;
    if (!readMessage(*ctx, sender, body, res, message)) return;
    auto id = deviceIdOf(body.value("targetUniqueId", json()));
    if (!id) return refuse(res, 400, "targetUniqueId must be a device id");
    auto owner = ctx->devices->ownerOf(*id);
    if (!owner) return refuse(res, 404, "unknown device");
    // The target's name is the sent one, else the registry's, else the id. A malformed sent name
    // goes straight to the id.
    auto name = shortField(body, "targetName", kMaxNameBytes, owner->name.empty() ? *id : owner->name);
    message.group = false;
    message.targetDevice = *id;
    message.targetName = name.value_or(*id);
    // The inbox row belongs to the target's account, which may differ from the sender's.
    sent(res, ctx->messages->add(message, {{owner->account, *id}}), 1);
  });
}

}  // namespace velmora::server::live
