/*
 * Runs one blocking libcurl GET and sorts its end into an HttpResult. httpGet puts a Transfer on
 * its stack and gives its address to three callbacks, which libcurl calls inside
 * curl_easy_perform: onHeader and onBody note activity, onBody also collects or passes on the
 * bytes, and onProgress enforces the deadline and the silence limit. A callback that wants to stop
 * sets a flag and returns a value that makes libcurl abort. httpGet then reads the flags to tell a
 * deliberate stop from a failure.
 */
#include "core/net/http.h"

#include <curl/curl.h>

#include <chrono>
#include <mutex>

namespace velmora::net {
namespace {

using Clock = std::chrono::steady_clock;

// State of one request, shared by httpGet and the callbacks. httpGet initialises it by position,
// so a change in the field order must be matched there.
struct Transfer {
  const HttpRequest* request;
  CURL* curl;
  HttpResult result;
  Clock::time_point lastActivity;
  Clock::time_point started;
  bool silenceExpired = false;
  bool deadlineExpired = false;
  bool skippedStatus = false;  // body of a non-2xx answer: not read
  std::optional<std::uint64_t> total;
};

long responseCode(CURL* curl) {
  long code = 0;
  curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &code);
  return code;
}

size_t onHeader(char*, size_t size, size_t count, void* data) {
  static_cast<Transfer*>(data)->lastActivity = Clock::now();
  // libcurl takes any other count as a write error and aborts.
  return size * count;
}

size_t onBody(char* bytes, size_t size, size_t count, void* data) {
  auto* t = static_cast<Transfer*>(data);
  const size_t n = size * count;
  t->lastActivity = Clock::now();
  long status = responseCode(t->curl);
  // Claimed as consumed, so that the transfer can go on to the redirect's target.
  if (status >= 300 && status < 400) return n;  // a redirect's own body
  if (status < 200 || status >= 300) {
    t->skippedStatus = true;
    return 0;  // the status decides; its body is not needed
  }
  if (!t->total) {
    // A length of -1 means it is unknown, as with a chunked answer; total then stays empty.
    curl_off_t length = -1;
    if (curl_easy_getinfo(t->curl, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &length) == CURLE_OK && length >= 0)
      t->total = static_cast<std::uint64_t>(length);
  }
  const HttpRequest& r = *t->request;
  std::string_view chunk(bytes, n);
  bool cut = false;
  // With a limit of 10 and 8 received, a chunk of 5 is cut to 2. Reaching the limit exactly counts
  // as a cut too, so received is below the limit on entry and the subtraction cannot wrap.
  if (r.bodyLimit && t->result.received + n >= r.bodyLimit) {
    chunk = chunk.substr(0, r.bodyLimit - t->result.received);
    cut = true;
  }
  t->result.received += chunk.size();
  if (r.onChunk) {
    if (!r.onChunk(chunk, t->result.received, t->total)) {
      // Returns before the cut is noted, so when both apply the result says stopped and not
      // limitHit.
      t->result.stopped = true;
      return 0;
    }
  } else {
    t->result.body.append(chunk);
  }
  if (cut) {
    t->result.limitHit = true;
    return 0;
  }
  return n;
}

// Called about once a second even while nothing arrives: that is where silence is measured.
int onProgress(void* data, curl_off_t, curl_off_t, curl_off_t, curl_off_t) {
  auto* t = static_cast<Transfer*>(data);
  const long deadline = t->request->deadlineSeconds;
  // Tested before the connection check below, so the deadline also covers the time spent
  // connecting.
  if (deadline > 0 && Clock::now() - t->started >= std::chrono::seconds(deadline)) {
    t->deadlineExpired = true;
    return 1;
  }
  auto silence = Clock::now() - t->lastActivity;
  // The connection phase has its own time-out; silence counts from the moment a connection exists.
  curl_off_t connected = 0;
  curl_easy_getinfo(t->curl, CURLINFO_CONNECT_TIME_T, &connected);
  if (connected == 0) {
    t->lastActivity = Clock::now();
    return 0;
  }
  if (silence >= std::chrono::seconds(t->request->silenceTimeoutSeconds)) {
    t->silenceExpired = true;
    return 1;
  }
  return 0;
}

void initOnce() {
  static std::once_flag once;
  // Global set-up has to be done before the first handle is made, and concurrent first calls must
  // not run it twice.
  std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

}  // namespace

HttpResult httpGet(const HttpRequest& request) {
  initOnce();
  Transfer t{&request, curl_easy_init(), {}, Clock::now(), Clock::now(), false, false, false, std::nullopt};
  if (!t.curl) {
    t.result.error = "Request to " + request.url + " failed: cannot create an HTTP client";
    return t.result;
  }
  char errorText[CURL_ERROR_SIZE] = {0};
  curl_slist* headers = nullptr;
  for (const auto& h : request.headers) headers = curl_slist_append(headers, h.c_str());

  CURL* c = t.curl;
  curl_easy_setopt(c, CURLOPT_URL, request.url.c_str());
  curl_easy_setopt(c, CURLOPT_HTTPGET, 1L);
  curl_easy_setopt(c, CURLOPT_PROTOCOLS_STR, "http,https");
  curl_easy_setopt(c, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
  curl_easy_setopt(c, CURLOPT_FOLLOWLOCATION, 1L);
  curl_easy_setopt(c, CURLOPT_MAXREDIRS, request.maxRedirects);
  curl_easy_setopt(c, CURLOPT_CONNECTTIMEOUT, request.connectTimeoutSeconds);
  // The deadline is kept by the progress callback; curl's own limit, a moment later, is the backstop
  // for any stage in which the callback is not called.
  if (request.deadlineSeconds > 0) curl_easy_setopt(c, CURLOPT_TIMEOUT, request.deadlineSeconds + 2);
  // Without this, libcurl may use signals for name-lookup time-outs, which does not suit a process
  // with several threads.
  curl_easy_setopt(c, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(c, CURLOPT_FORBID_REUSE, 1L);
  curl_easy_setopt(c, CURLOPT_FRESH_CONNECT, 1L);
  curl_easy_setopt(c, CURLOPT_USERAGENT, request.userAgent.c_str());
  // libcurl keeps a pointer to this list and no copy, so the list is freed after the transfer.
  curl_easy_setopt(c, CURLOPT_HTTPHEADER, headers);
  curl_easy_setopt(c, CURLOPT_ERRORBUFFER, errorText);
  curl_easy_setopt(c, CURLOPT_HEADERFUNCTION, onHeader);
  curl_easy_setopt(c, CURLOPT_HEADERDATA, &t);
  curl_easy_setopt(c, CURLOPT_WRITEFUNCTION, onBody);
  curl_easy_setopt(c, CURLOPT_WRITEDATA, &t);
  // Progress calls are off by default; without this line onProgress would not run and neither of
  // its time limits would work.
  curl_easy_setopt(c, CURLOPT_NOPROGRESS, 0L);
  curl_easy_setopt(c, CURLOPT_XFERINFOFUNCTION, onProgress);
  curl_easy_setopt(c, CURLOPT_XFERINFODATA, &t);
  // Verification stays on; a test profile may name its own authority instead of the system store.
  curl_easy_setopt(c, CURLOPT_SSL_VERIFYPEER, 1L);
  curl_easy_setopt(c, CURLOPT_SSL_VERIFYHOST, 2L);
  if (!request.caFile.empty()) curl_easy_setopt(c, CURLOPT_CAINFO, request.caFile.c_str());

  t.started = Clock::now();
  CURLcode code = curl_easy_perform(c);
  t.result.status = responseCode(c);
  // A callback's own abort makes libcurl return an error code, so the flags are asked as well: a
  // 404 whose body was skipped still counts as completed.
  if (code == CURLE_OK || t.skippedStatus || t.result.limitHit || t.result.stopped) {
    t.result.completed = true;
  } else if (t.deadlineExpired) {
    t.result.error = "Request to " + request.url + " timed out: no complete answer within " +
                     std::to_string(request.deadlineSeconds) + " s";
  } else if (t.silenceExpired) {
    t.result.error = "Request to " + request.url + " timed out: no data for " +
                     std::to_string(request.silenceTimeoutSeconds) + " s";
  } else {
    t.result.error = "Request to " + request.url + " failed: " + (errorText[0] ? errorText : curl_easy_strerror(code));
  }
  curl_slist_free_all(headers);
  curl_easy_cleanup(c);
  return t.result;
}

}  // namespace velmora::net
