// The page's schedule helpers answer what the engine's repeating invoices make:
// each case is asked of the module and of the engine arithmetic alike.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <string>

#include "core/schedule.hpp"
#include "wasm/helper_calls.hpp"
#include "wasm/module_request.hpp"

namespace tavoro::wasm {
namespace {

using core::Json;
using enum core::ScheduleFrequency;

// The arguments are dumped to JSON text and the reply is parsed back, so a case covers the written
// form as well as the arithmetic. A result is read under "value" and a refusal under "error".
Json schedule_call(std::string_view name, const Json& args) {
  return core::parse_json(run_module_request(helper_functions(), name, args.dump()));
}

// Holds only what a schedule starts with; a test adds nextIndex, createdCount, maxCount or endDate
// when its case turns on them.
Json page_schedule(std::string_view start, core::ScheduleFrequency frequency) {
  return Json{{"startDate", start},
              {"frequency", core::schedule_frequency_word(frequency)},
              {"name", "Rent, Unit 4"}};
}

TEST(HelperSchedules, OccurrenceDatesAndIndexesAgreeWithTheEngine) {
  struct Case {
    std::string_view start;
    core::ScheduleFrequency frequency;
    std::string_view probe;  // a date to find the position of
  };
  // The starts include a 31st, a 30th and a leap day, which later months may be too short for.
  // Among the probes, 2025-06-15 is itself an occurrence, 2025-06-20 falls between the weekly 16
  // and 23 June, and 2024-12-31 comes before its start.
  const Case cases[] = {
      {"2025-01-31", Monthly, "2025-03-01"},   {"2024-02-29", Yearly, "2028-02-28"},
      {"2025-01-15", Monthly, "2025-06-15"},   {"2025-06-02", Weekly, "2025-06-20"},
      {"2024-11-30", Quarterly, "2025-08-29"}, {"2025-01-10", Monthly, "2024-12-31"},
  };
  for (const Case& c : cases) {
    const Json schedule = page_schedule(c.start, c.frequency);
    for (std::uint64_t i = 0; i < 6; ++i) {
      // Index 0 is the start date itself. The engine's answer is dereferenced, so a new case needs
      // its first six dates in range.
      EXPECT_EQ(schedule_call("occurrenceDate", Json::array({schedule, i}))["value"],
                *core::schedule_date(c.start, c.frequency, i))
          << c.start << " " << i;
    }
    EXPECT_EQ(schedule_call("firstIndexOnOrAfter", Json::array({schedule, c.probe}))["value"],
              *core::first_schedule_index_on_or_after(c.start, c.frequency, c.probe))
        << c.start << " " << c.probe;
  }
  EXPECT_EQ(schedule_call("addMonthsClamped", Json::array({"2025-01-31", 1}))["value"],
            "2025-02-28");
  EXPECT_EQ(schedule_call("addMonthsClamped", Json::array({"2025-03-31", -1}))["value"],
            *core::add_schedule_months("2025-03-31", -1));
  // One month on from December 9999 would need a five-digit year, so the call is refused.
  EXPECT_EQ(schedule_call("addMonthsClamped", Json::array({"9999-12-01", 1}))["error"]["message"],
            core::kScheduleOutOfRange);
}

TEST(HelperSchedules, NextDueAndResumeFollowTheEnginesRules) {
  Json monthly = page_schedule("2025-01-10", Monthly);
  // The 10th of January, February, March and April fall by 15 April: four dates, indexes 0 to 3.
  const Json due = schedule_call("dueOccurrences", Json::array({monthly, "2025-04-15"}))["value"];
  ASSERT_EQ(due.size(), 4U);
  EXPECT_EQ(due[3], (Json{{"date", "2025-04-10"}, {"index", 3}}));
  EXPECT_EQ(
      schedule_call("dueOccurrences", Json::array({monthly, "2025-04-15", 2}))["value"].size(), 2U);
  // Without a limit at most 100 dates are listed.
  EXPECT_EQ(schedule_call("dueOccurrences",
                          Json::array({page_schedule("2020-01-06", Weekly), "2025-01-01"}))["value"]
                .size(),
            100U);

  // Three created out of at most three leaves no next date. Raising the limit to 5 brings back
  // index 3, 10 April, and an end date of 9 April then rules it out by one day.
  monthly["maxCount"] = 3;
  monthly["createdCount"] = 3;
  monthly["nextIndex"] = 3;
  EXPECT_EQ(schedule_call("nextOccurrence", Json::array({monthly}))["value"], nullptr);
  monthly["maxCount"] = 5;
  EXPECT_EQ(schedule_call("nextOccurrence", Json::array({monthly}))["value"],
            (Json{{"date", "2025-04-10"}, {"index", 3}}));
  monthly["endDate"] = "2025-04-09";
  EXPECT_EQ(schedule_call("nextOccurrence", Json::array({monthly}))["value"], nullptr);

  Json paused = page_schedule("2025-01-15", Monthly);
  paused["nextIndex"] = 2;
  // Index 2 is 15 March. Resuming on 15 June gives index 5, that very day. By date alone 1
  // February would give index 1, but the answer stays at nextIndex, 2.
  EXPECT_EQ(schedule_call("resumeIndex", Json::array({paused, "2025-06-15"}))["value"], 5);
  EXPECT_EQ(schedule_call("resumeIndex", Json::array({paused, "2025-02-01"}))["value"], 2);

  const std::string fields(core::kCheckFields);
  EXPECT_EQ(schedule_call("resumeIndex", Json::array({paused, "2025-02-30"}))["error"]["code"],
            "INVALID_INPUT");
  Json fortnightly = paused;
  fortnightly["frequency"] = "fortnightly";
  EXPECT_EQ(schedule_call("nextOccurrence", Json::array({fortnightly}))["error"]["message"],
            fields);
}

}  // namespace
}  // namespace tavoro::wasm
