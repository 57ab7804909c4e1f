#include "core/files/file_service.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <map>
#include <memory>
#include <mutex>
#include <variant>

#include "core/base/base64.h"
#include "core/bridge/args.h"
#include "core/files/atomic_file.h"
#include "core/files/no_follow.h"
#include "core/files/whole_file.h"

namespace fs = std::filesystem;
using json = nlohmann::json;

namespace velmora::services {
namespace {

using bridge::Call;
using bridge::Reply;
namespace args = bridge::args;

using Failure = FileFailure;

[[noreturn]] void fail(std::string_view what, const fs::path& path, int err) { failFileOperation(what, path, err); }

std::string readWhole(const fs::path& path, std::size_t limit) { return readWholeFile(path, limit); }

long long millis(const struct statx_timestamp& time) { return time.tv_sec * 1000LL + time.tv_nsec / 1000000; }

json statOf(const fs::path& path) {
  int err = 0;
  FolderEntry entry = openEntryNoFollow(path, err);
  if (!entry.folder) fail("cannot read information of", path, err);
  struct statx sx;
  if (::statx(entry.folder.get(), entry.name.c_str(), AT_SYMLINK_NOFOLLOW, STATX_BASIC_STATS | STATX_BTIME, &sx) != 0)
    fail("cannot read information of", path, errno);
  return {{"size", sx.stx_size},
          {"isFile", S_ISREG(sx.stx_mode)},
          {"isDirectory", S_ISDIR(sx.stx_mode)},
          {"isSymlink", S_ISLNK(sx.stx_mode)},
          {"mtime", millis(sx.stx_mtime)},
          {"atime", millis(sx.stx_atime)},
          {"birthtime", (sx.stx_mask & STATX_BTIME) ? json(millis(sx.stx_btime)) : json(nullptr)}};
}

json listFolder(const fs::path& path) {
  int err = 0;
  Fd folder = openFolderNoFollow(path, err);
  if (!folder) fail("cannot read the folder", path, err);
  DIR* listing = ::fdopendir(folder.get());
  if (!listing) fail("cannot read the folder", path, errno);
  folder.release();  // owned by the listing now
  std::vector<json> entries;
  while (dirent* item = ::readdir(listing)) {
    std::string name = item->d_name;
    if (name == "." || name == "..") continue;
    struct stat own, target;
    bool link = ::fstatat(::dirfd(listing), item->d_name, &own, AT_SYMLINK_NOFOLLOW) == 0 && S_ISLNK(own.st_mode);
    bool seen = ::fstatat(::dirfd(listing), item->d_name, &target, 0) == 0;
    entries.push_back({{"name", std::move(name)},
                       {"isFile", seen && S_ISREG(target.st_mode)},
                       {"isDirectory", seen && S_ISDIR(target.st_mode)},
                       {"isSymlink", link}});
  }
  ::closedir(listing);
  std::sort(entries.begin(), entries.end(),
            [](const json& a, const json& b) { return a["name"].get<std::string>() < b["name"].get<std::string>(); });
  return json(entries);
}

void replaceWith(const fs::path& path, std::string_view bytes) { replaceWholeFile(path, bytes); }

// An open handle: append mode writes in place; otherwise the file is replaced whole on close.
struct Handle {
  std::variant<Fd, std::unique_ptr<AtomicWriter>> target;
};

class FileService : public std::enable_shared_from_this<FileService> {
 public:
  explicit FileService(FileContext context) : ctx_(std::move(context)) {}

  void registerAll(bridge::Registry& registry);

 private:
  // Checks the path, then runs `work(resolved)` on a file worker; its result or Failure is the reply.
  template <typename Work>
  void onPath(const std::string& path, Reply reply, Work work, bool followFinal = true) {
    ctx_.workers.post([self = shared_from_this(), path, reply, work = std::move(work), followFinal]() mutable {
      run(reply, [&] { return work(self->checked(path, followFinal)); });
    });
  }

  template <typename Work>
  static void run(const Reply& reply, Work&& work) {
    try {
      reply.ok(work());
    } catch (const Failure& failure) {
      reply.error(failure.text);
    } catch (const std::exception& exception) {
      reply.error(exception.what());
    }
  }

  fs::path checked(const std::string& path, bool followFinal = true) {
    auto result = ctx_.scope.check(path, followFinal);
    if (!result.ok) throw Failure{result.error};
    if (ctx_.afterCheck) ctx_.afterCheck(result.resolved);
    return result.resolved;
  }

  std::shared_ptr<Handle> handle(std::uint64_t id, bool take) {
    std::lock_guard lock(mutex_);
    auto it = handles_.find(id);
    if (it == handles_.end()) throw Failure{"File handle " + std::to_string(id) + " is not open"};
    auto opened = it->second;
    if (take) handles_.erase(it);
    return opened;
  }

  FileContext ctx_;
  std::mutex mutex_;
  std::map<std::uint64_t, std::shared_ptr<Handle>> handles_;
  std::uint64_t nextHandle_ = 1;
};

void FileService::registerAll(bridge::Registry& registry) {
  // The registry's handlers hold the service.
  auto self = shared_from_this();

  registry.add("files.exists", [self](const Call& call, Reply reply) {
    self->onPath(args::text(call.args, "path"), reply, [](const fs::path& target) {
      int err = 0;
      FolderEntry entry = openEntryNoFollow(target, err);
      if (!entry.folder) {
        if (err == ENOENT || err == ENOTDIR) return json(false);
        fail("cannot read information of", target, err);
      }
      struct stat st;
      return json(::fstatat(entry.folder.get(), entry.name.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0);
    });
  });

  registry.add("files.mkdir", [self](const Call& call, Reply reply) {
    bool recursive = args::flag(call.args, "recursive", false);
    self->onPath(args::text(call.args, "path"), reply, [recursive](const fs::path& target) {
      int err = 0;
      if (recursive) {
        if (!openFolderNoFollow(target, err, true)) fail("cannot create the folder", target, err);
        return json(nullptr);
      }
      FolderEntry entry = openEntryNoFollow(target, err);
      if (!entry.folder) fail("cannot create the folder", target, err);
      if (::mkdirat(entry.folder.get(), entry.name.c_str(), 0777) != 0) fail("cannot create the folder", target, errno);
      return json(nullptr);
    });
  });

  registry.add("files.readDir", [self](const Call& call, Reply reply) {
    self->onPath(args::text(call.args, "path"), reply, listFolder);
  });

  registry.add("files.stat", [self](const Call& call, Reply reply) {
    self->onPath(args::text(call.args, "path"), reply, statOf);
  });

  registry.add("files.readFile", [self](const Call& call, Reply reply) {
    self->onPath(args::text(call.args, "path"), reply, [limit = self->ctx_.readLimit](const fs::path& target) {
      // One buffer of bytes, encoded once and released before the reply is written.
      std::string encoded;
      {
        std::string bytes = readWhole(target, limit);
        encoded = base64Encode(bytes);
      }
      return json(std::move(encoded));
    });
  });

  registry.add("files.readTextFile", [self](const Call& call, Reply reply) {
    // Invalid UTF-8 becomes U+FFFD when the reply is serialised.
    self->onPath(args::text(call.args, "path"), reply,
                 [limit = self->ctx_.readLimit](const fs::path& target) { return json(readWhole(target, limit)); });
  });

  registry.add("files.readTextFileLines", [self](const Call& call, Reply reply) {
    self->onPath(args::text(call.args, "path"), reply, [limit = self->ctx_.readLimit](const fs::path& target) {
      std::string text = readWhole(target, limit);
      json lines = json::array();
      size_t start = 0;
      while (start < text.size()) {
        size_t end = text.find('\n', start);
        if (end == std::string::npos) end = text.size();
        size_t len = end - start;
        if (len > 0 && text[start + len - 1] == '\r') --len;
        lines.push_back(text.substr(start, len));
        start = end + 1;
      }
      return lines;
    });
  });

  registry.add("files.writeFile", [self](const Call& call, Reply reply) {
    std::string data = args::text(call.args, "data");
    std::string name = call.name;
    self->onPath(args::text(call.args, "path"), reply, [data = std::move(data), name](const fs::path& target) {
      auto bytes = base64Decode(data);
      if (!bytes) throw Failure{bridge::invalidArgumentText(name, "data", "expected base64 bytes")};
      replaceWith(target, *bytes);
      return json(nullptr);
    });
  });

  registry.add("files.writeTextFile", [self](const Call& call, Reply reply) {
    std::string text = args::text(call.args, "text");
    self->onPath(args::text(call.args, "path"), reply, [text = std::move(text)](const fs::path& target) {
      replaceWith(target, text);
      return json(nullptr);
    });
  });

  registry.add("files.copyFile", [self](const Call& call, Reply reply) {
    std::string from = args::text(call.args, "from"), to = args::text(call.args, "to");
    self->ctx_.workers.post([self, from, to, reply] {
      run(reply, [&] {
        fs::path src = self->checked(from), dst = self->checked(to);
        int err = 0;
        Fd in = openNoFollow(src, O_RDONLY, err);
        if (!in) fail("cannot read", src, err);
        auto writer = atomicWriterFor(dst);
        if (auto error = atomicCopy(in.get(), src, *writer)) throw Failure{*error};
        return json(nullptr);
      });
    });
  });

  registry.add("files.remove", [self](const Call& call, Reply reply) {
    bool recursive = args::flag(call.args, "recursive", false);
    // The last component is not followed: removing a link removes the link.
    self->onPath(
        args::text(call.args, "path"), reply,
        [recursive](const fs::path& target) {
          int err = 0;
          FolderEntry entry = openEntryNoFollow(target, err);
          if (!entry.folder) fail("cannot remove", target, err);
          const int folder = entry.folder.get();
          const char* name = entry.name.c_str();
          struct stat st;
          if (::fstatat(folder, name, &st, AT_SYMLINK_NOFOLLOW) != 0) fail("cannot remove", target, errno);
          if (S_ISDIR(st.st_mode) && recursive) {
            if (int error = removeTreeAt(folder, entry.name)) fail("cannot remove", target, error);
          } else if (::unlinkat(folder, name, S_ISDIR(st.st_mode) ? AT_REMOVEDIR : 0) != 0) {
            fail("cannot remove", target, errno);
          }
          return json(nullptr);
        },
        false);
  });

  registry.add("files.open", [self](const Call& call, Reply reply) {
    std::string path = args::text(call.args, "path");
    bool append = args::flag(call.args, "append", false);
    self->ctx_.ordered.post([self, path, append, reply] {
      run(reply, [&] {
        fs::path target = self->checked(path);
        auto handle = std::make_shared<Handle>();
        if (append) {
          int err = 0;
          Fd fd = openNoFollow(target, O_WRONLY | O_APPEND | O_CREAT, err, 0666);
          if (!fd) fail("cannot open", target, err);
          handle->target = std::move(fd);
        } else {
          auto writer = atomicWriterFor(target);
          if (auto error = writer->open()) throw Failure{*error};
          handle->target = std::move(writer);
        }
        std::lock_guard lock(self->mutex_);
        std::uint64_t id = self->nextHandle_++;
        self->handles_[id] = handle;
        return json(id);
      });
    });
  });

  registry.add("files.write", [self](const Call& call, Reply reply) {
    std::uint64_t id = args::unsignedInteger(call.args, "handle");
    std::string data = args::text(call.args, "data");
    std::string name = call.name;
    self->ctx_.ordered.post([self, id, data = std::move(data), name, reply] {
      run(reply, [&] {
        std::shared_ptr<Handle> opened = self->handle(id, false);
        auto bytes = base64Decode(data);
        if (!bytes) throw Failure{bridge::invalidArgumentText(name, "data", "expected base64 bytes")};
        if (auto* fd = std::get_if<Fd>(&opened->target)) {
          std::string_view rest = *bytes;
          while (!rest.empty()) {
            ssize_t written = ::write(fd->get(), rest.data(), rest.size());
            if (written < 0 && errno == EINTR) continue;
            if (written < 0) throw Failure{std::string("cannot write: ") + std::strerror(errno)};
            rest.remove_prefix(static_cast<size_t>(written));
          }
        } else if (auto error = std::get<std::unique_ptr<AtomicWriter>>(opened->target)->write(*bytes)) {
          throw Failure{*error};
        }
        return json(bytes->size());
      });
    });
  });

  registry.add("files.close", [self](const Call& call, Reply reply) {
    std::uint64_t id = args::unsignedInteger(call.args, "handle");
    self->ctx_.ordered.post([self, id, reply] {
      run(reply, [&] {
        std::shared_ptr<Handle> opened = self->handle(id, true);
        // A writer whose write failed refuses to commit: the file it would replace stays as it was.
        if (auto* writer = std::get_if<std::unique_ptr<AtomicWriter>>(&opened->target)) {
          if (auto error = (*writer)->commit()) throw Failure{*error};
        } else if (::close(std::get<Fd>(opened->target).release()) != 0) {
          throw Failure{std::string("cannot write: ") + std::strerror(errno)};
        }
        return json(nullptr);
      });
    });
  });

  // Ends a handle without committing: a replacing handle's temporary file goes, the target stays.
  registry.add("files.discard", [self](const Call& call, Reply reply) {
    std::uint64_t id = args::unsignedInteger(call.args, "handle");
    self->ctx_.ordered.post([self, id, reply] {
      run(reply, [&] {
        std::shared_ptr<Handle> opened = self->handle(id, true);
        if (auto* writer = std::get_if<std::unique_ptr<AtomicWriter>>(&opened->target)) (*writer)->abandon();
        else ::close(std::get<Fd>(opened->target).release());
        return json(nullptr);
      });
    });
  });
}

}  // namespace

void registerFileService(bridge::Registry& registry, FileContext context) {
  std::make_shared<FileService>(std::move(context))->registerAll(registry);
}

}  // namespace velmora::services
