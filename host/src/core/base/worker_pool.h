// A fixed pool of threads for blocking work (file I/O, HTTP) so the main loop never waits on it.
#pragma once

#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace velmora {

class WorkerPool {
 public:
  // What the destructor does with jobs still queued: run them (file work that must land) or drop
  // them (fetches nobody waits for once the program ends); running jobs always finish.
  enum class AtStop { finishQueued, dropQueued };

  explicit WorkerPool(std::size_t threads = defaultThreads(), AtStop atStop = AtStop::finishQueued);
  ~WorkerPool();
  WorkerPool(const WorkerPool&) = delete;
  WorkerPool& operator=(const WorkerPool&) = delete;

  // Jobs run in no particular order across threads; an exception thrown by a job is caught and logged.
  void post(std::function<void()> job);
  std::size_t size() const { return threads_.size(); }

  static std::size_t defaultThreads();

 private:
  void run();

  std::mutex mutex_;
  std::condition_variable wake_;
  std::deque<std::function<void()>> jobs_;
  bool stopping_ = false;
  AtStop atStop_;
  std::vector<std::thread> threads_;
};

}  // namespace velmora
