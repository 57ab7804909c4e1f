/*
 * Runs atomicReplace, atomicCopy and AtomicWriter on a real folder. New content goes into a
 * temporary file beside the target and takes the target's place only at commit, so the tests check
 * both the target's bytes and the folder's listing. An empty result means success; a failure is
 * returned as a text.
 */
#include "core/files/atomic_file.h"

#include <sys/stat.h>

#include <algorithm>

#include "file_limit.h"
#include "fs_fixture.h"

namespace fs = std::filesystem;
using namespace velmora;

namespace {

class AtomicFileTest : public TempDirTest {
 protected:
  // Sorted because the iteration order of a folder is unspecified. A leftover temporary file shows
  // up as an extra name.
  std::vector<std::string> entries() {
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(dir)) names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
  }
};

TEST_F(AtomicFileTest, ReplacesTheContentWholeAndLeavesNoTemporaryFile) {
  // Far longer than its replacement, so an overwrite in place without truncation would leave a
  // visible tail.
  write(dir / "session.json", std::string(100000, 'x'));
  ASSERT_EQ(atomicReplace(dir / "session.json", "{\"v\":1}"), std::nullopt);
  EXPECT_EQ(read(dir / "session.json"), "{\"v\":1}");
  ASSERT_EQ(atomicReplace(dir / "new.gpx", ""), std::nullopt);  // created, and empty is valid
  EXPECT_EQ(read(dir / "new.gpx"), "");
  EXPECT_EQ(entries(), (std::vector<std::string>{"new.gpx", "session.json"}));
}

TEST_F(AtomicFileTest, KeepsTheModeOfTheReplacedFile) {
  write(dir / "f", "old");
  // 0640 differs both from a temporary file's 0600 and from the usual 0644 of a new file, so
  // neither default can pass for the kept mode.
  fs::permissions(dir / "f", fs::perms(0640));
  ASSERT_EQ(atomicReplace(dir / "f", "new"), std::nullopt);
  EXPECT_EQ(fs::status(dir / "f").permissions() & fs::perms::all, fs::perms(0640));
  ASSERT_EQ(atomicReplace(dir / "g", "new"), std::nullopt);
  // Not the 0600 of a temporary file.
  EXPECT_NE(fs::status(dir / "g").permissions() & fs::perms::group_read, fs::perms::none);
}

TEST_F(AtomicFileTest, AnAbandonedWriteLeavesTheOldFile) {
  write(dir / "session.json", "old state");
  {
    AtomicWriter w(dir / "session.json");
    ASSERT_EQ(w.open(), std::nullopt);
    ASSERT_EQ(w.write("half of the new sta"), std::nullopt);
    EXPECT_EQ(entries().size(), 2u);  // the temporary file exists meanwhile
  }  // dropped before commit, as when writing fails midway
  EXPECT_EQ(read(dir / "session.json"), "old state");
  EXPECT_EQ(entries(), (std::vector<std::string>{"session.json"}));
}

TEST_F(AtomicFileTest, AWriterWhoseWriteFailedNeverCommits) {
  // Written before the limit is set. The later 8192-byte write crosses the 4096-byte limit
  // partway, so it cannot succeed whole.
  const std::string state(20000, 's');
  write(dir / "session.json", state);
  AtomicWriter w(dir / "session.json");
  ASSERT_EQ(w.open(), std::nullopt);
  IoError failed;
  {
    FileSizeLimit full(4096);  // the disk fills up in the middle of the write
    failed = w.write(std::string(8192, 'n'));
  }
  ASSERT_TRUE(failed.has_value());
  EXPECT_NE(failed->find("cannot write " + (dir / "session.json").string()), std::string::npos) << *failed;
  EXPECT_EQ(w.write("the rest fits again"), failed);  // the first error stays
  EXPECT_EQ(w.commit(), failed);
  EXPECT_TRUE(read(dir / "session.json") == state) << "the state file was replaced";
  // The writer is still in scope, so its temporary file was removed by the failed write or commit,
  // not by the destructor.
  EXPECT_EQ(entries(), (std::vector<std::string>{"session.json"}));
}

TEST_F(AtomicFileTest, AFailedReplaceReportsAndLeavesEverythingAsItWas) {
  fs::create_directories(dir / "target" / "inner");
  write(dir / "target" / "inner" / "keep", "kept");
  auto err = atomicReplace(dir / "target", "data");  // a folder cannot be replaced by a file
  ASSERT_TRUE(err.has_value());
  EXPECT_NE(err->find(dir.string() + "/target"), std::string::npos) << *err;
  EXPECT_EQ(read(dir / "target" / "inner" / "keep"), "kept");
  EXPECT_EQ(entries(), (std::vector<std::string>{"target"}));

  // Missing parent folders are an error and are not created on the way.
  auto missing = atomicReplace(dir / "no" / "such" / "folder.txt", "x");
  ASSERT_TRUE(missing.has_value());
  EXPECT_FALSE(fs::exists(dir / "no"));
}

TEST_F(AtomicFileTest, CopiesWholeAndFailsCleanlyOnAMissingSource) {
  std::string big(300000, '\0');
  // The pattern runs through all 256 byte values, zero included: i = 37 gives 259, stored as 3. A
  // copy that stops at a zero byte or alters high bytes would differ.
  for (size_t i = 0; i < big.size(); ++i) big[i] = static_cast<char>(i * 7);
  write(dir / "src.bin", big);
  write(dir / "dst.bin", "previous");
  ASSERT_EQ(atomicCopy(dir / "src.bin", dir / "dst.bin"), std::nullopt);
  EXPECT_EQ(read(dir / "dst.bin"), big);

  // The missing source has to be noticed before the destination is replaced, so the earlier copy
  // stays.
  EXPECT_TRUE(atomicCopy(dir / "missing.bin", dir / "dst.bin").has_value());
  EXPECT_EQ(read(dir / "dst.bin"), big);
  EXPECT_EQ(entries(), (std::vector<std::string>{"dst.bin", "src.bin"}));
}

}  // namespace
