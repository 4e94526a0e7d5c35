// What a voided invoice's sale moves took from stock comes back at the cost it
// left at, with the share of the true-up later receipts booked for it.
#include "core/result.hpp"
#include "db/stock/stock.hpp"

namespace tavoro::db {

core::Result<std::vector<core::JournalLine>> return_invoice_sale_stock(BooksContext& books,
                                                                       std::string_view invoice_id,
                                                                       std::string_view date,
                                                                       std::string_view note) {
  // Lines for all the sales gather in this one list; an invoice with no sale moves returns it
  // empty.
  std::vector<core::JournalLine> lines;
  const std::vector<StockMove> sales =
      TAVORO_TRY(invoice_sale_moves(books, invoice_id, std::nullopt));
  for (const StockMove& sale : sales) {
    const StockItem item = TAVORO_TRY(get_stock_item(books, sale.item_id));
    // An item whose quantity is not tracked gets value lines only, with no return move and no
    // true-up.
    if (!item.track_quantity) {
      std::vector<core::JournalLine> value =
          TAVORO_TRY(untracked_return_lines(books, sale, sale.quantity));
      for (core::JournalLine& line : value) lines.push_back(std::move(line));
      continue;
    }
    // The range from 0 to the sale's quantity takes in the whole sale. The share is read before
    // the return move is recorded.
    const core::Amount share = TAVORO_TRY(sale_true_up_share(books, sale, 0, sale.quantity));
    NewStockMove back;
    back.kind = StockMoveKind::ReturnIn;
    back.dims = sale.dims;
    back.date = std::string(date);
    back.quantity = sale.quantity;
    // A sale that left at 18,480 returns at 18,480, whatever the item's average is now.
    back.unit_cost = sale.unit_cost;
    back.note = std::string(note);
    back.invoice_id = std::string(invoice_id);
    // A failure here ends the loop with earlier returns already recorded; undoing them is left to
    // the caller's transaction.
    TAVORO_TRY(record_stock_move(books, item, back, sale.counter_account_id,
                                 SharedStockLines{lines, std::nullopt}));
    TAVORO_TRY(restock_true_up(books, item.id, share, date, note, invoice_id, lines));
  }
  return lines;
}

}  // namespace tavoro::db
