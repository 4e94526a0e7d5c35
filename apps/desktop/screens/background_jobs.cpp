// Delayed jobs on their own threads, stoppable at the end of the program.
#include "desktop/screens/background_jobs.hpp"

#include <condition_variable>
#include <list>
#include <mutex>
#include <thread>
#include <utility>

namespace tavoro::desktop::screens {
namespace {

class ThreadJobs final : public BackgroundJobs {
 public:
  ~ThreadJobs() override { stop(); }

  void run_after(std::chrono::milliseconds delay, std::function<void()> job) override {
    std::lock_guard hold(mutex_);
    if (stopped_) return;
    reap_finished();
    auto& slot = threads_.emplace_back();
    slot.thread = std::thread([this, delay, job = std::move(job), &slot]() mutable {
      wait_then_run(delay, job);
      std::lock_guard done(mutex_);
      slot.finished = true;
    });
  }

  void stop() override {
    std::lock_guard one_stop(stop_mutex_);
    {
      std::lock_guard hold(mutex_);
      stopped_ = true;
      wake_.notify_all();
    }
    // Once stopped the list no longer changes. It is joined without the lock,
    // which a finishing job takes to mark itself done.
    for (Slot& slot : threads_) {
      if (slot.thread.joinable()) slot.thread.join();
    }
  }

 private:
  struct Slot {
    std::thread thread;
    bool finished = false;
  };

  void wait_then_run(std::chrono::milliseconds delay, std::function<void()>& job) {
    {
      std::unique_lock hold(mutex_);
      const auto deadline = std::chrono::steady_clock::now() + delay;
      if (wake_.wait_until(hold, deadline, [this] { return stopped_; })) return;
    }
    try {
      job();
    } catch (...) {
      // A failed sweep or watchdog leaves things as they were; nothing to report.
    }
  }

  // Caller holds the lock. Finished threads are joined so their handles go away.
  void reap_finished() {
    for (auto it = threads_.begin(); it != threads_.end();) {
      if (it->finished) {
        it->thread.join();
        it = threads_.erase(it);
      } else {
        ++it;
      }
    }
  }

  std::mutex stop_mutex_;
  std::mutex mutex_;
  std::condition_variable wake_;
  std::list<Slot> threads_;  // a list: slots stay put while threads refer to them
  bool stopped_ = false;
};

}  // namespace

std::shared_ptr<BackgroundJobs> make_thread_jobs() {
  return std::make_shared<ThreadJobs>();
}

}  // namespace tavoro::desktop::screens
