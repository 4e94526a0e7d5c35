// Attendance: a day's sheet, overtime claimed and one cancelled, a night
// shift type, shifts planned, removed, copied to the next week, published,
// and a week cleared.
#pragma once

#include <string>
#include <vector>

#include "db/sync_ops/testing/write_drivers/driven_book.hpp"

namespace tavoro::db::test_support {

// The rate is sent as an explicit null, so the key is present without a value. Callers vary the
// date: 28 and 29 February 2024 give Amina two separate claims, the second valid because 2024 is a
// leap year.
inline core::Json overtime_of(const core::Json& employee, std::string_view date) {
  return {{"employeeId", employee}, {"date", date},       {"hoursMilli", 2000},
          {"class", "weekday"},     {"rateBps", nullptr}, {"note", "Stocktake"}};
}

// Gives the start and end times directly, where the saveShift driver names a template instead, so
// both ways of describing a shift get used.
inline core::Json planned_shift(const core::Json& employee, std::string_view date) {
  return {{"employeeId", employee}, {"date", date}, {"start", "07:00"}, {"end", "15:00"}};
}

// The night template must be saved before the shift that refers to it, and the week of 23 March
// needs its shift before it is published and copied.
inline std::vector<WriteDriver> attendance_drivers() {
  using core::Json;
  using Args = std::vector<Json>;
  // Reads the week starting Monday 23 March 2026, which holds both the saved shift of the 23rd and
  // the removed one of the 25th. The drivers that write to the following week do not use it.
  const auto read_rota = [](DrivenBook&, const Json&) -> std::optional<ReadCall> {
    return ReadCall{"shiftRota", {{{"weekStart", "2026-03-23"}}}};
  };
  return {
      {"recordAttendance",
       [](DrivenBook& book) -> Args {
         return {{{"date", "2024-03-01"},
                  {"rows", Json::array({{{"employeeId", book.id("amina")},
                                         {"status", "present"},
                                         {"hoursMilli", nullptr},
                                         {"note", ""}}})}}};
       }},
      {"submitOvertime",
       [](DrivenBook& book) -> Args { return {overtime_of(book.id("amina"), "2024-02-28")}; },
       "overtime"},
      {"cancelOvertime",
       [](DrivenBook& book) -> Args {
         // Makes a claim of its own to cancel, so the one kept as "overtime" is left as submitted
         // for later drivers.
         const Json other =
             book.must("submitOvertime", {overtime_of(book.id("amina"), "2024-02-29")});
         return {{{"id", other["id"]}, {"note", "Wrong day"}}};
       }},
      {"saveShiftTemplate",
       [](DrivenBook&) -> Args {
         // The end is earlier on the clock than the start, so the shift runs past midnight and is
         // marked overnight: 22:00 to 06:00 is 8 hours, or 7.5 without the 30-minute break.
         return {{{"name", "Night"},
                  {"start", "22:00"},
                  {"end", "06:00"},
                  {"breakMinutes", 30},
                  {"overnight", true},
                  {"colour", "violet"},
                  {"label", "N"}}};
       },
       "night"},
      {"saveShift",
       [](DrivenBook& book) -> Args {
         return {{{"employeeId", book.id("amina")},
                  {"date", "2026-03-23"},
                  {"templateId", book.id("night")}}};
       },
       "", read_rota},
      {"removeShift",
       [](DrivenBook& book) -> Args {
         // A throwaway shift, so the one on the 23rd remains to be published and copied. saveShift
         // nests its record under "shift", unlike submitOvertime, whose id is at the top level.
         const Json extra = book.must("saveShift", {planned_shift(book.id("amina"), "2026-03-25")});
         return {{{"id", extra["shift"]["id"]}, {"note", "Not needed"}}};
       },
       "", read_rota},
      {"publishShiftWeek",
       [](DrivenBook&) -> Args {
         return {{{"weekStart", "2026-03-23"}}};
       },
       "", read_rota},
      {"copyShiftWeek",
       [](DrivenBook&) -> Args {
         // The target is the Monday seven days after the source week.
         return {{{"fromWeek", "2026-03-23"}, {"toWeek", "2026-03-30"}, {"replace", false}}};
       }},
      {"clearShiftWeek",
       [](DrivenBook&) -> Args {
         // Clears the week that copyShiftWeek has just filled; the published week of the 23rd is
         // not named and so is not the one cleared.
         return {{{"weekStart", "2026-03-30"}}};
       }},
  };
}

}  // namespace tavoro::db::test_support
