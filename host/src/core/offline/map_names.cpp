/*
 * Turns arbitrary text into usable map file names and decides whether a path may be opened as a
 * map. Naming runs through split, which yields a cleaned base and an accepted extension; the
 * sanitising function joins the two, and the unique-name functions put a number between them until
 * the name is free. Path checking cleans nothing: it resolves both path and folder, compares them,
 * and returns either the resolved path or an error. Both jobs share one extension list through
 * accepted.
 */
#include "core/offline/map_names.h"

#include "core/files/path_within.h"

#include <array>
#include <cstdint>
#include <system_error>

namespace velmora::offline {

namespace fs = std::filesystem;

namespace {

constexpr std::array<const char*, 3> kExtensions = {"sqlitedb", "mbtiles", "rmap"};
constexpr std::size_t kMaxBaseBytes = 200;  // leaves room for "_NNNN.sqlitedb" under NAME_MAX

bool accepted(const std::string& ext) {
  for (const char* e : kExtensions)
    if (ext == e) return true;
  return false;
}

// Length of the UTF-8 sequence at s[i], or 0 when it is not well formed.
std::size_t utf8Length(std::string_view s, std::size_t i, std::uint32_t& cp) {
  const unsigned char c = s[i];
  std::size_t n;
  if (c < 0x80) return cp = c, 1;
  if ((c & 0xE0) == 0xC0) n = 2, cp = c & 0x1F;
  else if ((c & 0xF0) == 0xE0) n = 3, cp = c & 0x0F;
  else if ((c & 0xF8) == 0xF0) n = 4, cp = c & 0x07;
  else return 0;
  if (i + n > s.size()) return 0;
  for (std::size_t k = 1; k < n; ++k) {
    const unsigned char d = s[i + k];
    if ((d & 0xC0) != 0x80) return 0;
    cp = (cp << 6) | (d & 0x3F);
  }
  // Indexed by sequence length, this rejects overlong forms: C0 AF would decode to '/' (0x2F), but
  // 0x2F is below the two-byte minimum 0x80, so it counts as malformed.
  static constexpr std::uint32_t kMin[] = {0, 0, 0x80, 0x800, 0x10000};
  if (cp < kMin[n] || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return 0;
  return n;
}

// White space as JavaScript's \s knows it.
bool isSpace(std::uint32_t cp) {
  return cp == ' ' || (cp >= 0x09 && cp <= 0x0D) || cp == 0xA0 || cp == 0x1680 || (cp >= 0x2000 && cp <= 0x200A) ||
         cp == 0x2028 || cp == 0x2029 || cp == 0x202F || cp == 0x205F || cp == 0x3000 || cp == 0xFEFF;
}

bool isReplaced(std::uint32_t cp) {
  return cp < 0x20 || cp == '<' || cp == '>' || cp == ':' || cp == '"' || cp == '/' || cp == '\\' || cp == '|' ||
         cp == '?' || cp == '*';
}

std::string_view lastComponent(std::string_view name) {
  const auto cut = name.find_last_of("/\\");
  return cut == std::string_view::npos ? name : name.substr(cut + 1);
}

struct Parts {
  std::string base, ext;
};

Parts split(std::string_view name) {
  std::string_view file = lastComponent(name);
  if (file.empty()) file = "map.sqlitedb";
  std::string ext = mapExtension(file);
  // Without a usable extension the whole file name is the base. "a.zip" still gives base "a", and
  // its extension is then replaced, making "a.sqlitedb".
  std::string_view rawBase = ext.empty() ? file : file.substr(0, file.size() - ext.size() - 1);
  if (!accepted(ext)) ext = "sqlitedb";

  // Replace, then collapse white space to single spaces.
  std::string base;
  bool inSpace = false;
  for (std::size_t i = 0; i < rawBase.size();) {
    std::uint32_t cp = 0;
    std::size_t n = utf8Length(rawBase, i, cp);
    // Replacement is tested before white space, so a tab becomes "_" and not a space.
    if (n == 0 || isReplaced(cp)) {
      // A malformed sequence advances by one byte only, so decoding resumes at the very next byte
      // and no valid character is swallowed.
      n = n == 0 ? 1 : n;
      base += '_';
      inSpace = false;
    } else if (isSpace(cp)) {
      if (!inSpace) base += ' ';
      inSpace = true;
    } else {
      base.append(rawBase.substr(i, n));
      inSpace = false;
    }
    i += n;
  }
  // Trim spaces, then outer dots.
  auto trim = [&](char c) {
    const auto a = base.find_first_not_of(c);
    if (a == std::string::npos) return base.clear();
    base = base.substr(a, base.find_last_not_of(c) - a + 1);
  };
  trim(' ');
  trim('.');
  if (base.size() > kMaxBaseBytes) {
    // Steps back over continuation bytes so the cut falls between characters: with a two-byte
    // letter at bytes 199 and 200, base[200] is a continuation byte and the cut moves to 199.
    std::size_t cut = kMaxBaseBytes;
    while (cut > 0 && (static_cast<unsigned char>(base[cut]) & 0xC0) == 0x80) --cut;
    base.resize(cut);
  }
  if (base.empty()) base = "map";
  return {base, ext};
}

}  // namespace

std::string mapExtension(std::string_view name) {
  const auto dot = name.rfind('.');
  if (dot == std::string_view::npos || dot + 1 == name.size()) return {};
  std::string ext;
  for (char c : name.substr(dot + 1)) {
    const bool alnum = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
    if (!alnum) return {};
    ext += c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c;
  }
  return ext;
}

bool isOfflineMapFileName(std::string_view name) { return accepted(mapExtension(name)); }

std::string sanitizeOfflineMapFileName(std::string_view name) {
  const Parts p = split(name);
  return p.base + "." + p.ext;
}

std::string uniqueOfflineMapName(std::string_view name, const std::function<bool(const std::string&)>& taken) {
  const Parts p = split(name);
  std::string candidate = p.base + "." + p.ext;
  for (unsigned n = 2; taken(candidate); ++n) candidate = p.base + "_" + std::to_string(n) + "." + p.ext;
  return candidate;
}

std::string uniqueOfflineMapName(std::string_view name, const fs::path& folder) {
  return uniqueOfflineMapName(name, [&](const std::string& candidate) {
    std::error_code ec;
    // A dangling link still occupies the name.
    return fs::symlink_status(folder / candidate, ec).type() != fs::file_type::not_found;
  });
}

MapPath checkMapPath(const fs::path& folder, std::string_view text) {
  MapPath out;
  const std::string shown(text);
  // A NUL would end the path early in system calls that take C strings, so the name checked would
  // differ from the name opened.
  if (text.empty() || text.find('\0') != std::string_view::npos) {
    out.error = "Недопустимый путь карты";
    return out;
  }
  fs::path p(shown);
  if (p.is_relative()) {
    if (text.find_first_of("/\\") != std::string_view::npos || text == "." || text == "..") {
      out.error = "Карта вне папки карт: " + shown;
      return out;
    }
    p = folder / p;
  }
  std::error_code ec;
  fs::path root = fs::weakly_canonical(folder, ec);
  // If the resolved folder ends in a separator, its last component is empty; dropping it lets root
  // compare equal to the same folder resolved without the separator.
  if (!ec && !root.has_filename()) root = root.parent_path();
  if (ec) {
    out.error = "Папка карт недоступна";
    return out;
  }
  // weakly_canonical also takes a path whose last parts do not exist, so an accepted path is no
  // proof that the file is there.
  const fs::path resolved = fs::weakly_canonical(p, ec);
  if (ec) {
    out.error = "Карта вне папки карт: " + shown;
    return out;
  }
  // Inside the folder, never the folder itself.
  if (!pathWithin(resolved, root) || resolved == root) {
    out.error = "Карта вне папки карт: " + shown;
    return out;
  }
  // The extension comes from the resolved name, so a link called a.rmap that points to b.txt is
  // refused.
  if (!isOfflineMapFileName(resolved.filename().string())) {
    out.error = "Формат карты не поддерживается: ." + mapExtension(resolved.filename().string());
    return out;
  }
  out.path = resolved;
  return out;
}

}  // namespace velmora::offline
