#include "live/messages_routes.h"

#include <httplib.h>

#include "guarded_server.h"
#include "server_limits.h"

namespace velmora::server::live {

using nlohmann::json;

namespace relay {

std::pair<int, std::string> readSender(RelayContext& ctx, AccountId account, const json& value, Sender& out) {
  auto id = deviceIdOf(value);
  if (!id) return {400, "senderDeviceId must be 1-64 letters, digits or -_.:"};
  auto owner = ctx.devices->ownerOf(*id);
  if (owner && owner->account != account) return {403, "the device belongs to another account"};
  out = {account, *id, owner && !owner->name.empty() ? owner->name : "Десктоп"};
  return {};
}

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
  if (!req.has_param("deviceId")) return std::string();
  auto id = normalDeviceId(req.get_param_value("deviceId"));
  if (!id) return std::nullopt;
  auto owner = ctx.devices->ownerOf(*id);
  if (owner && owner->account != account) return std::nullopt;
  return id;
}

/// The common part of both sends: the sender, the text and the client id; false after refusing.
bool readMessage(RelayContext& ctx, AccountId account, const json& body, httplib::Response& res, NewMessage& out) {
  Sender sender;
  if (auto [status, error] = readSender(ctx, account, body.value("senderDeviceId", json()), sender); status) {
    refuse(res, status, error);
    return false;
  }
  auto text = body.value("text", json());
  if (!text.is_string() || trimmed(text.get<std::string>()).empty()) {
    refuse(res, 400, "text must be a non-empty text");
    return false;
  }
  std::string kept = trimmed(text.get<std::string>());
  if (kept.size() > ctx.messages->limits().maxTextBytes) {
    refuse(res, 413, "text longer than " + std::to_string(ctx.messages->limits().maxTextBytes) + " bytes");
    return false;
  }
  auto clientId = shortField(body, "clientMessageId", kMaxIdBytes, "");
  auto status = shortField(body, "senderStatusCode", 32, "");
  if (!clientId || !status) {
    refuse(res, 400, "clientMessageId and senderStatusCode must be short texts");
    return false;
  }
  out.senderAccount = account;
  out.senderDevice = sender.device;
  out.senderName = sender.name;
  out.senderStatus = *status;
  out.clientId = *clientId;
  out.text = std::move(kept);
  out.sentAtMs = ctx.now();
  return true;
}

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
      if (!text.empty() && text.size() <= 18 && text.find_first_not_of("0123456789") == std::string::npos) {
        after = std::stoll(text);
      }
    }
    auto page = ctx->messages->inbox(*account, *device, after);
    answer(res, 200, {{"ok", true}, {"messages", std::move(page.messages)}, {"cursor", page.cursor}});
  });

  server.acceptBody("POST", "/api/live2/messages/group", kJsonBodyLimit,
                    [ctx](const httplib::Request& req, httplib::Response& res, const std::string& body) {
                      auto account = requestAccount(req, ctx->accounts);
                      if (!account) return refuse(res, 401, "unknown e-mail or sync key");
                      auto parsed = parseObject(body);
                      if (!parsed) return refuse(res, 400, "the body must be a JSON object");
                      NewMessage message;
                      if (!readMessage(*ctx, *account, *parsed, res, message)) return;
                      auto groupId = shortField(*parsed, "groupId", kMaxIdBytes, "");
                      if (!groupId || groupId->empty() || *groupId == "all") {
                        return refuse(res, 400, "groupId must name one group");
                      }
                      auto group = resolveGroup(*ctx->favorites, *ctx->devices, *account, message.senderDevice, *groupId);
                      if (!group) return refuse(res, 404, "no such group for this sender");
                      auto sentName = shortField(*parsed, "groupName", kMaxNameBytes, "Группа");
                      message.group = true;
                      message.groupId = group->groupId;
                      message.groupName = !group->groupName.empty() ? group->groupName : sentName.value_or("Группа");
                      std::vector<Recipient> recipients = group->members;
                      recipients.push_back({group->owner, ""});
                      sent(res, ctx->messages->add(message, recipients), group->members.size());
                    });

  server.acceptBody("POST", "/api/live2/messages/direct", kJsonBodyLimit,
                    [ctx](const httplib::Request& req, httplib::Response& res, const std::string& body) {
                      auto account = requestAccount(req, ctx->accounts);
                      if (!account) return refuse(res, 401, "unknown e-mail or sync key");
                      auto parsed = parseObject(body);
                      if (!parsed) return refuse(res, 400, "the body must be a JSON object");
                      NewMessage message;
                      if (!readMessage(*ctx, *account, *parsed, res, message)) return;
                      auto id = deviceIdOf(parsed->value("targetUniqueId", json()));
                      if (!id) return refuse(res, 400, "targetUniqueId must be a device id");
                      auto owner = ctx->devices->ownerOf(*id);
                      if (!owner) return refuse(res, 404, "unknown device");
                      auto name = shortField(*parsed, "targetName", kMaxNameBytes, owner->name.empty() ? *id : owner->name);
                      message.group = false;
                      message.targetDevice = *id;
                      message.targetName = name.value_or(*id);
                      sent(res, ctx->messages->add(message, {{owner->account, *id}}), 1);
                    });
}

}  // namespace velmora::server::live
