// stockExportCsv.
#include "db/stock/export/stock_export.hpp"

#include <nlohmann/json.hpp>

#include "core/enum_words.hpp"
#include "core/result.hpp"
#include "core/vat_amount.hpp"
#include "db/base/arg_readers.hpp"
#include "db/base/store.hpp"
#include "db/stock/items/stock_item_reads.hpp"
#include "db/stock/locations/location_stock.hpp"
#include "db/stock/moves/stock_move_rows.hpp"
#include "db/stock/stock.hpp"
#include "db/stock/stock_rows.hpp"

namespace tavoro::db {
namespace {

std::string export_flag(bool value) {
  return value ? "true" : "false";
}

std::string export_text(const std::optional<std::string>& text) {
  return text.value_or(std::string());
}

// Builds the whole file in memory. TAVORO_TRY leaves on the first failed read, quantity or record,
// so a caller gets a complete file or an error, not part of one.
core::Result<std::string> items_csv(BooksContext& books) {
  std::string out = std::string(kStockItemsCsvHeader) + "\r\n";
  StockItemOptions every;
  // The file is meant to hold every item, so archived ones are asked for too; the archived column
  // tells them apart.
  every.archived = true;
  const std::vector<StockItem> items = TAVORO_TRY(list_stock_items(books, every));
  for (const StockItem& item : items) {
    const std::string quantity = TAVORO_TRY(csv_quantity(item.quantity));
    // An item with no reorder level keeps this text empty, so its cell is blank instead of showing
    // a number.
    std::string reorder;
    if (item.reorder_level) reorder = TAVORO_TRY(csv_quantity(*item.reorder_level));
    // The cells stand in the order of kStockItemsCsvHeader, and nothing checks the two against
    // each other at compile time. A new column has to go into both at the same place.
    const std::vector<std::string> cells = {
        item.id,
        item.name,
        item.unit,
        quantity,
        std::to_string(item.cost),
        std::to_string(item.value),
        export_flag(item.cost_known),
        item.price ? std::to_string(*item.price) : std::string(),
        reorder,
        export_flag(item.track_quantity),
        export_flag(item.archived),
        export_text(item.stock_account_id),
        export_text(item.cogs_account_id),
        std::string(core::enum_word(core::kTaxClassWords, item.tax_class)),
        item.created_at,
        item.updated_at,
        export_text(item.sku)};
    const std::string record = TAVORO_TRY(write_csv_record(cells));
    out += record;
  }
  return out;
}

// Appends each record to the text as the query hands over its row, so the movements are not first
// gathered in a list.
core::Result<std::string> moves_csv(BooksContext& books) {
  std::string out = std::string(kStockMovesCsvHeader) + "\r\n";
  // TAVORO_TRY in here leaves the callback, not moves_csv. The text is captured by reference, so
  // it has to outlive the query below.
  const auto add = [&](RowMap&& row) -> core::Result<RowFlow> {
    const StockMove move = TAVORO_TRY(read_stock_move_row(row));
    // Read from the query's own posted_entry_id column, not from the move. A sale with no entry of
    // its own shows its invoice's cogs_entry_id; another kind with no entry gives an empty cell.
    const std::optional<std::string> entry = TAVORO_TRY(row_optional_id(row, "posted_entry_id"));
    const std::string quantity = TAVORO_TRY(csv_quantity(move.quantity));
    const std::string balance = TAVORO_TRY(csv_quantity(move.balance));
    std::string etims;
    if (move.etims_state)
      etims = std::string(core::enum_word(kStockEtimsStateWords, *move.etims_state));
    // Same rule as for items: the order follows kStockMovesCsvHeader, cell by cell.
    const std::vector<std::string> cells = {move.id,
                                            std::to_string(move.seq),
                                            move.item_id,
                                            move.date,
                                            std::string(stock_move_kind_word(move.kind)),
                                            quantity,
                                            std::to_string(move.unit_cost),
                                            balance,
                                            export_text(move.invoice_id),
                                            export_text(entry),
                                            export_text(move.stock_account_id),
                                            export_text(move.counter_account_id),
                                            export_text(move.note),
                                            etims,
                                            export_text(move.etims_error),
                                            move.created_at,
                                            move.location_id,
                                            export_flag(move.effective),
                                            export_text(move.transfer_event_id)};
    // The record brings its own CR LF, so nothing is added between records.
    const std::string record = TAVORO_TRY(write_csv_record(cells));
    out += record;
    return RowFlow::Continue;
  };
  // A sale's movement posts its cost through the invoice's cost-of-sales
  // entry rather than one of its own.
  TAVORO_TRY(query_each_row(
      books.connection,
      "SELECT m.*," + std::string(kEffectiveMoveCondition) +
          " AS effective,COALESCE(m.entry_id,CASE WHEN m.kind='sale' THEN (SELECT i.cogs_entry_id "
          "FROM invoices i WHERE i.id=m.invoice_id) END) AS posted_entry_id FROM stock_moves m "
          "ORDER BY m.seq",
      {}, add));
  return out;
}

core::Result<core::Json> stock_export_csv_body(BooksContext& books, std::string_view,
                                               std::span<const core::Json> args) {
  // The kind is read before the book is queried, so a bad argument is refused without building any
  // text.
  const StockExportKind kind = TAVORO_TRY(read_stock_export_kind_arg(argument_at(args, 0)));
  const std::string text = TAVORO_TRY(stock_export_csv(books, kind));
  return core::Json(text);
}

}  // namespace

// Whatever is not Items gets the movements file. A further StockExportKind would end up there too
// unless it gets its own branch here.
core::Result<std::string> stock_export_csv(BooksContext& books, StockExportKind kind) {
  if (kind == StockExportKind::Items) return items_csv(books);
  return moves_csv(books);
}

BindingTable stock_export_bindings() {
  // Static storage keeps the array alive after the return, so a table that merely points at it
  // stays valid.
  static constexpr MethodBinding kBindings[] = {
      {"stockExportCsv", stock_export_csv_body},
  };
  return kBindings;
}

}  // namespace tavoro::db
