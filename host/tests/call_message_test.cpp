#include "core/bridge/call_message.h"

#include <gtest/gtest.h>

using velmora::bridge::parseCallMessage;
using json = nlohmann::json;

TEST(CallMessage, ReadsAWellFormedCall) {
  auto m = parseCallMessage(R"({"id":7,"cmd":"files.stat","args":{"path":"/a"}})");
  EXPECT_EQ(m.error, "");
  EXPECT_EQ(m.id, json(7));
  EXPECT_EQ(m.name, "files.stat");
  EXPECT_EQ(m.args, json({{"path", "/a"}}));
  EXPECT_EQ(parseCallMessage(R"({"id":8,"cmd":"paths.documentDir"})").args, json::object());
}

// Every refusal carries a reason, and the id whenever the text lets it be read.
TEST(CallMessage, RefusesUnreadableMessagesButKeepsTheirId) {
  struct Case {
    const char* text;
    json id;
    const char* reason;
  };
  const Case cases[] = {
      // A lone high surrogate, as JSON.stringify writes a string cut in the middle of an emoji.
      {R"({"id":41,"cmd":"files.writeTextFile","args":{"text":"\ud83d"}})", 41, "surrogate"},
      {R"({"id":42,"cmd":"x","args":{"t":"\udc00"}})", 42, "surrogate"},
      {R"({"id":43,"cmd":"x","args":{)", 43, "parse error"},
      {R"({"id":44,"args":{}})", 44, "no command name"},
      {R"({"id":45,"cmd":7})", 45, "no command name"},
      {R"({"cmd":"x","id":46,"args":"\ud83d"})", nullptr, "surrogate"},  // not written by the bridge
      {R"({"id":-1,"cmd":"x","args":"\ud83d"})", nullptr, "surrogate"},
      {R"({"id":12x,"cmd":"x"})", nullptr, "parse error"},
      {R"({"id":99999999999999999999999,)", nullptr, "parse error"},
      {R"({"id":"7","cmd":"x"})", nullptr, "no call id"},
      {R"([1,2])", nullptr, "no call id"},
      {"", nullptr, "parse error"},
  };
  for (const auto& c : cases) {
    auto m = parseCallMessage(c.text);
    EXPECT_EQ(m.id, c.id) << c.text;
    EXPECT_EQ(m.error.rfind("Malformed bridge message: ", 0), 0u) << c.text << " -> " << m.error;
    EXPECT_NE(m.error.find(c.reason), std::string::npos) << c.text << " -> " << m.error;
    EXPECT_EQ(m.error.find("json.exception"), std::string::npos) << m.error;
  }
}
