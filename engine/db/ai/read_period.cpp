// Period presets worked out from today: calendar months and quarters, the
// fiscal year that holds today, and the calendar year so far.
#include "db/ai/read_period.hpp"

#include <nlohmann/json.hpp>
#include <utility>

#include "core/book_today.hpp"
#include "core/dates.hpp"
#include "core/result.hpp"
#include "db/ai/book_context.hpp"
#include "db/base/store.hpp"

namespace tavoro::db {
namespace {

// Used both to find where a quarter starts and to step from one quarter to the next, so quarters
// are counted from January, whatever month the fiscal year starts in.
constexpr std::int64_t kMonthsPerQuarter = 3;
constexpr std::int64_t kMonthsPerYear = 12;

core::EngineError period_error() {
  return core::invalid_input(kReadPeriodError);
}

// Both ends are inclusive. An absent `from` means the period has no start, which among the presets
// only AllTime gives.
struct Span {
  std::optional<std::string> from;
  std::string to;
};

// The landmarks every preset is read from; all of them must be real dates,
// whichever preset was asked for.
struct Landmarks {
  core::CalendarDay today;
  std::string today_text;
  std::string month_start;
  std::string quarter_start;
  std::int64_t fiscal_year = 0;  // the calendar year the current fiscal year starts in
  std::uint32_t fiscal_month = 1;
  std::uint32_t fiscal_day = 1;
  std::string fiscal_start;
};

// Checks a "MM-DD" text by putting a year in front of it. 2000 is a leap year, so "02-29" passes
// this step; the year actually wanted is applied later through period_day. Parsing first makes a
// malformed text fail with the period error.
core::Result<core::CalendarDay> fiscal_month_day(std::string_view fiscal_year_start) {
  const std::string probe = "2000-" + std::string(fiscal_year_start);
  if (!core::parse_iso_date(probe)) return std::unexpected(period_error());
  return core::date_from_text(probe);
}

// Works out every landmark in one pass, so a bad fiscal start fails even a preset such as Today
// that does not use it.
core::Result<Landmarks> landmarks(std::string_view today, std::string_view fiscal_year_start) {
  Landmarks marks;
  marks.today = TAVORO_TRY(core::date_from_text(today));
  marks.today_text = std::string(today);
  const std::int64_t year = marks.today.year;
  const std::int64_t month = marks.today.month;
  marks.month_start = TAVORO_TRY(core::period_day(year, month, 1));
  // Steps back to the first month of the quarter: for May, 5 - (4 % 3) = 4, so April; for April, 4
  // - (3 % 3) = 4, unchanged.
  marks.quarter_start =
      TAVORO_TRY(core::period_day(year, month - (month - 1) % kMonthsPerQuarter, 1));
  const core::CalendarDay fiscal = TAVORO_TRY(fiscal_month_day(fiscal_year_start));
  marks.fiscal_month = fiscal.month;
  marks.fiscal_day = fiscal.day;
  const std::string this_year_start = TAVORO_TRY(core::period_day(year, fiscal.month, fiscal.day));
  // ISO dates have fixed width, so comparing them as text orders them by time. With a fiscal start
  // of 07-01, 2026-04-01 sorts before 2026-07-01 and gives 2025, while 2026-07-01 itself is not
  // before it and gives 2026.
  marks.fiscal_year = today < std::string_view(this_year_start) ? year - 1 : year;
  marks.fiscal_start = TAVORO_TRY(core::period_day(marks.fiscal_year, fiscal.month, fiscal.day));
  return marks;
}

// Finds the last day of a run of months as the day before the next run starts, so no month lengths
// are needed here. From 2026-04-01, 1 month leads to 2026-05-01 and so 2026-04-30; 3 months lead
// to 2026-06-30. Only the year and month of `first_day` count.
core::Result<std::string> month_end_after(const std::string& first_day, std::int64_t months) {
  const core::CalendarDay day = TAVORO_TRY(core::date_from_text(first_day));
  const std::string next_start = TAVORO_TRY(core::month_start_shifted(day.year, day.month, months));
  return core::day_before(next_start);
}

// Builds the date again from the fiscal month and day, so `years_on` may be negative: -1 is the
// start of the year before the current one.
core::Result<std::string> fiscal_start_of(const Landmarks& marks, std::int64_t years_on) {
  return core::period_day(marks.fiscal_year + years_on, marks.fiscal_month, marks.fiscal_day);
}

// The "this" presets run to the end of their month, quarter or fiscal year, which can lie after
// today; YearToDate and AllTime stop at today.
core::Result<Span> preset_span(ReadPreset preset, const Landmarks& marks) {
  const std::int64_t year = marks.today.year;
  const std::int64_t month = marks.today.month;
  switch (preset) {
    case ReadPreset::Today:
      return Span{marks.today_text, marks.today_text};
    case ReadPreset::ThisMonth: {
      std::string end = TAVORO_TRY(month_end_after(marks.month_start, 1));
      return Span{marks.month_start, std::move(end)};
    }
    case ReadPreset::LastMonth: {
      // The shift is passed apart from the month, so January is handed over as month 1 and -1,
      // never as month 0.
      std::string start = TAVORO_TRY(core::month_start_shifted(year, month, -1));
      std::string end = TAVORO_TRY(core::day_before(marks.month_start));
      return Span{std::move(start), std::move(end)};
    }
    case ReadPreset::ThisQuarter: {
      std::string end = TAVORO_TRY(month_end_after(marks.quarter_start, kMonthsPerQuarter));
      return Span{marks.quarter_start, std::move(end)};
    }
    case ReadPreset::LastQuarter: {
      // Counts back from the quarter's first month, not from today's. In May the quarter starts in
      // April, so 3 months back is January; counting from May itself would land on February.
      const core::CalendarDay quarter = TAVORO_TRY(core::date_from_text(marks.quarter_start));
      std::string start =
          TAVORO_TRY(core::month_start_shifted(quarter.year, quarter.month, -kMonthsPerQuarter));
      std::string end = TAVORO_TRY(core::day_before(marks.quarter_start));
      return Span{std::move(start), std::move(end)};
    }
    case ReadPreset::ThisFiscalYear: {
      // With a fiscal year that started on 2025-07-01, the next start is 2026-07-01 and the end is
      // 2026-06-30.
      const std::string next_start = TAVORO_TRY(fiscal_start_of(marks, 1));
      std::string end = TAVORO_TRY(core::day_before(next_start));
      return Span{marks.fiscal_start, std::move(end)};
    }
    case ReadPreset::LastFiscalYear: {
      std::string start = TAVORO_TRY(fiscal_start_of(marks, -1));
      // Ending on the day before the current fiscal start leaves neither a gap nor an overlap
      // between the two years.
      std::string end = TAVORO_TRY(core::day_before(marks.fiscal_start));
      return Span{std::move(start), std::move(end)};
    }
    case ReadPreset::YearToDate: {
      std::string start = TAVORO_TRY(core::period_day(year, 1, 1));
      return Span{std::move(start), marks.today_text};
    }
    case ReadPreset::AllTime:
      // Open at the start but not at the end: anything dated after today falls outside.
      return Span{std::nullopt, marks.today_text};
  }
  // Reached only by a value that matches no enumerator. It is reported as an internal error
  // because the caller's dates are not at fault.
  return std::unexpected(core::internal_error("A read preset outside its enumeration."));
}

// A missing end becomes today and a missing start stays open. Either date alone is enough to mark
// the period as the user's choice.
core::Result<ResolvedReadPeriod> explicit_period(std::string_view today, const ReadPeriod& period) {
  ResolvedReadPeriod resolved;
  resolved.from = TAVORO_TRY(core::optional_period_date(period.from));
  const std::optional<std::string> to = TAVORO_TRY(core::optional_period_date(period.to));
  resolved.to = to ? *to : std::string(today);
  const bool dates_given = period.from || period.to;
  resolved.source = dates_given ? PeriodSource::User : PeriodSource::DefaultAllTime;
  return resolved;
}

}  // namespace

core::Result<ResolvedReadPeriod> resolve_period_dates(std::string_view today,
                                                      std::string_view fiscal_year_start,
                                                      const ReadPeriod& period) {
  ResolvedReadPeriod resolved;
  // Without a preset the fiscal start is never read, so a malformed one does not matter on this
  // path.
  if (!period.preset) {
    resolved = TAVORO_TRY(explicit_period(today, period));
  } else {
    // Refused before the dates are looked at, so a preset with a malformed date gives the period
    // error, not the date check's message.
    if (period.from || period.to) return std::unexpected(period_error());
    const Landmarks marks = TAVORO_TRY(landmarks(today, fiscal_year_start));
    Span span = TAVORO_TRY(preset_span(*period.preset, marks));
    resolved = ResolvedReadPeriod{std::move(span.from), std::move(span.to), PeriodSource::User};
  }
  // Covers both paths. Equal dates pass as a one-day period. A start in the future with no end
  // fails here, because the end has already been set to today.
  if (resolved.from && *resolved.from > resolved.to) return std::unexpected(period_error());
  return resolved;
}

core::Result<ReadPeriod> read_read_period(const core::Json& value) {
  return core::read_checked_record<ReadPeriod>(value);
}

core::Result<ResolvedReadPeriod> read_resolved_read_period(const core::Json& value) {
  auto read = core::read_record<ResolvedReadPeriod>(value, core::UnknownMembers::Ignored);
  // Replaces whatever the reader reported, so callers see the same refusal whichever member was
  // wrong.
  if (!read) return std::unexpected(core::fields_error());
  return std::move(*read);
}

core::Result<ResolvedReadPeriod> resolve_read_period(BooksContext& books, const AiEngineCall& call,
                                                     const std::optional<ReadPeriod>& period) {
  const core::Json context = TAVORO_TRY(ai_book_context(books, call));
  const auto zone = context.find("timeZone");
  const auto fiscal = context.find("fiscalYearStart");
  // These two values come from the book context, not from the request, so a missing or non-text
  // one is a storage error and not invalid input.
  if (zone == context.end() || !zone->is_string() || fiscal == context.end() ||
      !fiscal->is_string()) {
    return std::unexpected(core::storage_error());
  }
  const auto now = clock_now_text(books);
  if (!now) return std::unexpected(period_error());
  auto today = core::books_today(*now, zone->get<std::string>());
  if (!today) return std::unexpected(period_error());
  // An absent period turns into an empty ReadPeriod, which resolves to all time up to today with
  // the source DefaultAllTime. The temporary fiscal text lives until the call returns, and the
  // result keeps its own strings.
  return resolve_period_dates(*today, fiscal->get<std::string>(), period.value_or(ReadPeriod{}));
}

core::Json write_resolved_period(const ResolvedReadPeriod& period) {
  core::Json out = core::Json::object();
  if (period.from) out["from"] = *period.from;
  out["to"] = period.to;
  // The enum value is the index into the word list, so the two must stay in the same order.
  out["source"] = kPeriodSourceWords[static_cast<std::size_t>(period.source)];
  return out;
}

// The order of these assignments is the order of the keys in the output, so moving a line changes
// the JSON text.
core::Json write_read_scope(const ReadScope& scope) {
  core::Json out = core::Json::object();
  out["period"] = write_resolved_period(scope.period);
  out["filters_applied"] = scope.filters_applied;
  out["returned"] = scope.returned;
  out["total"] = scope.total;
  out["truncated"] = scope.truncated;
  out["narrow_by"] = scope.narrow_by;
  out["visibility"] = scope.visibility;
  out["book_revision"] = scope.book_revision;
  out["read_at"] = scope.read_at;
  out["definition"] = scope.definition;
  return out;
}

void put_read_scope_entry(core::Json& object, const ReadScope& scope) {
  object["scope"] = write_read_scope(scope);
}

void put_read_money_entry(core::Json& object, std::string_view key,
                          const std::optional<changes::ReadMoney>& money) {
  // `entry` refers into `object`, so nothing may be added to `object` while it is in use. It is
  // set to null first, which keeps the key present when there is no amount.
  core::Json& entry = object[std::string(key)];
  entry = nullptr;
  if (money) entry = core::Json{{"value_minor", money->value_minor}, {"display", money->display}};
}

}  // namespace tavoro::db
