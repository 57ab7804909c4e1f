#include "gui/assets/state_route.h"

#include <cerrno>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <utility>

#include "core/base/worker_pool.h"
#include "core/files/path_scope.h"
#include "core/files/whole_file.h"
#include "gui/assets/query_params.h"
#include "gui/assets/scheme_response.h"

namespace velmora::assets {
namespace {

std::string pathParam(const char* address) {
  std::map<std::string, std::string> params = queryParams(address);
  auto found = params.find("path");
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

struct Answer {
  WebKitURISchemeRequest* request;
  int status = 200;
  std::string body;
};

// WebKit wants the request finished on the main loop.
void finishOnMainLoop(Answer* answer) {
  g_main_context_invoke(
      nullptr,
      [](gpointer data) {
        std::unique_ptr<Answer> answer(static_cast<Answer*>(data));
        const char* reason = answer->status == 200 ? "OK" : answer->status == 404 ? "Not Found" : "Internal Server Error";
        respondText(answer->request, answer->status, reason, std::move(answer->body));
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
  PathScope::Result checked = files.scope->check(pathParam(address));
  if (!checked.ok) return respondText(request, 403, "Forbidden", checked.error);

  std::string body;
  if (method == "POST") {
    std::string error;
    if (!readBody(request, body, error)) return respondText(request, 500, "Internal Server Error", error);
  }
  g_object_ref(request);
  files.pool->post([request, post = method == "POST", target = std::move(checked.resolved), body = std::move(body),
                    limit = files.readLimit]() mutable {
    auto* answer = new Answer{request, 200, {}};
    try {
      if (post) {
        replaceWholeFile(target, body);
      } else {
        answer->body = readWholeFile(target, limit);
      }
    } catch (const FileFailure& failure) {
      // A missing file is no failure for a reader that only asks whether there is a state to restore.
      answer->status = !post && failure.err == ENOENT ? 404 : 500;
      answer->body = failure.text;
    } catch (const std::exception& exception) {
      answer->status = 500;
      answer->body = exception.what();
    }
    finishOnMainLoop(answer);
  });
}

}  // namespace velmora::assets
