// The external map window's title, allow-list and placement.
#include <gtest/gtest.h>

#include "core/viewer/viewer_rules.h"

using namespace velmora::viewer;

namespace {
const std::vector<std::string> kHosts = {"yandex.ru", "yandex.com", "google.com", "google.ru", "maps.google.com"};
}

// The limit counts characters, not bytes, so a cut must never split a UTF-8 sequence.
TEST(ViewerTitle, TrimsDefaultsAndCutsAtEightyCharacters) {
  EXPECT_EQ(windowTitle("   "), "Карта точки");
  EXPECT_EQ(windowTitle(""), "Карта точки");
  // A no-break space, a tab and an ideographic space: trimming has to know Unicode white space,
  // not just ASCII.
  EXPECT_EQ(windowTitle("\u00a0\t\u3000"), "Карта точки");
  EXPECT_EQ(windowTitle("  Яндекс Карты · КП1  "), "Яндекс Карты · КП1");
  std::string hundred;
  // Even positions add one byte and odd ones two, so each pair takes three bytes and the whole
  // text 150.
  for (int i = 0; i < 100; ++i) hundred += (i % 2 ? "я" : "z");
  std::string title = windowTitle(hundred);
  EXPECT_EQ(title, hundred.substr(0, 40 * 3));  // 80 characters: 40 of one byte, 40 of two
  EXPECT_EQ(windowTitle(std::string(80, 'a') + "   b"), std::string(80, 'a'));
}

// A subdomain must be set off by a point: "evilyandex.ru" ends in a listed name but is a different
// domain, and so is a host that merely begins with one.
TEST(ViewerHosts, ListedNamesAndTheirSubdomainsOnly) {
  EXPECT_TRUE(isAllowedHost("yandex.ru", kHosts));
  EXPECT_TRUE(isAllowedHost("www.google.com", kHosts));
  EXPECT_TRUE(isAllowedHost("maps.yandex.ru", kHosts));
  EXPECT_TRUE(isAllowedHost("WWW.GOOGLE.COM", kHosts));
  EXPECT_FALSE(isAllowedHost("evilyandex.ru", kHosts));
  EXPECT_FALSE(isAllowedHost("notgoogle.com", kHosts));
  EXPECT_FALSE(isAllowedHost("google.com.evil.net", kHosts));
  EXPECT_FALSE(isAllowedHost("", kHosts));
}

TEST(ViewerLinks, EachRefusalHasItsText) {
  EXPECT_EQ(checkLink("not a link", kHosts).error, "Некорректная ссылка карты");
  // The host here is listed, so this text shows that the scheme is judged before the host.
  EXPECT_EQ(checkLink("ftp://yandex.ru/maps/", kHosts).error, "Разрешены только http/https ссылки");
  EXPECT_EQ(checkLink("file:///etc/passwd", kHosts).error, "Разрешены только http/https ссылки");
  EXPECT_EQ(checkLink("https://example.com/maps/", kHosts).error, "Можно открыть только Google/Yandex карты");
  EXPECT_EQ(checkLink("https://evilyandex.ru/maps/", kHosts).error, "Можно открыть только Google/Yandex карты");
  auto ok = checkLink("https://YANDEX.RU/maps/?ll=37.6%2C55.7&z=17", kHosts);
  ASSERT_TRUE(ok.url) << ok.error;
  // The link comes back with its host in lower case and its percent escapes as they were.
  EXPECT_EQ(*ok.url, "https://yandex.ru/maps/?ll=37.6%2C55.7&z=17");
  EXPECT_TRUE(checkLink("https://www.google.com/maps/@?api=1&map_action=pano&viewpoint=55.7%2C37.6", kHosts).url);
}

TEST(ViewerPosition, LowerLeftOfTheWorkArea) {
  EXPECT_EQ(newWindowPosition(WorkArea{0, 0, 1920, 1040, 1}), (Position{24, 586}));
  // Doubling the scale moves the window up by 520, from 586 to 66, while the left margin stays 24.
  EXPECT_EQ(newWindowPosition(WorkArea{0, 0, 1920, 1040, 2}), (Position{24, 66}));
  // In an area only 600 wide the left margin is given up: x is 100, not 124.
  EXPECT_EQ(newWindowPosition(WorkArea{100, 0, 600, 1040, 1}), (Position{100, 586}));
  // A short work area keeps 24 px from its top; a second monitor's offset carries over.
  EXPECT_EQ(newWindowPosition(WorkArea{1920, 30, 1280, 400, 1}), (Position{1944, 54}));
  // A scale below 1 counts as 1.
  EXPECT_EQ(newWindowPosition(WorkArea{0, 0, 1920, 1040, 0}), (Position{24, 586}));
  // Without a known work area a fixed position is used.
  EXPECT_EQ(newWindowPosition(std::nullopt), (Position{24, 120}));
}
