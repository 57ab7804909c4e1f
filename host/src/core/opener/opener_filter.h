// Which addresses the opener hands to the system's default handler.
#pragma once

#include <string_view>

namespace velmora::services {

// Only http, https, mailto and tel, written in lower case as the page produces them; an http(s)
// address needs a host; no white space or control characters anywhere.
bool isOpenableUrl(std::string_view url);

}  // namespace velmora::services
