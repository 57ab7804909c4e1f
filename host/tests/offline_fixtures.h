// Peer map files made at test time: MBTiles by GDAL's gdal_translate, the other layouts by the sqlite3
// command. A missing tool is a failure with its name, never a skip.
#pragma once

#include <filesystem>
#include <string>

namespace offline_fixtures {

// Stand-in tile bytes: a PNG signature followed by `label`, so each stored tile is recognisable.
std::string pngTile(const std::string& label);

// Runs `command` through /bin/sh; on a non-zero exit returns its combined output as the problem.
std::string run(const std::string& command);
// Empty when every tool is on PATH, else which one is missing.
std::string missingTools();

// Every fixture file in `dir`; the problem text, or empty on success.
std::string makeAll(const std::filesystem::path& dir);

// Web-map position of the single tile GDAL writes, and its bytes as stored (read back by sqlite3).
inline constexpr int kGdalZ = 5, kGdalX = 19, kGdalY = 9;
std::string storedGdalTile(const std::filesystem::path& file, std::string& problem);

}  // namespace offline_fixtures
