// The files service over a path scope and its own pools, without a display.
#include "core/files/file_service.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <future>
#include <map>

#include "core/base/base64.h"
#include "file_limit.h"
#include "fs_fixture.h"

namespace fs = std::filesystem;
using namespace velmora;
using bridge::Outcome;
using json = nlohmann::json;

namespace {

// The allowed root is dir/Documents/Velmora and the forbidden folder dir/outside, two levels up
// and across, so path("../../outside/secret.txt") really reaches the secret. Each test acts
// through call() and then looks at the disk directly. Settings such as readLimit and afterCheck
// must be changed before the first call(), which builds the service from them.
class FileServiceTest : public TempDirTest {
 protected:
  void SetUp() override {
    TempDirTest::SetUp();
    root = dir / "Documents" / "Velmora";
    outside = dir / "outside";
    fs::create_directories(root);
    fs::create_directories(outside);
    write(outside / "secret.txt", "secret");
  }

  // The service, made on first use so that a test can change the context before. Calls go through
  // the dispatcher, so argument errors read as the page sees them.
  Outcome call(const std::string& name, const json& args) {
    // The scope has to exist before the handlers are registered, because the FileContext is made
    // from it. Later calls reuse the same service, so handles opened by one call are still known
    // to the next.
    if (!dispatcher) {
      scope.emplace(root);
      // These are the real grants, so an operation missing from them would fail here with "not
      // allowed" before reaching its handler.
      dispatcher.emplace(bridge::Permissions::compiledIn());
      services::registerFileService(dispatcher->registry(),
                                    services::FileContext{*scope, workers, ordered, readLimit, afterCheck});
    }
    // Shared because the callback must be copyable and a std::promise is not; it also keeps the
    // promise alive for as long as a Reply holds the callback.
    auto promise = std::make_shared<std::promise<Outcome>>();
    auto answer = promise->get_future();
    bridge::CallContext context{"main", bridge::Permissions::appOrigin()};
    dispatcher->dispatch(context, name, args,
                         bridge::Reply(name, [promise](Outcome outcome) { promise->set_value(outcome); }));
    // Waits for the answer, so the calls of a test run strictly one after another, whichever
    // thread does the work.
    return answer.get();
  }
  std::string path(const std::string& relative) const { return (root / relative).string(); }

  // Every entry under `top` with the contents of its files (links by their target), to show that a
  // refused or failed operation changed nothing.
  static std::map<std::string, std::string> tree(const fs::path& top) {
    // The iterator does not descend into linked folders, so a link to the outside adds a single
    // entry and none of the files behind it.
    std::map<std::string, std::string> entries;
    for (const auto& entry : fs::recursive_directory_iterator(top)) {
      const std::string name = fs::relative(entry.path(), top).string();
      // The link test must come first, because is_directory follows links and would record a link
      // to a folder as a plain folder.
      if (entry.is_symlink()) entries[name] = "-> " + fs::read_symlink(entry.path()).string();
      else if (entry.is_directory()) entries[name] = "/";
      else entries[name] = read(entry.path());
    }
    return entries;
  }

  fs::path root, outside;
  // Members are destroyed in reverse order, so the dispatcher, declared last, goes first, while
  // the scope and pools its handlers use still exist.
  std::optional<PathScope> scope;
  WorkerPool workers{2}, ordered{1};
  std::size_t readLimit = services::kReadFileMaxBytes;
  // Called with a path once it has passed the scope check and before the operation uses it. It
  // stays empty except in the test that swaps a folder at that moment.
  std::function<void(const fs::path&)> afterCheck;
  std::optional<bridge::Dispatcher> dispatcher;
};

TEST_F(FileServiceTest, MainOperationsWorkInsideTheScope) {
  EXPECT_TRUE(call("files.mkdir", {{"path", path("gpx/day 1")}, {"recursive", true}}).ok);
  // The CRLF shows the difference between the two readers: readTextFile returns the text
  // unchanged, while readTextFileLines drops the whole line ending, "\r" included.
  EXPECT_TRUE(call("files.writeTextFile", {{"path", path("gpx/day 1/note.txt")}, {"text", "Привет\r\nстрока"}}).ok);
  EXPECT_EQ(call("files.readTextFile", {{"path", path("gpx/day 1/note.txt")}}).value, "Привет\r\nстрока");
  EXPECT_EQ(call("files.readTextFileLines", {{"path", path("gpx/day 1/note.txt")}}).value,
            json::array({"Привет", "строка"}));
  // The explicit length 2 keeps the leading zero byte, at which a C string would end. The bytes
  // are not valid UTF-8 either, which is why file data travels as base64.
  EXPECT_TRUE(call("files.writeFile", {{"path", path("gpx/raw.bin")}, {"data", base64Encode(std::string("\0\xff", 2))}}).ok);
  EXPECT_EQ(call("files.readFile", {{"path", path("gpx/raw.bin")}}).value, base64Encode(std::string("\0\xff", 2)));
  EXPECT_TRUE(call("files.copyFile", {{"from", path("gpx/raw.bin")}, {"to", path("gpx/copy.bin")}}).ok);
  EXPECT_EQ(read(root / "gpx" / "copy.bin"), std::string("\0\xff", 2));
  fs::create_symlink(outside, root / "gpx" / "link");
  Outcome listing = call("files.readDir", {{"path", path("gpx")}});
  ASSERT_TRUE(listing.ok) << listing.error;
  std::vector<std::string> names;
  for (const auto& e : listing.value) names.push_back(e["name"]);
  // The listing is sorted by name, and the next two checks rely on it: index 1 is the folder "day
  // 1" and index 2 the link.
  EXPECT_EQ(names, (std::vector<std::string>{"copy.bin", "day 1", "link", "raw.bin"}));
  EXPECT_EQ(listing.value[1]["isDirectory"], true);
  EXPECT_EQ(listing.value[2]["isSymlink"], true);
  EXPECT_EQ(call("files.stat", {{"path", path("gpx/raw.bin")}}).value["size"], 2);
  // A missing file and a missing parent folder both answer false; neither is an error.
  EXPECT_EQ(call("files.exists", {{"path", path("gpx/nothing")}}).value, false);
  EXPECT_EQ(call("files.exists", {{"path", path("none/nothing")}}).value, false);
  // A tree with a link in it goes; what the link points to stays.
  EXPECT_TRUE(call("files.remove", {{"path", path("gpx")}, {"recursive", true}}).ok);
  EXPECT_FALSE(fs::exists(root / "gpx"));
  EXPECT_EQ(read(outside / "secret.txt"), "secret");
}

TEST_F(FileServiceTest, AHandleWhoseWriteFailedKeepsTheOriginalAtClose) {
  const std::string state(20000, 's');
  write(root / "session.json", state);
  // Opened without "append", so the writes go to a temporary file and session.json stays untouched
  // until close.
  Outcome opened = call("files.open", {{"path", path("session.json")}});
  ASSERT_TRUE(opened.ok) << opened.error;
  Outcome written;
  {
    // The limit applies to the whole process and so covers a write made on a pool thread. It is
    // lifted before close, so close can fail only because of the remembered write error, which the
    // identical text below confirms.
    FileSizeLimit full(4096);
    written = call("files.write", {{"handle", opened.value}, {"data", base64Encode(std::string(8192, 'n'))}});
  }
  EXPECT_FALSE(written.ok);
  EXPECT_NE(written.error.find("cannot write " + path("session.json")), std::string::npos) << written.error;
  Outcome closed = call("files.close", {{"handle", opened.value}});
  EXPECT_FALSE(closed.ok);
  EXPECT_EQ(closed.error, written.error);
  EXPECT_TRUE(read(root / "session.json") == state) << "the state file was replaced";
  EXPECT_EQ(std::distance(fs::directory_iterator(root), fs::directory_iterator()), 1);  // no temporary file left
  // A failed close still uses up the handle; a second one finds nothing to close.
  EXPECT_FALSE(call("files.close", {{"handle", opened.value}}).ok);  // the handle is gone
}

TEST_F(FileServiceTest, ADiscardedHandleLeavesNoFileBehind) {
  write(root / "kept.sqlitedb", "old map");
  // The same steps with a target that exists and one that does not: discarding must restore
  // nothing in the first case and create nothing in the second.
  for (const char* name : {"kept.sqlitedb", "new.sqlitedb"}) {
    Outcome opened = call("files.open", {{"path", path(name)}});
    ASSERT_TRUE(opened.ok) << opened.error;
    ASSERT_TRUE(call("files.write", {{"handle", opened.value}, {"data", base64Encode(std::string(8192, 'h'))}}).ok);
    Outcome discarded = call("files.discard", {{"handle", opened.value}});
    EXPECT_TRUE(discarded.ok) << discarded.error;
    EXPECT_FALSE(call("files.close", {{"handle", opened.value}}).ok) << name;  // the handle is gone
  }
  // The replaced file as it was, no new file, no temporary file.
  EXPECT_EQ(tree(root), (std::map<std::string, std::string>{{"kept.sqlitedb", "old map"}}));
}

TEST_F(FileServiceTest, WholeFileReadsStopAtTheCap) {
  // A sparse file one byte past the cap: refused from its size, nothing is read.
  {
    // ftruncate sets the length without writing data, so the file of 256 MiB and one byte takes
    // hardly any disk space or time.
    int fd = ::open((root / "huge.sqlitedb").c_str(), O_WRONLY | O_CREAT, 0644);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(::ftruncate(fd, static_cast<off_t>(services::kReadFileMaxBytes) + 1), 0);
    ::close(fd);
  }
  // The three whole-file readers share one cap and one error text.
  for (const char* op : {"files.readFile", "files.readTextFile", "files.readTextFileLines"}) {
    Outcome o = call(op, {{"path", path("huge.sqlitedb")}});
    EXPECT_FALSE(o.ok) << op;
    EXPECT_EQ(o.error, "cannot read " + path("huge.sqlitedb") + ": file is larger than 256 MiB") << op;
  }
}

TEST_F(FileServiceTest, TheCapItselfIsReadAndOneByteMoreIsNot) {
  // Takes effect because no call has been made yet. The cap is inclusive: 10 bytes are read, 11
  // are refused. The text names the limit in force, here "10 bytes" instead of "256 MiB".
  readLimit = 10;
  write(root / "ten", "0123456789");
  write(root / "eleven", "0123456789A");
  EXPECT_EQ(call("files.readTextFile", {{"path", path("ten")}}).value, "0123456789");
  EXPECT_EQ(call("files.readTextFile", {{"path", path("eleven")}}).error,
            "cannot read " + path("eleven") + ": file is larger than 10 bytes");
}

// A folder inside the scope is swapped for a link to the outside after the path passed the check:
// the operation fails instead of following the link.
TEST_F(FileServiceTest, AFolderSwappedForALinkAfterTheCheckDoesNotLeadOutOfTheScope) {
  struct Case {
    const char* op;
    json args;
    std::function<void()> expectUntouched;
    // The number of the check after which the folder is swapped. Copying to inGpx needs 2: swapped
    // after the source's check, the destination would already be a link when checked, and the
    // scope check would refuse it, not the later guard tested here.
    int swapAtCheck = 1;  // a copy checks two paths
  };
  // A file of this name exists both in gpx and outside, so an operation that followed the link
  // would succeed and be noticed, not fail for lack of a file.
  const std::string inGpx = path("gpx/secret.txt");
  auto secretKept = [this] { EXPECT_EQ(read(outside / "secret.txt"), "secret"); };
  const Case cases[] = {
      {"files.readTextFile", {{"path", inGpx}}, secretKept},
      {"files.readFile", {{"path", inGpx}}, secretKept},
      {"files.readTextFileLines", {{"path", inGpx}}, secretKept},
      {"files.stat", {{"path", inGpx}}, secretKept},
      {"files.exists", {{"path", inGpx}}, secretKept},
      {"files.readDir", {{"path", path("gpx")}}, secretKept},
      {"files.writeTextFile", {{"path", inGpx}, {"text", "pwned"}}, secretKept},
      {"files.writeFile", {{"path", path("gpx/new.bin")}, {"data", "cHduZWQ="}},
       [this] { EXPECT_FALSE(fs::exists(outside / "new.bin")); }},
      {"files.copyFile", {{"from", inGpx}, {"to", path("copy.txt")}}, [this] { EXPECT_FALSE(fs::exists(root / "copy.txt")); }},
      {"files.copyFile", {{"from", path("inside.txt")}, {"to", inGpx}}, secretKept, 2},
      {"files.remove", {{"path", inGpx}}, secretKept},
      {"files.remove", {{"path", path("gpx/deep")}, {"recursive", true}},
       [this] { EXPECT_TRUE(fs::exists(outside / "deep" / "keep")); }},
      {"files.mkdir", {{"path", path("gpx/made/deeper")}, {"recursive", true}},
       [this] { EXPECT_FALSE(fs::exists(outside / "made")); }},
      {"files.mkdir", {{"path", path("gpx/made")}}, [this] { EXPECT_FALSE(fs::exists(outside / "made")); }},
      {"files.open", {{"path", path("gpx/log.txt")}, {"append", true}},
       [this] { EXPECT_FALSE(fs::exists(outside / "log.txt")); }},
      {"files.open", {{"path", inGpx}}, [this] {
         // The two entries are secret.txt and deep; a temporary file created through the link
         // would be a third.
         EXPECT_EQ(std::distance(fs::directory_iterator(outside), fs::directory_iterator()), 2);  // no temporary file
       }},
  };
  write(outside / "deep" / "keep", "kept");
  write(root / "inside.txt", "inside");
  // Swapped once per call, after the check of the path that leads through the folder.
  int checksToSwap = 0;
  afterCheck = [&](const fs::path&) {
    // With 2, the first check lowers the counter to 1 and returns, and the second lowers it to 0
    // and swaps. From then on 0 means done, so further checks in the same call change nothing.
    if (checksToSwap == 0 || --checksToSwap > 0) return;
    fs::remove_all(root / "gpx");
    fs::create_directory_symlink(outside, root / "gpx");
  };
  for (const auto& c : cases) {
    // After a round gpx is a link to the outside folder. remove_all deletes the link itself and
    // does not follow it, so the outside files survive for the next case.
    fs::remove_all(root / "gpx");
    write(root / "gpx" / "secret.txt", "inside");
    fs::create_directories(root / "gpx" / "deep");
    checksToSwap = c.swapAtCheck;
    Outcome o = call(c.op, c.args);
    // The only success accepted is the value false, the answer of files.exists for something it
    // cannot see. Any other successful value means the operation worked through the link.
    EXPECT_FALSE(o.ok && o.value != false) << c.op << " " << c.args.dump() << " -> " << o.value.dump();
    if (!o.ok) {
      EXPECT_NE(o.error.find("the path changed after it was checked"), std::string::npos) << c.op << ": " << o.error;
    }
    c.expectUntouched();
  }
}

// Every path-taking operation refuses a path outside the scope, however it is spelled, and leaves
// both sides untouched.
TEST_F(FileServiceTest, EveryOperationRefusesAPathOutsideTheScope) {
  write(root / "inside.txt", "inside");
  // Makes a path that is inside the root by its text but outside once resolved. Together with the
  // absolute path and the one with dots, that gives three spellings of the same file.
  fs::create_symlink(outside, root / "out");
  const std::string secret = (outside / "secret.txt").string();
  const std::string viaDots = path("../../outside/secret.txt");
  const std::string viaLink = path("out/secret.txt");
  const std::string newOutside = (outside / "new.txt").string();
  struct Case {
    const char* op;
    json args;
    std::string refused;  // the path the text names
  };
  const Case cases[] = {
      {"files.exists", {{"path", secret}}, secret},
      {"files.mkdir", {{"path", (outside / "made").string()}}, (outside / "made").string()},
      {"files.mkdir", {{"path", (outside / "a/b").string()}, {"recursive", true}}, (outside / "a/b").string()},
      {"files.readDir", {{"path", outside.string()}}, outside.string()},
      {"files.stat", {{"path", viaLink}}, viaLink},
      {"files.readFile", {{"path", viaDots}}, viaDots},
      {"files.readTextFile", {{"path", secret}}, secret},
      {"files.readTextFileLines", {{"path", viaLink}}, viaLink},
      {"files.writeFile", {{"path", newOutside}, {"data", "cHduZWQ="}}, newOutside},
      {"files.writeTextFile", {{"path", viaDots}, {"text", "pwned"}}, viaDots},
      {"files.copyFile", {{"from", secret}, {"to", path("copy.txt")}}, secret},
      {"files.copyFile", {{"from", path("inside.txt")}, {"to", newOutside}}, newOutside},
      {"files.remove", {{"path", secret}}, secret},
      {"files.remove", {{"path", viaLink}, {"recursive", true}}, viaLink},
      {"files.open", {{"path", newOutside}}, newOutside},
      {"files.open", {{"path", viaLink}, {"append", true}}, viaLink},
  };
  // Taken after the setup and compared once after the whole loop, so a change made by any of the
  // refused calls shows.
  const auto insideBefore = tree(root), outsideBefore = tree(outside);
  for (const auto& c : cases) {
    Outcome o = call(c.op, c.args);
    EXPECT_FALSE(o.ok) << c.op << " " << c.args.dump();
    EXPECT_NE(o.error.find("Access denied: "), std::string::npos) << c.op << ": " << o.error;
    EXPECT_NE(o.error.find(" is outside the allowed folders"), std::string::npos) << c.op << ": " << o.error;
    // The error repeats the path as the caller spelled it, dots and link included, not the place
    // it resolves to. For a copy it names whichever side was refused.
    EXPECT_NE(o.error.find(c.refused), std::string::npos) << c.op << ": " << o.error;
  }
  EXPECT_EQ(tree(root), insideBefore);
  EXPECT_EQ(tree(outside), outsideBefore);
  // A relative path is refused before it is resolved against anything.
  EXPECT_EQ(call("files.readTextFile", {{"path", "inside.txt"}}).error,
            "Access denied: inside.txt is not an absolute path");
}

// Each operation's failure inside the scope is a text naming what and where, and changes nothing.
TEST_F(FileServiceTest, FailuresNameTheOperationThePathAndTheReason) {
  write(root / "file.txt", "text");
  write(root / "full" / "kept.txt", "kept");
  // Builds the system's own wording for an error number, so the expected texts follow the C
  // library instead of being fixed here.
  const auto because = [](int err) { return std::string(": ") + std::strerror(err); };
  struct Case {
    const char* op;
    json args;
    std::string error;
  };
  // Replacing writes fail while creating the temporary file and so name the folder, whereas an
  // appending open fails on the file itself and names that. Handle 99 is well formed but unknown,
  // while -1 is refused earlier, as an argument.
  const Case cases[] = {
      {"files.readFile", {{"path", path("full")}}, "cannot read " + path("full") + because(EISDIR)},
      {"files.readTextFile", {{"path", path("none.txt")}}, "cannot read " + path("none.txt") + because(ENOENT)},
      {"files.readTextFileLines", {{"path", path("none.txt")}}, "cannot read " + path("none.txt") + because(ENOENT)},
      {"files.stat", {{"path", path("none.txt")}}, "cannot read information of " + path("none.txt") + because(ENOENT)},
      {"files.readDir", {{"path", path("file.txt")}}, "cannot read the folder " + path("file.txt") + because(ENOTDIR)},
      {"files.mkdir", {{"path", path("none/made")}}, "cannot create the folder " + path("none/made") + because(ENOENT)},
      {"files.mkdir", {{"path", path("full")}}, "cannot create the folder " + path("full") + because(EEXIST)},
      {"files.mkdir", {{"path", path("file.txt/made")}, {"recursive", true}},
       "cannot create the folder " + path("file.txt/made") + because(ENOTDIR)},
      {"files.writeTextFile", {{"path", path("none/a.txt")}, {"text", "a"}},
       "cannot create a temporary file in " + path("none") + because(ENOENT)},
      {"files.writeFile", {{"path", path("file.txt")}, {"data", "not base64!"}},
       "Command files.writeFile: invalid argument 'data': expected base64 bytes"},
      {"files.copyFile", {{"from", path("none.txt")}, {"to", path("copy.txt")}},
       "cannot read " + path("none.txt") + because(ENOENT)},
      {"files.remove", {{"path", path("none.txt")}}, "cannot remove " + path("none.txt") + because(ENOENT)},
      {"files.remove", {{"path", path("full")}}, "cannot remove " + path("full") + because(ENOTEMPTY)},
      {"files.open", {{"path", path("none/log.txt")}, {"append", true}},
       "cannot open " + path("none/log.txt") + because(ENOENT)},
      {"files.open", {{"path", path("none/state.json")}},
       "cannot create a temporary file in " + path("none") + because(ENOENT)},
      {"files.write", {{"handle", 99}, {"data", ""}}, "File handle 99 is not open"},
      {"files.close", {{"handle", 99}}, "File handle 99 is not open"},
      {"files.readTextFile", json::object(), "Command files.readTextFile: invalid argument 'path': missing"},
      {"files.write", {{"handle", -1}, {"data", ""}},
       "Command files.write: invalid argument 'handle': expected an unsigned integer"},
  };
  const auto before = tree(root);
  for (const auto& c : cases) {
    Outcome o = call(c.op, c.args);
    EXPECT_FALSE(o.ok) << c.op << " " << c.args.dump();
    // Compared whole, so the operation, the path and the reason all have to be right, and no
    // prefix may be added.
    EXPECT_EQ(o.error, c.error) << c.op << " " << c.args.dump();
  }
  EXPECT_EQ(tree(root), before);
}

TEST_F(FileServiceTest, ReplacingAFileIsAtomicAndAppendingWritesInPlace) {
  write(root / "state.json", "old state");
  write(root / "log.txt", "line 1\n");
  EXPECT_TRUE(call("files.writeTextFile", {{"path", path("state.json")}, {"text", "new state"}}).ok);
  EXPECT_EQ(read(root / "state.json"), "new state");
  EXPECT_TRUE(call("files.writeFile", {{"path", path("state.json")}, {"data", base64Encode("bytes")}}).ok);
  EXPECT_EQ(read(root / "state.json"), "bytes");
  EXPECT_EQ(tree(root).size(), 2u);  // no temporary file left

  // A replacing handle: the target keeps its bytes until close, then has all the written ones.
  Outcome replacing = call("files.open", {{"path", path("state.json")}});
  ASSERT_TRUE(replacing.ok) << replacing.error;
  // The answer is the number of decoded bytes: "part 1, " has 8, although its base64 form is 12
  // characters long.
  EXPECT_EQ(call("files.write", {{"handle", replacing.value}, {"data", base64Encode("part 1, ")}}).value, 8);
  EXPECT_TRUE(call("files.write", {{"handle", replacing.value}, {"data", base64Encode("part 2")}}).ok);
  EXPECT_EQ(read(root / "state.json"), "bytes");
  // The two files plus the temporary one, which exists from open until close.
  EXPECT_EQ(tree(root).size(), 3u);  // the temporary file beside it

  // An appending handle writes into the file itself.
  Outcome appending = call("files.open", {{"path", path("log.txt")}, {"append", true}});
  ASSERT_TRUE(appending.ok) << appending.error;
  // Both handles are open at once, so they need different numbers; the writes that follow would
  // otherwise mix.
  EXPECT_NE(appending.value, replacing.value);
  EXPECT_TRUE(call("files.write", {{"handle", appending.value}, {"data", base64Encode("line 2\n")}}).ok);
  EXPECT_EQ(read(root / "log.txt"), "line 1\nline 2\n");

  // This close puts the temporary file in the target's place. The appending handle has nothing to
  // move, as its bytes are already in log.txt.
  EXPECT_TRUE(call("files.close", {{"handle", replacing.value}}).ok);
  EXPECT_TRUE(call("files.close", {{"handle", appending.value}}).ok);
  EXPECT_EQ(read(root / "state.json"), "part 1, part 2");
  EXPECT_EQ(read(root / "log.txt"), "line 1\nline 2\n");
  EXPECT_EQ(tree(root).size(), 2u);
  // A closed handle stays unknown, and even a write of no bytes is refused.
  EXPECT_EQ(call("files.write", {{"handle", appending.value}, {"data", ""}}).error,
            "File handle " + appending.value.dump() + " is not open");
}

TEST_F(FileServiceTest, RemovingALinkRemovesTheLinkNotWhatItPointsTo) {
  // Both links lead out of the scope, yet removing them is allowed, because the last part of the
  // path is not followed. A link in the middle of a path, as in "out/secret.txt" above, is
  // refused.
  fs::create_symlink(outside / "secret.txt", root / "file-link");
  fs::create_directory_symlink(outside, root / "folder-link");
  EXPECT_TRUE(call("files.remove", {{"path", path("file-link")}}).ok);
  // Even with "recursive", a link to a folder is removed as a single entry; descending into it
  // would delete the files outside.
  EXPECT_TRUE(call("files.remove", {{"path", path("folder-link")}, {"recursive", true}}).ok);
  EXPECT_TRUE(tree(root).empty());
  EXPECT_EQ(read(outside / "secret.txt"), "secret");
}

}  // namespace
