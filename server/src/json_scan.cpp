/*
 * Checks JSON text without building a document, and splits an object into its members. Both jobs
 * run the same recursive-descent scanner, which moves one cursor over the text and keeps the first
 * error. Splitting reads characters without bounds checks, so the text must have passed the check
 * first.
 */
#include "json_scan.h"

#include <nlohmann/json.hpp>

namespace velmora::server {
namespace {

// Each parsing method starts with the cursor on the first byte of its construct and, on success,
// leaves it just past the last. On failure it returns false with error_ set, and callers pass that
// straight up.
class Scanner {
 public:
  Scanner(std::string_view text, std::size_t maxDepth) : s_(text), maxDepth_(maxDepth) {}

  // Empty when the text is one complete value with only white space around it.
  std::string check() {
    skipSpace();
    if (!value(0)) return error_;
    skipSpace();
    if (at_ != s_.size()) fail("text after the value");
    return error_;
  }

  // Used on checked text only: the end of the value starting at `from`.
  std::size_t valueEnd(std::size_t from) {
    at_ = from;
    value(0);
    return at_;
  }
  std::size_t skipSpaceFrom(std::size_t from) {
    at_ = from;
    skipSpace();
    return at_;
  }

 private:
  // Returns false so that callers can fail in one expression. The first message is kept, with the
  // cursor's position at that moment.
  bool fail(const char* what) {
    if (error_.empty()) error_ = std::string(what) + " at byte " + std::to_string(at_);
    return false;
  }
  bool more() const { return at_ < s_.size(); }
  char peek() const { return s_[at_]; }

  void skipSpace() {
    while (more() && (peek() == ' ' || peek() == '\t' || peek() == '\n' || peek() == '\r')) ++at_;
  }

  // Matches only the word itself; in "truex" the x is left for the caller to reject.
  bool literal(std::string_view word) {
    if (s_.substr(at_, word.size()) != word) return fail("unexpected character");
    at_ += word.size();
    return true;
  }

  // `depth` counts the containers already open. With a limit of 1, "[1]" passes and "[[1]]" fails
  // at byte 1. The limit also bounds the recursion, and so the stack used.
  bool value(std::size_t depth) {
    if (!more()) return fail("unexpected end");
    switch (peek()) {
      case '{': return object(depth + 1);
      case '[': return array(depth + 1);
      case '"': return string();
      case 't': return literal("true");
      case 'f': return literal("false");
      case 'n': return literal("null");
      default: return number();
    }
  }

  bool object(std::size_t depth) {
    if (depth > maxDepth_) return fail("nesting too deep");
    ++at_;
    skipSpace();
    // The empty object is handled only here. After a comma the loop insists on a name, so {"a":1,}
    // fails at byte 7.
    if (more() && peek() == '}') return ++at_, true;
    for (;;) {
      skipSpace();
      if (!more() || peek() != '"') return fail("expected a member name");
      if (!string()) return false;
      skipSpace();
      if (!more() || peek() != ':') return fail("expected ':'");
      ++at_;
      skipSpace();
      if (!value(depth)) return false;
      skipSpace();
      if (!more()) return fail("unexpected end");
      if (peek() == '}') return ++at_, true;
      if (peek() != ',') return fail("expected ',' or '}'");
      ++at_;
    }
  }

  bool array(std::size_t depth) {
    if (depth > maxDepth_) return fail("nesting too deep");
    ++at_;
    skipSpace();
    if (more() && peek() == ']') return ++at_, true;
    for (;;) {
      skipSpace();
      // A closing bracket after a comma is no value, so "[1,]" fails at byte 3.
      if (!value(depth)) return false;
      skipSpace();
      if (!more()) return fail("unexpected end");
      if (peek() == ']') return ++at_, true;
      if (peek() != ',') return fail("expected ',' or ']'");
      ++at_;
    }
  }

  bool digits() {
    std::size_t from = at_;
    while (more() && peek() >= '0' && peek() <= '9') ++at_;
    return at_ > from || fail("expected a digit");
  }

  bool number() {
    if (more() && peek() == '-') ++at_;
    if (!more()) return fail("unexpected end");
    if (peek() == '0') {
      // A leading zero stands alone: in "01" the 1 remains, and the caller reports it as
      // unexpected text.
      ++at_;
    } else if (peek() >= '1' && peek() <= '9') {
      // The result can be ignored, since the first digit has just been seen.
      digits();
    } else {
      return fail("unexpected character");
    }
    if (more() && peek() == '.') {
      ++at_;
      if (!digits()) return false;
    }
    if (more() && (peek() == 'e' || peek() == 'E')) {
      ++at_;
      if (more() && (peek() == '+' || peek() == '-')) ++at_;
      if (!digits()) return false;
    }
    return true;
  }

  static bool isHex(char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'); }

  // The \uXXXX at the cursor (after the backslash and 'u'), as a number.
  bool hex4(unsigned& out) {
    if (s_.size() - at_ < 4) return fail("bad \\u escape");
    out = 0;
    for (int i = 0; i < 4; ++i) {
      char c = s_[at_ + i];
      if (!isHex(c)) return fail("bad \\u escape");
      // Setting bit 0x20 lowers a letter, so both cases work: "00e9" gives 14 * 16 + 9 = 233.
      out = out * 16 + static_cast<unsigned>(c <= '9' ? c - '0' : (c | 0x20) - 'a' + 10);
    }
    at_ += 4;
    return true;
  }

  bool escape() {
    ++at_;  // the backslash
    if (!more()) return fail("unexpected end");
    char c = s_[at_++];
    if (c == '"' || c == '\\' || c == '/' || c == 'b' || c == 'f' || c == 'n' || c == 'r' || c == 't') return true;
    // Steps back so that the error names the offending character, not the one after it.
    if (c != 'u') return --at_, fail("bad escape");
    unsigned unit = 0;
    if (!hex4(unit)) return false;
    if (unit >= 0xDC00 && unit <= 0xDFFF) return fail("lone low surrogate");
    if (unit >= 0xD800 && unit <= 0xDBFF) {
      unsigned low = 0;
      if (s_.substr(at_, 2) != "\\u") return fail("lone high surrogate");
      at_ += 2;
      if (!hex4(low)) return false;
      if (low < 0xDC00 || low > 0xDFFF) return fail("lone high surrogate");
    }
    return true;
  }

  // One UTF-8 sequence of two to four bytes, well-formed (no overlong forms, no surrogates).
  bool utf8() {
    auto b = [&](std::size_t i) { return static_cast<unsigned char>(s_[at_ + i]); };
    unsigned char lead = b(0);
    std::size_t length = lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : 2;
    // Leads below 0xC2 are stray continuation bytes or overlong two-byte forms; those above 0xF4
    // lie beyond U+10FFFF. The length test must come before the reads of later bytes.
    if (lead < 0xC2 || lead > 0xF4 || s_.size() - at_ < length) return fail("invalid UTF-8");
    for (std::size_t i = 1; i < length; ++i) {
      if ((b(i) & 0xC0) != 0x80) return fail("invalid UTF-8");
    }
    // The second byte rules out what the lead alone cannot: overlong forms after E0 and F0,
    // surrogates after ED, and values past U+10FFFF after F4.
    if ((lead == 0xE0 && b(1) < 0xA0) || (lead == 0xED && b(1) > 0x9F) || (lead == 0xF0 && b(1) < 0x90) ||
        (lead == 0xF4 && b(1) > 0x8F)) {
      return fail("invalid UTF-8");
    }
    at_ += length;
    return true;
  }

  bool string() {
    ++at_;  // the opening quote
    for (;;) {
      if (!more()) return fail("unterminated text");
      unsigned char c = static_cast<unsigned char>(peek());
      if (c == '"') return ++at_, true;
      if (c == '\\') {
        if (!escape()) return false;
      } else if (c < 0x20) {
        return fail("control character in a text");
      } else if (c < 0x80) {
        ++at_;
      } else if (!utf8()) {
        return false;
      }
    }
  }

  std::string_view s_;
  std::size_t maxDepth_;
  std::size_t at_ = 0;
  std::string error_;
};

}  // namespace

std::string jsonProblem(std::string_view text, std::size_t maxDepth) { return Scanner(text, maxDepth).check(); }

std::optional<std::vector<JsonMember>> jsonObjectMembers(std::string_view text) {
  // No depth limit here: the earlier check is what keeps the recursion bounded.
  Scanner scan(text, static_cast<std::size_t>(-1));
  std::size_t at = scan.skipSpaceFrom(0);
  if (at >= text.size() || text[at] != '{') return std::nullopt;
  std::vector<JsonMember> members;
  at = scan.skipSpaceFrom(at + 1);
  // On checked text something always follows the brace, so this index is in range.
  if (text[at] == '}') return members;
  for (;;) {
    std::size_t nameEnd = scan.valueEnd(at);
    // Names are short; the library decodes their escapes.
    std::string name = nlohmann::json::parse(text.substr(at, nameEnd - at)).get<std::string>();
    std::size_t valueStart = scan.skipSpaceFrom(scan.skipSpaceFrom(nameEnd) + 1);  // past ':'
    std::size_t valueEnd = scan.valueEnd(valueStart);
    // Members keep their order in the text, and a repeated name yields one entry for each
    // occurrence.
    members.push_back({std::move(name), text.substr(valueStart, valueEnd - valueStart)});
    at = scan.skipSpaceFrom(valueEnd);
    if (text[at] == '}') return members;
    at = scan.skipSpaceFrom(at + 1);  // past ','
  }
}

}  // namespace velmora::server
