/*
 * Builds one row per calendar month the period touches, then reads the people once and adds each
 * to the rows. report_period settles the dates, counted_months cuts them into months, and
 * MonthCounter fills the rows and a separate list of opening headcounts, both matched to the
 * months by index. Turnover comes in a last pass, since it needs the totals of all the people.
 */
#include "db/hr/reports/people_report.hpp"

#include <algorithm>
#include <limits>
#include <nlohmann/json.hpp>
#include <span>

#include "core/dates.hpp"
#include "core/result.hpp"
#include "db/books/company/books_today.hpp"
#include "db/hr/events/employee_state.hpp"
#include "db/hr/reports/employee_timeline.hpp"
#include "db/hr/reports/report_people.hpp"
#include "db/hr_links/hr_access.hpp"

namespace tavoro::db {
namespace {

// Counts calendar months touched, not time elapsed: 1925-01-01 to 2024-12-31 is exactly 1,200,
// while 1924-12-31 to 2024-12-31 touches 1,201 and is refused.
constexpr std::size_t kMostMonths = 1'200;

// The counted part of one month and the day before it.
struct CountedMonth {
  std::string from;
  std::string to;
  std::string before;
};

struct Period {
  std::string start;
  std::string end;
};

core::Result<Period> report_period(BooksContext& books, const HrQuery& query) {
  std::string end;
  if (query.end_date) {
    end = *query.end_date;
  } else if (query.as_at) {
    end = *query.as_at;
  } else {
    end = TAVORO_TRY(books_today(books));
  }
  // Cuts the day off the end: 2024-02-10 keeps "2024-02-" and starts on 2024-02-01. The dates can
  // be compared as text because YYYY-MM-DD sorts in calendar order; a start equal to the end is a
  // one-day report.
  std::string start = query.start_date.value_or(end.substr(0, 8) + "01");
  if (start > end) return std::unexpected(core::invalid_input(kReportStartAfterEnd));
  return Period{.start = std::move(start), .end = std::move(end)};
}

// For 2024-01-15 to 2024-03-10 this gives 15 to 31 January with 14 January before it, all of
// February with 31 January before it, and 1 to 10 March with 29 February before it.
core::Result<std::vector<CountedMonth>> counted_months(const Period& period) {
  std::vector<CountedMonth> months;
  core::CalendarDay day = TAVORO_TRY(core::date_from_text(period.start));
  std::string first = core::format_date({.year = day.year, .month = day.month, .day = 1});
  while (first <= period.end) {
    if (months.size() == kMostMonths) return std::unexpected(core::invalid_input(kReportTooLong));
    day = TAVORO_TRY(core::date_from_text(first));
    const std::string last = core::format_date(
        {.year = day.year, .month = day.month, .day = core::days_in_month(day.year, day.month)});
    std::string from = std::max(first, period.start);
    // Must come before from is moved into the month below.
    std::string before = TAVORO_TRY(core::add_days(from, -1));
    CountedMonth month{
        .from = std::move(from), .to = std::min(last, period.end), .before = std::move(before)};
    months.push_back(std::move(month));
    first = TAVORO_TRY(core::month_start_shifted(day.year, day.month, 1));
  }
  return months;
}

// Adds one employee's joiners, leavers and headcounts to the rows.
class MonthCounter {
 public:
  MonthCounter(const Period& period, std::span<const CountedMonth> months,
               std::vector<HrReportRow>& rows, std::vector<std::uint32_t>& before,
               const std::optional<core::Dims>& filter)
      : period_(period), months_(months), rows_(rows), before_(before), filter_(filter) {}

  void count(EmployeeTimeline& timeline, bool has_standing_events) {
    for (const EmployeeEvent* event : timeline.standing()) {
      const EventKind kind = event->input.kind;
      if (kind == EventKind::Hire || kind == EventKind::Rehire) {
        add_on(timeline, event->input.effective_date, &HrReportRow::joiners);
      } else if (kind == EventKind::Exit) {
        add_on(timeline, event->input.effective_date, &HrReportRow::leavers);
      }
    }
    // Someone entered without a hire joins on the record's start date.
    if (!has_standing_events) {
      // A person with any standing event, even just a job change, is not counted here, so a
      // reversed hire does not turn into a joiner.
      const std::optional<std::string>& first = timeline.on(period_.end).first_spell_start;
      if (first) add_on(timeline, *first, &HrReportRow::joiners);
    }
    // Headcounts are taken on two days, the last counted one and the day before the first, so
    // someone who joins and leaves in between is in neither.
    for (std::size_t i = 0; i < months_.size(); ++i) {
      if (counted(timeline, months_[i].to)) ++rows_[i].headcount;
      if (counted(timeline, months_[i].before)) ++before_[i];
    }
  }

 private:
  // Uses the dimensions held on that date, so a transfer moves a person between filtered
  // headcounts without making a joiner or a leaver.
  bool passes(EmployeeTimeline& timeline, std::string_view date) {
    return !filter_ || dims_filter_matches(timeline.on(date).dims, *filter_);
  }

  bool counted(EmployeeTimeline& timeline, std::string_view date) {
    return timeline.in_service(date) && passes(timeline, date);
  }

  void add_on(EmployeeTimeline& timeline, const std::string& date,
              std::uint32_t HrReportRow::*figure) {
    if (date < period_.start || date > period_.end) return;
    // The rows run in month order without gaps, so the binary search on "YYYY-MM" lands on the
    // date's own month.
    const auto month = std::ranges::lower_bound(
        rows_, std::string_view(date).substr(0, 7), {},
        [](const HrReportRow& row) { return std::string_view(row.period); });
    if (month == rows_.end() || !passes(timeline, date)) return;
    ++((*month).*figure);
  }

  // Nothing here is owned, so what is passed in must outlive the counter. rows and before must be
  // as long as months, since count indexes all three alike.
  const Period& period_;
  std::span<const CountedMonth> months_;
  std::vector<HrReportRow>& rows_;
  std::vector<std::uint32_t>& before_;
  const std::optional<core::Dims>& filter_;
};

}  // namespace

core::Result<std::uint32_t> turnover_bps(std::uint32_t leavers, std::uint32_t before,
                                         std::uint32_t after) {
  // Leavers over half the heads, times 10,000, is leavers * 20,000 / heads; adding heads / 2 first
  // rounds half up. For 3 leavers, 40 before and 38 after: (60,000 + 39) / 78 = 769. With 32-bit
  // inputs the 64-bit sums cannot overflow.
  const std::uint64_t heads = std::uint64_t{before} + after;
  if (heads == 0) return std::uint32_t{0};
  const std::uint64_t bps = (std::uint64_t{leavers} * 20'000 + heads / 2) / heads;
  if (bps > std::numeric_limits<std::uint32_t>::max())
    return std::unexpected(core::storage_error());
  return static_cast<std::uint32_t>(bps);
}

core::Result<std::vector<HrReportRow>> hr_people_report(BooksContext& books, const HrQuery& query) {
  TAVORO_TRY(require_hr_permission(books, "hr.view"));
  const Period period = TAVORO_TRY(report_period(books, query));
  const std::vector<CountedMonth> months = TAVORO_TRY(counted_months(period));
  std::vector<HrReportRow> rows;
  rows.reserve(months.size());
  for (const CountedMonth& month : months) {
    rows.push_back(
        HrReportRow{.period = month.from.substr(0, 7), .dims = query.dims.value_or(core::Dims{})});
  }
  std::vector<std::uint32_t> before(months.size(), 0);

  MonthCounter counter(period, months, rows, before, query.dims);
  TAVORO_TRY(for_each_report_person(
      books, query.employee_id,
      [&](const StoredEmployee& employee, std::span<const EmployeeEvent> events,
          bool has_standing_events) -> core::Status {
        EmployeeTimeline timeline(employee, events);
        counter.count(timeline, has_standing_events);
        return {};
      }));
  for (std::size_t i = 0; i < rows.size(); ++i) {
    rows[i].turnover_bps = TAVORO_TRY(turnover_bps(rows[i].leavers, before[i], rows[i].headcount));
  }
  return rows;
}

core::Json serialize_hr_report_rows(const std::vector<HrReportRow>& rows) {
  core::Json out = core::Json::array();
  for (const HrReportRow& row : rows) {
    core::Json json = core::Json::object();
    json["period"] = row.period;
    json["dims"] = core::serialize_dims(row.dims);
    json["headcount"] = row.headcount;
    json["joiners"] = row.joiners;
    json["leavers"] = row.leavers;
    json["turnoverBps"] = row.turnover_bps;
    out.push_back(std::move(json));
  }
  return out;
}

}  // namespace tavoro::db
