#include "db/ai/below_zero.hpp"

#include <nlohmann/json.hpp>
#include <string>
#include <utility>
#include <vector>

#include "core/amount_text.hpp"
#include "core/result.hpp"
#include "db/ai/preview_run.hpp"
#include "db/base/store.hpp"

namespace tavoro::db {
namespace {

// The net of the trial's own movements at each item and location it took
// stock from, with what is on hand there now. An item held at more than one
// location names the one that goes below. The trial's movements are found by
// their place after the mark, and only they are weighed: the view joined to
// them walked every movement of the book.
constexpr std::string_view kStockTakenBelow =
    "SELECT i.name AS item,d.name AS location,t.moved,h.thousandths AS held,"
    "(SELECT COUNT(*) FROM stock_on_hand o WHERE o.item_id=t.item_id) AS places "
    "FROM (SELECT v.item_id,v.location_id,SUM(v.thousandths) AS moved "
    "FROM stock_effective_thousandths v "
    "WHERE v.move_id IN (SELECT id FROM stock_moves WHERE seq>?) "
    "GROUP BY v.item_id,v.location_id) t "
    "JOIN stock_on_hand h ON h.item_id=t.item_id AND h.location_id=t.location_id "
    "JOIN stock_items i ON i.id=t.item_id AND i.track_quantity=1 "
    "LEFT JOIN dimensions d ON d.id=t.location_id "
    "WHERE t.moved<0 AND h.thousandths<0 ORDER BY i.name,i.id,d.name,t.location_id";

// The money accounts the trial's entries took money from, with their balance
// now: what the journal holds on them, every day summed.
std::string money_taken_below_sql() {
  return "SELECT a.name,t.moved,(SELECT COALESCE(SUM(d.signed),0) FROM account_daily d "
         "WHERE d.account_id=a.id) AS balance "
         "FROM (SELECT l.account_id,SUM(l.amount) AS moved" +
         std::string(kLinesSinceMark) +
         " GROUP BY l.account_id) t "
         "JOIN accounts a ON a.id=t.account_id AND a.type='asset' "
         "AND a.role IN ('cash','bank','mobileMoney') "
         "WHERE t.moved<0 ORDER BY a.code,a.id";
}

core::Result<std::int64_t> largest(BooksContext& books, std::string_view sql) {
  const SqlValue value = TAVORO_TRY(query_scalar(books.connection, sql, {}));
  const auto* number = std::get_if<std::int64_t>(&value);
  return number != nullptr ? *number : 0;
}

}  // namespace

core::Result<LedgerMarks> ledger_marks(BooksContext& books) {
  LedgerMarks marks;
  marks.entry_seq = TAVORO_TRY(largest(books, "SELECT MAX(seq) FROM entries"));
  marks.move_seq = TAVORO_TRY(largest(books, "SELECT MAX(seq) FROM stock_moves"));
  return marks;
}

core::Result<std::vector<std::string>> below_zero_warnings(BooksContext& books,
                                                           const LedgerMarks& marks) {
  std::vector<std::string> warnings;
  TAVORO_TRY(query_each_row(
      books.connection, kStockTakenBelow, {marks.move_seq},
      [&](RowMap&& row) -> core::Result<RowFlow> {
        const std::string item = TAVORO_TRY(row_string(row, "item"));
        const std::int64_t held = TAVORO_TRY(row_int(row, "held"));
        const std::int64_t moved = TAVORO_TRY(row_int(row, "moved"));
        const std::int64_t places = TAVORO_TRY(row_int(row, "places"));
        std::string where;
        if (places > 1) {
          const std::optional<std::string> location = TAVORO_TRY(row_text(row, "location"));
          if (location) where = " at " + *location;
        }
        warnings.push_back("Stock of " + item + where +
                           " goes negative: " + format_thousandths(held - moved) +
                           " on hand becomes " + format_thousandths(held) + ".");
        return RowFlow::Continue;
      }));
  TAVORO_TRY(query_each_row(
      books.connection, money_taken_below_sql(), {marks.entry_seq},
      [&](RowMap&& row) -> core::Result<RowFlow> {
        const std::int64_t balance = TAVORO_TRY(row_int(row, "balance"));
        if (balance >= 0) return RowFlow::Continue;
        const std::int64_t moved = TAVORO_TRY(row_int(row, "moved"));
        const std::string name = TAVORO_TRY(row_string(row, "name"));
        warnings.push_back(name + " goes below zero: " + core::format_amount_text(balance - moved) +
                           " becomes " + core::format_amount_text(balance) + ".");
        return RowFlow::Continue;
      }));
  return warnings;
}

}  // namespace tavoro::db
