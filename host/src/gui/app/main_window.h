// The main window: a GTK window holding the web view that shows the embedded document.
#pragma once

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <string>

#include "gui/app/context.h"

namespace velmora::bridge {
class BridgeHost;
}

namespace velmora::app {

class MainWindow {
 public:
  MainWindow(GtkApplication* app, WebKitWebContext* web, bridge::BridgeHost& bridge, const AppContext& context,
             bool automation);
  ~MainWindow();

  GtkWindow* window() const { return window_; }
  WebKitWebView* view() const { return view_; }
  const std::string& label() const { return label_; }

 private:
  static gboolean onDecidePolicy(WebKitWebView* view, WebKitPolicyDecision* decision, WebKitPolicyDecisionType type,
                                 gpointer self);

  std::string label_;
  std::string scheme_;
  GtkWindow* window_ = nullptr;
  WebKitWebView* view_ = nullptr;
};

}  // namespace velmora::app
