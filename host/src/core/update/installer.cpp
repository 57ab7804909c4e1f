#include "core/update/installer.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>

extern char** environ;

namespace fs = std::filesystem;

namespace velmora::update {
namespace {

std::string lowerExtension(std::string_view url) {
  // Extension of the last path segment, query and fragment ignored.
  std::string_view path = url.substr(0, url.find_first_of("?#"));
  std::string_view name = path.substr(path.rfind('/') == std::string_view::npos ? 0 : path.rfind('/') + 1);
  auto dot = name.rfind('.');
  std::string ext = dot == std::string_view::npos ? "" : std::string(name.substr(dot + 1));
  for (char& c : ext) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return ext;
}

}  // namespace

std::string kindName(PackageKind kind) {
  switch (kind) {
    case PackageKind::AppImage: return "appimage";
    case PackageKind::Deb: return "deb";
    case PackageKind::Rpm: return "rpm";
    default: return "";
  }
}

PackageKind kindFromName(std::string_view name) {
  if (name == "appimage") return PackageKind::AppImage;
  if (name == "deb") return PackageKind::Deb;
  if (name == "rpm") return PackageKind::Rpm;
  return PackageKind::None;
}

PackageKind sniffPackage(std::string_view head, std::string_view url) {
  if (head.starts_with("\x7f" "ELF") && head.size() >= 11 && head.substr(8, 3) == std::string_view("AI\x02", 3))
    return PackageKind::AppImage;
  if (head.starts_with("!<arch>\ndebian-binary")) return PackageKind::Deb;
  if (head.starts_with("\xed\xab\xee\xdb")) return PackageKind::Rpm;
  if (head.starts_with("\x7f" "ELF")) {
    std::string ext = lowerExtension(url);
    if (ext == "appimage") return PackageKind::AppImage;
  }
  return PackageKind::None;
}

bool onPath(const std::string& program) {
  const char* path = std::getenv("PATH");
  std::string dirs = path ? path : "/usr/bin:/bin";
  std::size_t start = 0;
  for (std::size_t i = 0; i <= dirs.size(); ++i)
    if (i == dirs.size() || dirs[i] == ':') {
      std::string dir = dirs.substr(start, i - start);
      start = i + 1;
      if (dir.empty()) continue;
      if (::access((dir + "/" + program).c_str(), X_OK) == 0) return true;
    }
  return false;
}

int runAndWait(const std::vector<std::string>& argv, std::string* error) {
  std::vector<char*> args;
  for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);
  pid_t pid;
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  int rc = posix_spawnp(&pid, args[0], &actions, nullptr, args.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  if (rc != 0) {
    *error = "Cannot start " + argv[0] + ": " + std::strerror(rc);
    return -1;
  }
  int status = 0;
  while (::waitpid(pid, &status, 0) < 0)
    if (errno != EINTR) {
      *error = "Cannot wait for " + argv[0] + ": " + std::strerror(errno);
      return -1;
    }
  if (WIFEXITED(status)) return WEXITSTATUS(status);
  return 128 + (WIFSIGNALED(status) ? WTERMSIG(status) : 0);
}

PackageKind installedKind(std::string_view override, const char* appImageEnv, const std::string& executable) {
  if (!override.empty()) return kindFromName(override);
  if (appImageEnv && *appImageEnv) return PackageKind::AppImage;
  std::string ignored;
  auto quiet = [&](std::vector<std::string> argv) {
    // Output is not wanted: only whether the package database knows the file.
    argv.insert(argv.begin(), {"sh", "-c", "exec \"$0\" \"$@\" >/dev/null 2>&1"});
    return runAndWait(argv, &ignored) == 0;
  };
  if (executable.rfind("/usr/", 0) == 0 || executable.rfind("/opt/", 0) == 0) {
    if (onPath("dpkg-query") && quiet({"dpkg-query", "-S", executable})) return PackageKind::Deb;
    if (onPath("rpm") && quiet({"rpm", "-qf", executable})) return PackageKind::Rpm;
  }
  return PackageKind::None;
}

std::string appImageTarget(std::string_view override, const char* appImageEnv) {
  if (!override.empty()) return std::string(override);
  if (appImageEnv && *appImageEnv) return appImageEnv;
  std::error_code ec;
  fs::path exe = fs::read_symlink("/proc/self/exe", ec);
  return ec ? std::string() : exe.string();
}

std::vector<std::string> privilegedInstallCommand(PackageKind kind, const std::string& file, bool haveAptGet) {
  switch (kind) {
    case PackageKind::Deb:
      // apt-get resolves the package's dependencies; dpkg alone where apt is missing.
      if (haveAptGet) return {"pkexec", "apt-get", "install", "-y", "--allow-downgrades", file};
      return {"pkexec", "dpkg", "-i", file};
    case PackageKind::Rpm:
      return {"pkexec", "rpm", "-U", "--replacepkgs", file};
    default:
      return {};
  }
}

std::optional<std::string> privilegedInstallResult(int exitStatus, const std::string& tool) {
  if (exitStatus == 0) return std::nullopt;
  // pkexec: 126 when the prompt was dismissed, 127 when authorisation failed.
  if (exitStatus == 126 || exitStatus == 127) return std::string(kAuthFailedText);
  return "The package installation failed: " + tool + " exited with status " + std::to_string(exitStatus);
}

std::optional<std::string> replaceFile(const std::string& staged, const std::string& target) {
  if (::chmod(staged.c_str(), 0755) != 0) return "Cannot prepare the update: " + std::string(std::strerror(errno));
  if (::rename(staged.c_str(), target.c_str()) != 0)
    return "Cannot replace " + target + ": " + std::string(std::strerror(errno));
  return std::nullopt;
}

}  // namespace velmora::update
