// Versions, manifest selection, minisign verification against signatures made by minisign itself,
// and the install steps that run without a display.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>

#include "core/base/base64.h"
#include "core/update/installer.h"
#include "core/update/manifest.h"
#include "core/update/minisign.h"
#include "core/update/version.h"
#include "fs_fixture.h"

using namespace velmora::update;
namespace fs = std::filesystem;

namespace {

// The EXPECT does not stop the test, so the return guards against reading an empty optional. 99 is
// none of the results -1, 0 and 1 and fails the caller's comparison as well.
int compare(const char* a, const char* b) {
  auto x = parseVersion(a), y = parseVersion(b);
  EXPECT_TRUE(x && y) << a << " / " << b;
  return x && y ? compareVersions(*x, *y) : 99;
}

}  // namespace

TEST(Version, ComparesAsSemanticVersions) {
  EXPECT_EQ(compare("v0.9.13", "0.9.13"), 0);
  EXPECT_EQ(compare("0.9.14", "0.9.13"), 1);
  EXPECT_EQ(compare("0.9.12", "0.9.13"), -1);
  // Parts compare as numbers, not as text: 10 is above 9 here, and beta.2 is below beta.11 further
  // down. A missing third part counts as 0, a pre-release is below its release, and build data
  // after the plus sign is ignored.
  EXPECT_EQ(compare("0.10.0", "0.9.13"), 1);
  EXPECT_EQ(compare("1.2", "1.2.0"), 0);
  EXPECT_EQ(compare("1.0.0-beta", "1.0.0"), -1);
  EXPECT_EQ(compare("1.0.0-beta.2", "1.0.0-beta.11"), -1);
  EXPECT_EQ(compare("1.0.0-alpha", "1.0.0-alpha.1"), -1);
  EXPECT_EQ(compare("1.0.0+build.5", "1.0.0"), 0);
  // The whole text must be a version: too many parts, an empty part, a leading zero or anything
  // trailing makes parseVersion return nothing.
  for (const char* garbage : {"", "v", "latest", "1.2.3.4", "1..2", "1.2.x", "01.2.3", "1.2.3-", "1.2.3-be ta",
                              "1.2.3beta", "0.9.14; rm -rf /"})
    EXPECT_FALSE(parseVersion(garbage)) << garbage;
}

TEST(Manifest, PicksThePackageOfThisInstallation) {
  const char* body = R"({"version": "v0.9.14", "notes": "Исправления", "pub_date": "2026-05-01T10:00:00Z",
    "platforms": {
      "linux-x86_64": {"url": "https://u/plain", "signature": "s1"},
      "linux-x86_64-appimage": {"url": "https://u/app", "signature": "s2"},
      "windows-x86_64": {"url": "https://u/win", "signature": "s3"}}})";
  // The key with the package kind is looked up first, here linux-x86_64-appimage. For "deb" there
  // is no such entry, so the plain linux-x86_64 one is used, as it is for an empty kind.
  auto app = readManifest(body, "linux-x86_64", "appimage");
  ASSERT_TRUE(app.manifest) << app.error;
  EXPECT_EQ(app.manifest->url, "https://u/app");
  // The leading v of the manifest's version is dropped from the stored text.
  EXPECT_EQ(app.manifest->version.text, "0.9.14");
  EXPECT_EQ(app.manifest->notes, "Исправления");
  EXPECT_EQ(app.manifest->pubDate, "2026-05-01T10:00:00Z");
  EXPECT_EQ(readManifest(body, "linux-x86_64", "deb").manifest->url, "https://u/plain");
  EXPECT_EQ(readManifest(body, "linux-x86_64", "").manifest->url, "https://u/plain");

  // A manifest may also carry url and signature at the top, without platforms. The numeric
  // pub_date is no error; it is read as null, like the absent notes.
  auto single = readManifest(R"({"version": "1.0.0", "url": "https://u/one", "signature": "s", "pub_date": 5})",
                             "linux-x86_64", "rpm");
  ASSERT_TRUE(single.manifest);
  EXPECT_EQ(single.manifest->url, "https://u/one");
  EXPECT_TRUE(single.manifest->pubDate.is_null());
  EXPECT_TRUE(single.manifest->notes.is_null());
}

TEST(Manifest, RefusesMalformedOnes) {
  struct Case {
    const char* body;
    // A fragment the error must contain, which shows that the case failed for its own reason and
    // not for another one.
    const char* mentions;
  };
  const Case cases[] = {
      {"not json", "not a JSON object"},
      {"[1, 2]", "not a JSON object"},
      {R"({"url": "https://u", "signature": "s"})", "no version"},
      {R"({"version": "1.2.3 garbage", "url": "https://u", "signature": "s"})", "is not a version"},
      {R"({"version": "1.0.0", "platforms": {"darwin-aarch64": {"url": "https://u", "signature": "s"}}})",
       "linux-x86_64-appimage"},
      {R"({"version": "1.0.0", "platforms": {"linux-x86_64": {"url": "https://u"}}})", "not signed"},
      {R"({"version": "1.0.0", "platforms": {"linux-x86_64": {"signature": "s"}}})", "no url"},
      {R"({"version": "1.0.0", "platforms": []})", "not an object"},
      {R"({"version": "1.0.0"})", "names no package"},
  };
  for (const auto& c : cases) {
    auto read = readManifest(c.body, "linux-x86_64", "appimage");
    EXPECT_FALSE(read.manifest) << c.body;
    EXPECT_NE(read.error.find(c.mentions), std::string::npos) << c.body << " → " << read.error;
  }
}

// Keys and signatures made by minisign in a fresh folder.
class Minisign : public TempDirTest {
 protected:
  // -W creates the keys without a password, so nothing waits for input. The minisign program must
  // be on PATH; a failed ASSERT here keeps the test body from running.
  void SetUp() override {
    TempDirTest::SetUp();
    ASSERT_EQ(run("minisign -G -W -p " + q(dir / "a.pub") + " -s " + q(dir / "a.key")), 0);
    ASSERT_EQ(run("minisign -G -W -p " + q(dir / "b.pub") + " -s " + q(dir / "b.key")), 0);
    package = dir / "package.AppImage";
    // The literal is split after \x7f because the E of ELF would be read as another hex digit. The
    // length 11 is given because the text contains a NUL. The 100000 bytes behind it leave room
    // for the damage done at 5000 and 50000.
    write(package, std::string("\x7f" "ELF\x02\x01\x01\x00" "AI\x02", 11) + std::string(100000, 'p'));
  }
  static std::string q(const fs::path& p) { return "'" + p.string() + "'"; }
  static int run(const std::string& cmd) { return std::system((cmd + " >/dev/null 2>&1").c_str()); }
  // Signature file of `file` by key `who`, base64 as a manifest carries it.
  std::string sign(const fs::path& file, const char* who, bool legacy) {
    // The name holds both the key and the form, so the legacy signature does not overwrite the
    // other one.
    fs::path sig = dir / (std::string(who) + (legacy ? ".legacy" : "") + ".minisig");
    EXPECT_EQ(run(std::string("minisign -S ") + (legacy ? "-l " : "") + "-s " + q(dir / (std::string(who) + ".key")) +
                  " -m " + q(file) + " -x " + q(sig) + " -t 'velmora test'"),
              0);
    return velmora::base64Encode(read(sig));
  }
  PublicKey key(const char* who) {
    std::string error;
    auto k = parsePublicKey(velmora::base64Encode(read(dir / (std::string(who) + ".pub"))), &error);
    EXPECT_TRUE(k) << error;
    // The EXPECT above does not stop the test, so an empty key stands in for a failed parse
    // instead of an empty optional being read. signature() does the same.
    return k.value_or(PublicKey{});
  }
  Signature signature(const std::string& text) {
    std::string error;
    auto s = parseSignature(text, &error);
    EXPECT_TRUE(s) << error;
    return s.value_or(Signature{});
  }
  fs::path package;
};

TEST_F(Minisign, VerifiesBothSignatureForms) {
  for (bool legacy : {false, true}) {
    Signature sig = signature(sign(package, "a", legacy));
    // By default minisign signs a hash of the file; with -l it signs the file's bytes.
    // Verification has to choose by this flag.
    EXPECT_EQ(sig.prehashed, !legacy);
    EXPECT_EQ(sig.trustedComment, "velmora test");
    // Nothing returned means verified, a text is the reason for refusal. The same signature is
    // checked through the file and through bytes in memory.
    EXPECT_EQ(verifyFile(key("a"), sig, package.string()), std::nullopt);
    EXPECT_EQ(verifyBytes(key("a"), sig, read(package)), std::nullopt);
  }
}

TEST_F(Minisign, RefusesAFlippedByteAnotherKeyAndAForgedComment) {
  for (bool legacy : {false, true}) {
    Signature sig = signature(sign(package, "a", legacy));
    std::string bytes = read(package);
    // One bit changes inside the padding. The signature stays as it was, so only the content check
    // can notice.
    bytes[5000] ^= 0x01;
    EXPECT_NE(verifyBytes(key("a"), sig, bytes), std::nullopt);
    EXPECT_NE(verifyBytes(key("a"), sig, read(package).substr(0, 50000)), std::nullopt);  // truncated

    // The key id stored in the signature differs from b's, which gives a message of its own
    // instead of a plain mismatch.
    auto other = verifyBytes(key("b"), sig, read(package));
    ASSERT_NE(other, std::nullopt);
    EXPECT_NE(other->find("another key"), std::string::npos) << *other;

    // The comment is covered by a second signature in the file. The package and its own signature
    // are still right here, so only the check of the comment can refuse it.
    Signature forged = sig;
    forged.trustedComment = "velmora test, timestamp changed";
    auto comment = verifyBytes(key("a"), forged, read(package));
    ASSERT_NE(comment, std::nullopt);
    EXPECT_NE(comment->find("trusted comment"), std::string::npos) << *comment;
  }
  // A signature by key b whose key id was rewritten to a's does not pass either.
  Signature byB = signature(sign(package, "b", false));
  // With the id rewritten the comparison of ids passes, so the refusal has to come from the
  // signature check itself.
  byB.keyId = key("a").keyId;
  EXPECT_NE(verifyBytes(key("a"), byB, read(package)), std::nullopt);
}

TEST_F(Minisign, ReadsTheFilesAsTextOrBase64AndRefusesOtherText) {
  std::string error;
  EXPECT_TRUE(parsePublicKey(read(dir / "a.pub"), &error));
  // sign() returns the base64 form a manifest carries; decoding it gives the plain text of the
  // .minisig file, and the parser takes both.
  EXPECT_TRUE(parseSignature(velmora::base64Decode(sign(package, "a", false)).value(), &error));
  EXPECT_FALSE(parsePublicKey("bm90IGEga2V5", &error));
  EXPECT_FALSE(parseSignature("", &error));
  // The four lines stand in the right order, but their data is far too short to hold a signature.
  EXPECT_FALSE(parseSignature(velmora::base64Encode("untrusted comment: x\nAAAA\ntrusted comment: y\nAAAA\n"), &error));
}

TEST(Installer, TellsPackagesApart) {
  // The content decides and the address only helps. An ar archive of a deb stays Deb although its
  // address ends in .rpm. The .AppImage ending counts only for an ELF file without the AppImage
  // mark, and is found in front of a query.
  EXPECT_EQ(sniffPackage(std::string("\x7f" "ELF\x02\x01\x01\x00" "AI\x02", 11), "https://u/x"), PackageKind::AppImage);
  EXPECT_EQ(sniffPackage("\x7f" "ELF plain binary", "https://u/Velmora.AppImage?x=1"), PackageKind::AppImage);
  EXPECT_EQ(sniffPackage("\x7f" "ELF plain binary", "https://u/velmora"), PackageKind::None);
  EXPECT_EQ(sniffPackage("!<arch>\ndebian-binary   ", "https://u/x.rpm"), PackageKind::Deb);
  EXPECT_EQ(sniffPackage("\xed\xab\xee\xdb\x03\x00", "https://u/x.deb"), PackageKind::Rpm);
  EXPECT_EQ(sniffPackage("<html>", "https://u/x.deb"), PackageKind::None);
  // A non-empty first argument wins over the AppImage path in the second; with an empty one that
  // path makes it an AppImage.
  EXPECT_EQ(installedKind("deb", "/tmp/x.AppImage", "/usr/bin/x"), PackageKind::Deb);
  EXPECT_EQ(installedKind("", "/tmp/x.AppImage", "/usr/bin/x"), PackageKind::AppImage);
  // The first path is taken when it is not empty, otherwise the second.
  EXPECT_EQ(appImageTarget("", "/opt/Velmora.AppImage"), "/opt/Velmora.AppImage");
  EXPECT_EQ(appImageTarget("/t/x", "/opt/Velmora.AppImage"), "/t/x");
}

// The first 64 bytes of an ELF64 little-endian file with the AppImage mark: type and machine set.
std::string elfHead(unsigned type, unsigned machine, char elfClass = 2) {
  std::string head(64, '\0');
  head.replace(0, 11, std::string("\x7f" "ELF\x02\x01\x01\x00" "AI\x02", 11));
  // Byte 4 of an ELF header is the class: 2 for 64-bit, 1 for 32-bit.
  head[4] = elfClass;
  // The type sits at offset 16 and the machine at 18, both with the low byte first. Only the low
  // byte of the type is set, which is enough for the small values used. Machine 183 is 0xb7 and
  // becomes the bytes b7 00.
  head[16] = static_cast<char>(type);
  head[18] = static_cast<char>(machine & 0xff);
  head[19] = static_cast<char>(machine >> 8);
  return head;
}

TEST(Installer, RefusesAnAppImageThisMachineCannotRun) {
  // Machine 62 is x86-64. Type 2 is a fixed-address executable and type 3 a shared object, the
  // form position-independent executables have, so both must pass.
  EXPECT_EQ(appImageProblem(elfHead(2, 62)), std::nullopt);
  EXPECT_EQ(appImageProblem(elfHead(3, 62)), std::nullopt);
  // The head cut to 20 bytes still holds type and machine, yet is refused because the header is
  // incomplete. The script is 68 bytes long, so it fails for its missing ELF mark and not for its
  // length.
  struct Case {
    std::string head;
    const char* says;
  } cases[] = {
      {elfHead(2, 183), "another processor"},        // an aarch64 build
      {elfHead(2, 62, 1), "another processor"},      // 32-bit
      {elfHead(1, 62), "not an executable"},         // a relocatable object
      {elfHead(4, 62), "not an executable"},         // a core dump
      {elfHead(2, 62).substr(0, 20), "no ELF header"},  // cut short
      {"#!/bin/sh\necho hi\n" + std::string(50, ' '), "no ELF header"},
  };
  for (const auto& c : cases) {
    auto problem = appImageProblem(c.head);
    // Stops here if no problem was reported, since the next line reads the optional.
    ASSERT_TRUE(problem) << c.says;
    EXPECT_NE(problem->find(c.says), std::string::npos) << *problem;
  }
}

TEST(Installer, AcceptsOnlyPackagesOfThisArchitecture) {
  // Packages marked all or noarch hold nothing bound to a processor and pass on each system.
  EXPECT_EQ(architectureProblem(PackageKind::Deb, "amd64"), std::nullopt);
  EXPECT_EQ(architectureProblem(PackageKind::Deb, "all"), std::nullopt);
  EXPECT_EQ(architectureProblem(PackageKind::Rpm, "x86_64"), std::nullopt);
  EXPECT_EQ(architectureProblem(PackageKind::Rpm, "noarch"), std::nullopt);
  EXPECT_EQ(architectureProblem(PackageKind::Deb, "arm64"),
            "The update package is for another architecture (arm64), this system is amd64");
  // Each tool's own names: an rpm's "amd64" is no x86_64, a deb's "x86_64" no amd64.
  EXPECT_NE(architectureProblem(PackageKind::Rpm, "amd64"), std::nullopt);
  EXPECT_NE(architectureProblem(PackageKind::Deb, "x86_64"), std::nullopt);
  EXPECT_NE(architectureProblem(PackageKind::Deb, "noarch"), std::nullopt);
}

// A fake privilege prompt on PATH records its arguments and exits with the status the test sets.
class PrivilegePrompt : public TempDirTest {
 protected:
  void SetUp() override {
    TempDirTest::SetUp();
    // The script writes one argument per line. "$@" leaves out the script's own name, so the log
    // starts with the package tool and not with pkexec. The log path and the exit status reach it
    // through the environment.
    write(dir / "bin" / "pkexec", "#!/bin/sh\nprintf '%s\\n' \"$@\" > \"$FAKE_PKEXEC_LOG\"\nexit \"$FAKE_PKEXEC_STATUS\"\n");
    ::chmod((dir / "bin" / "pkexec").c_str(), 0755);
    // The old PATH is kept behind the fake folder, so other tools are still found, and is stored
    // for TearDown.
    const char* path = std::getenv("PATH");
    savedPath = path ? path : "";
    ::setenv("PATH", ((dir / "bin").string() + ":" + savedPath).c_str(), 1);
    ::setenv("FAKE_PKEXEC_LOG", (dir / "argv").c_str(), 1);
  }
  // The environment belongs to the whole process, so PATH must be put back or later tests would
  // look in a deleted folder first.
  void TearDown() override {
    ::setenv("PATH", savedPath.c_str(), 1);
    TempDirTest::TearDown();
  }
  // Goes through the real steps in order: build the command, run it, turn its status into a
  // result. argv[0] is the prompt, so argv[1] is the tool named in a failure text. A negative
  // status means the command did not run.
  std::optional<std::string> install(PackageKind kind, const std::string& file, int status, bool apt) {
    ::setenv("FAKE_PKEXEC_STATUS", std::to_string(status).c_str(), 1);
    auto argv = privilegedInstallCommand(kind, file, apt);
    std::string error;
    int rc = runAndWait(argv, &error);
    EXPECT_GE(rc, 0) << error;
    return privilegedInstallResult(rc, argv[1]);
  }
  std::string savedPath;
};

TEST_F(PrivilegePrompt, RunsThePackageToolBehindThePrompt) {
  // The apt flag chooses between apt-get and dpkg for a deb. For an rpm the command is rpm even
  // with the flag set.
  EXPECT_EQ(install(PackageKind::Deb, "/tmp/u/update.deb", 0, true), std::nullopt);
  EXPECT_EQ(read(dir / "argv"), "apt-get\ninstall\n-y\n--allow-downgrades\n/tmp/u/update.deb\n");
  EXPECT_EQ(install(PackageKind::Deb, "/tmp/u/update.deb", 0, false), std::nullopt);
  EXPECT_EQ(read(dir / "argv"), "dpkg\n-i\n/tmp/u/update.deb\n");
  EXPECT_EQ(install(PackageKind::Rpm, "/tmp/u/update.rpm", 0, true), std::nullopt);
  EXPECT_EQ(read(dir / "argv"), "rpm\n-U\n--replacepkgs\n/tmp/u/update.rpm\n");
}

TEST_F(PrivilegePrompt, ARefusedPromptIsAnAuthenticationFailure) {
  // pkexec itself exits with 126 when the dialog is dismissed and 127 when authorisation fails.
  // Other statuses come from the tool it started, so 100 is reported as apt-get's.
  EXPECT_EQ(install(PackageKind::Deb, "/tmp/u/update.deb", 126, true), "Authentication failed or was cancelled");
  EXPECT_EQ(install(PackageKind::Rpm, "/tmp/u/update.rpm", 127, true), "Authentication failed or was cancelled");
  auto failed = install(PackageKind::Deb, "/tmp/u/update.deb", 100, true);
  ASSERT_TRUE(failed);
  EXPECT_NE(failed->find("apt-get exited with status 100"), std::string::npos) << *failed;
}

class Replace : public TempDirTest {};

TEST_F(Replace, MovesTheNewFileOverTheOld) {
  write(dir / "app.AppImage", "old");
  write(dir / ".stage" / "new", "new");
  // The file is moved, not copied, so the staged one must be gone afterwards. The result must also
  // be executable by its owner, or the new AppImage could not be started.
  EXPECT_EQ(replaceFile((dir / ".stage" / "new").string(), (dir / "app.AppImage").string()), std::nullopt);
  EXPECT_EQ(read(dir / "app.AppImage"), "new");
  EXPECT_FALSE(fs::exists(dir / ".stage" / "new"));
  EXPECT_EQ(fs::status(dir / "app.AppImage").permissions() & fs::perms::owner_exec, fs::perms::owner_exec);
  // When the new file is missing the call returns a problem, and the installed file must stay
  // untouched.
  EXPECT_NE(replaceFile((dir / "missing").string(), (dir / "app.AppImage").string()), std::nullopt);
  EXPECT_EQ(read(dir / "app.AppImage"), "new");
}
