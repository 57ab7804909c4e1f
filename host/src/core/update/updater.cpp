/*
 * Asks an https endpoint for a newer version and installs the package it names. check() stores a
 * newer manifest in pending_ under a fresh id, and install() takes that id, downloads into a
 * staging folder, verifies the file on disk and only then replaces the program or runs the package
 * tool. mutex_ guards the cached package kind, the pending manifests and the set of running
 * installs; it is released during requests and installation work.
 */
#include "core/update/updater.h"

#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>

#include "core/net/http.h"
#include "core/net/url.h"
#include "core/update/minisign.h"

namespace fs = std::filesystem;

namespace velmora::update {
namespace {

constexpr std::size_t kManifestMaxBytes = 1 << 20;

// The search resumes behind the inserted text, so a replacement that contains the searched text
// cannot loop forever.
void replaceAll(std::string& s, const std::string& from, const std::string& to) {
  for (std::size_t at = s.find(from); at != std::string::npos; at = s.find(from, at + to.size()))
    s.replace(at, from.size(), to);
}

bool isHttps(const std::string& url) {
  auto parsed = net::parseUrl(url);
  return parsed && parsed->scheme == "https" && !parsed->host.empty();
}

// A private folder for the download; removed with everything in it when the install ends.
class StagingDir {
 public:
  explicit StagingDir(const fs::path& parent) {
    // mkdtemp overwrites the six X's in place, so it needs a writable string, and creates the
    // folder for this user only. On failure path_ stays empty, which callers must test.
    std::string pattern = (parent / ".velmora-update-XXXXXX").string();
    if (::mkdtemp(pattern.data())) path_ = pattern;
    else error_ = std::strerror(errno);
  }
  ~StagingDir() {
    // With the error_code overload a failed removal does not throw out of the destructor.
    std::error_code ec;
    if (!path_.empty()) fs::remove_all(path_, ec);
  }
  const fs::path& path() const { return path_; }
  const std::string& error() const { return error_; }

 private:
  fs::path path_;
  std::string error_;
};

}  // namespace

// Chosen when compiling, so a 32-bit x86 build reports linux-i686 even on a 64-bit system.
std::string currentPlatform() {
#if defined(__x86_64__)
  return "linux-x86_64";
#elif defined(__aarch64__)
  return "linux-aarch64";
#elif defined(__i386__)
  return "linux-i686";
#elif defined(__arm__)
  return "linux-armv7";
#else
  return "linux-unknown";
#endif
}

Updater::Updater(UpdaterConfig config) : config_(std::move(config)) {}

// The kind is detected once and cached. The mutex is free during detection, so two first callers
// may both detect it and the later store wins.
PackageKind Updater::installed() {
  {
    std::lock_guard lock(mutex_);
    if (installedKind_) return *installedKind_;
  }
  std::error_code ec;
  std::string exe = fs::read_symlink("/proc/self/exe", ec).string();
  PackageKind kind = installedKind(config_.packageKind, std::getenv("APPIMAGE"), exe);
  std::lock_guard lock(mutex_);
  installedKind_ = kind;
  return kind;
}

std::string Updater::endpointUrl(PackageKind kind) const {
  std::string url = config_.endpoint;
  // "linux-x86_64" splits at the first dash into target "linux" and arch "x86_64". Without a dash,
  // npos + 1 wraps to 0 and both become the whole string.
  std::string arch = config_.platform.substr(config_.platform.find('-') + 1);
  replaceAll(url, "{{current_version}}", config_.currentVersion);
  replaceAll(url, "{{target}}", config_.platform.substr(0, config_.platform.find('-')));
  replaceAll(url, "{{arch}}", arch);
  replaceAll(url, "{{bundle_type}}", kindName(kind));
  return url;
}

CheckOutcome Updater::check() {
  PackageKind kind = installed();
  std::string url = endpointUrl(kind);
  if (!isHttps(url)) return {false, nullptr, "The update endpoint must be an https address: " + url};
  auto current = parseVersion(config_.currentVersion);
  if (!current) return {false, nullptr, "The running version " + config_.currentVersion + " is not a version"};

  net::HttpRequest request;
  request.url = url;
  request.userAgent = config_.userAgent;
  request.headers = {"Accept: application/json"};
  request.connectTimeoutSeconds = 15;
  request.silenceTimeoutSeconds = 30;
  request.caFile = config_.caFile;
  // The request allows 1048577 bytes while the check below accepts at most 1048576, so a body one
  // byte too long is still refused there.
  request.bodyLimit = kManifestMaxBytes + 1;
  net::HttpResult result = net::httpGet(request);
  if (!result.completed) return {false, nullptr, "Update check failed: " + result.error};
  // True with a null value means that the check worked and there is nothing to install; failures
  // give false and a text.
  if (result.status == 204) return {true, nullptr, {}};
  if (result.status < 200 || result.status >= 300)
    return {false, nullptr, "Update check failed with status: " + std::to_string(result.status)};
  if (result.body.size() > kManifestMaxBytes) return {false, nullptr, "The update manifest is too large"};

  ManifestRead read = readManifest(result.body, config_.platform, kindName(kind));
  if (!read.manifest) return {false, nullptr, read.error};
  Manifest& m = *read.manifest;
  if (!isHttps(m.url)) return {false, nullptr, "The update package address is not an https address: " + m.url};
  // An equal or older version counts as no update, so check() never offers a downgrade.
  if (compareVersions(m.version, *current) <= 0) return {true, nullptr, {}};

  std::uint64_t rid;
  {
    std::lock_guard lock(mutex_);
    rid = nextRid_++;
    // The manifest is kept here so that install() uses the url and signature that were checked,
    // without fetching it again.
    pending_[rid] = m;
  }
  // Members in the order of the contract (the bridge's JSON may sort them).
  nlohmann::json value = nlohmann::json::object();
  value["rid"] = rid;
  value["currentVersion"] = config_.currentVersion;
  value["version"] = m.version.text;
  value["date"] = m.pubDate;
  value["body"] = m.notes;
  return {true, value, {}};
}

std::optional<std::string> Updater::install(std::uint64_t rid, const std::function<void(const Progress&)>& progress) {
  Manifest m;
  {
    std::lock_guard lock(mutex_);
    auto it = pending_.find(rid);
    if (it == pending_.end()) return "No pending update with id " + std::to_string(rid);
    // Only a second install of the same id is refused. The insert below happens under the same
    // lock, so two callers cannot both pass.
    if (installing_.count(rid)) return "This update is already being installed";
    installing_.insert(rid);
    m = it->second;
  }
  // Frees the id on every way out, early returns and exceptions included, so a failed install can
  // be tried again.
  struct Done {
    Updater* self;
    std::uint64_t rid;
    ~Done() {
      std::lock_guard lock(self->mutex_);
      self->installing_.erase(rid);
    }
  } done{this, rid};

  // Key and signature first: an update that cannot be checked is not even downloaded.
  std::string why;
  auto key = parsePublicKey(config_.publicKey, &why);
  if (!key) return why;
  auto signature = parseSignature(m.signature, &why);
  if (!signature) return why;

  PackageKind kind = installed();
  std::string target;
  fs::path stagingParent = fs::temp_directory_path();
  // Nothing is downloaded yet, so for an unknown kind the ELF magic is passed as the first bytes
  // along with the address. The literal is split because E is a hex digit and would otherwise join
  // the \x7f escape.
  bool appImage = kind == PackageKind::AppImage ||
                  (kind == PackageKind::None && sniffPackage("\x7f" "ELF", m.url) == PackageKind::AppImage);
  if (appImage) {
    target = appImageTarget(config_.installTarget, std::getenv("APPIMAGE"));
    if (target.empty()) return "Cannot tell which program file to replace";
    // Prepared beside the program, so the final move is a rename on one file system.
    stagingParent = fs::path(target).parent_path();
  }
  // Must outlive the replacement or the package tool's run below, since its destructor deletes the
  // downloaded file.
  StagingDir staging(stagingParent);
  if (staging.path().empty()) return "Cannot prepare the update in " + stagingParent.string() + ": " + staging.error();
  fs::path file = staging.path() / (appImage ? "update.AppImage" : kind == PackageKind::Rpm ? "update.rpm" : "update.deb");

  // O_EXCL fails if the name already exists, and 0600 keeps the file to its owner.
  int fd = ::open(file.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
  if (fd < 0) return "Cannot write the update: " + std::string(std::strerror(errno));
  std::string head, writeError;
  net::HttpRequest request;
  request.url = m.url;
  request.userAgent = config_.userAgent;
  request.headers = {"Accept: application/octet-stream"};
  request.connectTimeoutSeconds = 15;
  request.silenceTimeoutSeconds = 60;
  request.maxRedirects = 5;
  request.caFile = config_.caFile;
  request.onChunk = [&](std::string_view chunk, std::uint64_t received, std::optional<std::uint64_t> total) {
    // Gathers the first 64 bytes across chunks for the type and ELF checks: chunks of 40 and 100
    // bytes contribute 40 and 24.
    if (head.size() < 64) head.append(chunk.substr(0, 64 - head.size()));
    for (std::size_t off = 0; off < chunk.size();) {
      // write may take only part of the chunk, so the loop goes on from off and retries after an
      // interrupting signal.
      ssize_t n = ::write(fd, chunk.data() + off, chunk.size() - off);
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) {
        writeError = std::strerror(errno);
        return false;
      }
      off += static_cast<std::size_t>(n);
    }
    if (progress) progress({received, total});
    return true;
  };
  net::HttpResult result = net::httpGet(request);
  // Flushed before the rename or package install, so a late disk error is noticed while the old
  // program is still in place.
  bool synced = ::fsync(fd) == 0;
  ::close(fd);
  // Tested before the transfer result, so a full disk is reported as a write error and not as a
  // failed download.
  if (!writeError.empty()) return "Cannot write the update: " + writeError;
  if (!result.completed) return "Downloading the update failed: " + result.error;
  if (result.status < 200 || result.status >= 300)
    return "Download request failed with status: " + std::to_string(result.status);
  if (!synced) return "Cannot write the update: " + std::string(std::strerror(errno));

  // Checks the bytes on disk, the same file that is installed below, before its type is examined.
  if (auto bad = verifyFile(*key, *signature, file.string())) return bad;

  PackageKind got = sniffPackage(head, m.url);
  if (appImage) {
    if (got != PackageKind::AppImage) return "The downloaded update is not an AppImage";
    if (auto problem = appImageProblem(head)) return problem;
    if (auto e = replaceFile(file.string(), target)) return e;
  } else {
    // With an unknown kind the downloaded bytes decide; otherwise they must match the kind already
    // installed.
    PackageKind want = kind == PackageKind::None ? got : kind;
    if (want != PackageKind::Deb && want != PackageKind::Rpm) return "The downloaded update is not a package this system installs";
    if (got != want) return "The downloaded update is not a ." + kindName(want) + " package";
    // Refused here, before the privilege prompt: the package tool's own refusal would only tell its status.
    std::string archError;
    auto arch = packageArchitecture(want, file.string(), &archError);
    if (!arch) return archError;
    if (auto problem = architectureProblem(want, *arch)) return problem;
    auto argv = privilegedInstallCommand(want, file.string(), onPath("apt-get"));
    std::string startError;
    int status = runAndWait(argv, &startError);
    // Negative means the command never started, so there is no exit status to interpret.
    if (status < 0) return startError;
    // argv[0] is the privilege prompt, so argv[1] is passed as the tool's name.
    if (auto e = privilegedInstallResult(status, argv[1])) return e;
  }
  // Only success removes the pending entry. This lock is destroyed before done, which was declared
  // earlier, so done's destructor can take the mutex again.
  std::lock_guard lock(mutex_);
  pending_.erase(rid);
  return std::nullopt;
}

}  // namespace velmora::update
