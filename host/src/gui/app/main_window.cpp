#include "gui/app/main_window.h"

#include "build_config.h"
#include "core/opener/opener_filter.h"
#include "gui/app/version.h"
#include "gui/bridge/bridge_host.h"
#include "gui/services/services.h"

namespace velmora::app {

MainWindow::MainWindow(GtkApplication* app, WebKitWebContext* web, bridge::BridgeHost& bridge,
                       const AppContext& context, bool automation)
    : label_(context.mainWindow.label), scheme_(context.identity.scheme) {
  const WindowConfig& cfg = context.mainWindow;
  window_ = GTK_WINDOW(gtk_application_window_new(app));
  g_object_add_weak_pointer(G_OBJECT(window_), reinterpret_cast<gpointer*>(&window_));
  gtk_window_set_title(window_, cfg.title.c_str());
  gtk_window_set_default_size(window_, cfg.width, cfg.height);
  GdkGeometry hints{};
  hints.min_width = cfg.minWidth;
  hints.min_height = cfg.minHeight;
  gtk_window_set_geometry_hints(window_, nullptr, &hints, GDK_HINT_MIN_SIZE);
  gtk_window_set_decorated(window_, cfg.decorated);
  gtk_window_set_resizable(window_, cfg.resizable);
  gtk_widget_set_name(GTK_WIDGET(window_), label_.c_str());

  WebKitUserContentManager* manager = bridge.createContentManager(label_);
  // Automation control can only be chosen when the view is constructed.
  view_ = WEBKIT_WEB_VIEW(g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", web, "user-content-manager", manager,
                                       "is-controlled-by-automation", automation ? TRUE : FALSE, nullptr));
  g_object_unref(manager);
  g_object_add_weak_pointer(G_OBJECT(view_), reinterpret_cast<gpointer*>(&view_));
  bridge.attach(manager, view_);

  WebKitSettings* settings = webkit_web_view_get_settings(view_);
  webkit_settings_set_javascript_can_open_windows_automatically(settings, FALSE);
  // The inspector helps while testing; a release build keeps the context menu plain.
  webkit_settings_set_enable_developer_extras(settings, std::string(build::kProfile) == "test");
  // The page's own requests (address search, road routing, tiles) name the program: the public
  // search service asks for an agent that identifies the application. "Velmora-Desktop/<version>"
  // follows the engine's usual agent (a product token has no spaces).
  std::string product = build::kProduct;
  for (char& c : product) c = c == ' ' ? '-' : c;
  webkit_settings_set_user_agent_with_application_details(settings, product.c_str(), app::runningVersion());

  g_signal_connect(view_, "decide-policy", G_CALLBACK(onDecidePolicy), this);
  // window.close() or the automation session ending: the window goes, and with the last one the process.
  g_signal_connect(view_, "close", G_CALLBACK(+[](WebKitWebView*, gpointer self) {
                     if (auto* w = static_cast<MainWindow*>(self)->window_) gtk_widget_destroy(GTK_WIDGET(w));
                   }),
                   this);
  gtk_container_add(GTK_CONTAINER(window_), GTK_WIDGET(view_));
  webkit_web_view_load_uri(view_, cfg.content.c_str());
  gtk_widget_show_all(GTK_WIDGET(window_));
}

MainWindow::~MainWindow() {
  if (view_) g_signal_handlers_disconnect_by_data(view_, this);
}

gboolean MainWindow::onDecidePolicy(WebKitWebView*, WebKitPolicyDecision* decision, WebKitPolicyDecisionType type,
                                    gpointer data) {
  auto* self = static_cast<MainWindow*>(data);
  const std::string appPrefix = self->scheme_ + ":";
  switch (type) {
    case WEBKIT_POLICY_DECISION_TYPE_NEW_WINDOW_ACTION:
      // Nothing opens from the app page: external links go through the opener.
      webkit_policy_decision_ignore(decision);
      return TRUE;
    case WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION: {
      WebKitNavigationAction* action =
          webkit_navigation_policy_decision_get_navigation_action(WEBKIT_NAVIGATION_POLICY_DECISION(decision));
      const char* uri = webkit_uri_request_get_uri(webkit_navigation_action_get_request(action));
      std::string target = uri ? uri : "";
      if (target.rfind(appPrefix, 0) == 0) return FALSE;  // default: use
      // A link click the page script did not take (a plain click) goes to the system handler.
      if (webkit_navigation_action_get_navigation_type(action) == WEBKIT_NAVIGATION_TYPE_LINK_CLICKED &&
          webkit_navigation_action_is_user_gesture(action) && services::isOpenableUrl(target)) {
        services::launchDefault(target);
        webkit_policy_decision_ignore(decision);
        return TRUE;
      }
      // Frames may show other pages; the main frame is held on the app scheme by the response check.
      return FALSE;
    }
    case WEBKIT_POLICY_DECISION_TYPE_RESPONSE: {
      auto* response = WEBKIT_RESPONSE_POLICY_DECISION(decision);
      if (!webkit_response_policy_decision_is_main_frame_main_resource(response)) return FALSE;
      const char* uri = webkit_uri_request_get_uri(webkit_response_policy_decision_get_request(response));
      if (uri && std::string(uri).rfind(appPrefix, 0) == 0) return FALSE;
      g_message("refused a main-frame navigation to %s", uri ? uri : "(none)");
      webkit_policy_decision_ignore(decision);
      return TRUE;
    }
    default:
      return FALSE;
  }
}

}  // namespace velmora::app
