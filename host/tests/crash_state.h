// The state files written by the crash writer: generation g is a multi-megabyte JSON document
// whose every byte follows from g, so a reader can tell a whole file of one generation from a mix.
#pragma once

#include <cstdint>
#include <string>

namespace velmora::crashtest {

inline std::string stateOfGeneration(std::uint64_t generation, std::size_t payloadBytes) {
  std::string out = "{\n  \"version\": 1,\n  \"generation\": " + std::to_string(generation) + ",\n  \"payload\": \"";
  out.reserve(out.size() + payloadBytes + 8);
  std::uint64_t x = generation * 0x9E3779B97F4A7C15ull + 1;
  static const char kAlphabet[] = "abcdefghijklmnopqrstuvwxyz0123456789";
  for (std::size_t i = 0; i < payloadBytes; ++i) {
    x ^= x << 13;
    x ^= x >> 7;
    x ^= x << 17;
    out += kAlphabet[x % 36];
  }
  out += "\"\n}";
  return out;
}

// What the writer's pieced mode writes: generation g's own head, then the payload of generation 0,
// which every write after a process's first takes from the file the write before made.
struct PiecedState {
  std::string head;
  std::string payload;
};

inline PiecedState piecedStateOfGeneration(std::uint64_t generation, std::size_t payloadBytes) {
  std::string base = stateOfGeneration(0, payloadBytes);
  const std::size_t cut = base.find("\"payload\"");
  return {"{\n  \"version\": 1,\n  \"generation\": " + std::to_string(generation) + ",\n  ", base.substr(cut)};
}

}  // namespace velmora::crashtest
