// Rota weeks: Monday to Sunday, published for every branch or for one; and the
// book's wall clock the shifts are planned on.
#include "core/book_today.hpp"
#include "core/dates.hpp"
#include "core/result.hpp"
#include "core/stable_id.hpp"
#include "core/time_zone.hpp"
#include "db/books/company/books_today.hpp"
#include "db/hr/shifts/shifts.hpp"

namespace tavoro::db {
namespace {

// Names rota weeks, finds when they were published and tells the time in the book's zone. A week's
// row is found by working out its id from the Monday and a branch key, so writers and readers must
// build the key alike. Shifts are compared with the clock in whole local minutes.
constexpr std::string_view kEveryBranch = "*";
// Shifts without a branch get a key of their own, so publishing for them is not taken for
// publishing to every branch.
constexpr std::string_view kNoBranch = "-";

std::int64_t minutes_floor(std::int64_t seconds) {
  // Division in C++ rounds towards zero, so a negative remainder takes one more off: -61 seconds
  // gives -2, and -60 gives -1.
  return seconds / 60 - (seconds % 60 < 0 ? 1 : 0);
}

}  // namespace

core::Result<std::string> week_start_of(std::string_view date) {
  const int weekday = TAVORO_TRY(core::weekday_number(date));
  // Sunday is 0 here and the seventh day of the ISO week.
  const int iso = weekday == 0 ? 7 : weekday;
  // Sunday 2024-03-10 counts as 7 and goes back six days to 2024-03-04; a Monday stays where it
  // is.
  return core::add_days(date, -(iso - 1));
}

core::Status check_week_start(std::string_view date) {
  const std::string checked = TAVORO_TRY(core::parse_iso_date(date));
  const int weekday = TAVORO_TRY(core::weekday_number(checked));
  if (weekday != 1) {
    return std::unexpected(core::invalid_input("A rota week starts on a Monday"));
  }
  return {};
}

std::string shift_week_id(std::string_view week_start, std::optional<std::string_view> branch_key) {
  // The text is hashed or mapped as a whole, for example "shift-week|2024-03-04|*", so changing
  // any part of it would lose sight of weeks already stored.
  std::string key = "shift-week|";
  key += week_start;
  key += "|";
  key += branch_key.value_or(kEveryBranch);
  return core::stable_id(key);
}

std::string_view shift_branch_key(const std::optional<std::string>& branch_id) {
  return branch_id ? std::string_view(*branch_id) : kNoBranch;
}

core::Result<std::optional<std::string>> week_published_at(
    BooksContext& books, std::string_view week_start, const std::optional<std::string>& branch_id) {
  // Either publication is enough, and when both exist the earlier time is given.
  const std::optional<RowMap> row = TAVORO_TRY(query_first_row(
      books.connection,
      "SELECT published_at FROM shift_weeks WHERE id IN (?,?) AND published_at IS NOT NULL "
      "ORDER BY published_at LIMIT 1",
      {SqlValue(shift_week_id(week_start)),
       SqlValue(shift_week_id(week_start, shift_branch_key(branch_id)))}));
  if (!row) return std::nullopt;
  return row_text(*row, "published_at");
}

core::Result<std::int64_t> book_wall_minute_now(BooksContext& books) {
  const std::string now = TAVORO_TRY(clock_now_text(books));
  const std::string zone = TAVORO_TRY(book_time_zone(books));
  // The same checks as the books' today, so a bad zone or clock fails alike.
  TAVORO_TRY(core::books_today(now, zone));
  // Both values are read without a check, which relies on the call above having refused a bad
  // clock or zone.
  const std::int64_t instant = *core::parse_rfc3339_seconds(now);
  const std::int64_t local = instant + *core::utc_offset_seconds(zone, instant);
  return minutes_floor(local);
}

core::Result<bool> shift_has_started(BooksContext& books, const StoredShift& shift) {
  const ShiftSpan span = TAVORO_TRY(shift_span(shift));
  const std::int64_t now = TAVORO_TRY(book_wall_minute_now(books));
  // A shift counts as started from its very first minute.
  return span.start <= now;
}

}  // namespace tavoro::db
