// What the HR records say about one employee for one pay period, gathered
// fresh whenever a regular pay line is generated or checked: the days worked,
// unpaid, at half pay and absent, the approved overtime to pay, the pay
// segments and arrears, and the records behind them. It is never stored by
// itself, only inside a line's fingerprinted snapshot, so the JSON key order
// of these records is part of the format.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/error.hpp"
#include "core/json.hpp"
#include "db/base/books_context.hpp"
#include "db/payroll/hr_feed/hr_sources.hpp"

namespace tavoro::db {

struct OvertimeFeed {
  std::uint32_t hours_milli = 0;
  std::uint32_t rate_bps = 0;
  std::string overtime_class{};
  std::vector<std::string> claim_ids{};

  bool operator==(const OvertimeFeed&) const = default;
};

struct HrPayFeed {
  std::optional<std::uint32_t> days_worked_milli{};
  std::uint32_t unpaid_days_milli = 0;
  std::uint32_t half_pay_days_milli = 0;
  std::uint32_t absence_days_milli = 0;
  std::vector<OvertimeFeed> overtime{};
  std::vector<PaySegment> pay_segments{};
  std::vector<ArrearsFeed> arrears{};
  std::vector<std::string> sources{};

  bool operator==(const HrPayFeed&) const = default;
};

core::Json hr_pay_feed_to_json(const HrPayFeed& feed);
// {eventId, fromPeriod, toPeriod, amount, basis}.
core::Json arrears_feed_to_json(const ArrearsFeed& entry);

// The employee's HR view on the date (a run's last day) with the leave
// settings; INVALID_INPUT "Employee not found" for no row.
core::Result<HrEmployeeView> load_hr_employee(BooksContext& books, std::string_view employee_id,
                                              std::string_view as_of);

// The same view from a record the caller read from its row in this write, so
// it is not read and parsed a second time; still "Employee not found" when the
// row is gone.
core::Result<HrEmployeeView> hr_view_of_current(BooksContext& books, const Employee& current);

// The pay view of the employee a line carries: the record brought to the date
// (the run's last day) with its dimensions resolved and its statutory-number
// warnings, under the line's employee id; the line's own copy when the row no
// longer exists. A failing dimension check is passed on as it comes.
core::Result<Employee> load_pay_employee(BooksContext& books, const Employee& carried,
                                         std::string_view as_of);

// The segments of the employee's basic pay over the period, from the pay
// history given.
core::Result<std::vector<PaySegment>> period_pay_segments(BooksContext& books,
                                                          const HrEmployeeView& view,
                                                          const std::vector<HrPayEvent>& events,
                                                          std::string_view start,
                                                          std::string_view end);

// The feed of the employee for the period of a run; `run_id` only tells the
// overtime claims this run already pays (empty outside any run). Writes nothing.
core::Result<HrPayFeed> gather_hr_pay_feed(BooksContext& books, std::string_view employee_id,
                                           std::string_view start, std::string_view end,
                                           std::string_view run_id);
// The same for an employee whose view is already in hand.
core::Result<HrPayFeed> gather_hr_pay_feed_of(BooksContext& books, const HrEmployeeView& view,
                                              std::string_view start, std::string_view end,
                                              std::string_view run_id);

}  // namespace tavoro::db
