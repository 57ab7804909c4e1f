// Generates a large RMaps-layout sqlitedb of random tile blobs and measures the offline map store on it:
// open + recognition, memory added by an open map, one-tile read latency, tiles per second.
//   velmora-offline-bench [size (default 4G; K/M/G suffixes)] [folder for the file (default $TMPDIR)]
#include <fcntl.h>
#include <sqlite3.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "core/offline/offline_map.h"

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;
using velmora::offline::OfflineMap;
using velmora::offline::Tile;

namespace {

// Zoom 14 is stored as z = 17 − 14 = 3, the literal in generate's SQL, so changing kZoom means
// changing that literal and the info row too.
constexpr int kZoom = 14;
constexpr int kX0 = 9900, kY0 = 5120;  // around Moscow at zoom 14
// generate draws each size from kMinTile up to, but not including, kMaxTile, so the mean is about
// (8192 + 40960) / 2 = 24576 bytes.
constexpr std::size_t kMinTile = 8 << 10, kMaxTile = 40 << 10;  // JPEG satellite tiles are about this size

// strtod reads the leading number and the first character after it picks the multiplier: "1.5G"
// gives 1610612736, "4GB" counts as "4G", and an unknown suffix leaves plain bytes. Text with no
// number gives 0, for which generate writes no tile and main stops.
std::uint64_t parseSize(const char* text) {
  char* end = nullptr;
  double v = std::strtod(text, &end);
  switch (end && *end ? *end : ' ') {
    case 'K': case 'k': v *= 1024; break;
    case 'M': case 'm': v *= 1024 * 1024; break;
    case 'G': case 'g': v *= 1024.0 * 1024 * 1024; break;
    default: break;
  }
  return std::uint64_t(v);
}

double ms(Clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); }

struct Memory {
  long rssKiB = 0, pssKiB = 0;
};
// The kernel's lines look like "Rss:   1234 kB"; atol starts after the four-character label, skips
// the blanks and stops at the unit. If the file cannot be read, both figures stay 0.
Memory memory() {
  Memory m;
  std::ifstream in("/proc/self/smaps_rollup");
  std::string line;
  while (std::getline(in, line)) {
    if (line.starts_with("Rss:")) m.rssKiB = std::atol(line.c_str() + 4);
    else if (line.starts_with("Pss:")) m.pssKiB = std::atol(line.c_str() + 4);
  }
  return m;
}

// Drops the file's pages from the page cache, so the next open and reads come from the disk.
void dropFromPageCache(const fs::path& file) {
  // POSIX_FADV_DONTNEED leaves dirty pages in place, so fdatasync has to write them out first.
  // Length 0 means up to the end of the file.
  int fd = ::open(file.c_str(), O_RDONLY);
  if (fd < 0) return;
  ::fdatasync(fd);
  ::posix_fadvise(fd, 0, 0, POSIX_FADV_DONTNEED);
  ::close(fd);
}

// Tiles in an almost square block at zoom 14, stored at 17 − 14 with s = 0 as RMaps writes them.
int generate(const fs::path& file, std::uint64_t bytes, int& side) {
  // Returns the number of tiles written, or -1 on an SQLite error; `side` receives the edge of the
  // block, which the read functions need to find the tiles again.
  sqlite3* db = nullptr;
  if (sqlite3_open(file.c_str(), &db) != SQLITE_OK) return -1;
  // The file is thrown away after the run, so the journal and syncs are given up for speed. BEGIN
  // puts all inserts in one transaction; otherwise each would commit on its own.
  sqlite3_exec(db,
               "PRAGMA journal_mode=OFF; PRAGMA synchronous=OFF;"
               "CREATE TABLE tiles (x int, y int, z int, s int, image blob, PRIMARY KEY (x,y,z,s));"
               "CREATE TABLE info (maxzoom Int, minzoom Int); INSERT INTO info VALUES (3, 3);"
               "CREATE TABLE android_metadata (locale TEXT); BEGIN;",
               nullptr, nullptr, nullptr);
  // For 4 GiB this is 4294967296 / 24576 = 174762 tiles, whose root of about 418.05 rounds up to a
  // side of 419. The minimum of 1 keeps side above zero, since readRandom divides by it.
  const std::uint64_t count = std::max<std::uint64_t>(1, bytes / ((kMinTile + kMaxTile) / 2));
  side = int(std::ceil(std::sqrt(double(count))));
  sqlite3_stmt* insert = nullptr;
  sqlite3_prepare_v2(db, "INSERT INTO tiles (x, y, z, s, image) VALUES (?, ?, 3, 0, ?)", -1, &insert, nullptr);
  // The fixed seed makes runs with the same size argument store the same tiles.
  std::mt19937_64 rng(14);
  std::vector<std::uint64_t> blob(kMaxTile / 8);
  std::uint64_t written = 0;
  int n = 0;
  // Tiles go in column by column until the byte target is met, so the last columns may be short or
  // absent. Tile number k therefore lies at column k / side, row k % side, and readRandom relies
  // on this order.
  for (int x = 0; x < side && written < bytes; ++x)
    for (int y = 0; y < side && written < bytes; ++y) {
      const std::size_t size = kMinTile + rng() % (kMaxTile - kMinTile);
      for (auto& w : blob) w = rng();
      reinterpret_cast<unsigned char*>(blob.data())[0] = 0xFF;  // a JPEG signature
      reinterpret_cast<unsigned char*>(blob.data())[1] = 0xD8;
      reinterpret_cast<unsigned char*>(blob.data())[2] = 0xFF;
      sqlite3_bind_int(insert, 1, kX0 + x);
      sqlite3_bind_int(insert, 2, kY0 + y);
      // SQLITE_STATIC makes SQLite use the buffer without copying it, so blob must stay unchanged
      // until sqlite3_step has returned.
      sqlite3_bind_blob(insert, 3, blob.data(), int(size), SQLITE_STATIC);
      if (sqlite3_step(insert) != SQLITE_DONE) return -1;
      // A stepped statement must be reset before new values can be bound to it.
      sqlite3_reset(insert);
      written += size;
      ++n;
    }
  sqlite3_finalize(insert);
  sqlite3_exec(db, "COMMIT;", nullptr, nullptr, nullptr);
  sqlite3_close(db);
  return n;
}

// The median and p99 are milliseconds for single calls; perSecond comes from the wall time of the
// whole loop.
struct Latency {
  double median = 0, p99 = 0, perSecond = 0;
  int missing = 0;
};

// The seed alone fixes the positions, so two calls with equal arguments read the same tiles in the
// same order. `tiles`, `side` and `reads` must be above zero.
Latency readRandom(OfflineMap& map, int tiles, int side, int reads, unsigned seed) {
  std::mt19937 rng(seed);
  std::vector<double> times;
  times.reserve(reads);
  Latency l;
  const auto start = Clock::now();
  for (int i = 0; i < reads; ++i) {
    // Undoes the order of generate: with side 419, k = 1000 is column 2, row 162. Drawing k below
    // `tiles` avoids the unfilled end of the block.
    const int k = int(rng() % unsigned(tiles));
    const auto t0 = Clock::now();
    const Tile t = map.tile(kZoom, kX0 + k / side, kY0 + k % side);
    times.push_back(ms(Clock::now() - t0));
    if (t.status != Tile::Status::Found) ++l.missing;
  }
  l.perSecond = reads / (ms(Clock::now() - start) / 1000);
  std::sort(times.begin(), times.end());
  // With 20000 reads the sorted list is taken at index 10000 for the median and at 19800 for p99.
  l.median = times[times.size() / 2];
  l.p99 = times[std::min(times.size() - 1, times.size() * 99 / 100)];
  return l;
}

// A 1600 × 1000 view (5 tile rows with the partial ones) moved one tile at a time along its rows:
// each step reads the newly visible column, as the map asks for them.
double panTilesPerSecond(OfflineMap& map, int side, int& read) {
  const int rows = 5;
  read = 0;
  const auto start = Clock::now();
  // Only full bands of five rows are read: with side 419, 83 bands cover 415 rows and the last
  // four are left out. A side below 5 gives no band and a result of 0 tiles.
  for (int band = 0; band + rows <= side; band += rows)
    for (int x = 0; x < side; ++x)
      for (int y = band; y < band + rows; ++y) {
        if (map.tile(kZoom, kX0 + x, kY0 + y).status == Tile::Status::Found) ++read;
      }
  return read / (ms(Clock::now() - start) / 1000);
}

}  // namespace

int main(int argc, char** argv) {
  const std::uint64_t bytes = parseSize(argc > 1 ? argv[1] : "4G");
  const fs::path folder = argc > 2 ? fs::path(argv[2]) : fs::temp_directory_path();
  // The process id keeps the files of simultaneous runs apart.
  const fs::path file = folder / ("velmora-offline-bench-" + std::to_string(::getpid()) + ".sqlitedb");

  auto t0 = Clock::now();
  int side = 0;
  const int tiles = generate(file, bytes, side);
  if (tiles <= 0) {
    std::fprintf(stderr, "cannot write %s\n", file.c_str());
    fs::remove(file);
    return 1;
  }
  std::printf("offline-map: generated %s, %.2f GiB, %d tiles at zoom %d in %.1f s\n", file.c_str(),
              double(fs::file_size(file)) / (1 << 30), tiles, kZoom, ms(Clock::now() - t0) / 1000);

  dropFromPageCache(file);
  // Sampled after generation, so memory the generator left behind is in the baseline and not
  // charged to the open.
  const Memory before = memory();
  t0 = Clock::now();
  auto opened = OfflineMap::open(file);
  const double openMs = ms(Clock::now() - t0);
  const Memory afterOpen = memory();
  if (!opened.map) {
    std::fprintf(stderr, "open failed: %s %s\n", velmora::offline::openErrorText(opened.error), opened.detail.c_str());
    fs::remove(file);
    return 1;
  }
  OfflineMap& map = *opened.map;
  const auto& info = map.info();
  std::printf("  open + recognition (file not in the page cache): %.1f ms; zoom %d-%d, %s, mime %s\n", openMs,
              info.minZoom, info.maxZoom,
              info.zoomStorage == velmora::offline::ZoomStorage::Inverted ? "17 - zoom" : "plain zoom", info.mime.c_str());
  std::printf("  memory added by the open: RSS %+ld KiB, PSS %+ld KiB\n", afterOpen.rssKiB - before.rssKiB,
              afterOpen.pssKiB - before.pssKiB);

  const int reads = 20000;
  const Latency cold = readRandom(map, tiles, side, reads, 1);
  // The same seed repeats the first pass, so the difference between the two shows what caching
  // saves.
  const Latency warm = readRandom(map, tiles, side, reads, 1);
  const Memory afterReads = memory();
  std::printf("  one tile, %d random positions, first pass: median %.3f ms, p99 %.3f ms, %.0f tiles/s%s\n", reads,
              cold.median, cold.p99, cold.perSecond, cold.missing ? " (MISSING TILES)" : "");
  std::printf("  one tile, the same positions again:        median %.3f ms, p99 %.3f ms, %.0f tiles/s\n", warm.median,
              warm.p99, warm.perSecond);
  std::printf("  memory after the reads: RSS %+ld KiB, PSS %+ld KiB over before the open\n",
              afterReads.rssKiB - before.rssKiB, afterReads.pssKiB - before.pssKiB);

  // The random passes have filled the page cache again, so it is emptied once more before panning.
  dropFromPageCache(file);
  int panned = 0;
  const double pan = panTilesPerSecond(map, side, panned);
  std::printf("  panning at zoom %d over the whole map (%d tiles, file not in the page cache): %.0f tiles/s\n", kZoom,
              panned, pan);

  // Several workers on one map: calls are serialised by the map's mutex.
  const int threads = 4;
  // Atomic because each worker adds its count of found tiles when it finishes, possibly at the
  // same moment as another.
  std::atomic<long> done{0};
  std::vector<std::thread> pool;
  t0 = Clock::now();
  for (int t = 0; t < threads; ++t)
    pool.emplace_back([&, t] { done += reads / threads - readRandom(map, tiles, side, reads / threads, 100 + t).missing; });
  // The workers hold references to main's locals, and `done` is complete only after the last join.
  for (auto& t : pool) t.join();
  std::printf("  %d threads on one map, random positions (warm): %.0f tiles/s\n", threads,
              double(done) / (ms(Clock::now() - t0) / 1000));

  // Closes the map before its file is deleted; the reference `map` must not be used from here on.
  opened.map.reset();
  fs::remove(file);
  return 0;
}
