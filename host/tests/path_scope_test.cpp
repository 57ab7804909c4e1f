/*
 * Exercises PathScope on a real directory tree, since its answers depend on links and folders that
 * exist on disk. Each test builds a scope over a root folder, may add links or grants, and asks
 * check() about a path given as text. The answer carries ok, the resolved path and an error text.
 * The cases cover dot-dot steps, look-alike siblings, links in both directions, a root that is
 * missing or itself reached through a link, and paths granted one by one.
 */
#include "core/files/path_scope.h"

#include "fs_fixture.h"

namespace fs = std::filesystem;
using velmora::PathScope;

namespace {

class PathScopeTest : public TempDirTest {
 protected:
  // The base SetUp runs first because both folders are built below dir. Only the folders and
  // secret.txt are created, so a path such as session.json names a file that does not exist yet.
  void SetUp() override {
    TempDirTest::SetUp();
    root = dir / "Documents" / "Velmora";
    outside = dir / "outside";
    fs::create_directories(root / "maps");
    fs::create_directories(outside);
    write(outside / "secret.txt", "secret");
  }
  fs::path root, outside;
};

TEST_F(PathScopeTest, AllowsTheWorkingTreeAndResolvesDotDot) {
  PathScope scope(root);
  auto r = scope.check((root / "session.json").string());
  ASSERT_TRUE(r.ok) << r.error;
  EXPECT_EQ(r.resolved, root / "session.json");
  EXPECT_TRUE(scope.check(root.string()).ok);
  // The dot-dot is resolved before the comparison: maps/../maps/a.sqlitedb ends up below the root
  // again.
  EXPECT_TRUE(scope.check((root / "maps" / ".." / "maps" / "a.sqlitedb").string()).ok);
  // Not yet existing folders below the root.
  EXPECT_TRUE(scope.check((root / "new" / "deeper" / "f.gpx").string()).ok);
}

TEST_F(PathScopeTest, RefusesEscapesWithTheDenialText) {
  PathScope scope(root);
  // Two steps up from Documents/Velmora lead to dir, so this names the existing
  // dir/outside/secret.txt. The denial quotes the path as it was asked for, not the resolved one.
  std::string escape = (root / ".." / ".." / "outside" / "secret.txt").string();
  auto r = scope.check(escape);
  EXPECT_FALSE(r.ok);
  EXPECT_EQ(r.error, "Access denied: " + escape + " is outside the allowed folders");
  EXPECT_FALSE(scope.check((root / "maps" / ".." / "..").string()).ok);  // the documents folder itself
  EXPECT_FALSE(scope.check("/etc/passwd").ok);
  EXPECT_FALSE(scope.check("/").ok);
}

TEST_F(PathScopeTest, RefusesRelativeAndMalformedPaths) {
  PathScope scope(root);
  // The last entry needs its explicit length of 4, otherwise the string would end at the NUL. It
  // is absolute, and is still refused.
  for (const std::string& p : std::vector<std::string>{"session.json", "./Velmora/session.json", "../Velmora", "", std::string("/a\0b", 4)}) {
    auto r = scope.check(p);
    EXPECT_FALSE(r.ok) << p;
    EXPECT_NE(r.error.find("Access denied"), std::string::npos);
  }
}

TEST_F(PathScopeTest, ASiblingWhoseNameStartsWithTheRootsIsOutside) {
  fs::create_directories(dir / "Documents" / "Velmora2");
  fs::create_directories(dir / "Documents" / "Velmora-old");
  PathScope scope(root);
  EXPECT_FALSE(scope.check((dir / "Documents" / "Velmora2" / "x").string()).ok);
  EXPECT_FALSE(scope.check((dir / "Documents" / "Velmora-old").string()).ok);
  // Containment goes by whole path components: "/a/bc" begins with the text "/a/b" but is not
  // below it. A trailing slash on the root makes no difference.
  EXPECT_FALSE(PathScope::within("/a/bc", "/a/b"));
  EXPECT_TRUE(PathScope::within("/a/b/c", "/a/b"));
  EXPECT_TRUE(PathScope::within("/a/b", "/a/b/"));
}

TEST_F(PathScopeTest, ASymlinkOutOfTheTreeIsRefused) {
  fs::create_directory_symlink(outside, root / "escape");
  fs::create_symlink(outside / "secret.txt", root / "secret-link.txt");
  fs::create_symlink(outside / "not-yet", root / "dangling");
  PathScope scope(root);
  EXPECT_FALSE(scope.check((root / "escape" / "secret.txt").string()).ok);
  EXPECT_FALSE(scope.check((root / "escape" / "new.txt").string()).ok);  // writing through it
  EXPECT_FALSE(scope.check((root / "secret-link.txt").string()).ok);
  // A dangling link would create its target outside.
  EXPECT_FALSE(scope.check((root / "dangling").string()).ok);
  // Removing the link itself stays inside.
  auto r = scope.check((root / "escape").string(), /*followFinal=*/false);
  // With followFinal off the last component is not followed, so the result names the link and not
  // the folder it points to.
  ASSERT_TRUE(r.ok) << r.error;
  EXPECT_EQ(r.resolved, root / "escape");
}

TEST_F(PathScopeTest, ASymlinkInsideToInsideIsAllowedAndResolved) {
  write(root / "maps" / "a.mbtiles", "x");
  // A relative link target counts from the folder that holds the link, so m leads to root/maps.
  fs::create_directory_symlink("maps", root / "m");  // relative target
  PathScope scope(root);
  auto r = scope.check((root / "m" / "a.mbtiles").string());
  ASSERT_TRUE(r.ok) << r.error;
  EXPECT_EQ(r.resolved, root / "maps" / "a.mbtiles");
}

TEST_F(PathScopeTest, ARootReachedThroughASymlinkStillMatches) {
  fs::create_directory_symlink(dir / "Documents", dir / "docs-link");
  PathScope scope(dir / "docs-link" / "Velmora");
  // The scope was given the link spelling and is asked about the real one, so both sides have to
  // be resolved before they are compared.
  EXPECT_TRUE(scope.check((root / "session.json").string()).ok);
  EXPECT_TRUE(scope.check((dir / "docs-link" / "Velmora" / "session.json").string()).ok);
  EXPECT_FALSE(scope.check((dir / "docs-link" / "other").string()).ok);
}

TEST_F(PathScopeTest, ARootThatDoesNotExistYetIsStillTheRoot) {
  PathScope scope(dir / "NoDocs" / "Velmora");
  EXPECT_TRUE(scope.check((dir / "NoDocs" / "Velmora").string()).ok);
  EXPECT_TRUE(scope.check((dir / "NoDocs" / "Velmora" / "session.json").string()).ok);
  EXPECT_FALSE(scope.check((dir / "NoDocs" / "x").string()).ok);
}

TEST_F(PathScopeTest, DialogGrantsAFileOrAFolderTree) {
  write(outside / "track.gpx", "<gpx/>");
  fs::create_directories(outside / "export" / "deep");
  PathScope scope(root);
  EXPECT_FALSE(scope.check((outside / "track.gpx").string()).ok);
  // The tree flag decides the reach of a grant: without it one exact path, with it the folder and
  // whatever lies below.
  scope.grant(outside / "track.gpx", /*tree=*/false);
  scope.grant(outside / "export", /*tree=*/true);
  EXPECT_TRUE(scope.check((outside / "track.gpx").string()).ok);
  EXPECT_FALSE(scope.check((outside / "secret.txt").string()).ok);  // a file grants only itself
  EXPECT_FALSE(scope.check((outside / "track.gpx" / "..").string()).ok);
  EXPECT_TRUE(scope.check((outside / "export" / "deep" / "r.html").string()).ok);
  EXPECT_TRUE(scope.check((outside / "export").string()).ok);
  EXPECT_FALSE(scope.check((outside / "export2").string()).ok);
  EXPECT_FALSE(scope.check((outside / "export" / ".." / "secret.txt").string()).ok);
  // A save target that does not exist yet.
  scope.grant(outside / "new-report.html", false);
  EXPECT_TRUE(scope.check((outside / "new-report.html").string()).ok);
}

TEST_F(PathScopeTest, ALinkLoopIsRefusedWithoutHanging) {
  fs::create_symlink(root / "b", root / "a");
  fs::create_symlink(root / "a", root / "b");
  PathScope scope(root);
  // a points to b and b back to a, so following links must end by itself and count as a refusal.
  EXPECT_FALSE(scope.check((root / "a" / "x").string()).ok);
}

}  // namespace
