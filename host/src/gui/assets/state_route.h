// /state-file?path=<absolute path>: the working state's text between the page and the host as a
// plain request or response body, outside the bridge's JSON envelope (a large session is a text of
// a hundred million characters). POST replaces the file whole with the body, GET answers its text.
// Confined by the files service's path scope and run on its workers, like files.writeTextFile and
// files.readTextFile.
//
// For the working state itself two more forms, so a large session neither crosses whole at each
// save nor before the map is usable at start-up:
//   POST …&form=pieces   the body is a plan of pieces (core/files/piece_file.h); 409 when a piece
//                        named in it is not held for the file as it is, 400 for a bad plan
//   GET  …&part=head     the document with its tracks array emptied (X-Velmora-Tracks: how many
//                        entries were held back, X-Velmora-File: the token for the next request),
//                        or the whole text when nothing was held back (X-Velmora-Tracks: 0);
//                        422 when the file is not JSON
//   GET  …&part=tracks&file=<token>   those entries (core/files/state_read.h); 409 when the file
//                        is no longer the one read
#pragma once

#include <webkit2/webkit2.h>

#include <cstddef>
#include <memory>

namespace velmora {
class PathScope;
class PieceFiles;
class StateReads;
class WorkerPool;
}  // namespace velmora

namespace velmora::assets {

inline constexpr const char* kStateFilePath = "/state-file";

struct StateFiles {
  PathScope* scope = nullptr;
  WorkerPool* pool = nullptr;  // the files service's workers
  std::size_t readLimit = 0;
  std::shared_ptr<PieceFiles> pieces;
  std::shared_ptr<StateReads> reads;
};

// Answers 200 (GET: the text), 404 (GET of a missing file), 403 (outside the scope), 405, 400, 409,
// 422, or 500 with the error text.
void serveStateFile(WebKitURISchemeRequest* request, const StateFiles& files, const char* address);

}  // namespace velmora::assets
