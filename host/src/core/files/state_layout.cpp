/*
 * Checks a whole text as JSON in one forward pass and records the byte offsets of the entries in
 * the top-level "tracks" array. scanStateLayout makes a Scanner for a single run; value() drives
 * it and calls a small reader for each token, which moves the shared cursor i_ past what it
 * accepts. The stack of open containers tells the helpers how deep the cursor stands, so their
 * place before or after a push or pop matters. A reader that returns false ends the scan at once.
 */
#include "core/files/state_layout.h"

#include <cstring>

namespace velmora {
namespace {

bool isSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }
bool isDigit(char c) { return c >= '0' && c <= '9'; }
bool isHex(char c) { return isDigit(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'); }

class Scanner {
 public:
  explicit Scanner(std::string_view text) : s_(text), n_(text.size()) {}

  StateLayout run() {
    StateLayout layout;
    // A byte-order mark is stepped over, not cut off, so the recorded offsets still count from the
    // first byte of the text.
    if (s_.substr(0, 3) == "\xEF\xBB\xBF") i_ = 3;
    layout.json = value(layout);
    if (layout.json && topIsObject_ && tracksMembers_ == 1 && !escapedName_ && tracksIsArray_) layout.split = true;
    if (!layout.split) layout.entries.clear();
    return layout;
  }

 private:
  enum class Kind { Object, Array };

  void skipSpace() {
    while (i_ < n_ && isSpace(s_[i_])) ++i_;
  }

  bool string(bool& escaped) {
    ++i_;  // the opening quote
    while (i_ < n_) {
      // Without the cast, bytes from 0x80 up would be negative where char is signed and would fail
      // the control-character test below.
      const unsigned char c = static_cast<unsigned char>(s_[i_]);
      if (c == '"') {
        ++i_;
        return true;
      }
      if (c < 0x20) return false;
      if (c == '\\') {
        escaped = true;
        if (++i_ >= n_) return false;
        const char e = s_[i_];
        if (e == 'u') {
          for (int k = 1; k <= 4; ++k)
            if (i_ + k >= n_ || !isHex(s_[i_ + k])) return false;
          i_ += 5;
        } else if (e != 0 && std::strchr("\"\\/bfnrt", e)) {
          // strchr also matches the terminating zero of its list, so the test for 0 above keeps a
          // NUL byte from passing as an escape.
          ++i_;
        } else {
          return false;
        }
        continue;
      }
      ++i_;
    }
    return false;
  }

  bool digits() {
    if (i_ >= n_ || !isDigit(s_[i_])) return false;
    while (i_ < n_ && isDigit(s_[i_])) ++i_;
    return true;
  }

  bool number() {
    if (s_[i_] == '-') ++i_;
    if (i_ >= n_) return false;
    // A leading 0 ends the integer part, so 01 leaves the 1 for value(), which then fails.
    if (s_[i_] == '0') {
      ++i_;
    } else if (!digits()) {
      return false;
    }
    if (i_ < n_ && s_[i_] == '.') {
      ++i_;
      if (!digits()) return false;
    }
    if (i_ < n_ && (s_[i_] == 'e' || s_[i_] == 'E')) {
      ++i_;
      if (i_ < n_ && (s_[i_] == '+' || s_[i_] == '-')) ++i_;
      if (!digits()) return false;
    }
    return true;
  }

  bool literal(std::string_view word) {
    if (s_.substr(i_, word.size()) != word) return false;
    i_ += word.size();
    return true;
  }

  // In the top-level object, whether the member whose value comes next is "tracks".
  bool atTracksValue() const { return stack_.size() == 1 && stack_[0] == Kind::Object && memberIsTracks_; }
  // At depth 2 the array itself is the innermost container; inside an entry that is an object or
  // array the depth is 3 or more.
  bool inTracks() const { return tracksOpen_ && stack_.size() == 2; }

  void closeArray(StateLayout& layout) {
    // Must run before the pop, while the depth is still 2. Clearing tracksOpen_ keeps a later
    // member's array or object, also at depth 2, from adding entries.
    if (inTracks()) {
      layout.close = i_;
      tracksOpen_ = false;
    }
    ++i_;
    stack_.pop_back();
  }

  // A value just ended; one that leaves the tracks array as the innermost container was an entry.
  void valueEnded(StateLayout& layout) {
    // In {"tracks":[1,[2]]} this records [11,12) and [13,16): the inner array is popped first,
    // which brings the depth back to 2.
    if (inTracks()) layout.entries.emplace_back(entryBegin_, i_);
  }

  // Iterative, so nesting depth costs no stack.
  bool value(StateLayout& layout) {
    for (;;) {
      // a value starts here
      skipSpace();
      if (i_ >= n_) return false;
      if (inTracks()) entryBegin_ = i_;
      const char c = s_[i_];
      if (c == '{') {
        if (stack_.empty()) topIsObject_ = true;
        stack_.push_back(Kind::Object);
        ++i_;
        skipSpace();
        if (i_ >= n_ || s_[i_] != '}') {
          if (!memberName()) return false;
          continue;
        }
        ++i_;
        stack_.pop_back();
      } else if (c == '[') {
        if (atTracksValue()) {
          tracksIsArray_ = true;
          tracksOpen_ = true;
          layout.open = i_;
          layout.entries.clear();
        }
        stack_.push_back(Kind::Array);
        ++i_;
        skipSpace();
        if (i_ >= n_ || s_[i_] != ']') continue;
        closeArray(layout);
      } else if (c == '"') {
        bool escaped = false;
        if (!string(escaped)) return false;
      } else if (c == '-' || isDigit(c)) {
        if (!number()) return false;
      } else if (c == 't' || c == 'f' || c == 'n') {
        if (!literal(c == 't' ? "true" : c == 'f' ? "false" : "null")) return false;
      } else {
        return false;
      }
      valueEnded(layout);
      // after a value: the container's next member or entry, or its end
      for (;;) {
        skipSpace();
        if (stack_.empty()) return i_ == n_;
        if (i_ >= n_) return false;
        const char d = s_[i_];
        const Kind top = stack_.back();
        if (d == ',') {
          ++i_;
          if (top == Kind::Object) {
            skipSpace();
            if (!memberName()) return false;
          }
          // A value must follow the comma, so [1,] fails when the outer loop meets the bracket.
          break;  // the next value
        }
        if (top == Kind::Object && d == '}') {
          ++i_;
          stack_.pop_back();
        } else if (top == Kind::Array && d == ']') {
          closeArray(layout);
        } else {
          return false;
        }
        valueEnded(layout);
      }
    }
  }

  // A member's name and its colon; notes whether it is the top-level "tracks".
  bool memberName() {
    if (i_ >= n_ || s_[i_] != '"') return false;
    const std::size_t begin = i_;
    bool escaped = false;
    if (!string(escaped)) return false;
    if (stack_.size() == 1) {
      memberIsTracks_ = s_.substr(begin, i_ - begin) == "\"tracks\"";
      if (memberIsTracks_) ++tracksMembers_;
      if (escaped) escapedName_ = true;
    }
    skipSpace();
    if (i_ >= n_ || s_[i_] != ':') return false;
    ++i_;
    return true;
  }

  std::string_view s_;
  std::size_t n_;
  std::size_t i_ = 0;
  std::vector<Kind> stack_;
  bool topIsObject_ = false;
  bool memberIsTracks_ = false;
  bool tracksOpen_ = false;
  bool tracksIsArray_ = false;
  bool escapedName_ = false;
  std::size_t entryBegin_ = 0;
  int tracksMembers_ = 0;
};

}  // namespace

StateLayout scanStateLayout(std::string_view text) { return Scanner(text).run(); }

}  // namespace velmora
