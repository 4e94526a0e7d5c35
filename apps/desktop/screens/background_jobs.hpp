// Jobs that run on threads of their own after a delay: the bundle store's trial
// watchdog and its sweeps. Behind an interface so tests run them by hand instead
// of waiting.
#pragma once

#include <chrono>
#include <functional>
#include <memory>

namespace tavoro::desktop::screens {

class BackgroundJobs {
 public:
  virtual ~BackgroundJobs() = default;
  // Runs `job` on a thread of its own once `delay` has passed (at once for zero).
  virtual void run_after(std::chrono::milliseconds delay, std::function<void()> job) = 0;
  // Drops the jobs still waiting and waits for those running; nothing runs after.
  virtual void stop() = 0;
};

// One thread per job. A job that throws ends quietly; stop() (also when dropped)
// wakes the waiting threads and joins them all.
std::shared_ptr<BackgroundJobs> make_thread_jobs();

}  // namespace tavoro::desktop::screens
