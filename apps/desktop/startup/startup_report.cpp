// startup_complete: the figure checks, the report and its writing.
#include "desktop/startup/startup.hpp"

#include <array>
#include <cmath>
#include <span>

#include <nlohmann/json.hpp>

#include "core/enum_words.hpp"
#include "core/result.hpp"
#include "desktop/platform/temp_file.hpp"

namespace tavoro::desktop::startup {
namespace {

// An infinity or NaN is refused along with anything outside the bounds; −0.0 passes because it
// compares equal to 0.0.
bool within_figure_range(double value) {
  return std::isfinite(value) && value >= 0.0 && value <= kMaxStartupFigureMs;
}

// nlohmann's sorted object keeps members in byte order of their names, which is
// the report's order; its number form is the shortest that reads back, with ".0"
// kept on whole values.
using SortedJson = nlohmann::json;

// An absent value becomes an explicit null, so the member is in the report whether or not the
// milestone was recorded.
SortedJson optional_number(const std::optional<double>& value) {
  return value ? SortedJson(*value) : SortedJson(nullptr);
}

SortedJson native_object(const NativeTimings& native) {
  return SortedJson{
      {"nativeSplashPresentedMs", optional_number(native.native_splash_presented_ms)},
      {"profileMs", native.profile_ms},
      {"setupMs", native.setup_ms},
      {"webviewMs", native.webview_ms},
      {"windowMs", native.window_ms},
  };
}

}  // namespace

// Stops at the first figure that fails, and each failure gives the same INVALID_INPUT, so a caller
// cannot tell from the error which figure it was.
DesktopStatus check_renderer_timings(const RendererTimings& metrics, double start_epoch_ms) {
  if (!std::isfinite(metrics.time_origin_ms)) return fail(DesktopErrorCode::InvalidInput);
  const double offset = metrics.time_origin_ms - start_epoch_ms;
  // Negating the accepted range, and not testing for the two refused ones, also turns away a NaN
  // offset, for which both comparisons are false.
  if (!(offset >= 0.0 && offset <= kMaxStartupFigureMs)) {
    return fail(DesktopErrorCode::InvalidInput);
  }
  // The time origin is left out because it is an epoch time, far above the bound for durations;
  // only its offset from the start is limited.
  const std::array<double, 7> durations{
      metrics.first_paint_ms,  metrics.entry_script_ms, metrics.main_module_ms,   metrics.engine_ms,
      metrics.engine_fetch_ms, metrics.keychain_ms,     metrics.frontend_ready_ms};
  for (const double figure : durations) {
    if (!within_figure_range(figure)) return fail(DesktopErrorCode::InvalidInput);
  }
  // Equal figures pass: with a first paint at 400, ready at 400 is accepted and 399.9 is refused.
  if (metrics.frontend_ready_ms < metrics.first_paint_ms) {
    return fail(DesktopErrorCode::InvalidInput);
  }
  return {};
}

DesktopResult<std::string> assemble_startup_report(const Startup& startup,
                                                   const RendererTimings& metrics,
                                                   std::string_view version) {
  // Read before anything is assembled, so the work of building the report is not counted in it.
  const double process_to_report_ms = startup.ms_since_start();
  // The page counts from its own time origin, so this offset moves its figures onto the program's
  // time line. With an offset of 250, a first paint at 400 becomes 650 and ready at 900 becomes
  // 1150. It relies on the metrics having passed check_renderer_timings, as nothing is checked
  // again here.
  const double offset = metrics.time_origin_ms - startup.start_epoch_ms();
  const double process_to_frontend_ready_ms = offset + metrics.frontend_ready_ms;
  SortedJson report{
      {"engineFetchMs", metrics.engine_fetch_ms},
      {"engineMs", metrics.engine_ms},
      {"entryScriptMs", metrics.entry_script_ms},
      {"keychainMs", metrics.keychain_ms},
      {"mainModuleMs", metrics.main_module_ms},
      {"navigationToFirstPaintMs", metrics.first_paint_ms},
      {"outcome", core::enum_word(kStartupOutcomeWords, metrics.outcome)},
      {"processToFirstPaintMs", offset + metrics.first_paint_ms},
      {"processToFrontendReadyMs", process_to_frontend_ready_ms},
      {"processToReportMs", process_to_report_ms},
      {"processToUsableMs", metrics.outcome == StartupOutcome::Ready
                                ? SortedJson(process_to_frontend_ready_ms)
                                : SortedJson(nullptr)},
  };
  // One copy taken under the lock, so the five milestones in the report belong to the same moment
  // even if another thread is recording.
  const std::optional<NativeTimings> native = startup.native_timings();
  if (!native) return fail(DesktopErrorCode::FileAccess);
  report["native"] = native_object(*native);
  report["version"] = version;
  // Replacing bad UTF-8 in the version keeps dump from failing (it cannot throw
  // here, and would abort).
  return report.dump(-1, ' ', false, SortedJson::error_handler_t::replace);
}

DesktopStatus write_startup_report(const std::filesystem::path& path, std::string_view report,
                                   platform::RandomSource& random) {
  // A bare root such as "/" has nothing after its root part and so names no file to replace.
  if (path.empty() || !path.has_relative_path()) return fail(DesktopErrorCode::InvalidInput);
  std::filesystem::path folder = path.parent_path();
  if (folder.empty()) folder = ".";
  auto temp = platform::TempFile::create_in(folder, random);
  if (!temp) return fail(DesktopErrorCode::FileAccess);
  // A view of the report's own bytes, without a copy, so the text behind it has to stay alive
  // until write_all is done.
  const std::span<const std::uint8_t> content(reinterpret_cast<const std::uint8_t*>(report.data()),
                                              report.size());
  // The order matters, and || stops at the first failure: the bytes are written and synced before
  // persist moves the file to its final name, so the name is not given to a half-written report.
  if (!temp->write_all(content) || !temp->sync() || !temp->persist(path)) {
    return fail(DesktopErrorCode::FileAccess);
  }
  return {};
}

DesktopStatus startup_complete(const Startup& startup, const RendererTimings& metrics,
                               std::string_view version,
                               const platform::EnvironmentLookup& environment,
                               platform::RandomSource& random) {
  // Comes before the environment is looked at, so bad figures are refused even when no report is
  // wanted.
  TAVORO_TRY(check_renderer_timings(metrics, startup.start_epoch_ms()));
  const std::optional<std::string> report_path = environment(kStartupReportVariable);
  // An unset variable is a success with nothing to do. One that is set but empty goes on, and
  // write_startup_report refuses it as INVALID_INPUT.
  if (!report_path) return {};
  const std::string report = TAVORO_TRY(assemble_startup_report(startup, metrics, version));
  // The job borrows report_path, report and random by reference, so it has to be finished before
  // this function returns.
  return run_blocking_job([&] { return write_startup_report(*report_path, report, random); });
}

}  // namespace tavoro::desktop::startup
