// Window shell, read-only: identity, the main window's state, monitors and the cursor.
#include <gtk/gtk.h>

#include "gui/app/application.h"
#include "gui/services/services.h"

using json = nlohmann::json;

namespace velmora::services {
namespace {

json rect(const GdkRectangle& area) { return {{"x", area.x}, {"y", area.y}, {"width", area.width}, {"height", area.height}}; }

std::string theme() {
  GtkSettings* settings = gtk_settings_get_default();
  if (!settings) return "light";
  gboolean preferDark = FALSE;
  char* name = nullptr;
  g_object_get(settings, "gtk-application-prefer-dark-theme", &preferDark, "gtk-theme-name", &name, nullptr);
  std::string themeName = name ? name : "";
  g_free(name);
  bool dark = preferDark || themeName.ends_with("-dark") || themeName.ends_with("-Dark") ||
              themeName.ends_with(":dark");
  return dark ? "dark" : "light";
}

}  // namespace

void registerWindowInfo(app::Application& app) {
  auto& registry = app.dispatcher().registry();
  using bridge::Call;
  using bridge::Reply;

  registry.add("app.info", [&app](const Call&, Reply reply) {
    const auto& id = app.context().identity;
    reply.ok({{"name", id.product}, {"version", id.version}, {"identifier", id.identifier}});
  });

  registry.add("window.info", [&app](const Call&, Reply reply) {
    GtkWindow* w = app.mainWindow();
    if (!w) return (void)reply.error("The main window does not exist");
    int x = 0, y = 0, width = 0, height = 0;
    gtk_window_get_position(w, &x, &y);
    gtk_window_get_size(w, &width, &height);
    GdkWindow* gdk = gtk_widget_get_window(GTK_WIDGET(w));
    GdkWindowState state = gdk ? gdk_window_get_state(gdk) : GdkWindowState(0);
    GtkAllocation view{};
    if (WebKitWebView* v = app.mainView()) gtk_widget_get_allocation(GTK_WIDGET(v), &view);
    const char* title = gtk_window_get_title(w);
    reply.ok({{"label", "main"},
              {"title", title ? title : ""},
              {"position", {{"x", x}, {"y", y}}},
              {"size", {{"width", width}, {"height", height}}},
              {"webview", rect(view)},
              {"maximized", gtk_window_is_maximized(w) != FALSE},
              {"fullscreen", (state & GDK_WINDOW_STATE_FULLSCREEN) != 0},
              {"focused", gtk_window_is_active(w) != FALSE},
              {"visible", gtk_widget_get_visible(GTK_WIDGET(w)) != FALSE},
              {"theme", theme()},
              {"scaleFactor", gtk_widget_get_scale_factor(GTK_WIDGET(w))}});
  });

  registry.add("window.monitors", [&app](const Call&, Reply reply) {
    GdkDisplay* display = gdk_display_get_default();
    json list = json::array();
    if (!display) return (void)reply.ok(list);
    GdkMonitor* current = nullptr;
    if (GtkWindow* w = app.mainWindow(); w && gtk_widget_get_window(GTK_WIDGET(w)))
      current = gdk_display_get_monitor_at_window(display, gtk_widget_get_window(GTK_WIDGET(w)));
    for (int i = 0, n = gdk_display_get_n_monitors(display); i < n; ++i) {
      GdkMonitor* m = gdk_display_get_monitor(display, i);
      GdkRectangle geometry, work;
      gdk_monitor_get_geometry(m, &geometry);
      gdk_monitor_get_workarea(m, &work);
      const char* model = gdk_monitor_get_model(m);
      list.push_back({{"name", model ? model : ""},
                      {"geometry", rect(geometry)},
                      {"workArea", rect(work)},
                      {"scaleFactor", gdk_monitor_get_scale_factor(m)},
                      {"primary", gdk_monitor_is_primary(m) != FALSE},
                      {"current", m == current}});
    }
    reply.ok(list);
  });

  registry.add("window.cursorPosition", [](const Call&, Reply reply) {
    GdkDisplay* display = gdk_display_get_default();
    GdkSeat* seat = display ? gdk_display_get_default_seat(display) : nullptr;
    GdkDevice* pointer = seat ? gdk_seat_get_pointer(seat) : nullptr;
    if (!pointer) return (void)reply.error("No pointer device");
    int x = 0, y = 0;
    gdk_device_get_position(pointer, nullptr, &x, &y);
    reply.ok({{"x", x}, {"y", y}});
  });
}

}  // namespace velmora::services
