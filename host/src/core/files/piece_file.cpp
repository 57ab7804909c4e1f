#include "core/files/piece_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <memory>
#include <vector>

#include "core/files/atomic_file.h"
#include "core/files/no_follow.h"
#include "core/files/whole_file.h"

namespace fs = std::filesystem;

namespace velmora {
namespace {

constexpr char kSeparator = '\x01';

struct Step {
  char kind;  // 'L', 'D' or 'R'
  std::string_view name;
  std::string_view text;
};

bool validName(std::string_view name) {
  return !name.empty() && std::all_of(name.begin(), name.end(), [](char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' || c == '_';
  });
}

bool parsePlan(std::string_view body, std::vector<Step>& steps) {
  const std::size_t cut = body.find(kSeparator);
  std::string_view plan = body.substr(0, cut);
  std::string_view rest = cut == std::string_view::npos ? std::string_view() : body.substr(cut);
  std::size_t at = 0;
  while (at < plan.size()) {
    std::size_t end = plan.find(' ', at);
    if (end == std::string_view::npos) end = plan.size();
    std::string_view token = plan.substr(at, end - at);
    at = end + 1;
    if (token.empty()) continue;
    Step step{token[0], token.substr(1), {}};
    if (step.kind == 'L' ? !step.name.empty() : (step.kind != 'D' && step.kind != 'R') || !validName(step.name)) return false;
    steps.push_back(step);
  }
  if (steps.empty()) return false;
  std::size_t pos = 0;
  for (Step& step : steps) {
    if (step.kind == 'R') continue;
    if (pos >= rest.size() || rest[pos] != kSeparator) return false;
    std::size_t next = rest.find(kSeparator, pos + 1);
    if (next == std::string_view::npos) next = rest.size();
    step.text = rest.substr(pos + 1, next - pos - 1);
    pos = next;
  }
  return pos == rest.size();
}


IoError copyRange(int from, std::uint64_t offset, std::uint64_t length, const fs::path& shown, AtomicWriter& to) {
  std::vector<char> buffer(std::min<std::uint64_t>(length, std::uint64_t{1} << 20));
  while (length > 0) {
    ssize_t n = ::pread(from, buffer.data(), std::min<std::uint64_t>(length, buffer.size()), static_cast<off_t>(offset));
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return ioErrorText("cannot read", shown, errno);
    if (n == 0) return "cannot read " + shown.string() + ": the file is shorter than when it was written";
    if (IoError error = to.write(std::string_view(buffer.data(), static_cast<std::size_t>(n)))) return error;
    offset += static_cast<std::uint64_t>(n);
    length -= static_cast<std::uint64_t>(n);
  }
  return std::nullopt;
}

}  // namespace

FileIdentity FileIdentity::of(const struct stat& st) {
  return {st.st_dev, st.st_ino, st.st_size, static_cast<std::int64_t>(st.st_mtim.tv_sec) * 1'000'000'000 + st.st_mtim.tv_nsec};
}

std::string FileIdentity::token() const {
  return std::to_string(dev) + "-" + std::to_string(ino) + "-" + std::to_string(size) + "-" + std::to_string(mtimeNs);
}

PieceWrite PieceFiles::write(const fs::path& path, std::string_view body) {
  std::vector<Step> steps;
  if (!parsePlan(body, steps)) return PieceWrite::BadPlan;
  std::lock_guard<std::mutex> lock(mutex_);

  auto found = records_.find(path);
  const bool reuses = std::any_of(steps.begin(), steps.end(), [](const Step& s) { return s.kind == 'R'; });
  Fd previousFile;
  if (reuses) {
    if (found == records_.end()) return PieceWrite::Stale;
    int err = 0;
    previousFile = openNoFollow(path, O_RDONLY | O_CLOEXEC, err);
    if (!previousFile && err != ENOENT) failFileOperation("cannot read", path, err);
    struct stat st;
    const Record& record = found->second;
    if (!previousFile || ::fstat(previousFile.get(), &st) != 0 || !(FileIdentity::of(st) == record.file)) {
      records_.erase(found);
      return PieceWrite::Stale;
    }
    for (const Step& step : steps)
      if (step.kind == 'R' && !record.pieces.count(std::string(step.name))) return PieceWrite::Stale;
  }

  std::unique_ptr<AtomicWriter> writer = atomicWriterFor(path);
  Record next;
  std::uint64_t offset = 0;
  IoError error = writer->open();
  for (const Step& step : steps) {
    if (error) break;
    Range range;
    if (step.kind == 'R') {
      range = found->second.pieces.at(std::string(step.name));
      error = copyRange(previousFile.get(), range.offset, range.length, path, *writer);
      range.offset = offset;
    } else {
      range = {offset, step.text.size()};
      error = writer->write(step.text);
    }
    if (step.kind != 'L') next.pieces[std::string(step.name)] = range;
    offset += range.length;
  }
  struct stat st;
  if (!error && ::fstat(writer->descriptor(), &st) != 0) error = ioErrorText("cannot write", path, errno);
  if (!error) error = writer->commit();
  // Whatever happened, the pieces now stand for the new file only, or for none.
  if (found != records_.end()) records_.erase(found);
  if (error) throw FileFailure{*error};
  next.file = FileIdentity::of(st);
  records_[path] = std::move(next);
  return PieceWrite::Written;
}

}  // namespace velmora
