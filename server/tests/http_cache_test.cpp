/*
 * Checks the caching helpers in three steps: tags computed from content, HTTP dates written and
 * read back, and the decision to answer "not modified" from a tag and a modification time.
 */
#include "http_cache.h"

#include <gtest/gtest.h>

using namespace velmora::server;

TEST(HttpCache, EntityTagFollowsTheBytes) {
  EXPECT_EQ(entityTag("abc"), entityTag("abc"));
  EXPECT_NE(entityTag("abc"), entityTag("abd"));
  EXPECT_EQ(entityTag("").front(), '"');
  EXPECT_EQ(entityTag("").back(), '"');
}

TEST(HttpCache, DatesRoundTrip) {
  EXPECT_EQ(httpDate(784111777), "Sun, 06 Nov 1994 08:49:37 GMT");
  EXPECT_EQ(parseHttpDate("Sun, 06 Nov 1994 08:49:37 GMT"), 784111777);
  EXPECT_FALSE(parseHttpDate("Sunday, 06-Nov-94 08:49:37"));
  EXPECT_FALSE(parseHttpDate("Sun, 06 Foo 1994 08:49:37 GMT"));
  // Second 60 carries over: 29 Feb 2024 23:59:60 gives the same value as 1 March 00:00:00.
  EXPECT_EQ(parseHttpDate("Thu, 29 Feb 2024 23:59:60 GMT"), 1709251200);  // leap day and leap second
  // Each entry spoils one part of a valid date, such as the digit count, the range, the month
  // length, the weekday name or the zone.
  for (const char* bad : {"", "Sun, 6 Nov 1994 08:49:37 GMT", "Sun, 06 Nov 1994 08:49:37 GMTx",
                          "Sun, 06 Nov 99999 08:49:37 GMT", "Sun, +6 Nov 1994 08:49:37 GMT", "Sun, 06 Nov 1994 24:00:00 GMT",
                          "Sun, 31 Nov 1994 08:49:37 GMT", "Tue, 29 Feb 2023 08:49:37 GMT", "Xyz, 06 Nov 1994 08:49:37 GMT",
                          "Sun, 06 Nov 1994 08:49:37 UTC", "Sun, 06 Nov 1994 08:4a:37 GMT"}) {
    EXPECT_FALSE(parseHttpDate(bad)) << bad;
  }
}

TEST(HttpCache, ConditionalRequests) {
  // The cases run against this tag and time. The weak form W/ matches the strong tag, a date equal
  // to the modification time counts as unmodified, one second earlier does not, and an unreadable
  // date is ignored.
  const std::string tag = "\"abc-3\"";
  const std::time_t modified = 784111777;
  struct Case {
    const char* ifNoneMatch;
    const char* ifModifiedSince;
    bool notModified;
  } cases[] = {
      {"", "", false},
      {"\"abc-3\"", "", true},
      {"W/\"abc-3\"", "", true},
      {"\"x\", \"abc-3\"", "", true},
      {"*", "", true},
      {"\"other\"", "Sun, 06 Nov 1994 08:49:37 GMT", false},  // the tag decides when present
      {"", "Sun, 06 Nov 1994 08:49:37 GMT", true},
      {"", "Sun, 06 Nov 1994 08:49:36 GMT", false},
      {"", "garbage", false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(isNotModified(c.ifNoneMatch, c.ifModifiedSince, tag, modified), c.notModified)
        << c.ifNoneMatch << " | " << c.ifModifiedSince;
  }
}
