#include "gui/bridge/bridge_host.h"

#include <glib.h>

#include <algorithm>

#include "core/bridge/call_message.h"

namespace velmora::bridge {
namespace {

std::string dumpJson(const json& j) { return j.dump(-1, ' ', false, json::error_handler_t::replace); }

// The reply text carries the call id so the relay can hand it back as it is. The value is moved
// into the envelope and the whole is written once: a file of many MiB is not copied again here.
std::string replyText(const json& id, Outcome outcome) {
  json envelope = json::object();
  envelope["id"] = id;
  envelope["ok"] = outcome.ok;
  if (outcome.ok)
    envelope["value"] = std::move(outcome.value);
  else
    envelope["error"] = std::move(outcome.error);
  return dumpJson(envelope);
}

struct PendingReply {
  WebKitScriptMessageReply* reply;
  JSCContext* context;
  std::string text;
};

gboolean deliverReply(gpointer data) {
  auto* p = static_cast<PendingReply*>(data);
  JSCValue* value = jsc_value_new_string(p->context, p->text.c_str());
  std::string().swap(p->text);  // the engine has its own copy now
  webkit_script_message_reply_return_value(p->reply, value);
  g_object_unref(value);
  webkit_script_message_reply_unref(p->reply);
  g_object_unref(p->context);
  delete p;
  return G_SOURCE_REMOVE;
}

void onEventDelivered(GObject* view, GAsyncResult* result, gpointer) {
  GError* error = nullptr;
  JSCValue* v = webkit_web_view_call_async_javascript_function_finish(WEBKIT_WEB_VIEW(view), result, &error);
  if (v) g_object_unref(v);
  if (error) {
    g_warning("event delivery failed: %s", error->message);
    g_error_free(error);
  }
}

}  // namespace

BridgeHost::BridgeHost(const Dispatcher& dispatcher, std::string appOrigin)
    : dispatcher_(dispatcher), appOrigin_(std::move(appOrigin)) {}

BridgeHost::~BridgeHost() {
  for (auto* e : endpoints_) delete e;
}

std::string BridgeHost::originOf(const char* uri) {
  if (!uri) return {};
  GUri* parsed = g_uri_parse(uri, G_URI_FLAGS_NONE, nullptr);
  if (!parsed) return {};
  std::string origin;
  const char* scheme = g_uri_get_scheme(parsed);
  const char* host = g_uri_get_host(parsed);
  if (scheme && host && *host) {
    origin = std::string(scheme) + "://" + host;
    if (int port = g_uri_get_port(parsed); port > 0) origin += ":" + std::to_string(port);
  }
  g_uri_unref(parsed);
  return origin;
}

WebKitUserContentManager* BridgeHost::createContentManager(const std::string& label) {
  WebKitUserContentManager* manager = webkit_user_content_manager_new();
  std::string pattern = appOrigin_ + "/*";
  const char* allow[] = {pattern.c_str(), nullptr};

  // Main world: the bridge object and page behaviours. Private world: the relay to the handler,
  // which no frame of another origin can reach.
  WebKitUserScript* mainScript =
      webkit_user_script_new(pageScript("bridge-main.js"), WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                             WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, allow, nullptr);
  WebKitUserScript* relayScript = webkit_user_script_new_for_world(
      pageScript("bridge-relay.js"), WEBKIT_USER_CONTENT_INJECT_TOP_FRAME, WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START,
      kWorldName, allow, nullptr);
  webkit_user_content_manager_add_script(manager, relayScript);
  webkit_user_content_manager_add_script(manager, mainScript);
  webkit_user_script_unref(relayScript);
  webkit_user_script_unref(mainScript);

  auto* endpoint = new Endpoint{this, label, manager, nullptr};
  endpoints_.push_back(endpoint);
  g_signal_connect(manager, (std::string("script-message-with-reply-received::") + kHandlerName).c_str(),
                   G_CALLBACK(onMessage), endpoint);
  if (!webkit_user_content_manager_register_script_message_handler_with_reply(manager, kHandlerName, kWorldName))
    g_warning("cannot register the bridge message handler");
  return manager;
}

void BridgeHost::attach(WebKitUserContentManager* manager, WebKitWebView* view) {
  for (auto* e : endpoints_)
    if (e->manager == manager) {
      e->view = view;
      g_object_add_weak_pointer(G_OBJECT(view), reinterpret_cast<gpointer*>(&e->view));
    }
}

gboolean BridgeHost::onMessage(WebKitUserContentManager*, JSCValue* message, WebKitScriptMessageReply* reply,
                               gpointer data) {
  auto* endpoint = static_cast<Endpoint*>(data);
  endpoint->host->handle(*endpoint, message, reply);
  return TRUE;  // always answered, now or later
}

void BridgeHost::handle(Endpoint& endpoint, JSCValue* message, WebKitScriptMessageReply* reply) {
  CallMessage call;
  if (jsc_value_is_string(message)) {
    char* text = jsc_value_to_string(message);
    call = parseCallMessage(text);
    g_free(text);
  } else {
    call.error = "Malformed bridge message: not text";
  }

  auto* pending = new PendingReply{webkit_script_message_reply_ref(reply),
                                   JSC_CONTEXT(g_object_ref(jsc_value_get_context(message))), {}};
  Reply answer(call.name, [pending, id = call.id](Outcome outcome) {
    // Serialised on the answering thread; only the hand-over runs on the main loop.
    pending->text = replyText(id, std::move(outcome));
    g_main_context_invoke(nullptr, deliverReply, pending);
  });
  // A message that cannot be read is still answered, under its id when that could be read.
  if (!call.error.empty()) {
    answer.error(call.error);
    return;
  }
  // The view tells the window; its current address tells the origin.
  CallContext ctx{endpoint.view ? endpoint.label : std::string(),
                  endpoint.view ? originOf(webkit_web_view_get_uri(endpoint.view)) : std::string()};
  dispatcher_.dispatch(ctx, call.name, call.args, std::move(answer));
}

void BridgeHost::emit(const std::string& label, const std::string& event, const json& payload) {
  std::string text = dumpJson(json{{"event", event}, {"payload", payload}});
  for (auto* e : endpoints_) {
    if (!e->view || (!label.empty() && e->label != label)) continue;
    if (originOf(webkit_web_view_get_uri(e->view)) != appOrigin_) continue;
    GVariantDict dict;
    g_variant_dict_init(&dict, nullptr);
    g_variant_dict_insert(&dict, "text", "s", text.c_str());
    webkit_web_view_call_async_javascript_function(
        e->view, "document.dispatchEvent(new CustomEvent('velmora:event', { detail: text }));", -1,
        g_variant_dict_end(&dict), kWorldName, nullptr, nullptr, onEventDelivered, nullptr);
  }
}

}  // namespace velmora::bridge
