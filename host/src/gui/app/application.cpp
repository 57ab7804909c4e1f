#include "gui/app/application.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <stdexcept>

#include "build_config.h"
#include "core/base/storage_quota.h"
#include "core/files/file_service.h"
#include "core/files/piece_file.h"
#include "core/files/state_read.h"
#include "core/offline/tile_writer.h"
#include "gui/app/main_window.h"
#include "gui/assets/scheme_handler.h"
#include "gui/bridge/bridge_host.h"
#include "gui/commands/commands.h"
#include "gui/services/services.h"

namespace velmora::app {
namespace {

[[noreturn]] void fatal(const std::string& message) {
  std::fprintf(stderr, "velmora: fatal: %s\n", message.c_str());
  std::fflush(stderr);
  std::exit(1);
}

void parseVersion(const std::string& version, guint64 out[3]) {
  out[0] = out[1] = out[2] = 0;
  std::sscanf(version.c_str(), "%" G_GUINT64_FORMAT ".%" G_GUINT64_FORMAT ".%" G_GUINT64_FORMAT, &out[0], &out[1], &out[2]);
}

}  // namespace

Application::Application(Options options)
    : options_(std::move(options)),
      dispatcher_(bridge::Permissions::compiledIn()),
      workers_(std::make_unique<Workers>()) {}

Application::~Application() {
  window_.reset();
  if (web_) g_object_unref(web_);
  if (gtk_) g_object_unref(gtk_);
  if (context_.windowIcon) g_object_unref(context_.windowIcon);
}

GtkWindow* Application::mainWindow() const { return window_ ? window_->window() : nullptr; }
WebKitWebView* Application::mainView() const { return window_ ? window_->view() : nullptr; }

void Application::onMainLoop(std::function<void()> fn) {
  auto* job = new std::function<void()>(std::move(fn));
  g_main_context_invoke_full(
      nullptr, G_PRIORITY_DEFAULT,
      [](gpointer data) {
        (*static_cast<std::function<void()>*>(data))();
        return G_SOURCE_REMOVE;
      },
      job, [](gpointer data) { delete static_cast<std::function<void()>*>(data); });
}

void Application::emit(std::string_view target, const std::string& event, const nlohmann::json& payload) {
  if (bridge_) bridge_->emit(std::string(target), event, payload);
}

void Application::quit(int code) {
  exitCode_ = code;
  if (gtk_) g_application_quit(G_APPLICATION(gtk_));
}

void Application::registerOperations() {
  scope_ = std::make_unique<PathScope>(std::filesystem::path(services::documentDir()) / "Velmora");
  offlineMaps_ = std::make_unique<offline::ActiveMaps>(scope_->root() / "maps");
  areaDownloads_ = std::make_unique<commands::AreaDownloads>(*scope_);
  services::registerUpdater(*this);
  services::registerDialogs(*this);
  services::registerFiles(*this);
  services::registerProcess(*this);
  services::registerOpener(*this);
  services::registerPaths(*this);
  services::registerEvents(*this);
  services::registerWindowInfo(*this);
  commands::registerAll(dispatcher_.registry(), *this);
}

namespace {

// Command-line names as GIO reads them: relative to this process's working folder.
std::vector<GFile*> commandLineFiles(const std::vector<std::string>& names) {
  std::vector<GFile*> files;
  for (const auto& name : names) files.push_back(g_file_new_for_commandline_arg(name.c_str()));
  return files;
}

void unrefAll(std::vector<GFile*>& files) {
  for (GFile* f : files) g_object_unref(f);
  files.clear();
}

}  // namespace

int Application::run() {
  // Measured: renders correctly here and keeps the web process 65-100 MB smaller.
  g_setenv("WEBKIT_DISABLE_DMABUF_RENDERER", "1", FALSE);

  // The window shell; without a display there is nothing to retry.
  if (!gtk_init_check(nullptr, nullptr)) fatal("cannot start the window system (is DISPLAY set?)");
  g_set_prgname(build::kAppId);

  // One instance per session: a second start hands its files to the running one and ends, before it
  // touches anything the first one owns. WebKitWebDriver starts its own instance beside any running
  // one unless the test asks for the single instance.
  int flags = G_APPLICATION_HANDLES_OPEN;
  if (options_.automation && !options_.singleInstance) flags |= G_APPLICATION_NON_UNIQUE;
  gtk_ = gtk_application_new(build::kAppId, static_cast<GApplicationFlags>(flags));
  g_signal_connect(gtk_, "activate", G_CALLBACK(onActivate), this);
  g_signal_connect(gtk_, "open", G_CALLBACK(onOpen), this);
  GError* registerError = nullptr;
  if (!g_application_register(G_APPLICATION(gtk_), nullptr, &registerError)) {
    std::string why = registerError ? registerError->message : "unknown error";
    g_clear_error(&registerError);
    fatal("cannot register the application: " + why);
  }
  if (g_application_get_is_remote(G_APPLICATION(gtk_))) return handOver();

  // 1. Services and commands, 2. the compiled-in context.
  registerOperations();
  // A download cut off by a crash left only its temporary file in the maps folder.
  if (int stale = offline::removeStaleDownloads(scope_->root() / "maps")) g_message("removed %d unfinished download(s)", stale);
  try {
    context_ = loadContext();
  } catch (const std::exception& e) {
    fatal(std::string("cannot load the application context: ") + e.what());
  }
  bridge_ = std::make_unique<bridge::BridgeHost>(dispatcher_, bridge::Permissions::appOrigin());
  g_set_application_name(context_.identity.product.c_str());
  gtk_window_set_default_icon(context_.windowIcon);

  // 3. Until the last window closes. Our own options are already parsed; the files of this start
  // are opened once the window exists.
  char* argv0[] = {const_cast<char*>(options_.argv.empty() ? "velmora-desktop" : options_.argv[0].c_str()), nullptr};
  int status = g_application_run(G_APPLICATION(gtk_), 1, argv0);
  return exitCode_ ? *exitCode_ : status;
}

int Application::handOver() {
  // GApplication's own run sends the files (resolved in this process's working folder) or an
  // activation to the running instance, waits until the request has left and unregisters.
  std::vector<char*> argv{const_cast<char*>(options_.argv.empty() ? "velmora-desktop" : options_.argv[0].c_str())};
  if (!options_.files.empty()) argv.push_back(const_cast<char*>("--"));
  for (auto& file : options_.files) argv.push_back(file.data());
  argv.push_back(nullptr);
  return g_application_run(G_APPLICATION(gtk_), static_cast<int>(argv.size() - 1), argv.data());
}

void Application::ensureMainWindow() {
  if (window_ && window_->window()) {
    gtk_window_present(window_->window());
    return;
  }
  // The first start, or the main window was closed while the map window kept the process: a new one,
  // whose page must get ready before it is handed files.
  window_.reset();
  pageReady_ = false;
  std::string error;
  if (!createMainWindow(&error)) fatal("cannot create the main window: " + error);
  if (!options_.files.empty()) {
    std::vector<GFile*> files = commandLineFiles(options_.files);
    options_.files.clear();
    openFiles(files.data(), static_cast<int>(files.size()));
    unrefAll(files);
  }
}

void Application::onActivate(GtkApplication*, gpointer data) { static_cast<Application*>(data)->ensureMainWindow(); }

void Application::onOpen(GApplication*, GFile** files, gint count, gchar*, gpointer data) {
  auto* self = static_cast<Application*>(data);
  self->ensureMainWindow();
  self->openFiles(files, count);
}

void Application::openFiles(GFile** files, int count) {
  for (int i = 0; i < count; ++i) {
    char* path = g_file_get_path(files[i]);
    if (!path) {
      char* uri = g_file_get_uri(files[i]);
      g_warning("not a local file, not opened: %s", uri);
      g_free(uri);
      continue;
    }
    // Named by the user, like a file chosen in the open dialog: the page may read it for this run.
    scope_->grant(path, false);
    filesToOpen_.emplace_back(path);
    g_free(path);
  }
  deliverFiles();
}

void Application::pageReady() {
  pageReady_ = true;
  deliverFiles();
}

void Application::deliverFiles() {
  if (!pageReady_ || filesToOpen_.empty()) return;
  emit("main", "open-files", {{"paths", filesToOpen_}});
  filesToOpen_.clear();
}

WebKitWebContext* Application::createWebContext() {
  // Local storage and IndexedDB persist per application identifier.
  const std::string& id = context_.identity.identifier;
  std::string data = (std::filesystem::path(g_get_user_data_dir()) / id).string();
  std::string cache = (std::filesystem::path(g_get_user_cache_dir()) / id).string();
  // An origin's storage share is taken of the volume that holds the data, so the tile cache's
  // largest limit fits whatever the size of the disk (WebKit's own default is 1000 MiB).
  std::error_code ec;
  std::filesystem::create_directories(data, ec);
  std::filesystem::space_info space = std::filesystem::space(data, ec);
  double ratio = base::originStorageRatio(ec ? 0 : space.capacity);
  WebKitWebsiteDataManager* manager = webkit_website_data_manager_new(
      "base-data-directory", data.c_str(), "base-cache-directory", cache.c_str(), "origin-storage-ratio", ratio,
      nullptr);
  WebKitWebContext* web = webkit_web_context_new_with_website_data_manager(manager);
  g_object_unref(manager);

  assets::registerAppScheme(web, context_.identity.scheme, [this] { return mainView(); },
                            assets::OfflineTiles{offlineMaps_.get(), &workers_->mapTiles}, &workers_->tiles,
                            assets::StateFiles{scope_.get(), &workers_->files, services::kReadFileMaxBytes,
                                              std::make_shared<PieceFiles>(), std::make_shared<StateReads>()},
                            assets::AreaTiles{areaDownloads_.get(), &workers_->areaTiles, &workers_->areaFetches});

  if (options_.automation) {
    webkit_web_context_set_automation_allowed(web, TRUE);
    g_signal_connect(web, "automation-started",
                     G_CALLBACK(+[](WebKitWebContext*, WebKitAutomationSession* session, gpointer data) {
                       auto* self = static_cast<Application*>(data);
                       WebKitApplicationInfo* info = webkit_application_info_new();
                       webkit_application_info_set_name(info, "velmora-desktop");
                       guint64 parts[3];
                       parseVersion(self->context_.identity.version, parts);
                       webkit_application_info_set_version(info, parts[0], parts[1], parts[2]);
                       webkit_automation_session_set_application_info(session, info);
                       webkit_application_info_unref(info);
                       g_signal_connect(session, "create-web-view",
                                        G_CALLBACK(+[](WebKitAutomationSession*, gpointer data) -> WebKitWebView* {
                                          return static_cast<Application*>(data)->mainView();
                                        }),
                                        self);
                     }),
                     this);
  }
  return web;
}

bool Application::createMainWindow(std::string* error) {
  if (!web_) web_ = createWebContext();
  if (!web_) {
    *error = "cannot create the web context";
    return false;
  }
  window_ = std::make_unique<MainWindow>(gtk_, web_, *bridge_, context_, options_.automation);
  if (!window_->window() || !window_->view()) {
    *error = "the window or its web view could not be created";
    return false;
  }
  return true;
}

}  // namespace velmora::app
