// How long the program takes to become usable. `Startup` keeps the start stamps
// and the native milestones (behind one mutex, each holder only copying or setting
// a few numbers) and the first-paint flag; `startup_complete` joins them with the
// web interface's own figures into one report, written only when
// TAVORO_STARTUP_REPORT names a file.
#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <filesystem>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

#include "core/arg_record.hpp"
#include "core/error.hpp"
#include "core/json.hpp"
#include "desktop/lib/desktop_error.hpp"
#include "desktop/platform/clock.hpp"
#include "desktop/platform/environment.hpp"
#include "desktop/platform/random_source.hpp"

namespace tavoro::desktop::startup {

inline constexpr std::string_view kStartupReportVariable = "TAVORO_STARTUP_REPORT";
// The bound of the page's clock offset and of each renderer figure, inclusive.
inline constexpr double kMaxStartupFigureMs = 120'000.0;
// The set-up hook's failure when it cannot record its milestones.
inline constexpr std::string_view kStartupTimingUnavailable = "Startup timing is unavailable.";

// The native milestones, in milliseconds; the splash one stays empty until the
// splash is first painted.
struct NativeTimings {
  double setup_ms = 0;
  double window_ms = 0;
  std::optional<double> native_splash_presented_ms;
  double webview_ms = 0;
  double profile_ms = 0;

  bool operator==(const NativeTimings&) const = default;
};

enum class NativeMark : std::uint8_t { Setup, Window, NativeSplashPresented, Webview, Profile };

// Milliseconds since the Unix epoch as (whole seconds + nanoseconds / 10^9) × 1000;
// 0 for an instant before 1970.
double epoch_ms(platform::WallInstant at);

class Startup {
 public:
  // Takes the start stamps: call first thing at program start.
  explicit Startup(const platform::Clock& clock = platform::system_clock());

  platform::MonotonicInstant start_instant() const { return start_instant_; }
  double start_epoch_ms() const { return start_epoch_ms_; }
  const platform::Clock& clock() const { return clock_; }

  // Milliseconds by the monotonic clock from the start, or from `began`, to now.
  double ms_since_start() const { return ms_since(start_instant_); }
  double ms_since(platform::MonotonicInstant began) const;

  // Sets one milestone; false when the timing record cannot be locked, which the
  // set-up hook reports as kStartupTimingUnavailable.
  [[nodiscard]] bool record(NativeMark mark, double ms);
  // A copy of the milestones; nothing when the record cannot be locked.
  std::optional<NativeTimings> native_timings() const;

  void mark_first_painted() { first_painted_.store(true, std::memory_order_release); }
  bool first_painted() const { return first_painted_.load(std::memory_order_acquire); }

 private:
  const platform::Clock& clock_;
  const platform::MonotonicInstant start_instant_;
  const double start_epoch_ms_;
  mutable std::mutex mutex_;
  NativeTimings timings_;
  std::atomic<bool> first_painted_{false};
};

// ---- the web interface's figures (argument `metrics` of startup_complete) ------

enum class StartupOutcome : std::uint8_t { Ready, Blocked, Failed };
inline constexpr std::array<std::string_view, 3> kStartupOutcomeWords{"ready", "blocked", "failed"};

struct RendererTimings {
  double time_origin_ms = 0;
  double first_paint_ms = 0;
  double entry_script_ms = 0;
  double main_module_ms = 0;
  double engine_ms = 0;
  double engine_fetch_ms = 0;
  double keychain_ms = 0;
  double frontend_ready_ms = 0;
  StartupOutcome outcome = StartupOutcome::Ready;

  bool operator==(const RendererTimings&) const = default;
};

// Any JSON number, as a 64-bit float.
core::Result<double> as_number(const core::Json& value);

constexpr auto record_fields(core::RecordTag<RendererTimings>) {
  using R = RendererTimings;
  return core::fields(
      core::member<&R::time_origin_ms, as_number>("timeOriginMs"),
      core::member<&R::first_paint_ms, as_number>("firstPaintMs"),
      core::member<&R::entry_script_ms, as_number>("entryScriptMs"),
      core::member<&R::main_module_ms, as_number>("mainModuleMs"),
      core::member<&R::engine_ms, as_number>("engineMs"),
      core::member<&R::engine_fetch_ms, as_number>("engineFetchMs"),
      core::member<&R::keychain_ms, as_number>("keychainMs"),
      core::member<&R::frontend_ready_ms, as_number>("frontendReadyMs"),
      core::member<&R::outcome, core::as_word<StartupOutcome, kStartupOutcomeWords>>("outcome"));
}

// For the command handler's argument step: exactly the nine members, each of its
// type, the outcome one of the three words; a failure is its argument error.
core::RecordResult<RendererTimings> read_renderer_timings(const core::Json& metrics);

// ---- startup_complete ------------------------------------------------------------

// The figures against the program's start: the page's clock began 0 to 120,000 ms
// after it, every duration lies in 0 to 120,000 (−0 passes), and the interface was
// ready no earlier than its first paint. INVALID_INPUT otherwise.
DesktopStatus check_renderer_timings(const RendererTimings& metrics, double start_epoch_ms);

// The compact report text, members in byte order of their names; FILE_ACCESS when
// the native milestones cannot be copied.
DesktopResult<std::string> assemble_startup_report(const Startup& startup,
                                                   const RendererTimings& metrics,
                                                   std::string_view version);

// Replaces the file at `path` with `report` through a temporary file in its folder
// (a bare file name means the working folder). INVALID_INPUT for an empty path or
// a bare root; FILE_ACCESS for any failure to create, write or move, after which
// an earlier report is untouched and no temporary file stays behind.
DesktopStatus write_startup_report(const std::filesystem::path& path, std::string_view report,
                                   platform::RandomSource& random = platform::secure_random());

// The command after its argument is read: checks the figures, and only when the
// variable is set assembles the report and writes it. Changes no state.
DesktopStatus startup_complete(
    const Startup& startup, const RendererTimings& metrics, std::string_view version,
    const platform::EnvironmentLookup& environment = platform::process_environment(),
    platform::RandomSource& random = platform::secure_random());

}  // namespace tavoro::desktop::startup
