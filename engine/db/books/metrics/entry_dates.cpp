/*
 * Fills a table of dates, one slot for each named entry, from a single SQL read whose shape
 * depends on how many entries are named against the journal's size. Both shapes give rows of id
 * and date and pass through the same callback, which turns the id back into its place and writes
 * the date there. The period bounds both shapes, so an entry outside it keeps the empty text its
 * slot began with.
 */
#include "db/books/metrics/entry_dates.hpp"

#include <cstdint>
#include <nlohmann/json.hpp>
#include <optional>
#include <string_view>
#include <variant>

#include "core/compact_json.hpp"
#include "core/result.hpp"
#include "db/base/store.hpp"
#include "db/books/metrics/metric_selection.hpp"

namespace tavoro::db {
namespace {

// Below one named entry in this many of the journal's, each is looked up.
constexpr std::int64_t kLookUpBelowOneIn = 32;

}  // namespace

core::Result<std::vector<std::string>> entry_dates_in_period(BooksContext& books,
                                                             const ResolvedReadPeriod& period,
                                                             const EntryPlaces& entries) {
  std::vector<std::string> dates(entries.size());
  if (entries.empty()) return dates;
  // The entries' sequence numbers count up from 1, so the last, read off the
  // end of its index, is about their number.
  const SqlValue last = TAVORO_TRY(query_scalar(books.connection, "SELECT max(seq) FROM entries"));
  const auto* journal = std::get_if<std::int64_t>(&last);
  const auto named = static_cast<std::int64_t>(entries.size());
  SqlWhere where;
  std::string sql = "SELECT e.id,e.date FROM entries e";
  // With 100 names the product is 3,200, so a last number of 3,201 or more means look-ups and
  // 3,200 or less the walk. An empty journal has no last number and takes the look-ups.
  if (journal == nullptr || named * kLookUpBelowOneIn < *journal) {
    core::Json ids = core::Json::array();
    for (std::uint32_t place = 0; place < entries.size(); ++place) {
      ids.push_back(entries.id(place));
    }
    where.add("e.id IN (SELECT value FROM json_each(?))", core::compact_json(ids));
  } else {
    sql += " INDEXED BY entries_date";
  }
  where.add_period("e.date", period);
  TAVORO_TRY(query_each_column_row(books.connection, sql + where.clause(), where.params(),
                                   [&](const ColumnRow& row) -> core::Result<RowFlow> {
                                     const std::string_view id = TAVORO_TRY(row.text(0));
                                     const std::optional<std::uint32_t> place = entries.find(id);
                                     // The walk gives the period's entries whether named or not,
                                     // so an id without a place is passed over.
                                     if (!place) return RowFlow::Continue;
                                     const std::string_view date = TAVORO_TRY(row.text(1));
                                     dates[*place] = date;
                                     return RowFlow::Continue;
                                   }));
  return dates;
}

}  // namespace tavoro::db
