/*
 * Judges an address by its text alone: forbidden bytes first, then the scheme, then what that
 * scheme requires.
 */
#include "core/opener/opener_filter.h"

namespace velmora::services {

bool isOpenableUrl(std::string_view url) {
  for (unsigned char c : url)
    if (c <= 0x20 || c == 0x7f) return false;
  auto colon = url.find(':');
  if (colon == std::string_view::npos) return false;
  std::string_view scheme = url.substr(0, colon), rest = url.substr(colon + 1);
  if (scheme == "http" || scheme == "https") {
    if (rest.substr(0, 2) != "//") return false;
    std::string_view authority = rest.substr(2);
    authority = authority.substr(0, authority.find_first_of("/?#"));
    // User information ends at the last @, so user@:80 has no host and is refused.
    auto at = authority.rfind('@');
    std::string_view host = at == std::string_view::npos ? authority : authority.substr(at + 1);
    if (host.empty()) return false;
    // [::1]:80 gives [::1]. Without a closing bracket, npos + 1 wraps to 0 and the host comes out
    // empty.
    host = host.substr(0, host.front() == '[' ? host.find(']') + 1 : host.find(':'));
    return !host.empty() && host != "[]";
  }
  if (scheme == "mailto" || scheme == "tel") return !rest.empty();
  return false;
}

}  // namespace velmora::services
