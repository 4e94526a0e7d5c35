/*
 * Builds the feed of HR facts behind one employee's regular pay line and turns it into JSON. A
 * view of the employee comes first, taken on the period's last day or made from a record already
 * read; the gathering step then reads holidays, leave, attendance, overtime claims and pay history
 * for it. Leave has to be read before attendance, because the dates it covers keep an absence mark
 * from counting a second time. Times are whole numbers in thousandths, and a failing read ends the
 * gathering with its error instead of a partial feed.
 */
#include "db/payroll/hr_feed/hr_pay_feed.hpp"

#include <algorithm>
#include <nlohmann/json.hpp>
#include <set>
#include <utility>

#include "core/dates.hpp"
#include "core/result.hpp"
#include "db/approvals/document_dims.hpp"
#include "db/base/store.hpp"
#include "db/payroll/employees/employee_lookups.hpp"
#include "db/payroll/employees/people_reads.hpp"
#include "db/payroll/hr_feed/earlier_lines.hpp"

namespace tavoro::db {
namespace {

bool listed(const std::vector<std::string>& texts, std::string_view text) {
  return std::find(texts.begin(), texts.end(), text) != texts.end();
}

// Keeps the order in which sources were first met, which is the order of the JSON list. A leave
// request spanning several days would otherwise be named once per day.
void add_source_once(std::vector<std::string>& sources, const std::string& source) {
  if (!listed(sources, source)) sources.push_back(source);
}

// The feed takes any pattern of weekdays 1 to 7, none included.
bool feed_rest_days_usable(const std::optional<std::vector<std::uint8_t>>& pattern) {
  // An absent pattern is unusable, so the settings' rest days apply, while an empty one is usable
  // and means no rest day at all. A single 0 or 8 makes the whole pattern unusable.
  if (!pattern || pattern->size() > 7) return false;
  return std::all_of(pattern->begin(), pattern->end(),
                     [](std::uint8_t day) { return day >= 1 && day <= 7; });
}

HrEmployeeView hr_view_of_record(const std::string& id, const EmployeeInput& data,
                                 HrLeaveSettings settings) {
  HrEmployeeView view;
  view.id = id;
  view.basic_pay = data.basic_pay;
  view.frequency = data.frequency;
  view.rest_days =
      feed_rest_days_usable(data.work_pattern) ? *data.work_pattern : settings.rest_days;
  const std::optional<std::uint32_t> hours = data.weekly_hours;
  // Hours outside 1 to 168, the hours in a week, count as not given. The check also bounds the
  // product: 168 becomes 168,000, far inside 32 bits.
  view.weekly_hours_milli =
      hours && *hours >= 1 && *hours <= 168 ? *hours * 1000 : settings.weekly_hours_milli;
  // Moved only now, since the two fallbacks above still read from the settings.
  view.settings = std::move(settings);
  view.spell_start = data.start_date;
  view.spell_end = data.end_date;
  return view;
}

core::Status require_employee_row(BooksContext& books, std::string_view employee_id) {
  const SqlValue found =
      TAVORO_TRY(query_scalar(books.connection, "SELECT 1 FROM employees WHERE id=?",
                              {SqlValue(std::string(employee_id))}));
  if (std::holds_alternative<std::monostate>(found)) {
    return std::unexpected(core::invalid_input("Employee not found"));
  }
  return {};
}

}  // namespace

core::Json arrears_feed_to_json(const ArrearsFeed& entry) {
  core::Json one = core::Json::object();
  one["eventId"] = entry.event_id;
  one["fromPeriod"] = entry.from_period;
  one["toPeriod"] = entry.to_period;
  one["amount"] = entry.amount;
  one["basis"] = entry.basis;
  return one;
}

core::Json hr_pay_feed_to_json(const HrPayFeed& feed) {
  // Starting from an explicit array makes an empty list dump as [] and not as null.
  core::Json overtime = core::Json::array();
  for (const OvertimeFeed& entry : feed.overtime) {
    core::Json one = core::Json::object();
    one["hoursMilli"] = entry.hours_milli;
    one["rateBps"] = entry.rate_bps;
    one["class"] = entry.overtime_class;
    one["claimIds"] = entry.claim_ids;
    overtime.push_back(std::move(one));
  }
  core::Json segments = core::Json::array();
  for (const PaySegment& segment : feed.pay_segments) {
    core::Json one = core::Json::object();
    one["startDate"] = segment.start_date;
    one["endDate"] = segment.end_date;
    one["basicPay"] = segment.basic_pay;
    one["workingDaysMilli"] = segment.working_days_milli;
    segments.push_back(std::move(one));
  }
  core::Json arrears = core::Json::array();
  for (const ArrearsFeed& entry : feed.arrears) arrears.push_back(arrears_feed_to_json(entry));
  core::Json out = core::Json::object();
  // The key is written even when the days were not counted. Null and 0 differ: 0 means attendance
  // exists but shows no day worked.
  out["daysWorkedMilli"] =
      feed.days_worked_milli ? core::Json(*feed.days_worked_milli) : core::Json(nullptr);
  out["unpaidDaysMilli"] = feed.unpaid_days_milli;
  out["halfPayDaysMilli"] = feed.half_pay_days_milli;
  out["absenceDaysMilli"] = feed.absence_days_milli;
  out["overtime"] = std::move(overtime);
  out["paySegments"] = std::move(segments);
  out["arrears"] = std::move(arrears);
  out["sources"] = feed.sources;
  return out;
}

core::Result<HrEmployeeView> load_hr_employee(BooksContext& books, std::string_view employee_id,
                                              std::string_view as_of) {
  HrLeaveSettings settings = TAVORO_TRY(hr_pay_sources().load_leave_settings(books));
  TAVORO_TRY(require_employee_row(books, employee_id));
  const PayEmployeeAsOf state = TAVORO_TRY(pay_employee_as_of(books, employee_id, as_of));
  return hr_view_of_record(state.employee.id, state.record, std::move(settings));
}

// Uses the record as it stands, without bringing it to a date, so the caller must hold the one
// that suits the period.
core::Result<HrEmployeeView> hr_view_of_current(BooksContext& books, const Employee& current) {
  HrLeaveSettings settings = TAVORO_TRY(hr_pay_sources().load_leave_settings(books));
  TAVORO_TRY(require_employee_row(books, current.id));
  return hr_view_of_record(current.id, current.data, std::move(settings));
}

core::Result<Employee> load_pay_employee(BooksContext& books, const Employee& carried,
                                         std::string_view as_of) {
  const SqlValue found = TAVORO_TRY(
      query_scalar(books.connection, "SELECT 1 FROM employees WHERE id=?", {SqlValue(carried.id)}));
  // A missing row is no error here, unlike in the view loaders: the line's copy goes back
  // untouched, its dimensions not resolved again.
  if (std::holds_alternative<std::monostate>(found)) return carried;
  PayEmployeeAsOf state = TAVORO_TRY(pay_employee_as_of(books, carried.id, as_of));
  Employee employee = pay_employee_of(std::move(state));
  employee.data.dims = TAVORO_TRY(resolve_document_dimensions(books, employee.data.dims));
  return employee;
}

core::Result<HrPayFeed> gather_hr_pay_feed(BooksContext& books, std::string_view employee_id,
                                           std::string_view start, std::string_view end,
                                           std::string_view run_id) {
  // Taken on the last day, so the pay frequency and rest days in force then apply to the whole
  // period.
  const HrEmployeeView view = TAVORO_TRY(load_hr_employee(books, employee_id, end));
  return gather_hr_pay_feed_of(books, view, start, end, run_id);
}

core::Result<std::vector<PaySegment>> period_pay_segments(BooksContext& books,
                                                          const HrEmployeeView& view,
                                                          const std::vector<HrPayEvent>& events,
                                                          std::string_view start,
                                                          std::string_view end) {
  // The view is brought to the period's last day; before the first pay event
  // the period's first days are paid as the record stood on its first day.
  HrEmployeeView opening = view;
  // ISO dates sort as text, so string comparison gives date order. An event on the start date is
  // no cut, because it already covers the first day.
  const bool cut_inside = std::ranges::any_of(events, [&](const HrPayEvent& event) {
    return event.effective_date > start && event.effective_date <= end;
  });
  const bool set_before = std::ranges::any_of(
      events, [&](const HrPayEvent& event) { return event.effective_date <= start; });
  // Say the only event is on 16 March for 3,300,000, and the view on 31 March holds that pay. No
  // event tells the pay of 1 to 15 March, so it is taken from the record as of 1 March. An event
  // on or before the start would supply it instead.
  if (cut_inside && !set_before) {
    const PayEmployeeAsOf first_day = TAVORO_TRY(pay_employee_as_of(books, view.id, start));
    opening.basic_pay = first_day.record.basic_pay;
  }
  return hr_pay_sources().pay_segments(books, opening, events, start, end);
}

core::Result<HrPayFeed> gather_hr_pay_feed_of(BooksContext& books, const HrEmployeeView& view,
                                              std::string_view start, std::string_view end,
                                              std::string_view run_id) {
  const HrPaySources& hr = hr_pay_sources();
  const std::string_view employee_id = view.id;
  const std::vector<std::string> holidays = TAVORO_TRY(holidays_between(books, start, end));
  HrPayFeed feed;

  std::set<std::string> leave_dates;
  const std::vector<HrLeaveDay> leave =
      TAVORO_TRY(hr.approved_leave_between(books, employee_id, start, end));
  for (const HrLeaveDay& day : leave) {
    // Noted before the skips below, and for full-pay leave too, so that an absent mark on an
    // approved leave date adds nothing.
    leave_dates.insert(day.date);
    const bool rest = TAVORO_TRY(is_rest_day(view.rest_days, day.date));
    if (rest || listed(holidays, day.date)) continue;
    // Tested before the general case, which 5,000 would also match: a half-pay day goes to its own
    // count and not to unpaid as 500.
    if (day.rate_bps == 5'000) {
      feed.half_pay_days_milli += day.days_milli;
    } else if (day.rate_bps < 10'000) {
      // The unpaid share of the day: at rate 2,500 a whole day gives 7,500 * 1000 / 10,000 = 750.
      // The branch keeps the rate below 10,000, so the subtraction cannot wrap, and the product is
      // taken in 64 bits.
      feed.unpaid_days_milli += static_cast<std::uint32_t>(std::uint64_t{10'000 - day.rate_bps} *
                                                           day.days_milli / 10'000);
    } else {
      continue;
    }
    add_source_once(feed.sources, day.source);
  }

  const std::vector<HrAttendanceDay> attendance =
      TAVORO_TRY(hr.attendance_days_between(books, employee_id, start, end));
  std::uint32_t worked = 0;
  for (const HrAttendanceDay& day : attendance) {
    TAVORO_TRY(core::parse_iso_date(day.date));
    // Worked time is added before the rest-day, holiday and leave checks, so a Saturday worked
    // still counts.
    if (day.status == "present") worked += 1000;
    if (day.status == "half") worked += 500;
    const bool rest = TAVORO_TRY(is_rest_day(view.rest_days, day.date));
    if (rest || listed(holidays, day.date) || leave_dates.contains(day.date)) continue;
    if (day.status == "absent") {
      feed.absence_days_milli += 1000;
    } else if (day.status == "absent_authorised") {
      feed.unpaid_days_milli += 1000;
    } else {
      continue;
    }
    feed.sources.push_back("attendance:" + day.date);
  }

  // Only the period's end limits the claims, so one from an earlier month that is still unpaid is
  // picked up.
  const std::vector<HrOvertimeClaim> claims =
      TAVORO_TRY(hr.approved_overtime_claims(books, employee_id, end));
  for (const HrOvertimeClaim& claim : claims) {
    const std::optional<HrClaimRun> paying = TAVORO_TRY(hr.overtime_claim_run(books, claim.id));
    // A claim this run already pays is kept, so gathering again for the same run gives the same
    // overtime; one held by another run is left out and not paid twice.
    if (paying && paying->run_id != run_id) continue;
    feed.sources.push_back("overtime:" + claim.id);
    // Claims are not merged, so each entry holds one claim id. A missing rate is passed on as 0
    // rather than refused.
    feed.overtime.push_back(OvertimeFeed{.hours_milli = claim.hours_milli,
                                         .rate_bps = claim.rate_bps.value_or(0),
                                         .overtime_class = claim.overtime_class,
                                         .claim_ids = {claim.id}});
  }

  const std::vector<HrPayEvent> events = TAVORO_TRY(hr.pay_history(books, employee_id));
  feed.pay_segments = TAVORO_TRY(period_pay_segments(books, view, events, start, end));
  for (const HrPayEvent& event : events) {
    // The same bounds as a cut: an event on the start date changes nothing within the period and
    // is not named.
    if (event.effective_date > start && event.effective_date <= end) {
      feed.sources.push_back("event:" + event.id);
    }
  }
  feed.arrears = TAVORO_TRY(hr.pay_arrears(books, view, events, start, end, run_id));
  for (const ArrearsFeed& entry : feed.arrears) feed.sources.push_back("event:" + entry.event_id);

  const bool by_days =
      view.frequency == PayFrequency::Weekly || view.frequency == PayFrequency::Daily;
  // Also left unset when there is no attendance row, so that missing records do not read as zero
  // days worked.
  if (by_days && !attendance.empty()) feed.days_worked_milli = worked;
  return feed;
}

}  // namespace tavoro::db
