// Serves the embedded asset table on the app scheme to the main view only.
#pragma once

#include <webkit2/webkit2.h>

#include <functional>
#include <string>

namespace velmora::assets {

// `allowedView` answers the one view whose requests are served (it may be null before it exists).
void registerAppScheme(WebKitWebContext* context, const std::string& scheme, std::function<WebKitWebView*()> allowedView);

}  // namespace velmora::assets
