// Files service: every operation confined by the path scope and run on the worker pool.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <cerrno>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <mutex>
#include <variant>

#include "app/application.h"
#include "bridge/args.h"
#include "core/atomic_file.h"
#include "core/base64.h"
#include "services/services.h"

namespace fs = std::filesystem;
using json = nlohmann::json;

namespace velmora::services {
namespace {

using bridge::Call;
using bridge::Reply;
namespace args = bridge::args;

struct Failure {
  std::string text;
};

std::string readAll(const fs::path& path) {
  int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) throw Failure{ioErrorText("cannot read", path, errno)};
  struct stat st;
  if (::fstat(fd, &st) == 0 && S_ISDIR(st.st_mode)) {
    ::close(fd);
    throw Failure{ioErrorText("cannot read", path, EISDIR)};
  }
  std::string data;
  if (st.st_size > 0) data.reserve(static_cast<size_t>(st.st_size));
  char buf[1 << 16];
  for (;;) {
    ssize_t n = ::read(fd, buf, sizeof buf);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      int err = errno;
      ::close(fd);
      throw Failure{ioErrorText("cannot read", path, err)};
    }
    if (n == 0) break;
    data.append(buf, static_cast<size_t>(n));
  }
  ::close(fd);
  return data;
}

long long ms(const struct statx_timestamp& t) { return t.tv_sec * 1000LL + t.tv_nsec / 1000000; }

json statOf(const fs::path& path) {
  struct statx sx;
  if (::statx(AT_FDCWD, path.c_str(), 0, STATX_BASIC_STATS | STATX_BTIME, &sx) != 0)
    throw Failure{ioErrorText("cannot read information of", path, errno)};
  struct stat lst;
  bool link = ::lstat(path.c_str(), &lst) == 0 && S_ISLNK(lst.st_mode);
  return {{"size", sx.stx_size},
          {"isFile", S_ISREG(sx.stx_mode)},
          {"isDirectory", S_ISDIR(sx.stx_mode)},
          {"isSymlink", link},
          {"mtime", ms(sx.stx_mtime)},
          {"atime", ms(sx.stx_atime)},
          {"birthtime", (sx.stx_mask & STATX_BTIME) ? json(ms(sx.stx_btime)) : json(nullptr)}};
}

// An open handle: append mode writes in place; otherwise the file is replaced whole on close.
struct Handle {
  std::variant<int, std::unique_ptr<AtomicWriter>> target;
  ~Handle() {
    if (auto* fd = std::get_if<int>(&target)) ::close(*fd);
  }
};

class FileService : public std::enable_shared_from_this<FileService> {
 public:
  explicit FileService(app::Application& app) : app_(app), serial_(1) {}

  void registerAll(bridge::Registry& r);

 private:
  // Checks the path, then runs `work(resolved)` on a worker; its result or Failure is the reply.
  template <typename Work>
  void onPath(const std::string& path, Reply reply, Work work, bool followFinal = true) {
    app_.workers().post([this, path, reply, work, followFinal] {
      run(reply, [&] {
        auto checked = app_.scope().check(path, followFinal);
        if (!checked.ok) throw Failure{checked.error};
        return work(checked.resolved);
      });
    });
  }

  template <typename Work>
  static void run(const Reply& reply, Work&& work) {
    try {
      reply.ok(work());
    } catch (const Failure& f) {
      reply.error(f.text);
    } catch (const std::exception& e) {
      reply.error(e.what());
    }
  }

  fs::path checked(const std::string& path) {
    auto c = app_.scope().check(path);
    if (!c.ok) throw Failure{c.error};
    return c.resolved;
  }

  app::Application& app_;
  WorkerPool serial_;  // handle operations keep their order
  std::mutex mutex_;
  std::map<std::uint64_t, std::shared_ptr<Handle>> handles_;
  std::uint64_t nextHandle_ = 1;
};

void FileService::registerAll(bridge::Registry& r) {
  r.add("files.exists", [this, self = shared_from_this()](const Call& call, Reply reply) {
    onPath(args::text(call.args, "path"), reply, [](const fs::path& p) {
      struct stat st;
      return json(::lstat(p.c_str(), &st) == 0);
    });
  });

  r.add("files.mkdir", [this, self = shared_from_this()](const Call& call, Reply reply) {
    bool recursive = args::flag(call.args, "recursive", false);
    onPath(args::text(call.args, "path"), reply, [recursive](const fs::path& p) {
      if (recursive) {
        std::error_code ec;
        fs::create_directories(p, ec);
        if (ec) throw Failure{"cannot create the folder " + p.string() + ": " + ec.message()};
      } else if (::mkdir(p.c_str(), 0777) != 0) {
        throw Failure{ioErrorText("cannot create the folder", p, errno)};
      }
      return json(nullptr);
    });
  });

  r.add("files.readDir", [this, self = shared_from_this()](const Call& call, Reply reply) {
    onPath(args::text(call.args, "path"), reply, [](const fs::path& p) {
      std::error_code ec;
      fs::directory_iterator it(p, ec);
      if (ec) throw Failure{"cannot read the folder " + p.string() + ": " + ec.message()};
      std::vector<json> entries;
      for (; it != fs::directory_iterator(); it.increment(ec)) {
        if (ec) break;
        std::error_code e2;
        bool link = it->is_symlink(e2);
        entries.push_back({{"name", it->path().filename().string()},
                           {"isFile", it->is_regular_file(e2)},
                           {"isDirectory", it->is_directory(e2)},
                           {"isSymlink", link}});
      }
      std::sort(entries.begin(), entries.end(),
                [](const json& a, const json& b) { return a["name"].get<std::string>() < b["name"].get<std::string>(); });
      return json(entries);
    });
  });

  r.add("files.stat", [this, self = shared_from_this()](const Call& call, Reply reply) {
    onPath(args::text(call.args, "path"), reply, [](const fs::path& p) { return statOf(p); });
  });

  r.add("files.readFile", [this, self = shared_from_this()](const Call& call, Reply reply) {
    onPath(args::text(call.args, "path"), reply, [](const fs::path& p) { return json(base64Encode(readAll(p))); });
  });

  r.add("files.readTextFile", [this, self = shared_from_this()](const Call& call, Reply reply) {
    // Invalid UTF-8 becomes U+FFFD when the reply is serialised.
    onPath(args::text(call.args, "path"), reply, [](const fs::path& p) { return json(readAll(p)); });
  });

  r.add("files.readTextFileLines", [this, self = shared_from_this()](const Call& call, Reply reply) {
    onPath(args::text(call.args, "path"), reply, [](const fs::path& p) {
      std::string text = readAll(p);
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

  r.add("files.writeFile", [this, self = shared_from_this()](const Call& call, Reply reply) {
    std::string data = args::text(call.args, "data");
    std::string name = call.name;
    onPath(args::text(call.args, "path"), reply, [data = std::move(data), name](const fs::path& p) {
      auto bytes = base64Decode(data);
      if (!bytes) throw Failure{bridge::invalidArgumentText(name, "data", "expected base64 bytes")};
      if (auto e = atomicReplace(p, *bytes)) throw Failure{*e};
      return json(nullptr);
    });
  });

  r.add("files.writeTextFile", [this, self = shared_from_this()](const Call& call, Reply reply) {
    std::string text = args::text(call.args, "text");
    onPath(args::text(call.args, "path"), reply, [text = std::move(text)](const fs::path& p) {
      if (auto e = atomicReplace(p, text)) throw Failure{*e};
      return json(nullptr);
    });
  });

  r.add("files.copyFile", [this, self = shared_from_this()](const Call& call, Reply reply) {
    std::string from = args::text(call.args, "from"), to = args::text(call.args, "to");
    app_.workers().post([this, from, to, reply] {
      run(reply, [&] {
        fs::path src = checked(from), dst = checked(to);
        if (auto e = atomicCopy(src, dst)) throw Failure{*e};
        return json(nullptr);
      });
    });
  });

  r.add("files.remove", [this, self = shared_from_this()](const Call& call, Reply reply) {
    bool recursive = args::flag(call.args, "recursive", false);
    // The last component is not followed: removing a link removes the link.
    onPath(
        args::text(call.args, "path"), reply,
        [recursive](const fs::path& p) {
          struct stat st;
          if (::lstat(p.c_str(), &st) != 0) throw Failure{ioErrorText("cannot remove", p, errno)};
          if (S_ISDIR(st.st_mode) && recursive) {
            std::error_code ec;
            fs::remove_all(p, ec);
            if (ec) throw Failure{"cannot remove " + p.string() + ": " + ec.message()};
          } else if ((S_ISDIR(st.st_mode) ? ::rmdir(p.c_str()) : ::unlink(p.c_str())) != 0) {
            throw Failure{ioErrorText("cannot remove", p, errno)};
          }
          return json(nullptr);
        },
        false);
  });

  r.add("files.open", [this, self = shared_from_this()](const Call& call, Reply reply) {
    std::string path = args::text(call.args, "path");
    bool append = args::flag(call.args, "append", false);
    serial_.post([this, path, append, reply] {
      run(reply, [&] {
        fs::path p = checked(path);
        auto handle = std::make_shared<Handle>();
        if (append) {
          // O_NOFOLLOW: the checked path is final; a link swapped in since must not redirect the write.
          int fd = ::open(p.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0666);
          if (fd < 0) throw Failure{ioErrorText("cannot open", p, errno)};
          handle->target = fd;
        } else {
          auto writer = std::make_unique<AtomicWriter>(p);
          if (auto e = writer->open()) throw Failure{*e};
          handle->target = std::move(writer);
        }
        std::lock_guard lock(mutex_);
        std::uint64_t id = nextHandle_++;
        handles_[id] = handle;
        return json(id);
      });
    });
  });

  r.add("files.write", [this, self = shared_from_this()](const Call& call, Reply reply) {
    std::uint64_t id = args::unsignedInteger(call.args, "handle");
    std::string data = args::text(call.args, "data");
    std::string name = call.name;
    serial_.post([this, id, data, name, reply] {
      run(reply, [&] {
        std::shared_ptr<Handle> h;
        {
          std::lock_guard lock(mutex_);
          auto it = handles_.find(id);
          if (it != handles_.end()) h = it->second;
        }
        if (!h) throw Failure{"File handle " + std::to_string(id) + " is not open"};
        auto bytes = base64Decode(data);
        if (!bytes) throw Failure{bridge::invalidArgumentText(name, "data", "expected base64 bytes")};
        if (auto* fd = std::get_if<int>(&h->target)) {
          std::string_view rest = *bytes;
          while (!rest.empty()) {
            ssize_t n = ::write(*fd, rest.data(), rest.size());
            if (n < 0 && errno == EINTR) continue;
            if (n < 0) throw Failure{std::string("cannot write: ") + std::strerror(errno)};
            rest.remove_prefix(static_cast<size_t>(n));
          }
        } else if (auto e = std::get<std::unique_ptr<AtomicWriter>>(h->target)->write(*bytes)) {
          throw Failure{*e};
        }
        return json(bytes->size());
      });
    });
  });

  r.add("files.close", [this, self = shared_from_this()](const Call& call, Reply reply) {
    std::uint64_t id = args::unsignedInteger(call.args, "handle");
    serial_.post([this, id, reply] {
      run(reply, [&] {
        std::shared_ptr<Handle> h;
        {
          std::lock_guard lock(mutex_);
          auto it = handles_.find(id);
          if (it == handles_.end()) throw Failure{"File handle " + std::to_string(id) + " is not open"};
          h = it->second;
          handles_.erase(it);
        }
        if (auto* writer = std::get_if<std::unique_ptr<AtomicWriter>>(&h->target))
          if (auto e = (*writer)->commit()) throw Failure{*e};
        return json(nullptr);
      });
    });
  });
}

}  // namespace

void registerFiles(app::Application& app) {
  // Its handlers hold it: it lives as long as the registry.
  auto service = std::make_shared<FileService>(app);
  service->registerAll(app.dispatcher().registry());
}

}  // namespace velmora::services
