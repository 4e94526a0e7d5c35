// A task runner for tests: holds each task until the test runs them, so a test
// sees that the caller did not wait.
#pragma once

#include <deque>
#include <functional>

#include "desktop/lib/task_runner.hpp"

namespace tavoro::desktop::testing {

class ManualTaskRunner final : public TaskRunner {
 public:
  void spawn(std::function<void()> job) override { jobs.push_back(std::move(job)); }

  // Runs every task, including those the tasks start.
  void run_all() {
    while (!jobs.empty()) {
      auto job = std::move(jobs.front());
      jobs.pop_front();
      job();
    }
  }

  std::deque<std::function<void()>> jobs;
};

}  // namespace tavoro::desktop::testing
