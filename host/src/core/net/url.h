// Absolute-address parsing after the WHATWG URL rules, as a browser would read the same text:
// the commands take addresses the page produced, and must agree with the page on what they mean.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace velmora::net {

struct Url {
  std::string scheme;    // lower case, without ':'
  std::string username;  // percent-encoded, as serialised
  std::string password;
  std::string host;      // serialised: lower-case ASCII domain, dotted IPv4, or [IPv6]; may be empty
  std::string port;      // decimal; empty for none or the scheme's default
  std::string path;      // serialised, starts with '/' for special schemes
  std::optional<std::string> query;     // without '?'
  std::optional<std::string> fragment;  // without '#'
  bool special = false;  // http, https, ws, wss, ftp, file

  // The whole serialised address.
  std::string href() const;
  // What a client requests: the address without credentials and fragment.
  std::string requestUrl() const;
};

// nullopt when the text is not an absolute address. Host names with non-ASCII letters are turned
// into their ASCII (punycode) form.
std::optional<Url> parseUrl(std::string_view input);

}  // namespace velmora::net
