// The pool on which host commands run as tasks and do their blocking work.
// Commands may wait a long time (a dialog, the network), so the pool grows a
// thread whenever none is idle, up to a bound.
#pragma once

#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace tavoro::desktop {

class TaskRunner {
 public:
  virtual ~TaskRunner() = default;
  // Starts `job`; nothing waits for it.
  virtual void spawn(std::function<void()> job) = 0;
};

class ThreadPool final : public TaskRunner {
 public:
  explicit ThreadPool(std::size_t max_threads = 64);
  // Finishes the queued jobs, then joins every thread.
  ~ThreadPool() override;
  ThreadPool(const ThreadPool&) = delete;
  ThreadPool& operator=(const ThreadPool&) = delete;

  void spawn(std::function<void()> job) override;

 private:
  void work();

  const std::size_t max_threads_;
  std::mutex mutex_;
  std::condition_variable wake_;
  std::deque<std::function<void()>> queue_;
  std::vector<std::thread> threads_;
  std::size_t idle_ = 0;
  bool stopping_ = false;
};

}  // namespace tavoro::desktop
