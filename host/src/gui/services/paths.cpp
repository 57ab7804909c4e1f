// Paths service: the user's standard folders and lexical path helpers.
#include <glib.h>
#include <unistd.h>

#include <filesystem>

#include "core/bridge/args.h"
#include "gui/app/application.h"
#include "gui/services/services.h"

namespace fs = std::filesystem;

namespace velmora::services {
namespace {

std::string tidy(fs::path p) {
  std::string s = p.lexically_normal().string();
  if (s.empty()) return ".";
  if (s.size() > 1 && s.back() == '/') s.pop_back();
  return s;
}

std::string specialDir(GUserDirectory which, const char* fallback) {
  const char* dir = g_get_user_special_dir(which);
  if (dir && *dir) return dir;
  return (fs::path(g_get_home_dir()) / fallback).string();
}

std::string currentDir() {
  std::error_code ec;
  auto p = fs::current_path(ec);
  return ec ? std::string("/") : p.string();
}

}  // namespace

std::string documentDir() { return specialDir(G_USER_DIRECTORY_DOCUMENTS, "Documents"); }

void registerPaths(app::Application& app) {
  auto& registry = app.dispatcher().registry();
  using bridge::Call;
  using bridge::Reply;
  namespace args = bridge::args;

  registry.add("paths.documentDir", [](const Call&, Reply reply) { reply.ok(documentDir()); });
  registry.add("paths.homeDir", [](const Call&, Reply reply) { reply.ok(std::string(g_get_home_dir())); });
  registry.add("paths.dataDir", [](const Call&, Reply reply) { reply.ok(std::string(g_get_user_data_dir())); });
  registry.add("paths.downloadDir",
        [](const Call&, Reply reply) { reply.ok(specialDir(G_USER_DIRECTORY_DOWNLOAD, "Downloads")); });

  registry.add("paths.join", [](const Call& call, Reply reply) {
    fs::path p;
    for (const auto& part : args::textList(call.args, "parts"))
      if (!part.empty()) p = p.empty() ? fs::path(part) : p / fs::path(part).relative_path();
    reply.ok(tidy(p));
  });
  registry.add("paths.normalize", [](const Call& call, Reply reply) { reply.ok(tidy(args::text(call.args, "path"))); });
  registry.add("paths.resolve", [](const Call& call, Reply reply) {
    fs::path p = currentDir();
    for (const auto& part : args::textList(call.args, "parts"))
      if (!part.empty()) p /= part;  // an absolute part replaces what came before
    reply.ok(tidy(p));
  });
  registry.add("paths.basename", [](const Call& call, Reply reply) {
    std::string name = fs::path(tidy(args::text(call.args, "path"))).filename().string();
    if (name == "." || name == "/") name = name == "/" ? "" : name;
    if (auto ext = args::optionalText(call.args, "ext");
        ext && !ext->empty() && name.size() > ext->size() && name.compare(name.size() - ext->size(), ext->size(), *ext) == 0)
      name.resize(name.size() - ext->size());
    reply.ok(name);
  });
  registry.add("paths.dirname", [](const Call& call, Reply reply) {
    fs::path p = tidy(args::text(call.args, "path"));
    fs::path parent = p.has_relative_path() ? p.parent_path() : p;
    reply.ok(parent.empty() ? std::string(".") : parent.string());
  });
  // Without the dot, as the interface compares it with filter extensions.
  registry.add("paths.extname", [](const Call& call, Reply reply) {
    std::string ext = fs::path(args::text(call.args, "path")).filename().extension().string();
    reply.ok(ext.empty() ? ext : ext.substr(1));
  });
  registry.add("paths.isAbsolute",
        [](const Call& call, Reply reply) { reply.ok(fs::path(args::text(call.args, "path")).is_absolute()); });
}

}  // namespace velmora::services
