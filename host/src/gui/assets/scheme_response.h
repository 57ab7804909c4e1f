// Answering an app-scheme request with a whole body.
#pragma once

#include <webkit2/webkit2.h>

#include <string>
#include <utility>
#include <vector>

namespace velmora::assets {

// `type` is WebKit's content type, `header` the Content-Type header fetch() sees. Main loop only.
void respondTyped(WebKitURISchemeRequest* request, int status, const char* reason, std::string body,
                  const std::string& type, const std::string& header, const char* cacheControl = "no-cache",
                  const std::vector<std::pair<std::string, std::string>>& headers = {});

// The same with a plain-text UTF-8 body (messages, the state text).
void respondText(WebKitURISchemeRequest* request, int status, const char* reason, std::string body,
                 const std::vector<std::pair<std::string, std::string>>& headers = {});

}  // namespace velmora::assets
