/*
 * Keeps a checked copy of one file in memory and refreshes it on demand. load and current compare
 * or record the file's stamp and leave reading to readIfValid, which swaps in a new snapshot only
 * after the check passes. One mutex covers both.
 */
#include "catalog_store.h"

#include <sys/stat.h>

#include <fstream>
#include <sstream>

#include <nlohmann/json.hpp>

#include "http_cache.h"

namespace velmora::server {

std::string catalogDocumentProblem(const std::string& text) {
  auto doc = nlohmann::json::parse(text, nullptr, false);
  if (doc.is_discarded()) return "not JSON";
  if (!doc.is_object()) return "not a JSON object";
  if (!doc.contains("base") || !doc["base"].is_array()) return "no \"base\" array";
  if (doc.contains("overlays") && !doc["overlays"].is_array()) return "\"overlays\" is not an array";
  return {};
}

CatalogStore::CatalogStore(std::string path, Warn warn, Check check)
    : path_(std::move(path)), warn_(std::move(warn)), check_(std::move(check)) {}

CatalogStore::FileStamp CatalogStore::stampOf() const {
  struct stat st {};
  // A failed stat yields the -1 stamp, so a vanished file counts as a change.
  if (::stat(path_.c_str(), &st) != 0) return {};
  return {static_cast<long long>(st.st_mtim.tv_sec) * 1000000000LL + st.st_mtim.tv_nsec,
          static_cast<long long>(st.st_size)};
}

std::string CatalogStore::readIfValid(const FileStamp& stamp) {
  std::ifstream in(path_, std::ios::binary);
  if (!in) return "cannot read " + path_;
  std::ostringstream buffer;
  buffer << in.rdbuf();
  std::string text = buffer.str();
  if (auto problem = check_(text); !problem.empty()) return path_ + ": " + problem;
  auto next = std::make_shared<CatalogSnapshot>();
  // The tag must be computed before `text` is moved from.
  next->etag = entityTag(text);
  next->lastModified = static_cast<std::time_t>(stamp.mtimeNs / 1000000000LL);
  next->body = std::move(text);
  snapshot_ = std::move(next);
  return {};
}

std::string CatalogStore::load() {
  std::lock_guard lock(mutex_);
  // The stamp is taken before reading, so a later write that alters it triggers another read.
  seen_ = stampOf();
  return readIfValid(seen_);
}

std::shared_ptr<const CatalogSnapshot> CatalogStore::current() {
  std::lock_guard lock(mutex_);
  FileStamp now = stampOf();
  if (!(now == seen_)) {
    // Recorded even if reading fails, so a bad file is warned about once per change rather than on
    // each request.
    seen_ = now;
    if (auto error = readIfValid(now); !error.empty()) warn_("file not reloaded, serving the previous one: " + error);
  }
  return snapshot_;
}

}  // namespace velmora::server
