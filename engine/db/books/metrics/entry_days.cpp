/*
 * Turns named entries into places of days, and days into places of months, so that each text is
 * held once. entry_days_in_period picks look-ups by id or a walk of the date index by the journal
 * size its caller passes. Its rows go through EntryLookUps, which matches ids to places in groups,
 * while DayPlaces numbers the dates. months_of_days works on the finished days alone, with no
 * query.
 */
#include "db/books/metrics/entry_days.hpp"

#include <cstdint>
#include <functional>
#include <nlohmann/json.hpp>
#include <optional>
#include <string_view>
#include <unordered_map>
#include <variant>

#include "core/compact_json.hpp"
#include "core/result.hpp"
#include "core/text_hash.hpp"
#include "db/base/store.hpp"
#include "db/books/metrics/metric_selection.hpp"

namespace tavoro::db {
namespace {

// Below one named entry in this many of the journal's, each is looked up.
constexpr std::int64_t kLookUpBelowOneIn = 32;

// The days met so far, each given a place. The walk meets them in date order,
// so a row's day is nearly always the last one's and is told by one compare.
class DayPlaces {
 public:
  explicit DayPlaces(std::vector<std::string>& days) : days_(days) {}

  std::uint32_t place_of(std::string_view day) {
    // last_ is 0 before any day is held, so the emptiness check must come first.
    if (!days_.empty() && days_[last_] == day) return last_;
    auto found = places_.find(day);
    if (found == places_.end()) {
      // A new day's place is the count of days before it, so the map and days_ must grow together:
      // the first day gets 0, the second 1.
      found = places_.emplace(std::string(day), static_cast<std::uint32_t>(days_.size())).first;
      days_.emplace_back(day);
    }
    last_ = found->second;
    return last_;
  }

 private:
  std::vector<std::string>& days_;
  std::unordered_map<std::string, std::uint32_t, core::TextHash, std::equal_to<>> places_;
  std::uint32_t last_ = 0;
};

}  // namespace

// The entries' sequence numbers count up from 1, so the last, read off the end
// of its index, is about their number.
core::Result<std::optional<std::int64_t>> journal_entries(BooksContext& books) {
  const SqlValue last = TAVORO_TRY(query_scalar(books.connection, "SELECT max(seq) FROM entries"));
  const auto* number = std::get_if<std::int64_t>(&last);
  if (number == nullptr) return std::optional<std::int64_t>();
  return std::optional<std::int64_t>(*number);
}

DayMonths months_of_days(const EntryDays& days) {
  DayMonths months;
  // The keys are views of the texts in days, which outlive this map and do not change while it is
  // in use.
  std::unordered_map<std::string_view, std::uint32_t, core::TextHash, std::equal_to<>> places;
  months.month_of.reserve(days.days.size());
  for (const std::string& day : days.days) {
    // A date such as 2024-03-15 gives 2024-03.
    const std::string_view month = std::string_view(day).substr(0, 7);
    auto found = places.find(month);
    if (found == places.end()) {
      found = places.emplace(month, static_cast<std::uint32_t>(months.months.size())).first;
      months.months.emplace_back(month);
    }
    months.month_of.push_back(found->second);
  }
  return months;
}

core::Result<EntryDays> entry_days_in_period(BooksContext& books, const ResolvedReadPeriod& period,
                                             const EntryPlaces& entries,
                                             std::optional<std::int64_t> journal) {
  EntryDays days;
  // An entry that no row reaches keeps this mark, which is how one outside the period is told.
  days.day_of.assign(entries.size(), EntryDays::kOutside);
  if (entries.empty()) return days;
  const auto named = static_cast<std::int64_t>(entries.size());
  SqlWhere where;
  std::string sql = "SELECT e.id,e.date FROM entries e";
  // With 1,000 names the product is 32,000: a journal of 40,000 is looked up, one of 20,000
  // walked. An absent size also means look-ups.
  if (!journal || named * kLookUpBelowOneIn < *journal) {
    core::Json ids = core::Json::array();
    for (std::uint32_t place = 0; place < entries.size(); ++place) {
      ids.push_back(entries.id(place));
    }
    where.add("e.id IN (SELECT value FROM json_each(?))", core::compact_json(ids));
  } else {
    sql += " INDEXED BY entries_date";
  }
  where.add_period("e.date", period);
  DayPlaces places(days.days);
  EntryLookUps look_ups(entries);
  const auto dated = [&](std::uint32_t entry, std::uint32_t day) { days.day_of[entry] = day; };
  TAVORO_TRY(query_each_column_row(books.connection, sql + where.clause(), where.params(),
                                   [&](const ColumnRow& row) -> core::Result<RowFlow> {
                                     const std::string_view id = TAVORO_TRY(row.text(0));
                                     // Runs only for an id whose bit is set, so most unnamed
                                     // entries cost no read of their date. A bit set by another id
                                     // can still let one through, leaving a day in days.days that
                                     // no entry has.
                                     const auto day = [&]() -> core::Result<std::uint32_t> {
                                       const std::string_view date = TAVORO_TRY(row.text(1));
                                       return places.place_of(date);
                                     };
                                     TAVORO_TRY(look_ups.look_up(id, day, dated));
                                     return RowFlow::Continue;
                                   }));
  // Up to 15 ids may still be queued after the last row; without this their entries would stay
  // kOutside.
  look_ups.finish(dated);
  return days;
}

}  // namespace tavoro::db
