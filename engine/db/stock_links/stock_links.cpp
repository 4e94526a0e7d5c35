/*
 * Answers questions about the stock tables with read-only queries, one statement to a call. Each
 * function binds its arguments as parameters and then checks the type of what comes back, so a
 * value of the wrong shape ends in an error instead of passing as zero or none. Nothing is cached
 * between calls.
 */
#include "db/stock_links/stock_links.hpp"

#include <nlohmann/json.hpp>
#include <variant>

#include "core/identifier.hpp"
#include "core/result.hpp"
#include "db/base/store.hpp"

namespace tavoro::db {
namespace {

// NULL means there is no item. Anything else must be text that passes as an identifier, so a
// damaged id is reported and not mistaken for a missing item.
core::Result<std::optional<std::string>> stored_item_id(const SqlValue& value) {
  if (std::holds_alternative<std::monostate>(value)) return std::nullopt;
  const auto* id = std::get_if<std::string>(&value);
  if (!id || !core::check_identifier(*id)) return std::unexpected(core::storage_error());
  return *id;
}

core::Result<std::int64_t> count_of(const SqlValue& value) {
  const auto* count = std::get_if<std::int64_t>(&value);
  if (!count) return std::unexpected(core::storage_error());
  return *count;
}

}  // namespace

core::Result<std::optional<StockCountStatus>> stock_count_status(BooksContext& books,
                                                                 std::string_view period_start,
                                                                 std::string_view period_end) {
  // SUM over no rows gives NULL, hence the COALESCE. EXISTS yields 0 or 1, so an item counted
  // three times in the period still adds one to counted. The subquery for last_count has no lower
  // bound, so its date can lie before period_start. Dates are compared as text, which needs the
  // year-month-day form.
  const std::optional<RowMap> row = TAVORO_TRY(query_first_row(
      books.connection,
      "SELECT COUNT(*) AS tracked,COALESCE(SUM(s.quantity<0),0) AS oversold,"
      "COALESCE(SUM(EXISTS(SELECT 1 FROM stock_counts c WHERE c.item_id=s.id AND c.date>=?1 "
      "AND c.date<=?2)),0) AS counted,(SELECT MAX(c.date) FROM stock_counts c JOIN stock_items i "
      "ON i.id=c.item_id WHERE i.track_quantity=1 AND i.archived=0 AND c.date<=?2) AS last_count "
      "FROM stock_items s WHERE s.track_quantity=1 AND s.archived=0",
      {std::string(period_start), std::string(period_end)}));
  if (!row) return std::unexpected(core::storage_error());
  StockCountStatus status;
  status.tracked_items = TAVORO_TRY(row_int(*row, "tracked"));
  // No tracked items is answered with none, so a caller can tell it from tracked items of which
  // none were counted.
  if (status.tracked_items == 0) return std::nullopt;
  status.counted_items = TAVORO_TRY(row_int(*row, "counted"));
  status.oversold_items = TAVORO_TRY(row_int(*row, "oversold"));
  status.last_count = TAVORO_TRY(row_text(*row, "last_count"));
  return status;
}

core::Result<bool> entry_of_stock_move(BooksContext& books, std::string_view entry_id) {
  const SqlValue found = TAVORO_TRY(query_scalar(
      books.connection, "SELECT EXISTS(SELECT 1 FROM stock_moves WHERE entry_id=?) AS found",
      {std::string(entry_id)}));
  const std::int64_t exists = TAVORO_TRY(count_of(found));
  return exists != 0;
}

core::Result<core::Json> search_stock_items(BooksContext& books, std::string_view pattern,
                                            std::string_view text, std::int64_t limit) {
  core::Json hits = core::Json::array();
  // The id and name are views, so their text has to be copied into the hit while the row is still
  // alive. An item without a SKU gets a null, not an empty string.
  const auto add = [&](RowMap&& row) -> core::Result<RowFlow> {
    const std::string_view id = TAVORO_TRY(row_str(row, "id"));
    if (!core::check_identifier(id)) return std::unexpected(core::storage_error());
    const std::string_view name = TAVORO_TRY(row_str(row, "name"));
    const std::optional<std::string> sku = TAVORO_TRY(row_text(row, "sku"));
    const std::int64_t archived = TAVORO_TRY(row_int(row, "archived"));
    hits.push_back({{"id", id},
                    {"name", name},
                    {"sku", sku ? core::Json(*sku) : core::Json(nullptr)},
                    {"archived", archived != 0}});
    return RowFlow::Continue;
  };
  // A PLU is typed whole at the till, so it is matched whole.
  TAVORO_TRY(query_each_row(
      books.connection,
      "SELECT id,name,sku,archived FROM stock_items WHERE name LIKE ?1 ESCAPE '\\' OR sku LIKE "
      "?1 ESCAPE '\\' OR plu=upper(?2) ORDER BY archived,name COLLATE NOCASE LIMIT ?3",
      {std::string(pattern), std::string(text), limit}, add));
  return hits;
}

core::Result<std::optional<std::string>> stock_item_id_by_external_ref(BooksContext& books,
                                                                       std::string_view reference) {
  const SqlValue id =
      TAVORO_TRY(query_scalar(books.connection, "SELECT id FROM stock_items WHERE external_ref=?",
                              {std::string(reference)}));
  return stored_item_id(id);
}

}  // namespace tavoro::db
