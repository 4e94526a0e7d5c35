/*
 * Builds the holiday calendar for a date range by deriving the pack's holidays year by year and
 * laying the stored rows over them. Both sources meet in a map keyed by date and name, which gives
 * the order and lets a stored row displace a pack day. Two memos in the book's state save work:
 * one keeps derived years while the pack object is the same, the other keeps finished date sets
 * while the change mark is the same. is_holiday goes through the date sets, while holidays_between
 * reads the stored rows afresh on each call.
 */
#include "db/hr_links/holidays.hpp"

#include <map>
#include <memory>
#include <optional>
#include <set>
#include <utility>
#include <variant>

#include "core/dates.hpp"
#include "core/holidays.hpp"
#include "core/result.hpp"
#include "db/base/change_mark.hpp"
#include "db/base/store.hpp"
#include "db/hr_links/effective_pack.hpp"

namespace tavoro::db {
namespace {

// Past this many years after the first, a long range would make thousands of
// pack holidays nobody asked for.
constexpr std::int32_t kMaxPackYearsAfterFirst = 10;

using HolidayMap = std::map<std::pair<std::string, std::string>, Holiday>;

// A later holiday of the same date and name replaces the earlier one.
void put(HolidayMap& holidays, Holiday holiday) {
  // The key takes its own copies of date and name because the next statement moves the holiday
  // into the map.
  std::pair<std::string, std::string> key{holiday.date, holiday.name};
  holidays.insert_or_assign(std::move(key), std::move(holiday));
}

// Weekday 0 is Sunday. The Sunday itself stays a holiday and the Monday is added beside it: Labour
// Day on 2022-05-01 also gives "Labour Day (observed)" on 2022-05-02.
core::Status push_pack_holiday(HolidayMap& holidays, const pack_ke::HolidayRules& rules,
                               std::string date, const std::string& name) {
  const int weekday = TAVORO_TRY(core::weekday_number(date));
  if (weekday == 0 && rules.sunday_to_monday) {
    std::string monday = TAVORO_TRY(core::add_days(date, 1));
    // The suffix gives the observed day a key of its own, so it can't replace a holiday of the
    // plain name that falls on the same Monday.
    put(holidays, Holiday{std::move(monday), name + " (observed)", "pack", false});
  }
  put(holidays, Holiday{std::move(date), name, "pack", false});
  return {};
}

// Adds one year's fixed, Easter-based and gazetted days to the map. The first bad rule ends the
// derivation with an error and may leave the map partly filled, so callers pass a fresh map and
// drop it on failure.
core::Status add_pack_year(HolidayMap& holidays, const pack_ke::HolidayRules& rules,
                           std::int32_t year) {
  const core::CalendarDay new_year{year, 1, 1};
  // Keeps the year and its dash: 2026 formats as "2026-01-01" and leaves "2026-", ready to take a
  // "12-25".
  const std::string prefix = core::format_date(new_year).substr(0, 5);
  for (const pack_ke::FixedHoliday& fixed : rules.fixed) {
    const std::string date = prefix + fixed.month_day;
    // The joined date is checked against the actual year, so "02-29" passes for 2024 and is
    // refused for 2025.
    if (fixed.month_day.size() != 5 || !core::parse_iso_date(date)) {
      return std::unexpected(core::invalid_input("A fixed holiday must use a valid MM-DD date"));
    }
    TAVORO_TRY(push_pack_holiday(holidays, rules, date, fixed.name));
  }
  if (!rules.easter_offsets.empty()) {
    // Offsets count days from Easter Sunday and may be negative: Easter 2026 is 2026-04-05, so -2
    // gives 2026-04-03 and 1 gives 2026-04-06.
    const std::string easter = TAVORO_TRY(core::easter_date(year));
    for (const pack_ke::EasterHoliday& offset : rules.easter_offsets) {
      std::string date = TAVORO_TRY(core::add_days(easter, offset.offset_days));
      TAVORO_TRY(push_pack_holiday(holidays, rules, std::move(date), offset.name));
    }
  }
  for (const pack_ke::GazettedHoliday& gazetted : rules.gazetted) {
    // Days of other years are skipped before their date is parsed, so a malformed one can pass
    // unnoticed here; check_pack_holidays parses them all.
    if (!gazetted.date.starts_with(prefix)) continue;
    std::string date = TAVORO_TRY(core::parse_iso_date(gazetted.date));
    TAVORO_TRY(push_pack_holiday(holidays, rules, std::move(date), gazetted.name));
  }
  return {};
}

core::Result<std::vector<Holiday>> stored_holidays(BooksContext& books, std::string_view first,
                                                   std::string_view last) {
  // ISO dates sort as text in calendar order, which is what BETWEEN relies on; both ends are
  // included. Archived rows are read too, because merged needs them to hide pack days. No order is
  // asked for, since the map sorts.
  const std::vector<RowMap> rows = TAVORO_TRY(query_all_rows(
      books.connection, "SELECT date,name,source,archived FROM holidays WHERE date BETWEEN ? AND ?",
      {SqlValue(std::string(first)), SqlValue(std::string(last))}));
  std::vector<Holiday> out;
  for (const RowMap& row : rows) {
    const std::string_view date = TAVORO_TRY(row_str(row, "date"));
    // One stored date that isn't a real day fails the whole read instead of being left out of the
    // count.
    if (!core::parse_iso_date(date)) return std::unexpected(core::storage_error());
    const std::string_view name = TAVORO_TRY(row_str(row, "name"));
    const std::string_view source = TAVORO_TRY(row_str(row, "source"));
    const std::int64_t archived = TAVORO_TRY(row_int(row, "archived"));
    out.push_back(
        Holiday{std::string(date), std::string(name), std::string(source), archived != 0});
  }
  return out;
}

// The pack's holidays of each year asked for so far, worked out again when the
// pack changes: a pay run asks for the same months once per employee.
struct PackHolidayMemo {
  // Holding the pack keeps it alive, so a new pack can't appear at the same address and be
  // mistaken for the one these years came from.
  std::shared_ptr<const pack_ke::HrPack> pack;
  std::map<std::int32_t, HolidayMap> years;
};

// The same holidays in two forms: the map for laying stored rows over, and the bare dates for when
// no stored row falls in the range.
struct PackHolidays {
  HolidayMap in_range;
  std::set<std::string> dates;
};

core::Result<PackHolidays> pack_holidays(BooksContext& books, std::string_view first,
                                         std::string_view last) {
  // Both ends are validated before any year is derived. An end before the start is not an error:
  // the loop or the range filter below then leaves the result empty.
  TAVORO_TRY(core::parse_iso_date(first));
  TAVORO_TRY(core::parse_iso_date(last));
  const core::CalendarDay from = TAVORO_TRY(core::date_from_text(first));
  const core::CalendarDay to = TAVORO_TRY(core::date_from_text(last));
  const std::shared_ptr<const pack_ke::HrPack> pack = TAVORO_TRY(shared_effective_hr_pack(books));
  PackHolidayMemo& memo = books.state<PackHolidayMemo>();
  if (memo.pack != pack) memo = PackHolidayMemo{pack, {}};
  PackHolidays out;
  // Both bounds are included, so a range from 2025 to 2039 derives 2025 to 2035, eleven years.
  const std::int32_t final_year = std::min(to.year, from.year + kMaxPackYearsAfterFirst);
  for (std::int32_t year = from.year; year <= final_year; ++year) {
    auto found = memo.years.find(year);
    if (found == memo.years.end()) {
      // The year is derived into a local map and remembered once complete, so a failing rule
      // leaves no half-filled year in the memo.
      HolidayMap generated;
      TAVORO_TRY(add_pack_year(generated, pack->holidays, year));
      found = memo.years.emplace(year, std::move(generated)).first;
    }
    for (const auto& [key, holiday] : found->second) {
      // The memo holds whole years; the range is cut here by text comparison, and the entries are
      // copied so the memo stays intact.
      if (holiday.date < first || holiday.date > last) continue;
      out.dates.insert(holiday.date);
      out.in_range.insert_or_assign(key, holiday);
    }
  }
  return out;
}

// The holiday dates of each range asked for while the book stands still.
struct HolidayDatesMemo {
  // The state of the book that the remembered answers belong to; when it differs, the ranges and
  // any_stored are dropped together.
  ChangeMark mark;
  std::map<std::pair<std::string, std::string>, std::set<std::string>> ranges;
  // Whether the book stores any holiday at all: most keep only the pack's.
  std::optional<bool> any_stored;
};

// The pack's holidays with the stored rows laid over them.
std::vector<Holiday> merged(PackHolidays pack, std::vector<Holiday> stored, bool with_archived) {
  HolidayMap holidays = std::move(pack.in_range);
  // Stored rows go in after the pack's, so they win where date and name match.
  for (Holiday& holiday : stored) put(holidays, std::move(holiday));
  std::vector<Holiday> out;
  for (auto& [key, holiday] : holidays) {
    // Archived entries are dropped after the overlay, not before: an archived row must first
    // replace the pack's day, or that day would still be listed.
    if (holiday.archived && !with_archived) continue;
    out.push_back(std::move(holiday));
  }
  return out;
}

}  // namespace

core::Status check_pack_holidays(const pack_ke::HolidayRules& rules) {
  // A fixed day such as 02-29 holds only in leap years.
  std::set<std::int32_t> years{2024, 2025};
  for (const pack_ke::GazettedHoliday& gazetted : rules.gazetted) {
    const core::Result<core::CalendarDay> day = core::date_from_text(gazetted.date);
    if (!day || !core::parse_iso_date(gazetted.date)) {
      return std::unexpected(core::invalid_input("A gazetted holiday must use a valid date"));
    }
    // Adding the gazetted day's year makes the loop below derive it, including its Monday
    // observance; otherwise add_pack_year would skip the day.
    years.insert(day->year);
  }
  for (const std::int32_t year : years) {
    HolidayMap holidays;
    TAVORO_TRY(add_pack_year(holidays, rules, year));
  }
  return {};
}

core::Result<std::vector<Holiday>> holidays_between(BooksContext& books, std::string_view first,
                                                    std::string_view last, bool with_archived) {
  PackHolidays pack = TAVORO_TRY(pack_holidays(books, first, last));
  std::vector<Holiday> stored = TAVORO_TRY(stored_holidays(books, first, last));
  return merged(std::move(pack), std::move(stored), with_archived);
}

core::Result<std::set<std::string>> holiday_dates_between(BooksContext& books,
                                                          std::string_view first,
                                                          std::string_view last) {
  HolidayDatesMemo& memo = books.state<HolidayDatesMemo>();
  const ChangeMark mark = change_mark(books.connection);
  if (memo.mark != mark) memo = HolidayDatesMemo{mark, {}, std::nullopt};
  const auto range = std::make_pair(std::string(first), std::string(last));
  if (const auto found = memo.ranges.find(range); found != memo.ranges.end()) {
    return found->second;
  }
  PackHolidays pack = TAVORO_TRY(pack_holidays(books, first, last));
  // Asked once per change mark; while the table is empty, new ranges need no query for stored
  // rows.
  if (!memo.any_stored) {
    const SqlValue any =
        TAVORO_TRY(query_scalar(books.connection, "SELECT EXISTS(SELECT 1 FROM holidays)", {}));
    // An answer that isn't an integer counts as "has rows", which costs one more query but can't
    // hide a stored holiday.
    memo.any_stored =
        !std::holds_alternative<std::int64_t>(any) || std::get<std::int64_t>(any) != 0;
  }
  std::vector<Holiday> stored;
  if (*memo.any_stored) stored = TAVORO_TRY(stored_holidays(books, first, last));
  std::set<std::string> dates;
  // With no stored row in the range nothing can be added or archived, so the pack's dates stand as
  // they are.
  if (stored.empty()) {
    dates = std::move(pack.dates);
  } else {
    for (const Holiday& holiday : merged(std::move(pack), std::move(stored), false)) {
      dates.insert(holiday.date);
    }
  }
  // Reached after all reads have succeeded, so an error is never remembered as an answer.
  memo.ranges.emplace(range, dates);
  return dates;
}

core::Result<bool> is_holiday(BooksContext& books, std::string_view date) {
  const std::set<std::string> dates = TAVORO_TRY(holiday_dates_between(books, date, date));
  return !dates.empty();
}

}  // namespace tavoro::db
