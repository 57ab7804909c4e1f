// /state-file?path=<absolute path>: the working state's text between the page and the host as a
// plain request or response body, outside the bridge's JSON envelope (a large session is a text of
// a hundred million characters). POST replaces the file whole with the body, GET answers its text.
// Confined by the files service's path scope and run on its workers, like files.writeTextFile and
// files.readTextFile.
#pragma once

#include <webkit2/webkit2.h>

#include <cstddef>

namespace velmora {
class PathScope;
class WorkerPool;
}  // namespace velmora

namespace velmora::assets {

inline constexpr const char* kStateFilePath = "/state-file";

struct StateFiles {
  PathScope* scope = nullptr;
  WorkerPool* pool = nullptr;  // the files service's workers
  std::size_t readLimit = 0;
};

// Answers 200 (GET: the text), 404 (GET of a missing file), 403 (outside the scope), 405, or 500
// with the error text.
void serveStateFile(WebKitURISchemeRequest* request, const StateFiles& files, const char* address);

}  // namespace velmora::assets
