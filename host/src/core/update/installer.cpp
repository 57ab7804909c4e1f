/*
 * Works out how the program was installed, checks that a downloaded package suits this machine,
 * and supplies the steps for putting it in place. Package tools run as child processes, through
 * runAndWait() where the exit status is enough and runAndCapture() where their output is needed.
 * The functions that look for a problem answer nullopt when there is none, whereas
 * packageArchitecture() and runAndCapture() use nullopt for failure and put the reason in *error.
 * privilegedInstallCommand() only builds an argument list; running it is left to the caller.
 */
#include "core/update/installer.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>

// POSIX leaves this declaration to the program. Child processes receive this environment
// unchanged.
extern char** environ;

namespace fs = std::filesystem;

namespace velmora::update {
namespace {

std::string lowerExtension(std::string_view url) {
  // Extension of the last path segment, query and fragment ignored.
  std::string_view path = url.substr(0, url.find_first_of("?#"));
  // Cutting at the last slash first keeps a dot in a folder name from counting: /v1.2/app has no
  // extension.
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
  // A type 2 AppImage is an ELF file with AI and 2 at offset 8. The size test precedes substr,
  // which throws when the offset lies past the end. The literal is split because E is a hex digit
  // and would be read into the \x escape.
  if (head.starts_with("\x7f" "ELF") && head.size() >= 11 && head.substr(8, 3) == std::string_view("AI\x02", 3))
    return PackageKind::AppImage;
  if (head.starts_with("!<arch>\ndebian-binary")) return PackageKind::Deb;
  if (head.starts_with("\xed\xab\xee\xdb")) return PackageKind::Rpm;
  // An ELF file without that mark counts as an AppImage only if its address ends in that
  // extension.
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
  // Runs one step past the last character, so the final entry, which no colon follows, is looked
  // at too.
  for (std::size_t i = 0; i <= dirs.size(); ++i)
    if (i == dirs.size() || dirs[i] == ':') {
      std::string dir = dirs.substr(start, i - start);
      start = i + 1;
      if (dir.empty()) continue;
      if (::access((dir + "/" + program).c_str(), X_OK) == 0) return true;
    }
  return false;
}

// Answers the child's exit status, 128 plus the signal number if a signal ended it (SIGKILL, 9,
// gives 137), or -1 with *error set when it could not be started or waited for. argv must hold at
// least the program name.
int runAndWait(const std::vector<std::string>& argv, std::string* error) {
  std::vector<char*> args;
  // The pointers refer to argv's own strings, which outlive the spawn; the closing null ends the
  // list.
  for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);
  pid_t pid;
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  // With empty standard input, a tool that asks a question reads end of file instead of waiting
  // for an answer.
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  int rc = posix_spawnp(&pid, args[0], &actions, nullptr, args.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  // posix_spawnp returns the error number itself and need not set errno.
  if (rc != 0) {
    *error = "Cannot start " + argv[0] + ": " + std::strerror(rc);
    return -1;
  }
  int status = 0;
  // A signal can interrupt the wait; giving up then would lose the status and leave the child
  // unreaped.
  while (::waitpid(pid, &status, 0) < 0)
    if (errno != EINTR) {
      *error = "Cannot wait for " + argv[0] + ": " + std::strerror(errno);
      return -1;
    }
  if (WIFEXITED(status)) return WEXITSTATUS(status);
  return 128 + (WIFSIGNALED(status) ? WTERMSIG(status) : 0);
}

// A non-empty override settles the matter: an unknown name gives None and no detection follows.
PackageKind installedKind(std::string_view override, const char* appImageEnv, const std::string& executable) {
  if (!override.empty()) return kindFromName(override);
  if (appImageEnv && *appImageEnv) return PackageKind::AppImage;
  std::string ignored;
  // The tool and its arguments reach the shell as $0 and $@, so spaces or quotes in a path are not
  // read as shell text. With exec the tool's status becomes the shell's.
  auto quiet = [&](std::vector<std::string> argv) {
    // Output is not wanted: only whether the package database knows the file.
    argv.insert(argv.begin(), {"sh", "-c", "exec \"$0\" \"$@\" >/dev/null 2>&1"});
    return runAndWait(argv, &ignored) == 0;
  };
  if (executable.rfind("/usr/", 0) == 0 || executable.rfind("/opt/", 0) == 0) {
    // Having the tool does not prove it installed this file, so its database is asked, and a
    // failed dpkg query moves on to rpm.
    if (onPath("dpkg-query") && quiet({"dpkg-query", "-S", executable})) return PackageKind::Deb;
    if (onPath("rpm") && quiet({"rpm", "-qf", executable})) return PackageKind::Rpm;
  }
  return PackageKind::None;
}

// The override comes first, then the environment value, then the running executable's path; an
// unreadable link gives an empty string.
std::string appImageTarget(std::string_view override, const char* appImageEnv) {
  if (!override.empty()) return std::string(override);
  if (appImageEnv && *appImageEnv) return appImageEnv;
  std::error_code ec;
  fs::path exe = fs::read_symlink("/proc/self/exe", ec);
  return ec ? std::string() : exe.string();
}

// Other kinds give an empty list, which must not go to runAndWait(), as that needs a program name.
std::vector<std::string> privilegedInstallCommand(PackageKind kind, const std::string& file, bool haveAptGet) {
  switch (kind) {
    case PackageKind::Deb:
      // apt-get resolves the package's dependencies; dpkg alone where apt is missing.
      if (haveAptGet) return {"pkexec", "apt-get", "install", "-y", "--allow-downgrades", file};
      return {"pkexec", "dpkg", "-i", file};
    case PackageKind::Rpm:
      // --replacepkgs lets the version already installed be installed again.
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

// This machine's names: Debian's and RPM's architecture, the ELF machine number.
struct Machine {
  const char* deb;
  const char* rpm;
  unsigned elf;
};
#if defined(__x86_64__)
constexpr Machine kThisMachine{"amd64", "x86_64", 62};
#elif defined(__aarch64__)
constexpr Machine kThisMachine{"arm64", "aarch64", 183};
#else
// Machine number 0 matches no real ELF program, so AppImages are refused here, while packages
// marked noarch or all still pass architectureProblem().
constexpr Machine kThisMachine{"unknown", "unknown", 0};
#endif

std::optional<std::string> appImageProblem(std::string_view head) {
  // Where char is signed, the 183 of AArch64 would otherwise read as -73 and spoil the comparison.
  auto byte = [&](std::size_t i) { return static_cast<unsigned char>(head[i]); };
  if (head.size() < 64 || !head.starts_with("\x7f" "ELF")) return "The downloaded AppImage is not a program (no ELF header)";
  // e_ident: class 2 = 64-bit, data 1 = little-endian; e_type (16) 2 = executable, 3 = position-independent.
  unsigned type = byte(16) | byte(17) << 8;
  unsigned machine = byte(18) | byte(19) << 8;
  // The bytes are combined low byte first, so type 2 in a big-endian file reads as 512 and is
  // refused here already.
  if (type != 2 && type != 3) return "The downloaded AppImage is not an executable program";
  if (byte(4) != 2 || byte(5) != 1 || machine != kThisMachine.elf)
    return std::string("The downloaded AppImage is a program for another processor, not ") + kThisMachine.rpm;
  return std::nullopt;
}

const char* debArchitecture() { return kThisMachine.deb; }
const char* rpmArchitecture() { return kThisMachine.rpm; }

std::optional<std::string> architectureProblem(PackageKind kind, std::string_view arch) {
  std::string_view native = kind == PackageKind::Rpm ? rpmArchitecture() : debArchitecture();
  std::string_view any = kind == PackageKind::Rpm ? "noarch" : "all";
  if (arch == native || arch == any) return std::nullopt;
  return "The update package is for another architecture (" + std::string(arch) + "), this system is " +
         std::string(native);
}

// For a kind other than Deb or Rpm the answer is an empty string, which is distinct from the
// nullopt of a failure.
std::optional<std::string> packageArchitecture(PackageKind kind, const std::string& file, std::string* error) {
  std::vector<std::string> argv;
  if (kind == PackageKind::Deb)
    argv = {"dpkg-deb", "--field", file, "Architecture"};
  else if (kind == PackageKind::Rpm)
    argv = {"rpm", "-qp", "--nosignature", "--qf", "%{ARCH}", file};
  else
    return std::string();
  auto out = runAndCapture(argv, error);
  if (!out) return std::nullopt;
  // Tools may end the value with a newline, and architectureProblem() compares the whole text, so
  // amd64 plus a newline would not match.
  std::string arch = *out;
  while (!arch.empty() && std::isspace(static_cast<unsigned char>(arch.back()))) arch.pop_back();
  if (arch.empty()) {
    *error = "The update package names no architecture";
    return std::nullopt;
  }
  return arch;
}

std::optional<std::string> runAndCapture(const std::vector<std::string>& argv, std::string* error) {
  int pipeFds[2];
  // Close-on-exec keeps the pipe's original ends out of child processes; this child's copy on
  // descriptor 1, made by dup2, stays open.
  if (::pipe2(pipeFds, O_CLOEXEC) != 0) {
    *error = "Cannot start " + argv[0] + ": " + std::strerror(errno);
    return std::nullopt;
  }
  std::vector<char*> args;
  for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_adddup2(&actions, pipeFds[1], 1);
  posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
  pid_t pid;
  int rc = posix_spawnp(&pid, args[0], &actions, nullptr, args.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  ::close(pipeFds[1]);
  if (rc != 0) {
    ::close(pipeFds[0]);
    *error = "Cannot start " + argv[0] + ": " + std::strerror(rc);
    return std::nullopt;
  }
  std::string out;
  char buffer[4096];
  // End of file comes only when no write end is left open, which is why the parent closed its own
  // before reading.
  for (;;) {
    ssize_t n = ::read(pipeFds[0], buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    // Beyond 64 KiB output is still read but dropped, so the child cannot block on a full pipe.
    // The last kept chunk may overshoot the limit by up to 4095 bytes.
    if (out.size() < 64 * 1024) out.append(buffer, static_cast<std::size_t>(n));
  }
  ::close(pipeFds[0]);
  int status = 0;
  while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
    *error = argv[0] + " could not read the update package";
    return std::nullopt;
  }
  return out;
}

// The mode is set before the rename, so the target name never stands for a new file that cannot be
// executed. Both paths must be on one filesystem, or rename fails. A running program keeps its old
// inode.
std::optional<std::string> replaceFile(const std::string& staged, const std::string& target) {
  if (::chmod(staged.c_str(), 0755) != 0) return "Cannot prepare the update: " + std::string(std::strerror(errno));
  if (::rename(staged.c_str(), target.c_str()) != 0)
    return "Cannot replace " + target + ": " + std::string(std::strerror(errno));
  return std::nullopt;
}

}  // namespace velmora::update
