// Helper of the crash test: replaces <target> with generation <first>, <first>+1, … for ever,
// through the host's atomic replace (or, with "pieces", through pieced writes that take the payload
// from the file before); prints "ready" before its first replace and then each generation once it
// is committed.
#include <cstdio>
#include <cstdlib>
#include <string>

#include "core/files/atomic_file.h"
#include "core/files/piece_file.h"
#include "core/files/whole_file.h"
#include "crash_state.h"

int main(int argc, char** argv) {
  if (argc != 4 && !(argc == 5 && std::string(argv[4]) == "pieces")) {
    std::fprintf(stderr, "usage: %s <target> <first-generation> <payload-bytes> [pieces]\n", argv[0]);
    return 2;
  }
  const std::string target = argv[1];
  std::uint64_t generation = std::strtoull(argv[2], nullptr, 10);
  const std::size_t bytes = std::strtoull(argv[3], nullptr, 10);
  const bool pieced = argc == 5;
  velmora::PieceFiles pieces;
  bool announced = false;
  for (bool first = true;; ++generation, first = false) {
    std::string text;
    if (pieced) {
      velmora::crashtest::PiecedState state = velmora::crashtest::piecedStateOfGeneration(generation, bytes);
      text = first ? "L Dp\x01" + state.head + "\x01" + state.payload : "L Rp\x01" + state.head;
    } else {
      text = velmora::crashtest::stateOfGeneration(generation, bytes);
    }
    if (!announced) {
      // Start-up is over: from here on the writer is replacing the file.
      std::printf("ready\n");
      std::fflush(stdout);
      announced = true;
    }
    if (pieced) {
      try {
        if (pieces.write(target, text) != velmora::PieceWrite::Written) {
          std::fprintf(stderr, "pieced write refused\n");
          return 1;
        }
      } catch (const velmora::FileFailure& failure) {
        std::fprintf(stderr, "%s\n", failure.text.c_str());
        return 1;
      }
    } else if (auto error = velmora::atomicReplace(target, text)) {
      std::fprintf(stderr, "%s\n", error->c_str());
      return 1;
    }
    std::printf("%llu\n", static_cast<unsigned long long>(generation));
    std::fflush(stdout);
  }
}
