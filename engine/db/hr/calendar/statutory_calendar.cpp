/*
 * Lists the remittance due dates for a run of pay months, for books on the "ke" pack only. Each
 * pay month gives five reminders dated from the month after it: four share the 9th, moved back off
 * weekends and holidays, and the housing levy falls on the ninth working day. The query's dates
 * choose pay months, not due dates, so a reminder can be due after the end date. Dates are handled
 * as year-first text, which lets plain string comparison put them in order.
 */
#include "db/hr/calendar/statutory_calendar.hpp"

#include <algorithm>
#include <array>
#include <set>
#include <string_view>
#include <utility>

#include "core/arg_record.hpp"
#include "core/dates.hpp"
#include "core/result.hpp"
#include "db/base/company_pack.hpp"
#include "db/books/company/books_today.hpp"
#include "db/hr_links/holidays.hpp"
#include "db/payroll/hr_feed/generated_input.hpp"

namespace tavoro::db {
namespace {

// Caps the work for a distant end date: a run starting in January 2024 stops after December 2025.
constexpr int kMaxPayMonths = 24;
// How far the 9th may move back over weekends and holidays.
constexpr int kMaxStepsBack = 14;
// Days looked at for nine working days before the calendar is taken as broken.
constexpr int kMaxDaysForNine = 40;
constexpr int kWorkingDaysForLevy = 9;

struct PeriodQuery {
  std::optional<std::string> start_date;
  std::optional<std::string> end_date;
};

constexpr auto record_fields(core::RecordTag<PeriodQuery>) {
  return core::fields(core::member<&PeriodQuery::start_date, core::as_date>("startDate"),
                      core::member<&PeriodQuery::end_date, core::as_date>("endDate"));
}

struct Remittance {
  std::string_view code;
  std::string_view name;
};

// These four share one due date, worked out once per month; the housing levy follows another rule
// and is added separately.
constexpr std::array<Remittance, 4> kByTheNinth{{
    {"paye_due", "PAYE"},
    {"nssf_due", "NSSF"},
    {"shif_due", "SHIF"},
    {"nita_due", "NITA levy"},
}};

// Counts months from year zero so that a shift carries across years. December 2024 plus one gives
// 2024 * 12 + 12 - 1 + 1 = 24300, which is year 2025, remainder 0, so January. The day is set to 1
// whatever came in.
core::Result<core::CalendarDay> month_shifted(const core::CalendarDay& month, int shift) {
  const std::int64_t index = std::int64_t{month.year} * 12 + month.month - 1 + shift;
  const std::int64_t year = index / 12;
  if (year < core::kFirstDateYear || year > core::kLastDateYear) {
    return std::unexpected(core::invalid_input("Date is outside the supported range"));
  }
  return core::CalendarDay{static_cast<std::int32_t>(year),
                           static_cast<std::uint32_t>(index % 12 + 1), 1};
}

// Saturday and Sunday count here whatever rest days the book's HR settings name. A date that
// cannot be read counts as no weekend.
bool is_weekend(std::string_view date) {
  const core::Result<int> weekday = core::weekday_number(date);
  return weekday && (*weekday == 0 || *weekday == 6);
}

// The holidays of the days a due date may land on, read once for the month.
core::Result<std::set<std::string>> holidays_around(BooksContext& books, std::string_view from,
                                                    std::int64_t days) {
  const std::string to = TAVORO_TRY(core::add_days(from, days));
  return holiday_dates_between(books, from, to);
}

// For pay month May 2024 the start is Sunday 9 June; it steps back over Saturday to Friday 7 June,
// and further if that is a holiday.
core::Result<std::string> ninth_day_date(BooksContext& books, const core::CalendarDay& next) {
  std::string day = core::format_date({next.year, next.month, 9});
  // The holidays read must reach as far back as the loop may step, or a holiday could be missed.
  const std::string earliest = TAVORO_TRY(core::add_days(day, -kMaxStepsBack));
  const core::Result<std::set<std::string>> holidays =
      holidays_around(books, earliest, kMaxStepsBack);
  if (!holidays) return std::unexpected(core::invalid_input("holiday"));
  for (int step = 0; step < kMaxStepsBack && (is_weekend(day) || holidays->contains(day)); ++step) {
    day = TAVORO_TRY(core::add_days(day, -1));
  }
  return day;
}

// For June 2024, with no holidays, the 1st and 2nd are a weekend, the 3rd to the 7th make five
// working days, and the ninth is Thursday the 13th.
core::Result<std::string> ninth_working_day(BooksContext& books, const core::CalendarDay& next) {
  std::string day = core::format_date(next);
  // One less than the limit, because the first day is itself one of the days looked at.
  const std::set<std::string> holidays =
      TAVORO_TRY(holidays_around(books, day, kMaxDaysForNine - 1));
  int working = 0;
  for (int looked = 0; looked < kMaxDaysForNine; ++looked) {
    // The increment comes last so that it runs only for a day that is neither weekend nor holiday.
    if (!is_weekend(day) && !holidays.contains(day) && ++working == kWorkingDaysForLevy) {
      return day;
    }
    day = TAVORO_TRY(core::add_days(day, 1));
  }
  return std::unexpected(core::storage_error());
}

core::Status add_pay_month(BooksContext& books, const core::CalendarDay& month,
                           std::vector<HrReminder>& out) {
  // Keeps the year and month, as in "2024-03".
  const std::string period = core::format_date(month).substr(0, 7);
  const std::string label = TAVORO_TRY(month_label(period));
  const core::CalendarDay next = TAVORO_TRY(month_shifted(month, 1));
  const std::string ninth = TAVORO_TRY(ninth_day_date(books, next));
  for (const Remittance& item : kByTheNinth) {
    out.push_back(HrReminder{.code = std::string(item.code),
                             .due_on = ninth,
                             .text = std::string(item.name) + " for " + label + " due"});
  }
  std::string levy_day = TAVORO_TRY(ninth_working_day(books, next));
  out.push_back(HrReminder{.code = "ahl_due",
                           .due_on = std::move(levy_day),
                           .text = "Housing levy for " + label + " due",
                           .law = "Affordable Housing Act"});
  return {};
}

}  // namespace

core::Result<std::vector<HrReminder>> statutory_calendar(BooksContext& books,
                                                         const core::Json& argument) {
  const PeriodQuery query = TAVORO_TRY(core::read_checked_record<PeriodQuery>(argument));
  const std::optional<std::string> pack = TAVORO_TRY(company_pack_id(books));
  // A book with another pack, or none, gets an empty list and not an error.
  if (pack != "ke") return std::vector<HrReminder>{};
  const std::string today = TAVORO_TRY(books_today(books));
  const std::string first = query.start_date.value_or(today.substr(0, 8) + "01");
  const core::CalendarDay start = TAVORO_TRY(core::date_from_text(first));
  // The day is dropped, so a start of 15 March still includes the whole March pay month.
  core::CalendarDay month{start.year, start.month, 1};
  std::string last;
  if (query.end_date) {
    last = *query.end_date;
  } else {
    // Without an end date the run covers three pay months: a start in March 2024 ends on
    // 2024-05-31.
    const core::CalendarDay later = TAVORO_TRY(month_shifted(month, 2));
    last =
        core::format_date({later.year, later.month, core::days_in_month(later.year, later.month)});
  }
  std::vector<HrReminder> reminders;
  // The first of the month is compared with the end date, so an end of 1 May includes May, and an
  // end before the starting month gives an empty list.
  for (int count = 0; count < kMaxPayMonths && core::format_date(month) <= last; ++count) {
    TAVORO_TRY(add_pay_month(books, month, reminders));
    month = TAVORO_TRY(month_shifted(month, 1));
  }
  // A stable sort keeps reminders that share a date in the order they were added.
  std::ranges::stable_sort(reminders, {}, &HrReminder::due_on);
  return reminders;
}

}  // namespace tavoro::db
