// The days a report split by month covers, and its month columns. A report
// shows at most 24 months, so one page of columns stays readable and the
// records it reads stay bounded.
#include <cstdio>

#include "core/dates.hpp"
#include "db/ext/report/xr_report.hpp"

namespace tavoro::db {
namespace {

constexpr int kMaxReportMonths = 24;

// Months counted from year 0: y * 12 + (m - 1). Dates here passed parse_iso_date.
int month_number(std::string_view date) {
  const auto digits = [date](std::size_t at, std::size_t count) {
    int value = 0;
    for (std::size_t i = at; i < at + count; ++i) value = value * 10 + (date[i] - '0');
    return value;
  };
  return digits(0, 4) * 12 + digits(5, 2) - 1;
}

std::string month_text(int number) {
  char text[24];
  std::snprintf(text, sizeof text, "%04d-%02d", number / 12, number % 12 + 1);
  return text;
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
        TAVORO_TRY(core::parse_iso_date(month_text(month_number(period.to) - 11) + "-01"));
  }
  if (period.from > period.to)
    return std::unexpected(core::invalid_input("The first day must be on or before the last day"));
  const int first = month_number(period.from);
  const int last = month_number(period.to);
  if (last - first + 1 > kMaxReportMonths)
    return std::unexpected(core::invalid_input("Show at most 24 months in one report"));
  for (int month = first; month <= last; ++month) period.months.push_back(month_text(month));
  return period;
}

}  // namespace tavoro::db
