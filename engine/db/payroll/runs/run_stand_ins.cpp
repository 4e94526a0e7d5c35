/*
 * Works out a payroll month's first and last day, words a period's label, and builds the input a
 * pay line starts from along with a hashed snapshot of it. The label takes both month bounds from
 * the two month helpers, so a malformed month fails there before any wording is chosen. The feed's
 * input is meant to be handed on to the snapshot function, which hashes it with the employee and
 * period. Nothing here writes to the books or keeps state between calls.
 */
#include "db/payroll/runs/run_stand_ins.hpp"

#include <array>
#include <nlohmann/json.hpp>

#include "core/dates.hpp"
#include "core/result.hpp"
#include "core/sha256.hpp"
#include "db/base/store.hpp"
#include "db/payroll/items/request_pay_items.hpp"
#include "db/payroll/runs/payroll_runs.hpp"

namespace tavoro::db::run_stand_in {
namespace {

constexpr std::array<std::string_view, 12> kMonthNames{
    "January", "February", "March",     "April",   "May",      "June",
    "July",    "August",   "September", "October", "November", "December"};

// Takes months 1 to 12, since the index is month - 1; 9 gives "Sep", and "May" is already three
// letters.
std::string short_month(std::uint32_t month) {
  return std::string(kMonthNames[month - 1].substr(0, 3));
}

}  // namespace

// The length test looks at size alone: "2026-3" stops here, while "2026-13" passes it and is
// refused as the date "2026-13-01".
core::Result<std::string> payroll_month_start(std::string_view month) {
  if (month.size() != 7) {
    return std::unexpected(core::invalid_input("Choose a payroll month (YYYY-MM)"));
  }
  return core::parse_iso_date(std::string(month) + "-01");
}

// The day count depends on the year too, so "2024-02" gives 2024-02-29 and "2025-02" gives
// 2025-02-28.
core::Result<std::string> parse_payroll_month(std::string_view month) {
  const std::string first = TAVORO_TRY(payroll_month_start(month));
  const core::CalendarDay day = TAVORO_TRY(core::date_from_text(first));
  return core::format_date(core::CalendarDay{
      .year = day.year, .month = day.month, .day = core::days_in_month(day.year, day.month)});
}

core::Result<std::string> payroll_period_label(std::string_view month, std::string_view start,
                                               std::string_view end) {
  const std::string first = TAVORO_TRY(payroll_month_start(month));
  const std::string last = TAVORO_TRY(parse_payroll_month(month));
  const core::CalendarDay a = TAVORO_TRY(core::date_from_text(start));
  const core::CalendarDay b = TAVORO_TRY(core::date_from_text(end));
  const auto day_month = [](const core::CalendarDay& d) {
    return std::to_string(d.day) + " " + short_month(d.month);
  };
  // The whole month is tested first; otherwise 1 to 31 March would fall through to the same-month
  // case and read "1–31 Mar 2026". The one-day test likewise comes before it, to avoid "5–5 Mar
  // 2026".
  if (start == first && end == last) {
    return std::string(kMonthNames[a.month - 1]) + " " + std::to_string(a.year);
  }
  if (start == end) return day_month(a) + " " + std::to_string(a.year);
  if (a.year == b.year && a.month == b.month) {
    return std::to_string(a.day) + "\u2013" + std::to_string(b.day) + " " + short_month(a.month) +
           " " + std::to_string(a.year);
  }
  if (a.year == b.year) {
    return day_month(a) + " \u2013 " + day_month(b) + " " + std::to_string(a.year);
  }
  return day_month(a) + " " + std::to_string(a.year) + " \u2013 " + day_month(b) + " " +
         std::to_string(b.year);
}

core::Result<PayrollLineInput> hr_pay_feed(BooksContext& books, const PayrollRunContext& run,
                                           const Employee& employee) {
  PayrollLineInput input;
  if (run.kind == PayrollRunKind::Regular) {
    input.basic_pay = employee.data.basic_pay;
    input.items = employee.data.recurring_items;
  }
  // Request items are fetched for every kind of run, so a run that is not regular can still start
  // with items though it has no basic pay.
  std::vector<PayrollItem> requested =
      TAVORO_TRY(request_recovery_items(books, employee.id, run.id));
  for (PayrollItem& item : requested) input.items.push_back(std::move(item));
  return input;
}

core::Result<std::optional<HrPayrollSnapshot>> serialize_hr_pay_feed(
    BooksContext&, const PayrollRunContext& run, std::string_view employee_id,
    const PayrollLineInput& generated) {
  if (run.kind == PayrollRunKind::OneOff) return std::optional<HrPayrollSnapshot>();
  // The array is positional, so changing its order or contents changes the fingerprint of an
  // otherwise unchanged line.
  core::Json fed = core::Json::array();
  fed.push_back(std::string(employee_id));
  fed.push_back(run.period_start);
  fed.push_back(run.period_end);
  fed.push_back(line_input_to_json(generated));
  const std::string text = TAVORO_TRY(compact_json_text(fed));
  const core::Sha256Digest digest = core::sha256(text);
  return std::optional<HrPayrollSnapshot>(
      HrPayrollSnapshot{.fingerprint = core::to_hex_lower(digest), .generated = generated});
}

core::Result<std::vector<LoanShortfall>> payroll_loan_shortfalls(BooksContext&,
                                                                 const PayrollSettings&,
                                                                 std::span<const PayrollLine>,
                                                                 std::string_view) {
  return std::vector<LoanShortfall>();
}

}  // namespace tavoro::db::run_stand_in
