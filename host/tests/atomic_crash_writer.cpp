// Helper of the crash test: replaces <target> with generation <first>, <first>+1, … for ever,
// through the host's atomic replace; prints "ready" before its first replace and then each generation
// once it is committed.
#include <cstdio>
#include <cstdlib>
#include <string>

#include "core/files/atomic_file.h"
#include "crash_state.h"

int main(int argc, char** argv) {
  if (argc != 4) {
    std::fprintf(stderr, "usage: %s <target> <first-generation> <payload-bytes>\n", argv[0]);
    return 2;
  }
  const std::string target = argv[1];
  std::uint64_t generation = std::strtoull(argv[2], nullptr, 10);
  const std::size_t bytes = std::strtoull(argv[3], nullptr, 10);
  bool announced = false;
  for (;; ++generation) {
    std::string text = velmora::crashtest::stateOfGeneration(generation, bytes);
    if (!announced) {
      // Start-up is over: from here on the writer is replacing the file.
      std::printf("ready\n");
      std::fflush(stdout);
      announced = true;
    }
    if (auto error = velmora::atomicReplace(target, text)) {
      std::fprintf(stderr, "%s\n", error->c_str());
      return 1;
    }
    std::printf("%llu\n", static_cast<unsigned long long>(generation));
    std::fflush(stdout);
  }
}
