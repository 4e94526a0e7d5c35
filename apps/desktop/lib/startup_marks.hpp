// What the window side records of the start-up timing: the native milestones,
// the first-paint flag and the time since the process started. The start-up
// state object implements it; BasicStartupMarks stands in until it is wired.
#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <mutex>
#include <optional>

namespace tavoro::desktop {

enum class StartupMark : std::uint8_t { Setup, Window, NativeSplashPresented, Webview, Profile };

using MonotonicInstant = std::chrono::steady_clock::time_point;

// Milliseconds since the Unix epoch as (whole seconds + nanoseconds / 10^9) ×
// 1000; 0 for an instant before 1970.
double epoch_ms(std::chrono::system_clock::time_point at);
// Milliseconds from `from` to `to` as a 64-bit float.
double ms_between(MonotonicInstant from, MonotonicInstant to);

class StartupMarks {
 public:
  virtual ~StartupMarks() = default;
  virtual double ms_since_start() const = 0;
  // False when the timing record cannot be locked.
  [[nodiscard]] virtual bool record(StartupMark mark, double ms) = 0;
  virtual void mark_first_painted() = 0;
  virtual bool first_painted() const = 0;
};

struct NativeTimings {
  double setup_ms = 0;
  double window_ms = 0;
  std::optional<double> native_splash_presented_ms;
  double webview_ms = 0;
  double profile_ms = 0;

  bool operator==(const NativeTimings&) const = default;
};

class BasicStartupMarks final : public StartupMarks {
 public:
  // Takes the start stamps: create it first thing at program start.
  BasicStartupMarks();

  double start_epoch_ms() const { return start_epoch_ms_; }
  NativeTimings timings() const;

  double ms_since_start() const override;
  bool record(StartupMark mark, double ms) override;
  void mark_first_painted() override { first_painted_.store(true); }
  bool first_painted() const override { return first_painted_.load(); }

 private:
  const MonotonicInstant start_instant_;
  const double start_epoch_ms_;
  mutable std::mutex mutex_;
  NativeTimings timings_;
  std::atomic<bool> first_painted_{false};
};

}  // namespace tavoro::desktop
