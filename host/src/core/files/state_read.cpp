/*
 * Serves a state file in two requests tied together by a token. head() reads and scans the file,
 * answers with the text minus its track entries, and keeps their byte range and offsets in held_
 * under the path; tracks() takes that record out, reopens the file and reads the range. The mutex
 * guards held_ alone, so the file reads run without it.
 */
#include "core/files/state_read.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "core/files/no_follow.h"
#include "core/files/state_layout.h"
#include "core/files/whole_file.h"

namespace velmora {

StateHead StateReads::head(const std::filesystem::path& path, std::size_t limit, std::size_t splitFrom) {
  struct stat st;
  std::string text = readWholeFile(path, limit, &st);
  StateLayout layout = scanStateLayout(text);
  StateHead answer;
  std::lock_guard<std::mutex> lock(mutex_);
  // An earlier record for this path goes even when the new answer is whole, so its token stops
  // working.
  held_.erase(path);
  if (!layout.json) {
    answer.kind = StateHead::Kind::NotJson;
    return answer;
  }
  if (!layout.split || layout.entries.empty() || layout.entries.back().second - layout.entries.front().first < splitFrom) {
    answer.text = std::move(text);
    return answer;
  }
  Held held{FileIdentity::of(st), layout.entries.front().first, layout.entries.back().second, {}};
  for (const auto& [b, e] : layout.entries) {
    if (!held.offsets.empty()) held.offsets += ',';
    // Offsets count from the first entry: entries [11,12) and [13,16) become "0,1,2,5".
    held.offsets += std::to_string(b - held.begin) + ',' + std::to_string(e - held.begin);
  }
  answer.kind = StateHead::Kind::Split;
  answer.tracks = layout.entries.size();
  answer.file = held.file.token();
  answer.text.reserve(layout.open + 1 + text.size() - layout.close);
  // Both brackets stay and everything between them goes, whitespace included.
  answer.text.append(text, 0, layout.open + 1).append(text, layout.close, std::string::npos);
  held_[path] = std::move(held);
  return answer;
}

std::optional<std::string> StateReads::tracks(const std::filesystem::path& path, const std::string& file) {
  Held held;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    auto found = held_.find(path);
    if (found == held_.end() || found->second.file.token() != file) return std::nullopt;
    // The record is taken out, so a token works once; a second request gets nullopt until head()
    // runs again.
    held = std::move(found->second);
    held_.erase(found);
  }
  int err = 0;
  Fd fd = openNoFollow(path, O_RDONLY | O_CLOEXEC, err);
  if (!fd && err == ENOENT) return std::nullopt;
  if (!fd) failFileOperation("cannot read", path, err);
  struct stat st;
  if (::fstat(fd.get(), &st) != 0) failFileOperation("cannot read", path, errno);
  // The status comes from the open descriptor, so the comparison is about the very file read
  // below.
  if (!(FileIdentity::of(st) == held.file)) return std::nullopt;
  std::string out = std::move(held.offsets);
  out += '\n';
  const std::size_t at = out.size();
  out.resize(at + (held.end - held.begin));
  std::size_t got = 0;
  while (got < held.end - held.begin) {
    ssize_t n = ::pread(fd.get(), out.data() + at + got, held.end - held.begin - got, static_cast<off_t>(held.begin + got));
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) failFileOperation("cannot read", path, errno);
    if (n == 0) return std::nullopt;  // shorter than it was: changed
    got += static_cast<std::size_t>(n);
  }
  return out;
}

}  // namespace velmora
