// A process killed with SIGKILL while it replaces a multi-megabyte state file, 120 times at random
// moments: the file is always a whole generation, the last one reported committed or the next.
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <random>
#include <string>
#include <thread>

#include "core/files/atomic_file.h"
#include "crash_state.h"
#include "fs_fixture.h"

namespace fs = std::filesystem;
using velmora::crashtest::stateOfGeneration;

namespace {

constexpr std::size_t kPayload = 4 << 20;
constexpr int kRounds = 120;

struct Writer {
  pid_t pid = -1;
  int out = -1;
};

Writer startWriter(const fs::path& target, std::uint64_t first, bool pieced) {
  int fds[2];
  if (::pipe(fds) != 0) return {};
  pid_t pid = ::fork();
  if (pid == 0) {
    ::dup2(fds[1], STDOUT_FILENO);
    ::close(fds[0]);
    ::close(fds[1]);
    std::string gen = std::to_string(first), bytes = std::to_string(kPayload);
    if (pieced) ::execl(VELMORA_CRASH_WRITER, VELMORA_CRASH_WRITER, target.c_str(), gen.c_str(), bytes.c_str(), "pieces", nullptr);
    else ::execl(VELMORA_CRASH_WRITER, VELMORA_CRASH_WRITER, target.c_str(), gen.c_str(), bytes.c_str(), nullptr);
    ::_exit(127);
  }
  ::close(fds[1]);
  return {pid, fds[0]};
}

// Blocks until the writer announces its first replace, so kill moments are measured from there
// and not from the writer's start-up, whose length depends on the machine's load.
std::string awaitReady(int fd) {
  std::string text;
  char c;
  while (!text.ends_with("ready\n") && ::read(fd, &c, 1) == 1) text += c;
  return text;
}

// Blocks until the writer prints one more whole line (a committed generation).
std::string awaitLine(int fd) {
  std::string text;
  char c;
  while (!text.ends_with("\n") && ::read(fd, &c, 1) == 1) text += c;
  return text;
}

bool hasTemporaryFile(const fs::path& dir) {
  for (const auto& e : fs::directory_iterator(dir))
    if (e.path().filename().string().rfind(".session.json.velmora-", 0) == 0) return true;
  return false;
}

// Polls until a replace has its temporary file open (at most 20 s).
bool awaitTemporaryFile(const fs::path& dir) {
  auto until = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  while (std::chrono::steady_clock::now() < until) {
    if (hasTemporaryFile(dir)) return true;
    std::this_thread::sleep_for(std::chrono::microseconds(100));
  }
  return false;
}

// Everything the writer printed before it died.
std::string drain(int fd) {
  std::string text;
  char buf[4096];
  for (ssize_t n; (n = ::read(fd, buf, sizeof buf)) > 0;) text.append(buf, static_cast<std::size_t>(n));
  ::close(fd);
  return text;
}

// The last whole line holding a number is the writer's last committed generation.
long long lastCommitted(const std::string& printed) {
  long long last = -1;
  std::size_t start = 0;
  for (std::size_t end; (end = printed.find('\n', start)) != std::string::npos; start = end + 1) {
    std::string line = printed.substr(start, end - start);
    if (!line.empty() && line.find_first_not_of("0123456789") == std::string::npos) last = std::stoll(line);
  }
  return last;
}

long long generationOf(const std::string& text) {
  const std::string key = "\"generation\": ";
  std::size_t at = text.find(key);
  if (at == std::string::npos) return -1;
  return std::atoll(text.c_str() + at + key.size());
}

bool removeLeftovers(const fs::path& dir) {
  bool found = false;
  for (const auto& e : fs::directory_iterator(dir)) {
    if (e.path().filename().string().rfind(".session.json.velmora-", 0) == 0) {
      fs::remove(e.path());
      found = true;
    }
  }
  return found;
}

// The writer's whole text of a generation, in either mode.
std::string expectedOf(long long generation, bool pieced) {
  if (!pieced) return stateOfGeneration(static_cast<std::uint64_t>(generation), kPayload);
  velmora::crashtest::PiecedState state = velmora::crashtest::piecedStateOfGeneration(static_cast<std::uint64_t>(generation), kPayload);
  return state.head + state.payload;
}

}  // namespace

// false: whole replaces; true: pieced writes, most of them copying the payload from the file before.
class AtomicCrashTest : public TempDirTest, public ::testing::WithParamInterface<bool> {};

INSTANTIATE_TEST_SUITE_P(Writes, AtomicCrashTest, ::testing::Values(false, true),
                         [](const ::testing::TestParamInfo<bool>& info) { return info.param ? "Pieced" : "Whole"; });

TEST_P(AtomicCrashTest, AKillDuringAReplaceLeavesTheOldOrTheNewWholeFile) {
  const bool pieced = GetParam();
  const fs::path target = dir / "session.json";
  ASSERT_EQ(velmora::atomicReplace(target, expectedOf(0, pieced)), std::nullopt);

  // Kill moments are chosen by what the writer is doing, not by a clock, so the test hits open
  // replaces however fast or loaded the machine is: every other round kills as soon as the
  // temporary file of a replace exists, the others right after a replace was committed.
  std::mt19937 random(20261220);
  std::uniform_int_distribution<int> pause(0, 2000);

  long long onDisk = 0;
  int interrupted = 0, advanced = 0;
  for (int round = 0; round < kRounds; ++round) {
    Writer w = startWriter(target, static_cast<std::uint64_t>(onDisk + 1), pieced);
    ASSERT_GT(w.pid, 0);
    std::string printed = awaitReady(w.out);
    if (round % 2 == 0)
      ASSERT_TRUE(awaitTemporaryFile(dir)) << "the writer never opened a replace";
    else
      printed += awaitLine(w.out);
    std::this_thread::sleep_for(std::chrono::microseconds(pause(random)));
    ::kill(w.pid, SIGKILL);
    int status = 0;
    ::waitpid(w.pid, &status, 0);
    ASSERT_TRUE(WIFSIGNALED(status)) << "the writer ended on its own, status " << status;
    long long committed = lastCommitted(printed + drain(w.out));
    long long before = committed < 0 ? onDisk : committed;

    std::string text = read(target);
    long long found = generationOf(text);
    SCOPED_TRACE("round " + std::to_string(round) + ", committed " + std::to_string(before) + ", file " + std::to_string(found));
    ASSERT_TRUE(found == before || found == before + 1);
    const std::string expected = expectedOf(found, pieced);
    ASSERT_EQ(text.size(), expected.size());
    ASSERT_TRUE(text == expected) << "the file mixes generations";

    if (removeLeftovers(dir)) ++interrupted;
    if (found > onDisk) ++advanced;
    onDisk = found;
  }
  // The kills must have hit open replaces (a temporary file left behind), and files must have moved on.
  EXPECT_GE(interrupted, kRounds / 10) << "kills that hit a replace in progress: " << interrupted;
  EXPECT_GE(advanced, kRounds / 10) << "rounds in which a new file was committed: " << advanced;
  std::printf("atomic crash test (%s): %d rounds, %d killed inside a replace, %d committed a new file\n", pieced ? "pieced" : "whole", kRounds, interrupted,
              advanced);
}
