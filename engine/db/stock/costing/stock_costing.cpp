// The cost arithmetic after the fact: an item's figures rebuilt from its
// movements, and the lines that take sold goods back at the cost they left at,
// with the true-up later receipts booked for goods sold below zero.
#include <algorithm>
#include <cmath>
#include <deque>
#include <nlohmann/json.hpp>
#include <utility>
#include <variant>

#include "core/account_role.hpp"
#include "core/dims.hpp"
#include "core/line_amount.hpp"
#include "core/ordering.hpp"
#include "core/result.hpp"
#include "db/books/journal/entry_writer.hpp"
#include "db/stock/moves/stock_move_rows.hpp"
#include "db/stock/stock.hpp"
#include "db/stock/stock_rows.hpp"
#include "db/stock/value/stock_value.hpp"

namespace tavoro::db {
namespace {

// What the replay carries from one movement to the next.
struct Figures {
  double quantity = 0;
  core::Amount cost = 0;
  bool cost_known = false;
};

core::Status replay_move(Figures& figures, StockMoveKind kind, double quantity,
                         core::Amount unit_cost) {
  if (kind == StockMoveKind::Revalue) {
    figures.cost = unit_cost;
    figures.cost_known = true;
  } else if (is_inbound_move(kind)) {
    figures.cost =
        TAVORO_TRY(moving_average_cost(figures.quantity, figures.cost, quantity, unit_cost));
    if (unit_cost != 0) figures.cost_known = true;
    figures.quantity = round3(figures.quantity + quantity);
  } else {
    figures.quantity = round3(figures.quantity - quantity);
  }
  return {};
}

// A part of a sale still below zero, waiting for goods to come in.
struct Shortfall {
  std::string move_id;
  double quantity = 0;
  core::Amount unit_cost = 0;
};

}  // namespace

core::Status recompute_item_cost(BooksContext& books, std::string_view item_id) {
  const std::optional<RowMap> stored = TAVORO_TRY(
      query_first_row(books.connection, "SELECT cost,cost_known FROM stock_items WHERE id=?",
                      {std::string(item_id)}));
  if (!stored) return {};
  Figures figures;
  figures.cost = TAVORO_TRY(row_amount(*stored, "cost"));
  figures.cost_known = TAVORO_TRY(row_flag(*stored, "cost_known"));
  bool any = false;
  const auto each = [&](RowMap&& row) -> core::Result<RowFlow> {
    const StockMoveKind kind =
        TAVORO_TRY(row_word<StockMoveKind>(row, "kind", kStockMoveKindWords));
    const double quantity = TAVORO_TRY(row_real(row, "quantity"));
    const core::Amount unit_cost = TAVORO_TRY(row_amount(row, "unit_cost"));
    // The stored cost is what this device last worked out, perhaps from only
    // some of the movements in another order, so it must not outlive the
    // replay. Goods that leave first were taken out at the cost the item stood
    // at before any movement (unless a cost was given for them), which every
    // device holds alike; whatever comes in or revalues sets the cost afresh,
    // so where the replay starts counts for nothing after it.
    if (!any && kind != StockMoveKind::Revalue && !is_inbound_move(kind)) {
      figures.cost = unit_cost;
    }
    any = true;
    TAVORO_TRY(replay_move(figures, kind, quantity, unit_cost));
    return RowFlow::Continue;
  };
  // Recording order, not movement dates: each average was taken on what had
  // been recorded before it. Movements of one millisecond from different
  // devices are told apart by the stamp the recording device captured them
  // with, which every device holds alike, and not by seq, which each device
  // numbers for itself in the order the movements reached it. One device's
  // own stamps rise with its seq, so its own recording order stands; a book
  // that never synced has no stamps and replays by seq as it recorded.
  TAVORO_TRY(query_each_row(
      books.connection,
      "SELECT m.kind,m.quantity,m.unit_cost FROM stock_moves m LEFT JOIN sync_clock c ON "
      "c.tbl='stock_moves' AND c.pk=json_array(m.id) AND c.col='*' WHERE m.item_id=? AND "
      "m.kind NOT IN ('transfer_in','transfer_out') AND " +
          std::string(kEffectiveMoveCondition) + " ORDER BY m.created_at,c.hlc,m.seq",
      {std::string(item_id)}, each));
  if (!any) {
    const std::optional<RowMap> moved = TAVORO_TRY(query_first_row(
        books.connection, "SELECT 1 AS found FROM stock_moves WHERE item_id=? LIMIT 1",
        {std::string(item_id)}));
    if (!moved) return {};
  }
  TAVORO_TRY(sql_execute(books.connection,
                         "UPDATE stock_items SET quantity=?,cost=?,cost_known=? WHERE id=?",
                         {figures.quantity, figures.cost, std::int64_t{figures.cost_known ? 1 : 0},
                          std::string(item_id)}));
  return {};
}

core::Status post_merged_stock_entry(BooksContext& books, std::string_view date,
                                     std::string_view memo, std::string_view source_ref,
                                     std::span<const core::JournalLine> lines,
                                     core::EntrySource source) {
  std::vector<core::JournalLine> merged;
  for (const core::JournalLine& line : lines) {
    const auto same = std::find_if(merged.begin(), merged.end(), [&](const core::JournalLine& m) {
      return m.account_id == line.account_id && m.dims == line.dims;
    });
    if (same == merged.end()) {
      merged.push_back({line.account_id, line.amount, std::nullopt, std::nullopt, line.dims});
    } else {
      same->amount = TAVORO_TRY(core::add_amounts(same->amount, line.amount));
    }
  }
  std::erase_if(merged, [](const core::JournalLine& line) { return line.amount == 0; });
  if (merged.empty()) return {};
  std::stable_sort(merged.begin(), merged.end(),
                   [](const core::JournalLine& a, const core::JournalLine& b) {
                     if (a.account_id != b.account_id) return a.account_id < b.account_id;
                     return core::dims_less(a.dims, b.dims);
                   });
  const std::string line_memo = "Item " + std::string(source_ref);
  for (core::JournalLine& line : merged) line.memo = line_memo;
  core::JournalDraft draft;
  draft.date = std::string(date);
  draft.memo = std::string(memo);
  draft.source = source;
  draft.source_ref = std::string(source_ref);
  draft.lines = std::move(merged);
  TAVORO_TRY(post_entry_with_approval(books, std::move(draft)));
  return {};
}

core::Result<std::vector<core::JournalLine>> untracked_return_lines(BooksContext& books,
                                                                    const StockMove& sale,
                                                                    double quantity) {
  std::vector<core::JournalLine> lines;
  const core::Amount value = TAVORO_TRY(core::line_amount(quantity, sale.unit_cost));
  if (value == 0) return lines;
  if (!sale.counter_account_id) return std::unexpected(core::storage_error());
  const std::string adjustments =
      TAVORO_TRY(stock_role_account(books, core::AccountRole::StockAdjustments));
  // With the sale's dims, so each branch's cost of sales gets back what it
  // was charged.
  const std::string memo = "Item " + sale.item_id;
  lines.push_back({adjustments, value, memo, std::nullopt, sale.dims});
  lines.push_back({*sale.counter_account_id, -value, memo, std::nullopt, sale.dims});
  return lines;
}

core::Result<core::Amount> sale_true_up_share(BooksContext& books, const StockMove& sale,
                                              double handled, double now) {
  double on_hand = 0;
  std::deque<Shortfall> shortfalls;
  core::Amount true_up = 0;
  const auto each = [&](RowMap&& row) -> core::Result<RowFlow> {
    const StockMove move = TAVORO_TRY(read_stock_move_row(row));
    if (is_inbound_move(move.kind)) {
      double filling = std::min(move.quantity, std::max(-on_hand, 0.0));
      while (filling > 0 && !shortfalls.empty()) {
        Shortfall& front = shortfalls.front();
        const double filled = std::min(filling, front.quantity);
        if (front.move_id == sale.id) {
          const core::Amount at_incoming = TAVORO_TRY(core::line_amount(filled, move.unit_cost));
          const core::Amount at_sale = TAVORO_TRY(core::line_amount(filled, front.unit_cost));
          const core::Amount gained = TAVORO_TRY(amount_difference(at_incoming, at_sale));
          true_up = TAVORO_TRY(core::add_amounts(true_up, gained));
        }
        front.quantity = round3(front.quantity - filled);
        filling = round3(filling - filled);
        if (front.quantity <= 0) shortfalls.pop_front();
      }
      on_hand = round3(on_hand + move.quantity);
    } else {
      const double below = move.quantity - std::min(move.quantity, std::max(on_hand, 0.0));
      if (below > 0) shortfalls.push_back({move.id, below, move.unit_cost});
      on_hand = round3(on_hand - move.quantity);
    }
    return RowFlow::Continue;
  };
  TAVORO_TRY(query_each_row(books.connection,
                            "SELECT m.* FROM stock_moves m WHERE m.item_id=? AND "
                            "m.kind<>'revalue' ORDER BY m.seq",
                            {sale.item_id}, each));
  if (true_up == 0 || sale.quantity <= 0) return 0;
  const auto part = [&](double units) {
    return round_to_safe_integer(static_cast<double>(true_up) *
                                 std::min(units / sale.quantity, 1.0));
  };
  const core::Amount before = TAVORO_TRY(part(handled));
  const core::Amount after = TAVORO_TRY(part(handled + now));
  return amount_difference(after, before);
}

core::Status restock_true_up(BooksContext& books, std::string_view item_id, core::Amount amount,
                             std::string_view date, std::string_view note,
                             std::string_view invoice_id, std::vector<core::JournalLine>& lines) {
  if (amount == 0) return {};
  const StockItem item = TAVORO_TRY(get_stock_item(books, item_id));
  const std::string cost_of_sales = TAVORO_TRY(cost_of_sales_account_for_item(books, item));
  std::vector<core::JournalLine> local;
  if (item.quantity > 0) {
    const core::Amount held = TAVORO_TRY(core::line_amount(item.quantity, item.cost));
    const core::Amount value = TAVORO_TRY(core::add_amounts(held, amount));
    const core::Amount cost =
        TAVORO_TRY(round_to_safe_integer(static_cast<double>(value) / item.quantity));
    if (cost != item.cost && cost >= 0) {
      NewStockMove revalue;
      revalue.kind = StockMoveKind::Revalue;
      revalue.date = std::string(date);
      revalue.quantity = 0;
      revalue.unit_cost = cost;
      revalue.note = std::string(note);
      revalue.invoice_id = std::string(invoice_id);
      TAVORO_TRY(record_stock_move(books, item, revalue, cost_of_sales,
                                   SharedStockLines{local, std::nullopt}));
    }
  }
  core::Amount absorbed = 0;
  for (const core::JournalLine& line : local) {
    if (line.account_id == cost_of_sales) {
      absorbed = TAVORO_TRY(amount_difference(absorbed, line.amount));
    }
  }
  for (core::JournalLine& line : local) lines.push_back(std::move(line));
  const core::Amount rest = TAVORO_TRY(amount_difference(amount, absorbed));
  if (rest != 0) {
    const std::string adjustments =
        TAVORO_TRY(stock_role_account(books, core::AccountRole::StockAdjustments));
    const std::string memo = "Item " + item.id;
    lines.push_back({cost_of_sales, -rest, memo, std::nullopt, core::Dims{}});
    lines.push_back({adjustments, rest, memo, std::nullopt, core::Dims{}});
  }
  return {};
}

core::Result<std::vector<StockMove>> invoice_sale_moves(BooksContext& books,
                                                        std::string_view invoice_id,
                                                        std::optional<std::string_view> item_id) {
  std::vector<StockMove> moves;
  const auto each = [&](RowMap&& row) -> core::Result<RowFlow> {
    StockMove move = TAVORO_TRY(read_stock_move_row(row));
    moves.push_back(std::move(move));
    return RowFlow::Continue;
  };
  const SqlValue item = item_id ? SqlValue(std::string(*item_id)) : SqlValue();
  TAVORO_TRY(query_each_row(books.connection,
                            "SELECT m.* FROM stock_moves m WHERE m.invoice_id=?1 AND "
                            "(?2 IS NULL OR m.item_id=?2) AND m.kind='sale' ORDER BY m.seq",
                            {std::string(invoice_id), item}, each));
  return moves;
}

}  // namespace tavoro::db
