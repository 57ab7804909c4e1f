// A JSON file served verbatim: the layer catalogue, and the update manifest with its own check. It
// is re-read when it changes on disk; a changed file that fails the check is refused and the last
// good one keeps being served.
#pragma once

#include <ctime>
#include <functional>
#include <memory>
#include <mutex>
#include <string>

namespace velmora::server {

struct CatalogSnapshot {
  std::string body;
  std::string etag;
  std::time_t lastModified = 0;
};

/// Why a text is not a catalogue document (a JSON object with a "base" array), or empty.
std::string catalogDocumentProblem(const std::string& text);

class CatalogStore {
 public:
  using Warn = std::function<void(const std::string&)>;
  /// Why a text is not a document to serve, or empty.
  using Check = std::function<std::string(const std::string&)>;
  CatalogStore(std::string path, Warn warn, Check check = catalogDocumentProblem);

  /// Loads the file for the first time; returns an error text, or empty.
  std::string load();
  /// The catalogue to serve now (after re-reading a changed file), or null when none was loaded.
  std::shared_ptr<const CatalogSnapshot> current();

 private:
  struct FileStamp {
    long long mtimeNs = -1;
    long long size = -1;
    bool operator==(const FileStamp&) const = default;
  };
  std::string readIfValid(const FileStamp& stamp);
  FileStamp stampOf() const;

  std::string path_;
  Warn warn_;
  Check check_;
  std::mutex mutex_;
  FileStamp seen_;
  std::shared_ptr<const CatalogSnapshot> snapshot_;
};

}  // namespace velmora::server
