// The updater: asks the endpoint for a manifest, keeps offered updates under a resource id, and
// installs one: download with progress, signature check with the configured key, then put in
// place. Blocking calls; the commands run them on the worker pool. Thread-safe.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <nlohmann/json.hpp>
#include <optional>
#include <set>
#include <string>

#include "core/update/installer.h"
#include "core/update/manifest.h"

namespace velmora::update {

struct UpdaterConfig {
  std::string endpoint;        // https only
  std::string publicKey;       // minisign public key file, base64
  std::string currentVersion;  // the running version
  std::string userAgent;
  std::string platform;        // os-arch
  std::string caFile;          // test profile: the authority the endpoint's certificate comes from
  std::string installTarget;   // test profile: the program file an AppImage update replaces
  std::string packageKind;     // test profile: how this program counts as installed
};

struct Progress {
  std::uint64_t downloaded = 0;
  std::optional<std::uint64_t> total;
};

struct CheckOutcome {
  bool ok = false;
  nlohmann::json value;  // null, or the check result object
  std::string error;
};

class Updater {
 public:
  explicit Updater(UpdaterConfig config);

  CheckOutcome check();
  // nullopt on success, else the error text. `progress` is called after every received chunk.
  std::optional<std::string> install(std::uint64_t rid, const std::function<void(const Progress&)>& progress);

  // The endpoint address with its placeholders filled in.
  std::string endpointUrl(PackageKind kind) const;

 private:
  PackageKind installed();

  UpdaterConfig config_;
  std::mutex mutex_;
  std::uint64_t nextRid_ = 1;
  std::map<std::uint64_t, Manifest> pending_;
  std::set<std::uint64_t> installing_;
  std::optional<PackageKind> installedKind_;
};

// The platform key of this build ("linux-x86_64").
std::string currentPlatform();

}  // namespace velmora::update
