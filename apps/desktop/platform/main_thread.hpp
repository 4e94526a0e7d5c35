// Running a job on the main thread from a blocking job and waiting for its
// answer. A loop that ends before the job runs answers nothing, so no job waits
// for ever on a program that is closing.
#pragma once

#include <chrono>
#include <functional>
#include <future>
#include <memory>
#include <optional>

#include "desktop/platform/window_system.hpp"

namespace tavoro::desktop::platform {

template <class T>
std::optional<T> run_on_main(WindowSystem& windows, const std::function<T()>& job) {
  auto promise = std::make_shared<std::promise<T>>();
  std::future<T> answer = promise->get_future();
  if (!windows.post([promise, job] { promise->set_value(job()); })) return std::nullopt;
  constexpr auto kPoll = std::chrono::milliseconds(100);
  while (answer.wait_for(kPoll) != std::future_status::ready) {
    if (!windows.running()) return std::nullopt;
  }
  try {
    return answer.get();
  } catch (const std::future_error&) {
    return std::nullopt;  // the loop dropped the job without running it
  }
}

}  // namespace tavoro::desktop::platform
