// The state file's split read and pieced write: the layout scan against a JSON reader, the head
// and tracks parts against the file, and pieced writes against the whole text.
#include <gtest/gtest.h>
#include <unistd.h>

#include <nlohmann/json.hpp>
#include <random>
#include <string>

#include "core/files/piece_file.h"
#include "core/files/state_layout.h"
#include "core/files/state_read.h"
#include "core/files/whole_file.h"
#include "fs_fixture.h"

using velmora::PieceFiles;
using velmora::PieceWrite;
using velmora::scanStateLayout;
using velmora::StateHead;
using velmora::StateReads;

namespace {

// The tracks array holds six entries of mixed kinds: two objects, a string, a nested array, an
// empty object and null. The waypoints add an escape and non-ASCII text, so offsets have to be
// counted in bytes.
const std::string kState =
    "{\n  \"version\": 1,\n  \"waypoints\": [{\"id\": \"wp\\u0031\", \"name\": \"КП\"}],\n"
    "  \"tracks\": [\n    {\"id\": 1, \"points\": [{\"lat\": 55.5, \"lng\": -3.7e-2}]},\n    {\"id\": 2, \"points\": []},\n"
    "    \"odd\", [1, {}], {}, null\n  ],\n  \"routes\": []\n}\n";

// Each entry is a half-open byte range, from its first byte to one past its last, without the
// comma or white space around it.
std::vector<std::string> entryTexts(const std::string& text) {
  std::vector<std::string> out;
  for (const auto& [b, e] : scanStateLayout(text).entries) out.push_back(text.substr(b, e - b));
  return out;
}

}  // namespace

TEST(StateLayout, FindsEachTrackEntryAndTheArraysBrackets) {
  velmora::StateLayout layout = scanStateLayout(kState);
  ASSERT_TRUE(layout.json);
  ASSERT_TRUE(layout.split);
  EXPECT_EQ(kState[layout.open], '[');
  EXPECT_EQ(kState[layout.close], ']');
  EXPECT_EQ(entryTexts(kState), (std::vector<std::string>{"{\"id\": 1, \"points\": [{\"lat\": 55.5, \"lng\": -3.7e-2}]}",
                                                          "{\"id\": 2, \"points\": []}", "\"odd\"", "[1, {}]", "{}", "null"}));
}

TEST(StateLayout, SplitsOnlyAnObjectWithOnePlainTracksArray) {
  // A text can be valid JSON and still not be split; json stays true for each case here. The
  // second case starts with a byte order mark and has a nested "tracks", and neither prevents the
  // split. An escape in a top-level name does prevent it, even when that name is not the tracks
  // one.
  const std::pair<std::string, bool> cases[] = {
      {"{\"tracks\": []}", true},
      {"\xEF\xBB\xBF {\"a\": {\"tracks\": [1]}, \"tracks\": [2]} ", true},
      {"{\"a\": {\"tracks\": [1]}}", false},                 // only a nested one
      {"{\"tracks\": [1], \"tracks\": [2]}", false},         // twice: the reader takes the last
      {"{\"tr\\u0061cks\": [1]}", false},                    // a name with escapes
      {"{\"tracks\": [1], \"x\\n\": 2}", false},
      {"{\"tracks\": {\"0\": 1}}", false},
      {"[{\"tracks\": [1]}]", false},
      {"\"tracks\"", false},
  };
  for (const auto& [text, split] : cases) {
    velmora::StateLayout layout = scanStateLayout(text);
    EXPECT_TRUE(layout.json) << text;
    EXPECT_EQ(layout.split, split) << text;
  }
}

// Whether the text is JSON, as a reader takes it, over a table and over random damage to a state.
TEST(StateLayout, AgreesWithAJsonReaderOnWhatIsJson) {
  // Edge cases of the grammar: trailing commas, leading zeros, unfinished numbers and literals,
  // bad escapes, raw control characters and unbalanced brackets. The expected answer comes from
  // nlohmann's accept and is not written down here.
  const char* table[] = {"", " ", "{", "}", "{}", "[]", "[1,]", "{\"a\":1,}", "{\"a\" 1}", "{1:2}", "01", "-", "-0", "1.", "1.5e",
                         "1e+5", ".5", "tru", "true", "nul", "\"\\x\"", "\"\\u12G4\"", "\"\\u12\"", "\"a\tb\"", "\"\\/\"",
                         "[1 2]", "{\"a\":1}{", "[[[[[]]]]]", "[[[[[]]]]", "1 ", "\n[\r\t]\n"};
  for (const char* text : table)
    EXPECT_EQ(scanStateLayout(text).json, nlohmann::json::accept(std::string(text))) << text;
  // A fixed seed gives the same damaged texts on each run, so a failure can be repeated.
  std::mt19937 rnd(11);
  const std::string alphabet = "{}[],:\"\\ 0123456789.eE+-tfnul\n";
  for (int k = 0; k < 3000; ++k) {
    // The first 20 bytes end just before "waypoints", so this cut drops that member with its
    // Cyrillic name and joins "tracks" directly behind "version".
    std::string text = kState.substr(0, 20) + kState.substr(kState.find("\"tracks\""));  // ASCII only: both readers agree on bytes
    // One to three single-byte edits: a removal, an insertion or an overwrite. Few edits leave a
    // good share of texts close to valid, where the two readers could differ.
    for (int m = 1 + static_cast<int>(rnd() % 3); m > 0; --m) {
      std::size_t at = rnd() % text.size();
      switch (rnd() % 3) {
        case 0: text.erase(at, 1); break;
        case 1: text.insert(at, 1, alphabet[rnd() % alphabet.size()]); break;
        default: text[at] = alphabet[rnd() % alphabet.size()];
      }
    }
    velmora::StateLayout layout = scanStateLayout(text);
    ASSERT_EQ(layout.json, nlohmann::json::accept(text)) << text;
    // Damage may leave valid JSON without a usable tracks array, for example by changing the name.
    // There are no entries to compare then.
    if (!layout.split) continue;
    // the entries are the parsed array's, in order
    nlohmann::json whole = nlohmann::json::parse(text);
    std::vector<std::string> entries = entryTexts(text);
    ASSERT_EQ(entries.size(), whole["tracks"].size()) << text;
    for (std::size_t i = 0; i < entries.size(); ++i) ASSERT_EQ(nlohmann::json::parse(entries[i]), whole["tracks"][i]) << text;
  }
}

class StateFileTest : public TempDirTest {};

TEST_F(StateFileTest, HeadAndTracksMakeTheWholeDocument) {
  const auto file = dir / "session.json";
  write(file, kState);
  StateReads reads;
  // The last argument is a size threshold; 0 lets even this small state be split.
  StateHead head = reads.head(file, 1 << 20, 0);
  ASSERT_EQ(head.kind, StateHead::Kind::Split);
  EXPECT_EQ(head.tracks, 6u);
  nlohmann::json doc = nlohmann::json::parse(head.text);
  EXPECT_EQ(doc["tracks"], nlohmann::json::array());
  std::optional<std::string> tracks = reads.tracks(file, head.file);
  ASSERT_TRUE(tracks);
  // The tracks text opens with one line of comma-separated numbers. They are begin and end offsets
  // in pairs, counted from the byte after the newline, where the entries' bytes start.
  const std::size_t line = tracks->find('\n');
  std::vector<std::size_t> offsets;
  for (std::size_t at = 0; at < line;) {
    std::size_t comma = tracks->find(',', at);
    // The search may run past the first line into the entries, which have commas of their own, or
    // find none and return npos. Both are larger than line, so the last number ends at the
    // newline.
    if (comma > line) comma = line;
    offsets.push_back(std::stoul(tracks->substr(at, comma - at)));
    at = comma + 1;
  }
  // Six entries with a begin and an end each. The loop below relies on the count being even.
  ASSERT_EQ(offsets.size(), 12u);
  for (std::size_t i = 0; i < offsets.size(); i += 2)
    doc["tracks"].push_back(nlohmann::json::parse(tracks->substr(line + 1 + offsets[i], offsets[i + 1] - offsets[i])));
  EXPECT_EQ(doc, nlohmann::json::parse(kState));
  EXPECT_FALSE(reads.tracks(file, head.file)) << "handed out once";
}

TEST_F(StateFileTest, TracksOfAFileReplacedSinceItsHeadAreRefused) {
  const auto file = dir / "session.json";
  write(file, kState);
  StateReads reads;
  StateHead head = reads.head(file, 1 << 20, 0);
  // The content is identical, so a comparison of bytes would miss the change; head.file has to
  // identify the file itself. The made-up identity further down is refused as well.
  velmora::replaceWholeFile(file, kState);  // same bytes, another file
  EXPECT_FALSE(reads.tracks(file, head.file));
  EXPECT_FALSE(reads.tracks(file, "0-0-0-0"));
}

TEST_F(StateFileTest, TextsThatAreNotJsonOrHoldNoTracksComeWhole) {
  const auto file = dir / "session.json";
  StateReads reads;
  write(file, "{\"version\": 1, \"tracks\": [1,]}");
  EXPECT_EQ(reads.head(file, 1 << 20, 0).kind, StateHead::Kind::NotJson);
  // scanStateLayout calls an empty tracks array splittable, but the head still returns such a text
  // whole because it has no entries to send separately.
  for (const std::string text : {"{\"version\": 1, \"tracks\": []}", "{\"version\": 1}"}) {
    write(file, text);
    StateHead head = reads.head(file, 1 << 20, 0);
    EXPECT_EQ(head.kind, StateHead::Kind::Whole);
    EXPECT_EQ(head.text, text);
  }
  write(file, kState);
  EXPECT_EQ(reads.head(file, 1 << 20, kState.size()).kind, StateHead::Kind::Whole) << "too small to split";
  EXPECT_THROW(reads.head(dir / "none.json", 1 << 20, 0), velmora::FileFailure);
}

TEST_F(StateFileTest, PiecesOfTheLastWriteAreTakenFromItsFile) {
  const auto file = dir / "session.json";
  PieceFiles pieces;
  // The body is a plan, then pieces, separated by \x01. Each L (a literal) and each D with a name
  // takes the next piece; R with a name takes none and copies the bytes that name had in the last
  // write. Here L gives {"a": , Da gives [1,2,3], L gives , "b": , Db gives "бэ" and the last L
  // gives }.
  ASSERT_EQ(pieces.write(file, "L Da L Db L\x01{\"a\": \x01[1,2,3]\x01, \"b\": \x01\"бэ\"\x01}"), PieceWrite::Written);
  EXPECT_EQ(read(file), "{\"a\": [1,2,3], \"b\": \"бэ\"}");
  // the pieces move: b first, a renamed-in-place, a new literal between
  ASSERT_EQ(pieces.write(file, "L Rb L Ra Dc\x01[\x01, \x01, 9]"), PieceWrite::Written);
  EXPECT_EQ(read(file), "[\"бэ\", [1,2,3], 9]");
  // b was itself only reused in the second write and can be reused again: a name stays usable as
  // long as each write includes it. The result is c's ", 9]", a space, then b.
  ASSERT_EQ(pieces.write(file, "Rc L Rb\x01 "), PieceWrite::Written);
  EXPECT_EQ(read(file), ", 9] \"бэ\"");
  EXPECT_EQ(pieces.write(file, "Ra"), PieceWrite::Stale) << "a was not part of the last write";
}

TEST_F(StateFileTest, APieceWriteNeverTakesFromAFileAnotherWriterReplaced) {
  const auto file = dir / "session.json";
  PieceFiles pieces;
  ASSERT_EQ(pieces.write(file, "Da\x01[1]"), PieceWrite::Written);
  velmora::replaceWholeFile(file, "[2]");
  // The offsets remembered for a belong to the replaced file, so using them would copy foreign
  // bytes. The write reports Stale and leaves the other writer's content in place.
  EXPECT_EQ(pieces.write(file, "Ra"), PieceWrite::Stale);
  EXPECT_EQ(read(file), "[2]");
  // A plan made only of new data takes nothing from the old file, so it succeeds after a Stale
  // answer and makes reuse possible again.
  ASSERT_EQ(pieces.write(file, "Da\x01[3]"), PieceWrite::Written);
  ::unlink(file.c_str());
  EXPECT_EQ(pieces.write(file, "Ra"), PieceWrite::Stale);
  EXPECT_FALSE(std::filesystem::exists(file));
}

TEST_F(StateFileTest, BadPlansLeaveTheFileAsItWas) {
  const auto file = dir / "session.json";
  write(file, "kept");
  PieceFiles pieces;
  // The plans fail for different reasons: no plan, fewer pieces than the plan takes or more, an
  // unknown letter, D or R without a name, and L with one.
  for (const std::string body : {"", "\x01x", "L", "L L\x01one", "L\x01one\x01two", "X\x01x", "D\x01x", "Da b\x01x", "Lx\x01x", "R"})
    EXPECT_EQ(pieces.write(file, body), PieceWrite::BadPlan) << body;
  EXPECT_EQ(read(file), "kept");
  // The folder must hold session.json alone.
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir), {}), 1) << "no temporary file left";
}
