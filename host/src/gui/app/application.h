// The running application: start-up order, the GTK application and the main window, and what
// services need of them.
#pragma once

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <functional>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/base/worker_pool.h"
#include "core/bridge/dispatcher.h"
#include "core/commands/area_download.h"
#include "core/files/path_scope.h"
#include "core/offline/active_maps.h"
#include "gui/app/context.h"
#include "gui/app/options.h"

namespace velmora::bridge {
class BridgeHost;
}

namespace velmora::app {

class MainWindow;

// Blocking work by kind, each on threads of its own, so that no kind waits behind another: above all,
// file commands (the autosave among them) never queue behind tile fetches waiting on a slow server.
struct Workers {
  WorkerPool files{4};
  WorkerPool fileHandles{1};  // operations on open handles keep their order
  WorkerPool tiles{WorkerPool::defaultThreads(), WorkerPool::AtStop::dropQueued};
  WorkerPool updates{2};
  // Offline tiles for the app scheme: one indexed read each, never behind file work or the network.
  WorkerPool mapTiles{4, WorkerPool::AtStop::dropQueued};
  // Tiles the page hands to an area download's file: SQLite inserts, one writer at a time per file.
  WorkerPool areaTiles{2, WorkerPool::AtStop::dropQueued};
  // Single-layer area downloads: at most four requests to the tile service at once (its usage
  // rules), however many positions the page has waiting here.
  WorkerPool areaFetches{4, WorkerPool::AtStop::dropQueued};
};

class Application {
 public:
  explicit Application(Options options);
  ~Application();

  // Makes the path scope and registers every service operation and command; run() starts with it.
  // Touches no display, so a test can list what it registered.
  void registerOperations();
  int run();

  const Options& options() const { return options_; }
  const AppContext& context() const { return context_; }
  bridge::Dispatcher& dispatcher() { return dispatcher_; }
  Workers& workers() { return *workers_; }
  PathScope& scope() { return *scope_; }
  // The maps switched on, in <working directory>/maps.
  offline::ActiveMaps& offlineMaps() { return *offlineMaps_; }
  // Area downloads being written into their files.
  commands::AreaDownloads& areaDownloads() { return *areaDownloads_; }

  // Null until the main window exists.
  GtkWindow* mainWindow() const;
  WebKitWebView* mainView() const;
  GtkApplication* gtkApplication() const { return gtk_; }

  // Delivers an event to the page of the window with that label; an empty target means every window
  // with a bridge.
  void emit(std::string_view target, const std::string& event, const nlohmann::json& payload);
  // The page has loaded and listens: files named on the command line (of this start or a later
  // one) reach it as the event open-files {paths}.
  void pageReady();
  // Ends the main loop; run() returns `code`.
  void quit(int code);

  // Runs `fn` on the main loop; callable from any thread.
  static void onMainLoop(std::function<void()> fn);

 private:
  static void onActivate(GtkApplication* gtk, gpointer self);
  static void onOpen(GApplication* gtk, GFile** files, gint count, gchar* hint, gpointer self);
  // A second start: the files (or a wish to see the window) go to the running instance.
  int handOver();
  void ensureMainWindow();
  void openFiles(GFile** files, int count);
  void deliverFiles();
  bool createMainWindow(std::string* error);
  WebKitWebContext* createWebContext();

  Options options_;
  AppContext context_{};
  bridge::Dispatcher dispatcher_;
  std::unique_ptr<PathScope> scope_;
  std::unique_ptr<offline::ActiveMaps> offlineMaps_;
  std::unique_ptr<commands::AreaDownloads> areaDownloads_;
  std::unique_ptr<bridge::BridgeHost> bridge_;
  std::unique_ptr<MainWindow> window_;
  GtkApplication* gtk_ = nullptr;
  WebKitWebContext* web_ = nullptr;
  std::optional<int> exitCode_;
  bool pageReady_ = false;
  std::vector<std::string> filesToOpen_;  // until the page is ready
  // Last: joined first on destruction, while everything its jobs may touch still exists.
  std::unique_ptr<Workers> workers_;
};

}  // namespace velmora::app
