#include "core/files/path_scope.h"

#include "core/files/path_within.h"

#include <sys/stat.h>
#include <unistd.h>

#include <deque>

namespace fs = std::filesystem;

namespace velmora {

PathScope::PathScope(fs::path root) : root_(std::move(root)) {}

void PathScope::grant(const fs::path& path, bool tree) {
  if (!path.is_absolute()) return;
  std::lock_guard lock(mutex_);
  grants_.push_back({path, tree});
}

std::optional<fs::path> PathScope::resolve(const fs::path& absolute, bool followFinal) {
  if (!absolute.is_absolute()) return std::nullopt;
  std::deque<std::string> queue;
  for (const auto& part : absolute.lexically_normal()) queue.push_back(part.string());
  fs::path result = "/";
  int links = 0;
  bool existing = true;  // once a component is missing, the rest is appended lexically
  while (!queue.empty()) {
    std::string part = std::move(queue.front());
    queue.pop_front();
    if (part.empty() || part == "/" || part == ".") continue;
    if (part == "..") {
      result = result.parent_path();
      continue;
    }
    fs::path candidate = result / part;
    if (!existing || (queue.empty() && !followFinal)) {
      result = candidate;
      continue;
    }
    struct stat st;
    if (::lstat(candidate.c_str(), &st) != 0) {
      existing = false;
      result = candidate;
      continue;
    }
    if (S_ISLNK(st.st_mode)) {
      if (++links > 40) return std::nullopt;
      std::string target(static_cast<size_t>(st.st_size > 0 ? st.st_size : 256) + 1, '\0');
      ssize_t n = ::readlink(candidate.c_str(), target.data(), target.size());
      if (n < 0) return std::nullopt;
      target.resize(static_cast<size_t>(n));
      fs::path t(target);
      if (t.is_absolute()) result = "/";
      std::deque<std::string> parts;
      for (const auto& p : t) parts.push_back(p.string());
      queue.insert(queue.begin(), parts.begin(), parts.end());
      continue;
    }
    result = candidate;
  }
  return result;
}

bool PathScope::within(const fs::path& path, const fs::path& root) { return pathWithin(path, root); }

PathScope::Result PathScope::check(std::string_view text, bool followFinal) const {
  Result r;
  std::string shown(text);
  if (text.empty() || text.find('\0') != std::string_view::npos || !fs::path(shown).is_absolute()) {
    r.error = "Access denied: " + shown + " is not an absolute path";
    return r;
  }
  auto resolved = resolve(fs::path(shown), followFinal);
  if (!resolved) {
    r.error = "Access denied: " + shown + " cannot be resolved";
    return r;
  }
  auto allowed = [&](const fs::path& base, bool tree) {
    auto b = resolve(base);
    if (!b) return false;
    return tree ? within(*resolved, *b) : *resolved == *b;
  };
  bool ok = allowed(root_, true);
  if (!ok) {
    std::lock_guard lock(mutex_);
    for (const auto& g : grants_)
      if ((ok = allowed(g.path, g.tree))) break;
  }
  if (!ok) {
    r.error = "Access denied: " + shown + " is outside the allowed folders";
    return r;
  }
  r.ok = true;
  r.resolved = std::move(*resolved);
  return r;
}

}  // namespace velmora
