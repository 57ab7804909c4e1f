/*
 * Reads or writes one file per request, in two stages. On the main loop serveStateFile checks the
 * method, the path and the requested form, then reads a POST's body; a refusal there is answered
 * at once. The file work runs on a worker, which fills an Answer and passes it back to the main
 * loop to be sent. A reference holds the request from the hand-over until that reply.
 */
#include "gui/assets/state_route.h"

#include <cerrno>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "core/base/worker_pool.h"
#include "core/files/path_scope.h"
#include "core/files/piece_file.h"
#include "core/files/state_read.h"
#include "core/files/whole_file.h"
#include "gui/assets/query_params.h"
#include "gui/assets/scheme_response.h"

namespace velmora::assets {
namespace {

// A missing parameter and an empty one come out the same, so "part=" reads the whole file just as
// no part does.
std::string param(const std::map<std::string, std::string>& params, const char* name) {
  auto found = params.find(name);
  return found == params.end() ? std::string() : found->second;
}

// The request body whole; read on the main loop, where WebKit handed the stream over (a memory copy).
bool readBody(WebKitURISchemeRequest* request, std::string& body, std::string& error) {
  GInputStream* stream = webkit_uri_scheme_request_get_http_body(request);
  if (!stream) return true;  // an empty body
  char buffer[1 << 16];
  bool ok = true;
  for (;;) {
    GError* failure = nullptr;
    gssize count = g_input_stream_read(stream, buffer, sizeof buffer, nullptr, &failure);
    // The body may already hold part of the text here; the caller answers 500 before any file
    // work, so a cut-off body is not written.
    if (count < 0) {
      error = failure ? failure->message : "cannot read the request body";
      if (failure) g_error_free(failure);
      ok = false;
      break;
    }
    if (count == 0) break;
    body.append(buffer, static_cast<std::size_t>(count));
  }
  g_object_unref(stream);
  return ok;
}

// Below this the tracks come with the rest: two requests cost more than they save.
constexpr std::size_t kSplitFromBytes = std::size_t{4} << 20;

struct Answer {
  WebKitURISchemeRequest* request;
  int status = 200;
  std::string body;
  std::vector<std::pair<std::string, std::string>> headers;
};

// Covers the statuses a worker sets; 500 falls to the default, and 403 and 405 are sent earlier
// with their own reasons.
const char* reasonOf(int status) {
  switch (status) {
    case 200: return "OK";
    case 400: return "Bad Request";
    case 404: return "Not Found";
    case 409: return "Conflict";
    case 422: return "Unprocessable Content";
    default: return "Internal Server Error";
  }
}

// WebKit wants the request finished on the main loop.
void finishOnMainLoop(Answer* answer) {
  g_main_context_invoke(
      nullptr,
      [](gpointer data) {
        std::unique_ptr<Answer> answer(static_cast<Answer*>(data));
        respondText(answer->request, answer->status, reasonOf(answer->status), std::move(answer->body), answer->headers);
        g_object_unref(answer->request);
        return G_SOURCE_REMOVE;
      },
      answer);
}

}  // namespace

void serveStateFile(WebKitURISchemeRequest* request, const StateFiles& files, const char* address) {
  if (!files.scope || !files.pool) return respondText(request, 404, "Not Found", "Not found\n");
  const std::string method = webkit_uri_scheme_request_get_http_method(request)
                                 ? webkit_uri_scheme_request_get_http_method(request) : "GET";
  if (method != "GET" && method != "POST") return respondText(request, 405, "Method Not Allowed", "GET or POST\n");
  const std::map<std::string, std::string> params = queryParams(address);
  // Checked before the body is read, so a refused path costs no copy. The worker uses the resolved
  // path from this check, not the text the page sent.
  PathScope::Result checked = files.scope->check(param(params, "path"));
  if (!checked.ok) return respondText(request, 403, "Forbidden", checked.error);
  const bool post = method == "POST";
  const std::string form = post ? param(params, "form") : param(params, "part");
  // An empty form means the whole file. Otherwise a POST takes just "pieces" and a GET just "head"
  // or "tracks", each needing its helper object. GET with part=pieces gives 400, but GET with
  // form=pieces is a whole read, since a GET looks at part alone.
  if (!form.empty() && (post ? form != "pieces" || !files.pieces : (form != "head" && form != "tracks") || !files.reads))
    return respondText(request, 400, "Bad Request", "unknown form\n");

  std::string body;
  if (post) {
    std::string error;
    if (!readBody(request, body, error)) return respondText(request, 500, "Internal Server Error", error);
  }
  g_object_ref(request);
  // Captured by value because the worker may run after this call has returned; the copy of files
  // also keeps pieces and reads alive until then.
  files.pool->post([request, post, form, token = param(params, "file"), target = std::move(checked.resolved),
                    body = std::move(body), files]() mutable {
    auto* answer = new Answer{request, 200, {}, {}};
    try {
      if (post && form == "pieces") {
        PieceWrite written = files.pieces->write(target, body);
        if (written == PieceWrite::Stale) answer->status = 409;
        if (written == PieceWrite::BadPlan) answer->status = 400;
      } else if (post) {
        replaceWholeFile(target, body);
      } else if (form == "head") {
        StateHead head = files.reads->head(target, files.readLimit, kSplitFromBytes);
        if (head.kind == StateHead::Kind::NotJson) {
          answer->status = 422;
          answer->body = "not JSON";
        } else {
          answer->body = std::move(head.text);
          answer->headers = {{"X-Velmora-Tracks", std::to_string(head.tracks)}, {"X-Velmora-File", head.file}};
        }
      } else if (form == "tracks") {
        // No value means 409; an empty text would still be a 200.
        std::optional<std::string> entries = files.reads->tracks(target, token);
        if (entries) answer->body = std::move(*entries);
        else answer->status = 409;
      } else {
        answer->body = readWholeFile(target, files.readLimit);
      }
    } catch (const FileFailure& failure) {
      // A missing file is no failure for a reader that only asks whether there is a state to restore.
      answer->status = !post && failure.err == ENOENT ? 404 : 500;
      answer->body = failure.text;
    } catch (const std::exception& exception) {
      // Other exceptions become a reply too: one that left the job would skip finishOnMainLoop and
      // leave the request unanswered.
      answer->status = 500;
      answer->body = exception.what();
    }
    finishOnMainLoop(answer);
  });
}

}  // namespace velmora::assets
