/*
 * Runs isOpenableUrl over one table of addresses it must accept and one it must refuse, printing
 * the address that breaks the expectation.
 */
#include "core/opener/opener_filter.h"

#include <gtest/gtest.h>

using velmora::services::isOpenableUrl;

TEST(OpenerFilter, AllowsOnlyWebMailAndPhoneAddresses) {
  for (const char* url : {"http://example.com", "https://example.com/a?b=c#d", "https://user@host:8443/x",
                          "http://[::1]:8080/", "mailto:crew@example.com", "tel:+79001234567"})
    EXPECT_TRUE(isOpenableUrl(url)) << url;
  for (const char* url : {
           "file:///etc/passwd", "javascript:alert(1)", "data:text/html,<b>x</b>", "ftp://example.com/f",
           "HTTP://example.com", "Https://example.com", "MAILTO:a@b.c", "velmora://localhost/index.html",
           "http:/example.com", "http://", "https:///path", "http://:80/", "mailto:", "tel:", "", "example.com",
           "://example.com", "http://exa mple.com", "https://example.com/\n", " https://example.com",
           "http\t://example.com", "blob:https://example.com/uuid", "about:blank", "http://[]/"})
    EXPECT_FALSE(isOpenableUrl(url)) << url;
}
