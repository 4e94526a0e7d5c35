// Test double of the background jobs: keeps each job with its delay until the
// test runs it, so the trial watchdog and the sweeps need no waiting.
#pragma once

#include <chrono>
#include <cstddef>
#include <functional>
#include <mutex>
#include <utility>
#include <vector>

#include "desktop/screens/background_jobs.hpp"

namespace tavoro::desktop::screens::testing {

class ManualJobs final : public BackgroundJobs {
 public:
  void run_after(std::chrono::milliseconds delay, std::function<void()> job) override {
    std::lock_guard hold(mutex_);
    if (!stopped_) waiting_.push_back(Waiting{delay, std::move(job)});
  }
  void stop() override {
    std::lock_guard hold(mutex_);
    stopped_ = true;
    waiting_.clear();
  }

  std::vector<std::chrono::milliseconds> delays() const {
    std::lock_guard hold(mutex_);
    std::vector<std::chrono::milliseconds> out;
    for (const auto& job : waiting_) out.push_back(job.delay);
    return out;
  }

  // Runs, in the order they came, the waiting jobs whose delay is `delay`;
  // answers how many ran.
  std::size_t run(std::chrono::milliseconds delay) {
    std::vector<std::function<void()>> due;
    {
      std::lock_guard hold(mutex_);
      for (auto it = waiting_.begin(); it != waiting_.end();) {
        if (it->delay == delay) {
          due.push_back(std::move(it->job));
          it = waiting_.erase(it);
        } else {
          ++it;
        }
      }
    }
    for (auto& job : due) job();
    return due.size();
  }

 private:
  struct Waiting {
    std::chrono::milliseconds delay;
    std::function<void()> job;
  };
  mutable std::mutex mutex_;
  std::vector<Waiting> waiting_;
  bool stopped_ = false;
};

}  // namespace tavoro::desktop::screens::testing
