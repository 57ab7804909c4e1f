#include "core/base/worker_pool.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <future>
#include <memory>

using velmora::WorkerPool;

namespace {

// Calls `fn` when the last copy of it goes: a job that is dropped unrun lets the test go on.
struct OnDrop {
  explicit OnDrop(std::function<void()> f) : fn(std::move(f)) {}
  OnDrop(const OnDrop&) = delete;
  ~OnDrop() { fn(); }
  std::function<void()> fn;
};

// The one thread is held by a job while three more wait; then the pool goes away. When dropping,
// the held job is let go only once the last queued job has been destroyed unrun, so nothing can
// start after the stop (the bound is a guard against hanging, not a measure).
int ranAfterStop(WorkerPool::AtStop atStop) {
  std::atomic<int> ran{0};
  std::promise<void> holding, release;
  auto released = release.get_future();
  const bool dropping = atStop == WorkerPool::AtStop::dropQueued;
  auto letGo = std::make_shared<OnDrop>([&, dropping] {
    if (dropping) release.set_value();
  });
  {
    WorkerPool pool(1, atStop);
    pool.post([&] {
      holding.set_value();
      released.wait_for(std::chrono::seconds(10));
    });
    pool.post([&] { ++ran; });
    pool.post([&] { ++ran; });
    pool.post([&, letGo] { ++ran; });
    letGo.reset();
    holding.get_future().wait();
    if (!dropping) release.set_value();
  }
  return ran.load();
}

}  // namespace

TEST(WorkerPool, FinishesOrDropsQueuedJobsAtStop) {
  EXPECT_EQ(ranAfterStop(WorkerPool::AtStop::finishQueued), 3);
  EXPECT_EQ(ranAfterStop(WorkerPool::AtStop::dropQueued), 0);
}
