// The external map window: a second top-level window whose view shows a remote map page. Its view
// has a user-content manager of its own without any script or message handler, so the page there
// gets no bridge, and the app scheme refuses its requests (it answers the main view only).
#pragma once

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <optional>
#include <string>

namespace velmora::app {
class Application;
}

namespace velmora::viewer {

class MapViewer {
 public:
  explicit MapViewer(app::Application& app) : app_(app) {}
  ~MapViewer();
  MapViewer(const MapViewer&) = delete;
  MapViewer& operator=(const MapViewer&) = delete;

  // Shows `url` (already checked) under `title`: reuses the open window, else creates one at the
  // computed position. Main loop only. An error text when the window cannot be made.
  std::optional<std::string> show(const std::string& url, const std::string& title);

 private:
  bool create(const std::string& title, std::string* error);

  app::Application& app_;
  GtkWindow* window_ = nullptr;  // weak: the user closes it
  WebKitWebView* view_ = nullptr;
};

}  // namespace velmora::viewer
