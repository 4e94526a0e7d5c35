// HR's answers to what payroll asks of the leave settings, the holiday
// calendar and approved leave, installed over payroll's "nothing recorded"
// side when the program starts, before any call is served (a test may install
// its own over it). The other questions keep payroll's answers until their
// records land.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "db/payroll/hr_feed/hr_sources.hpp"

namespace tavoro::db {

class HrCalendarSources : public HrPaySources {
 public:
  core::Result<HrLeaveSettings> load_leave_settings(BooksContext& books) const override;
  core::Result<std::vector<std::string>> holiday_dates_between(BooksContext& books,
                                                               std::string_view from,
                                                               std::string_view to) const override;
  // Each approved request recounted with what was frozen in it, so a pay run
  // pays the days and pay tiers the request was made with.
  core::Result<std::vector<HrLeaveDay>> approved_leave_between(BooksContext& books,
                                                               std::string_view employee_id,
                                                               std::string_view from,
                                                               std::string_view to) const override;
};

void install_hr_calendar_sources();

}  // namespace tavoro::db
