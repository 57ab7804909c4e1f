/*
 * Holds a JSON checker to the verdicts of nlohmann::json, then checks the splitter that cuts an
 * object into members while keeping the source text of each value. The splitter test first runs
 * the checker on its input.
 */
#include "json_scan.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

using namespace velmora::server;

// The checker must accept exactly what a JSON reader accepts, since stored text is sent back as is.
TEST(JsonScan, AcceptsWhatAJsonReaderAccepts) {
  const std::string cases[] = {
      "{}", "[]", " {\"a\" : [1, -0.5e+3, 2E-2, true, false, null, \"\\u00e9\\n\"]} ", "0", "-0", "\"\"",
      "\"\\ud83d\\ude00\"", "\"Брод №1 \xF0\x9F\x98\x80\"", "[[[]]]",
      // refused
      "", " ", "{", "}", "[1,]", "{\"a\":1,}", "{\"a\" 1}", "{a:1}", "[01]", "[1.]", "[.5]", "[-]", "[1e]", "[+1]",
      "[1 2]", "\"a", "\"\\x\"", "\"\\u12G4\"", "\"\\ud800\"", "\"\\udc00\"", "\"\\ud800\\u0041\"", "\"tab\there\"",
      "[tru]", "[nulll]", "{} {}", "\xC3\x28", "\"\xC3\x28\"", "\"\xE0\x80\x80\"", "\"\xED\xA0\x80\"",
      "\"\xF4\x90\x80\x80\"", "\"\xC0\xAF\"", "\"\xFF\"", "\"\xE2\x82\"",
  };
  for (const auto& text : cases) {
    EXPECT_EQ(jsonProblem(text).empty(), nlohmann::json::accept(text)) << "'" << text << "': " << jsonProblem(text);
  }
  // Nesting is tested outside the loop because the checker refuses well-formed text here: 100
  // levels pass and 600 do not.
  EXPECT_NE(jsonProblem(std::string(600, '[') + std::string(600, ']')), "");
  EXPECT_EQ(jsonProblem(std::string(100, '[') + std::string(100, ']')), "");
  // Counting from zero, byte 3 of [1,] is the bracket after the comma.
  EXPECT_NE(jsonProblem("[1,]").find("at byte 3"), std::string::npos) << jsonProblem("[1,]");
}

TEST(JsonScan, GivesTheMembersOfAnObjectAsWritten) {
  std::string text = R"( { "data" : {"a": [1, 2.50]} , "d\u0061y":"x\"y", "n":-1e3,"e":{} } )";
  ASSERT_EQ(jsonProblem(text), "");
  auto members = jsonObjectMembers(text);
  ASSERT_TRUE(members);
  ASSERT_EQ(members->size(), 4u);
  EXPECT_EQ((*members)[0].name, "data");
  EXPECT_EQ((*members)[0].value, R"({"a": [1, 2.50]})");
  EXPECT_EQ((*members)[1].name, "day");
  EXPECT_EQ((*members)[1].value, R"("x\"y")");
  EXPECT_EQ((*members)[2].value, "-1e3");
  EXPECT_EQ((*members)[3].value, "{}");
  EXPECT_EQ(jsonObjectMembers(" {} ")->size(), 0u);
  EXPECT_FALSE(jsonObjectMembers("[1]"));
  EXPECT_FALSE(jsonObjectMembers("\"{}\""));
}
