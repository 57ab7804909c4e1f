// The files service over a path scope and its own pools, without a display.
#include "services/file_service.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <future>

#include "core/base64.h"
#include "file_limit.h"
#include "fs_fixture.h"

namespace fs = std::filesystem;
using namespace velmora;
using bridge::Outcome;
using json = nlohmann::json;

namespace {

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

  // The service, made on first use so that a test can change the context before.
  Outcome call(const std::string& name, const json& args) {
    if (!registry) {
      scope.emplace(root);
      registry.emplace();
      services::registerFileService(*registry,
                                    services::FileContext{*scope, workers, ordered, readLimit, afterCheck});
    }
    const bridge::Handler* handler = registry->find(name);
    EXPECT_NE(handler, nullptr) << name;
    if (!handler) return {};
    auto promise = std::make_shared<std::promise<Outcome>>();
    auto answer = promise->get_future();
    bridge::CallContext ctx{"main", bridge::Permissions::appOrigin()};
    (*handler)(bridge::Call{ctx, name, args}, bridge::Reply(name, [promise](Outcome o) { promise->set_value(o); }));
    return answer.get();
  }
  std::string path(const std::string& relative) const { return (root / relative).string(); }

  fs::path root, outside;
  std::optional<PathScope> scope;
  WorkerPool workers{2}, ordered{1};
  std::size_t readLimit = services::kReadFileMaxBytes;
  std::function<void(const fs::path&)> afterCheck;
  std::optional<bridge::Registry> registry;
};

TEST_F(FileServiceTest, MainOperationsWorkInsideTheScope) {
  EXPECT_TRUE(call("files.mkdir", {{"path", path("gpx/day 1")}, {"recursive", true}}).ok);
  EXPECT_TRUE(call("files.writeTextFile", {{"path", path("gpx/day 1/note.txt")}, {"text", "Привет\r\nстрока"}}).ok);
  EXPECT_EQ(call("files.readTextFile", {{"path", path("gpx/day 1/note.txt")}}).value, "Привет\r\nстрока");
  EXPECT_EQ(call("files.readTextFileLines", {{"path", path("gpx/day 1/note.txt")}}).value,
            json::array({"Привет", "строка"}));
  EXPECT_TRUE(call("files.writeFile", {{"path", path("gpx/raw.bin")}, {"data", base64Encode(std::string("\0\xff", 2))}}).ok);
  EXPECT_EQ(call("files.readFile", {{"path", path("gpx/raw.bin")}}).value, base64Encode(std::string("\0\xff", 2)));
  EXPECT_TRUE(call("files.copyFile", {{"from", path("gpx/raw.bin")}, {"to", path("gpx/copy.bin")}}).ok);
  EXPECT_EQ(read(root / "gpx" / "copy.bin"), std::string("\0\xff", 2));
  fs::create_symlink(outside, root / "gpx" / "link");
  Outcome listing = call("files.readDir", {{"path", path("gpx")}});
  ASSERT_TRUE(listing.ok) << listing.error;
  std::vector<std::string> names;
  for (const auto& e : listing.value) names.push_back(e["name"]);
  EXPECT_EQ(names, (std::vector<std::string>{"copy.bin", "day 1", "link", "raw.bin"}));
  EXPECT_EQ(listing.value[1]["isDirectory"], true);
  EXPECT_EQ(listing.value[2]["isSymlink"], true);
  EXPECT_EQ(call("files.stat", {{"path", path("gpx/raw.bin")}}).value["size"], 2);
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
  Outcome opened = call("files.open", {{"path", path("session.json")}});
  ASSERT_TRUE(opened.ok) << opened.error;
  Outcome written;
  {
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
  EXPECT_FALSE(call("files.close", {{"handle", opened.value}}).ok);  // the handle is gone
}

TEST_F(FileServiceTest, WholeFileReadsStopAtTheCap) {
  // A sparse file one byte past the cap: refused from its size, nothing is read.
  {
    int fd = ::open((root / "huge.sqlitedb").c_str(), O_WRONLY | O_CREAT, 0644);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(::ftruncate(fd, static_cast<off_t>(services::kReadFileMaxBytes) + 1), 0);
    ::close(fd);
  }
  for (const char* op : {"files.readFile", "files.readTextFile", "files.readTextFileLines"}) {
    Outcome o = call(op, {{"path", path("huge.sqlitedb")}});
    EXPECT_FALSE(o.ok) << op;
    EXPECT_EQ(o.error, "cannot read " + path("huge.sqlitedb") + ": file is larger than 256 MiB") << op;
  }
}

TEST_F(FileServiceTest, TheCapItselfIsReadAndOneByteMoreIsNot) {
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
    int swapAtCheck = 1;  // a copy checks two paths
  };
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
         EXPECT_EQ(std::distance(fs::directory_iterator(outside), fs::directory_iterator()), 2);  // no temporary file
       }},
  };
  write(outside / "deep" / "keep", "kept");
  write(root / "inside.txt", "inside");
  // Swapped once per call, after the check of the path that leads through the folder.
  int checksToSwap = 0;
  afterCheck = [&](const fs::path&) {
    if (checksToSwap == 0 || --checksToSwap > 0) return;
    fs::remove_all(root / "gpx");
    fs::create_directory_symlink(outside, root / "gpx");
  };
  for (const auto& c : cases) {
    fs::remove_all(root / "gpx");
    write(root / "gpx" / "secret.txt", "inside");
    fs::create_directories(root / "gpx" / "deep");
    checksToSwap = c.swapAtCheck;
    Outcome o = call(c.op, c.args);
    EXPECT_FALSE(o.ok && o.value != false) << c.op << " " << c.args.dump() << " -> " << o.value.dump();
    if (!o.ok) {
      EXPECT_NE(o.error.find("the path changed after it was checked"), std::string::npos) << c.op << ": " << o.error;
    }
    c.expectUntouched();
  }
}

}  // namespace
