#include "gui/viewer/map_viewer.h"

#include "build_config.h"
#include "core/viewer/viewer_rules.h"
#include "gui/app/application.h"

namespace velmora::viewer {
namespace {

// The main window's monitor, else the primary one; in physical pixels.
std::optional<WorkArea> mainWorkArea(GtkWindow* main) {
  if (!main) return std::nullopt;
  GdkDisplay* display = gtk_widget_get_display(GTK_WIDGET(main));
  if (!display) return std::nullopt;
  GdkMonitor* monitor = nullptr;
  if (GdkWindow* gdk = gtk_widget_get_window(GTK_WIDGET(main))) monitor = gdk_display_get_monitor_at_window(display, gdk);
  if (!monitor) monitor = gdk_display_get_primary_monitor(display);
  if (!monitor) return std::nullopt;
  GdkRectangle r;
  gdk_monitor_get_workarea(monitor, &r);  // GTK 3 gives logical pixels
  int s = std::max(1, gdk_monitor_get_scale_factor(monitor));
  return WorkArea{r.x * s, r.y * s, r.width * s, r.height * s, static_cast<double>(s)};
}

gboolean onDecidePolicy(WebKitWebView* view, WebKitPolicyDecision* decision, WebKitPolicyDecisionType type, gpointer) {
  const std::string appPrefix = std::string(build::kScheme) + ":";
  if (type == WEBKIT_POLICY_DECISION_TYPE_NEW_WINDOW_ACTION) {
    // A map page asking for a new window gets its page in this one instead.
    WebKitNavigationAction* action =
        webkit_navigation_policy_decision_get_navigation_action(WEBKIT_NAVIGATION_POLICY_DECISION(decision));
    const char* uri = webkit_uri_request_get_uri(webkit_navigation_action_get_request(action));
    std::string target = uri ? uri : "";
    webkit_policy_decision_ignore(decision);
    if (target.rfind("http://", 0) == 0 || target.rfind("https://", 0) == 0) webkit_web_view_load_uri(view, uri);
    return TRUE;
  }
  if (type == WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION) {
    WebKitNavigationAction* action =
        webkit_navigation_policy_decision_get_navigation_action(WEBKIT_NAVIGATION_POLICY_DECISION(decision));
    const char* uri = webkit_uri_request_get_uri(webkit_navigation_action_get_request(action));
    if (uri && std::string(uri).rfind(appPrefix, 0) == 0) {
      webkit_policy_decision_ignore(decision);
      return TRUE;
    }
  }
  return FALSE;
}

}  // namespace

MapViewer::~MapViewer() {
  if (window_) g_object_remove_weak_pointer(G_OBJECT(window_), reinterpret_cast<gpointer*>(&window_));
  if (view_) g_object_remove_weak_pointer(G_OBJECT(view_), reinterpret_cast<gpointer*>(&view_));
}

std::optional<std::string> MapViewer::show(const std::string& url, const std::string& title) {
  if (window_ && view_) {
    webkit_web_view_load_uri(view_, url.c_str());
    gtk_window_set_title(window_, title.c_str());
    gtk_widget_show_all(GTK_WIDGET(window_));
    gtk_window_present(window_);
    return std::nullopt;
  }
  std::string error;
  if (!create(title, &error)) return error;
  webkit_web_view_load_uri(view_, url.c_str());
  gtk_window_present(window_);
  return std::nullopt;
}

bool MapViewer::create(const std::string& title, std::string* error) {
  WebKitWebView* mainView = app_.mainView();
  WebKitWebContext* context = mainView ? webkit_web_view_get_context(mainView) : nullptr;
  if (!context) {
    *error = "Cannot create the map window: the main window does not exist";
    return false;
  }
  Position at = newWindowPosition(mainWorkArea(app_.mainWindow()));

  GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  if (!window) {
    *error = "Cannot create the map window";
    return false;
  }
  window_ = GTK_WINDOW(window);
  g_object_add_weak_pointer(G_OBJECT(window_), reinterpret_cast<gpointer*>(&window_));
  if (GtkApplication* gtk = app_.gtkApplication()) gtk_window_set_application(window_, gtk);
  gtk_widget_set_name(window, kLabel);
  gtk_window_set_role(window_, kLabel);
  gtk_window_set_title(window_, title.c_str());
  gtk_window_set_default_size(window_, kWidth, kHeight);
  GdkGeometry hints{};
  hints.min_width = kMinWidth;
  hints.min_height = kMinHeight;
  gtk_window_set_geometry_hints(window_, nullptr, &hints, GDK_HINT_MIN_SIZE);
  gtk_window_set_resizable(window_, TRUE);
  gtk_window_move(window_, at.x, at.y);

  // No scripts, no handlers: nothing of the host is reachable from this page.
  WebKitUserContentManager* bare = webkit_user_content_manager_new();
  view_ = WEBKIT_WEB_VIEW(
      g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", context, "user-content-manager", bare, nullptr));
  g_object_unref(bare);
  g_object_add_weak_pointer(G_OBJECT(view_), reinterpret_cast<gpointer*>(&view_));
  webkit_settings_set_javascript_can_open_windows_automatically(webkit_web_view_get_settings(view_), FALSE);
  g_signal_connect(view_, "decide-policy", G_CALLBACK(onDecidePolicy), nullptr);
  g_signal_connect(view_, "close", G_CALLBACK(+[](WebKitWebView* v, gpointer) {
                     if (GtkWidget* top = gtk_widget_get_toplevel(GTK_WIDGET(v)); GTK_IS_WINDOW(top))
                       gtk_widget_destroy(top);
                   }),
                   nullptr);
  gtk_container_add(GTK_CONTAINER(window_), GTK_WIDGET(view_));
  gtk_widget_show_all(window);
  return true;
}

}  // namespace velmora::viewer
