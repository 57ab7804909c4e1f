// Address parsing as a browser reads the same text.
#include <gtest/gtest.h>

#include "core/net/url.h"

using velmora::net::parseUrl;

// Each input passes through parseUrl and href(), so a failure may lie in parsing or in writing the
// address back.
TEST(Url, SerialisesLikeABrowser) {
  struct Case {
    const char* in;
    const char* href;
  };
  // Port 80 disappears because it is the default for http, while 8443 stays. In 0x7f.1 the hex
  // part is the first byte, 127, and the last number fills the other three, giving 127.0.0.1.
  const Case cases[] = {
      {"https://Tile.Example.COM/a/b.png?x=1", "https://tile.example.com/a/b.png?x=1"},
      {"  HTTP://example.com:80/z/1/2.png  ", "http://example.com/z/1/2.png"},
      {"https://example.com:8443", "https://example.com:8443/"},
      {"http:\\\\example.com\\a\\b", "http://example.com/a/b"},
      {"http:example.com/x", "http://example.com/x"},
      {"https://example.com/a/./b/../c", "https://example.com/a/c"},
      {"https://example.com/a b?q=a b#f g", "https://example.com/a%20b?q=a%20b#f%20g"},
      {"https://exa\tmple.com/\n", "https://example.com/"},
      {"http://0x7f.1/", "http://127.0.0.1/"},
      {"http://[::1]:8080/", "http://[::1]:8080/"},
      {"https://пример.рф/", "https://xn--e1afmkfd.xn--p1ai/"},
      {"https://u:p@example.com/", "https://u:p@example.com/"},
      {"ftp://example.com/t.png", "ftp://example.com/t.png"},
      {"mailto:someone@example.com", "mailto:someone@example.com"},
  };
  for (const auto& c : cases) {
    auto url = parseUrl(c.in);
    // ASSERT ends the test here, since the next line would dereference an empty optional.
    ASSERT_TRUE(url.has_value()) << c.in;
    EXPECT_EQ(url->href(), c.href) << c.in;
  }
}

TEST(Url, RefusesWhatIsNotAnAbsoluteAddress) {
  // Spaces around an address are trimmed, but one inside a host is refused. 99999 is past the
  // highest port, 65535, and 256 does not fit one byte of an IPv4 address.
  for (const char* in : {"", "tile.png", "/relative/path", "://x", "1http://x", "http://", "https://exa mple.com/",
                         "http://example.com:99999/", "http://example.com:8a/", "http://[::1/", "http://1.2.3.256/",
                         "http://user@/", "https://a<b.com/"})
    EXPECT_FALSE(parseUrl(in).has_value()) << in;
}

TEST(Url, RequestUrlDropsCredentialsAndFragment) {
  auto url = parseUrl("https://user:pw@example.com/t/1.png?a=1#top");
  ASSERT_TRUE(url);
  EXPECT_EQ(url->requestUrl(), "https://example.com/t/1.png?a=1");
}
