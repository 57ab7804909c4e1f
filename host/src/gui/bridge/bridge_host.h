// GTK side of the bridge: per-view user-content managers with the page scripts and the private-world
// message handler, replies marshalled to the main loop, and host -> page events.
#pragma once

#include <webkit2/webkit2.h>

#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "core/bridge/dispatcher.h"

namespace velmora::bridge {

inline constexpr const char* kWorldName = "velmora-bridge";
inline constexpr const char* kHandlerName = "velmora";

const char* pageScript(const char* name);  // embedded at build time

class BridgeHost {
 public:
  BridgeHost(const Dispatcher& dispatcher, std::string appOrigin);
  ~BridgeHost();
  BridgeHost(const BridgeHost&) = delete;
  BridgeHost& operator=(const BridgeHost&) = delete;

  // A new user-content manager carrying the bridge for the window `label`; call attach() once the
  // view exists. (transfer full)
  WebKitUserContentManager* createContentManager(const std::string& label);
  void attach(WebKitUserContentManager* manager, WebKitWebView* view);

  // Events reach pages in emission order; an empty label means every bridged window.
  void emit(const std::string& label, const std::string& event, const nlohmann::json& payload);

  static std::string originOf(const char* uri);

 private:
  struct Endpoint {
    BridgeHost* host;
    std::string label;
    WebKitUserContentManager* manager;
    WebKitWebView* view;  // weak
  };
  static gboolean onMessage(WebKitUserContentManager* manager, JSCValue* message, WebKitScriptMessageReply* reply,
                            gpointer endpoint);
  void handle(Endpoint& endpoint, JSCValue* message, WebKitScriptMessageReply* reply);

  const Dispatcher& dispatcher_;
  std::string appOrigin_;
  std::vector<Endpoint*> endpoints_;
};

}  // namespace velmora::bridge
