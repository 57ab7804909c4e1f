/*
 * Runs posted jobs on a fixed set of threads that share one queue, guarded by a mutex and a
 * condition variable. post appends and wakes one thread; run takes from the front and works
 * outside the lock.
 */
#include "core/base/worker_pool.h"

#include <algorithm>
#include <cstdio>
#include <exception>

namespace velmora {

// Six hardware threads give 12; an unknown count of 0 gives 8, and 20 gives 32.
std::size_t WorkerPool::defaultThreads() {
  // Tile fetches are latency-bound, not CPU-bound: allow more threads than cores.
  return std::clamp<std::size_t>(std::thread::hardware_concurrency() * 2, 8, 32);
}

WorkerPool::WorkerPool(std::size_t threads, AtStop atStop) : atStop_(atStop) {
  threads = std::max<std::size_t>(threads, 1);
  threads_.reserve(threads);
  for (std::size_t i = 0; i < threads; ++i) threads_.emplace_back([this] { run(); });
}

// The flag is set under the lock so that no worker misses it between its check and its wait.
WorkerPool::~WorkerPool() {
  std::deque<std::function<void()>> dropped;
  {
    std::lock_guard lock(mutex_);
    stopping_ = true;
    if (atStop_ == AtStop::dropQueued) dropped.swap(jobs_);
  }
  wake_.notify_all();
  dropped.clear();  // outside the lock: a job's captures may do work when they go
  for (auto& t : threads_) t.join();
}

void WorkerPool::post(std::function<void()> job) {
  {
    std::lock_guard lock(mutex_);
    jobs_.push_back(std::move(job));
  }
  wake_.notify_one();
}

void WorkerPool::run() {
  for (;;) {
    std::function<void()> job;
    {
      std::unique_lock lock(mutex_);
      wake_.wait(lock, [this] { return stopping_ || !jobs_.empty(); });
      if (jobs_.empty()) return;  // stopping and drained
      job = std::move(jobs_.front());
      jobs_.pop_front();
    }
    // An exception leaving a thread's function would end the whole program.
    try {
      job();
    } catch (const std::exception& e) {
      std::fprintf(stderr, "velmora: worker job failed: %s\n", e.what());
    } catch (...) {
      std::fprintf(stderr, "velmora: worker job failed\n");
    }
  }
}

}  // namespace velmora
