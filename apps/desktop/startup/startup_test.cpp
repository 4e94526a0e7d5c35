/*
 * Drives the start stamps, the figure checks, the report text and its writing through a clock that
 * moves only when a test moves it, so times can be compared exactly. The fixture joins that clock,
 * a Startup made from it and a temporary folder, and supplies figures that pass; a test then
 * changes one or two of them and runs either a single step or the whole command. A fake
 * environment lookup decides whether and where a report is written. The tests after the fixture's
 * own make their own clock or only parse JSON.
 */
#include "desktop/startup/startup.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <map>
#include <nlohmann/json.hpp>

#include "desktop/platform/testing/manual_clock.hpp"
#include "desktop/platform/testing/temp_folder.hpp"

namespace tavoro::desktop::startup {
namespace {

using platform::testing::ManualClock;
using platform::testing::TempFolder;
using std::chrono::milliseconds;

const DesktopError kInvalid = desktop_error(DesktopErrorCode::InvalidInput);
const DesktopError kFileAccess = desktop_error(DesktopErrorCode::FileAccess);

// Answers for the report variable alone and reads every other name as unset. No path stands for an
// unset variable, while an empty string stands for one that is set but empty; the two end
// differently in startup_complete.
platform::EnvironmentLookup report_at(std::optional<std::string> path) {
  return [path = std::move(path)](std::string_view name) -> std::optional<std::string> {
    return name == kStartupReportVariable ? path : std::nullopt;
  };
}

class StartupTest : public ::testing::Test {
 protected:
  // Figures that pass, the page's clock starting 250 ms after the process.
  RendererTimings metrics() const {
    // Built from the recorded start and not from a fixed epoch time, so the offset is 250 whatever
    // wall time the manual clock begins with.
    return {.time_origin_ms = startup.start_epoch_ms() + 250,
            .first_paint_ms = 400,
            .entry_script_ms = 120,
            .main_module_ms = 30,
            .engine_ms = 200,
            .engine_fetch_ms = 90.5,
            .keychain_ms = 12,
            .frontend_ready_ms = 900,
            .outcome = StartupOutcome::Ready};
  }

  // Runs the whole command, from checks to writing, with the process environment replaced by the
  // fake one.
  DesktopStatus complete(const RendererTimings& figures, std::optional<std::string> path) {
    return startup_complete(startup, figures, "0.3.0", report_at(std::move(path)));
  }

  // Declared before startup, which keeps a reference to it: members are built in this order and
  // destroyed in reverse.
  ManualClock clock;
  Startup startup{clock};
  TempFolder folder;
};

TEST_F(StartupTest, FiguresAreCheckedAgainstTheStartInOrder) {
  const double inf = std::numeric_limits<double>::infinity();
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const double start = startup.start_epoch_ms();
  struct Case {
    const char* what;
    // A plain function pointer, so the lambdas in the table cannot capture anything; the start is
    // handed to them as an argument instead.
    void (*change)(RendererTimings&, double start);
    bool accepted;
  };
  // Each bound is tried on the value itself and just past it: offsets 0 and 120,000 pass, while
  // −0.5 and 120,000.5 do not.
  const Case cases[] = {
      {"offset 120,000", [](RendererTimings& m, double s) { m.time_origin_ms = s + 120'000; },
       true},
      {"offset 0", [](RendererTimings& m, double s) { m.time_origin_ms = s; }, true},
      {"offset 120,000.5", [](RendererTimings& m, double s) { m.time_origin_ms = s + 120'000.5; },
       false},
      {"negative offset", [](RendererTimings& m, double s) { m.time_origin_ms = s - 0.5; }, false},
      {"time origin infinite",
       [](RendererTimings& m, double) {
         // Spelled out again because a lambda without captures cannot use the local inf.
         m.time_origin_ms = std::numeric_limits<double>::infinity();
       },
       false},
      {"ready at first paint", [](RendererTimings& m, double) { m.frontend_ready_ms = 400; }, true},
      {"ready before first paint", [](RendererTimings& m, double) { m.frontend_ready_ms = 399.9; },
       false},
      {"metric -1", [](RendererTimings& m, double) { m.keychain_ms = -1; }, false},
      {"metric -0", [](RendererTimings& m, double) { m.keychain_ms = -0.0; }, true},
      {"metric 120,000", [](RendererTimings& m, double) { m.engine_ms = 120'000; }, true},
      {"metric 120,001", [](RendererTimings& m, double) { m.engine_ms = 120'001; }, false},
      {"ready 120,001", [](RendererTimings& m, double) { m.frontend_ready_ms = 120'001; }, false},
  };
  for (const Case& c : cases) {
    // Fresh figures for each case, so the one change it makes is the only reason for a refusal.
    RendererTimings m = metrics();
    c.change(m, start);
    EXPECT_EQ(check_renderer_timings(m, start).has_value(), c.accepted) << c.what;
  }
  // Non-finite values go in through a duration here; the table above covers an infinite time
  // origin, which has a check of its own.
  for (const double bad : {inf, -inf, nan}) {
    RendererTimings m = metrics();
    m.entry_script_ms = bad;
    EXPECT_EQ(check_renderer_timings(m, start).error(), kInvalid);
  }
}

TEST_F(StartupTest, TheReportJoinsBothSidesCompactlyInNameOrder) {
  ASSERT_TRUE(startup.record(NativeMark::Setup, 12.5));
  ASSERT_TRUE(startup.record(NativeMark::Window, 40));
  ASSERT_TRUE(startup.record(NativeMark::NativeSplashPresented, 61.25));
  ASSERT_TRUE(startup.record(NativeMark::Webview, 7));
  ASSERT_TRUE(startup.record(NativeMark::Profile, 3));
  // Nothing else moves the clock, so processToReportMs comes out as exactly 1500.
  clock.advance(milliseconds(1500));
  // The text is compared byte for byte, which pins the member order, the missing spaces and the
  // ".0" on whole values. The shifted figures are 250 + 400 = 650 and 250 + 900 = 1150.
  EXPECT_EQ(*assemble_startup_report(startup, metrics(), "0.3.0"),
            R"({"engineFetchMs":90.5,"engineMs":200.0,"entryScriptMs":120.0,"keychainMs":12.0,)"
            R"("mainModuleMs":30.0,"native":{"nativeSplashPresentedMs":61.25,"profileMs":3.0,)"
            R"("setupMs":12.5,"webviewMs":7.0,"windowMs":40.0},"navigationToFirstPaintMs":400.0,)"
            R"("outcome":"ready","processToFirstPaintMs":650.0,"processToFrontendReadyMs":1150.0,)"
            R"("processToReportMs":1500.0,"processToUsableMs":1150.0,"version":"0.3.0"})");
}

TEST_F(StartupTest, UnusableOutcomesAndUnrecordedMilestonesReadAsNullAndZero) {
  RendererTimings blocked = metrics();
  blocked.outcome = StartupOutcome::Blocked;
  const auto report = nlohmann::json::parse(*assemble_startup_report(startup, blocked, "0.3.0"));
  EXPECT_TRUE(report["processToUsableMs"].is_null());
  // Only the usable figure becomes null for a blocked start; the time at which the interface was
  // ready is still reported.
  EXPECT_EQ(report["processToFrontendReadyMs"], 1150.0);
  EXPECT_EQ(report["outcome"], "blocked");
  // No milestone was recorded in this test, so the plain fields show their initial 0 and the
  // optional splash shows null.
  EXPECT_EQ(report["native"].dump(),
            R"({"nativeSplashPresentedMs":null,"profileMs":0.0,"setupMs":0.0,"webviewMs":0.0,)"
            R"("windowMs":0.0})");
}

TEST_F(StartupTest, NothingIsWrittenWithoutTheVariableButFiguresAreStillChecked) {
  EXPECT_TRUE(complete(metrics(), std::nullopt));
  RendererTimings bad = metrics();
  bad.first_paint_ms = -1;
  EXPECT_EQ(complete(bad, std::nullopt).error(), kInvalid);
  // With a path given as well, the refusal has to come before any file is made, which the empty
  // folder below confirms.
  EXPECT_EQ(complete(bad, (folder / "report.json").string()).error(), kInvalid);
  EXPECT_TRUE(folder.names().empty());
}

TEST_F(StartupTest, TheReportReplacesAnEarlierOneWhole) {
  // Much longer than the report, so old bytes would remain at the end if the file were overwritten
  // in place without being cut.
  folder.write("report.json", std::string(5'000, ' '));
  ASSERT_TRUE(complete(metrics(), (folder / "report.json").string()));
  // Also shows that no temporary file was left beside the report.
  EXPECT_EQ(folder.names(), std::vector<std::string>{"report.json"});
  // Assembling the report a second time gives the same text only because the manual clock has not
  // moved since it was written.
  EXPECT_EQ(folder.read("report.json"), *assemble_startup_report(startup, metrics(), "0.3.0"));
  // A relative path is taken from the working folder.
  const auto relative =
      std::filesystem::relative(folder / "again.json", std::filesystem::current_path());
  ASSERT_TRUE(relative.is_relative());
  ASSERT_TRUE(complete(metrics(), relative.string()));
  EXPECT_EQ(folder.names(), (std::vector<std::string>{"again.json", "report.json"}));
}

TEST_F(StartupTest, ReportPathsThatCannotBeWritten) {
  folder.write("old.json", "previous");
  std::filesystem::create_directory(folder / "taken");
  // Puts something inside the folder, so the finished temporary file cannot take the place of
  // "taken".
  folder.write("taken/inside", "x");
  // The last two fail at different steps: a missing parent leaves nowhere to create the temporary
  // file, while "taken" lets it be created and written and fails only at the move.
  const std::pair<std::string, DesktopError> cases[] = {
      {"", kInvalid},
      {"/", kInvalid},
      {(folder / "missing/report.json").string(), kFileAccess},
      {(folder / "taken").string(), kFileAccess},
  };
  for (const auto& [path, error] : cases) {
    EXPECT_EQ(complete(metrics(), path).error(), error) << path;
  }
  // The listing holds just what the test set up, so the failed move has cleaned up its temporary
  // file.
  EXPECT_EQ(folder.names(), (std::vector<std::string>{"old.json", "taken"}));
  EXPECT_EQ(folder.read("old.json"), "previous");
}

TEST(StartupStamps, WallClockBefore1970ReadsZero) {
  ManualClock clock;
  clock.set_wall(platform::WallInstant(std::chrono::seconds(-5)));
  // The stamp is taken in the constructor, so each wall time needs a new Startup. Five seconds
  // before 1970 reads as 0, and 1 s + 500 µs reads as 1000.5.
  EXPECT_EQ(Startup(clock).start_epoch_ms(), 0.0);
  clock.set_wall(platform::WallInstant(std::chrono::seconds(1) + std::chrono::microseconds(500)));
  EXPECT_EQ(Startup(clock).start_epoch_ms(), 1000.5);
}

TEST(StartupStamps, MilestonesAndTheFirstPaintFlag) {
  ManualClock clock;
  Startup startup(clock);
  const platform::MonotonicInstant window_start = clock.monotonic_now();
  clock.advance(milliseconds(25));
  EXPECT_EQ(startup.ms_since(window_start), 25.0);
  ASSERT_TRUE(startup.record(NativeMark::Window, startup.ms_since(window_start)));
  ASSERT_TRUE(startup.record(NativeMark::NativeSplashPresented, startup.ms_since_start()));
  // Milestones that were not recorded keep their defaults, so naming the two recorded ones is
  // enough for the comparison.
  EXPECT_EQ(startup.native_timings(),
            (NativeTimings{.window_ms = 25, .native_splash_presented_ms = 25.0}));
  EXPECT_FALSE(startup.first_painted());
  startup.mark_first_painted();
  // Marking a second time is allowed and changes nothing.
  startup.mark_first_painted();
  EXPECT_TRUE(startup.first_painted());
}

TEST(RendererTimingsArgument, ExactlyTheNineMembersOfTheirTypes) {
  using nlohmann::ordered_json;
  // Holds eight of the nine members without braces, so each case below can close the object with
  // its own outcome or with none.
  const std::string members =
      R"("timeOriginMs":1766000000250.5,"firstPaintMs":400,"entryScriptMs":120,)"
      R"("mainModuleMs":30,"engineMs":200,"engineFetchMs":90.5,"keychainMs":12,)"
      R"("frontendReadyMs":900)";
  const auto read =
      read_renderer_timings(core::parse_json("{" + members + R"(,"outcome":"failed"})"));
  ASSERT_TRUE(read);
  EXPECT_EQ(read->time_origin_ms, 1766000000250.5);
  EXPECT_EQ(read->outcome, StartupOutcome::Failed);
  // In turn: no outcome, an unknown word, a word in the wrong case, a tenth member, a number given
  // as a string, a null outcome, and an array in place of the object.
  const std::string bad_arguments[] = {
      "{" + members + "}",
      "{" + members + R"(,"outcome":"done"})",
      "{" + members + R"(,"outcome":"Ready"})",
      "{" + members + R"(,"outcome":"ready","extraMs":1})",
      R"({"timeOriginMs":"1","firstPaintMs":400,"entryScriptMs":120,"mainModuleMs":30,)"
      R"("engineMs":200,"engineFetchMs":90.5,"keychainMs":12,"frontendReadyMs":900,)"
      R"("outcome":"ready"})",
      "{" + members + R"(,"outcome":null})",
      "[]",
  };
  for (const std::string& bad : bad_arguments) {
    EXPECT_FALSE(read_renderer_timings(core::parse_json(bad))) << bad;
  }
}

}  // namespace
}  // namespace tavoro::desktop::startup
