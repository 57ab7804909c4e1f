#include "gui/app/application.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <stdexcept>

#include "core/base/storage_quota.h"
#include "core/files/file_service.h"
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

int Application::run() {
  // Measured: renders correctly here and keeps the web process 65-100 MB smaller.
  g_setenv("WEBKIT_DISABLE_DMABUF_RENDERER", "1", FALSE);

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

  // 3. The window shell; without a display there is nothing to retry.
  if (!gtk_init_check(nullptr, nullptr)) fatal("cannot start the window system (is DISPLAY set?)");
  g_set_prgname(context_.identity.identifier.c_str());
  g_set_application_name(context_.identity.product.c_str());
  gtk_window_set_default_icon(context_.windowIcon);

  // Non-unique: WebKitWebDriver starts its own instance beside any running one.
  gtk_ = gtk_application_new(context_.identity.identifier.c_str(), G_APPLICATION_NON_UNIQUE);
  g_signal_connect(gtk_, "activate", G_CALLBACK(onActivate), this);

  // 4. Until the last window closes. Our own options are already parsed.
  char* argv0[] = {const_cast<char*>(options_.argv.empty() ? "velmora-desktop" : options_.argv[0].c_str()), nullptr};
  int status = g_application_run(G_APPLICATION(gtk_), 1, argv0);
  return exitCode_ ? *exitCode_ : status;
}

void Application::onActivate(GtkApplication*, gpointer data) {
  auto* self = static_cast<Application*>(data);
  if (self->window_) {
    gtk_window_present(self->window_->window());
    return;
  }
  std::string error;
  if (!self->createMainWindow(&error)) fatal("cannot create the main window: " + error);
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
                            assets::StateFiles{scope_.get(), &workers_->files, services::kReadFileMaxBytes},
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
  web_ = createWebContext();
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
