// The days a report split by month covers, and its month columns. A report
// shows at most 24 months, so one page of columns stays readable and the
// records it reads stay bounded.
#include <cstdint>
#include <string_view>

#include "core/dates.hpp"
#include "db/ext/report/xr_report.hpp"

namespace tavoro::db {
namespace {

constexpr std::uint32_t kMaxReportMonths = 24;

// Dates here passed parse_iso_date, so each has its month.
std::uint32_t month_of(std::string_view date) {
  return core::month_count(date).value_or(0);
}

}  // namespace

core::Result<XrReportPeriod> settle_xr_report_period(
    const std::optional<std::string>& from, const std::optional<std::string>& to,
    const std::function<core::Result<std::string>()>& today) {
  XrReportPeriod period;
  if (to) {
    period.to = *to;
  } else {
    const std::string books_day = TAVORO_TRY(today());
    period.to = TAVORO_TRY(core::parse_iso_date(books_day));
  }
  if (from) {
    period.from = *from;
  } else {
    // The first day of the month eleven months back: twelve months with `to`'s own.
    period.from =
        TAVORO_TRY(core::parse_iso_date(core::month_of_count(month_of(period.to) - 11) + "-01"));
  }
  if (period.from > period.to)
    return std::unexpected(core::invalid_input("The first day must be on or before the last day"));
  const std::uint32_t first = month_of(period.from);
  const std::uint32_t last = month_of(period.to);
  if (last - first + 1 > kMaxReportMonths)
    return std::unexpected(core::invalid_input("Show at most 24 months in one report"));
  for (std::uint32_t month = first; month <= last; ++month) {
    period.months.push_back(core::month_of_count(month));
  }
  return period;
}

}  // namespace tavoro::db
