/*
 * Adds up the basic pay of each counted day to the last day, then divides once by the month's day
 * divisor. Holidays feed both the divisor and the day filter, so they are read first.
 */
#include "db/payroll/hr_feed/leaver_basic.hpp"

#include <algorithm>
#include <string>
#include <vector>

#include "core/book_dates.hpp"
#include "core/result.hpp"
#include "db/payroll/attendance/attendance_pay.hpp"
#include "db/payroll/hr_feed/earlier_lines.hpp"
#include "db/payroll/payroll_money.hpp"

namespace tavoro::db {

core::Result<std::optional<core::Amount>> basic_pay_to_last_day(
    BooksContext& books, const HrEmployeeView& view, std::span<const PaySegment> segments,
    std::string_view period_start, std::string_view period_end) {
  // A spell ending on the period's own last day also gives none, since nothing falls after it to
  // cut.
  if (!view.spell_end || *view.spell_end >= period_end || *view.spell_end < period_start ||
      segments.empty()) {
    return std::nullopt;
  }
  const std::string& last_day = *view.spell_end;
  const std::vector<std::string> holidays =
      TAVORO_TRY(holidays_between(books, period_start, period_end));
  const std::uint32_t divisor_milli =
      TAVORO_TRY(day_divisor(books, view, period_start, period_end, holidays));
  const bool every_day = view.settings.deduction_day_basis.value_or("") == "calendar_days_in_month";
  const std::string first = std::max(std::string(period_start), view.spell_start);
  core::Wide paid_days = 0;  // the sum of each counted day's basic pay
  if (first <= last_day) {
    const std::vector<std::string> dates = TAVORO_TRY(core::dates_between(first, last_day));
    for (const std::string& date : dates) {
      if (!every_day) {
        const bool rest = TAVORO_TRY(is_rest_day(view.rest_days, date));
        if (rest || std::ranges::find(holidays, date) != holidays.end()) continue;
      }
      const auto segment = std::ranges::find_if(segments, [&](const PaySegment& one) {
        return one.start_date <= date && date <= one.end_date;
      });
      // A date no segment covers takes the last segment's pay; the check at the top guarantees
      // there is one.
      paid_days += segment == segments.end() ? segments.back().basic_pay : segment->basic_pay;
    }
  }
  // The divisor is in thousandths of a day, hence the 1000: ten days at 5,000,000 over 22,000 give
  // 50,000,000,000 / 22,000 = 2,272,727.
  const core::Amount basic = TAVORO_TRY(wide_ratio_round(paid_days * 1000, divisor_milli));
  return basic;
}

}  // namespace tavoro::db
