// load_sync_key() and store_sync_key(key): the sync key in the desktop secret service. Only the
// asynchronous libsecret calls are used, from the main loop: a synchronous one can hang for half a
// minute when the bus is auto-launched without a keyring. A call that does not finish in 10 s is
// cancelled, so the page always gets its answer.
#include <libsecret/secret.h>

#include <string>

#include "build_config.h"
#include "core/bridge/args.h"
#include "gui/commands/commands.h"

namespace velmora::commands {
namespace {

constexpr guint kSecretTimeoutSeconds = 10;
constexpr const char* kAccount = "sync";

const SecretSchema* syncKeySchema() {
  static const std::string name = std::string(build::kAppId) + ".SyncKey";
  static const SecretSchema schema = {
      name.c_str(), SECRET_SCHEMA_NONE, {{"account", SECRET_SCHEMA_ATTRIBUTE_STRING}, {nullptr, SECRET_SCHEMA_ATTRIBUTE_STRING}}};
  return &schema;
}

std::string unavailableText(GError* error) {
  std::string reason = error ? error->message : "no answer";
  if (error && g_error_matches(error, G_IO_ERROR, G_IO_ERROR_CANCELLED)) reason = "no answer within 10 s";
  return "Хранилище паролей недоступно: " + reason;
}

// One pending call: its reply, and the cancellable its time-out fires.
struct Pending {
  bridge::Reply reply;
  GCancellable* cancellable = g_cancellable_new();
  guint timeout = 0;

  explicit Pending(bridge::Reply r) : reply(std::move(r)) {
    timeout = g_timeout_add_seconds(kSecretTimeoutSeconds, &Pending::onTimeout, this);
  }
  ~Pending() {
    if (timeout) g_source_remove(timeout);
    g_object_unref(cancellable);
  }
  static gboolean onTimeout(gpointer data) {
    auto* self = static_cast<Pending*>(data);
    self->timeout = 0;
    g_cancellable_cancel(self->cancellable);
    return G_SOURCE_REMOVE;
  }
};

void onLookup(GObject*, GAsyncResult* result, gpointer data) {
  auto* pending = static_cast<Pending*>(data);
  GError* error = nullptr;
  gchar* key = secret_password_lookup_finish(result, &error);
  if (error)
    pending->reply.error(unavailableText(error));
  else if (key)
    pending->reply.ok(std::string(key));
  else
    pending->reply.ok(nullptr);
  if (key) secret_password_free(key);
  g_clear_error(&error);
  delete pending;
}

void onStore(GObject*, GAsyncResult* result, gpointer data) {
  auto* pending = static_cast<Pending*>(data);
  GError* error = nullptr;
  if (secret_password_store_finish(result, &error))
    pending->reply.ok();
  else
    pending->reply.error(unavailableText(error));
  g_clear_error(&error);
  delete pending;
}

}  // namespace

void registerSyncKey(bridge::Registry& registry) {
  registry.add("load_sync_key", [](const bridge::Call&, bridge::Reply reply) {
    auto* pending = new Pending(std::move(reply));
    secret_password_lookup(syncKeySchema(), pending->cancellable, onLookup, pending, "account", kAccount, nullptr);
  });
  registry.add("store_sync_key", [](const bridge::Call& call, bridge::Reply reply) {
    std::string key = bridge::args::text(call.args, "key");
    if (key.empty()) return (void)reply.error(bridge::invalidArgumentText(call.name, "key", "empty"));
    auto* pending = new Pending(std::move(reply));
    secret_password_store(syncKeySchema(), SECRET_COLLECTION_DEFAULT, "Velmora Desktop: ключ синхронизации", key.c_str(),
                          pending->cancellable, onStore, pending, "account", kAccount, nullptr);
  });
}

}  // namespace velmora::commands
