// Reversing an entry that moved goods: the plain reversal negates its lines at
// the cost of the day it was posted; the goods themselves go back out of (or
// into) stock at the items' cost now, the items are revalued to the cost they
// would carry without the entry, and the difference is one valuation entry.
#include <algorithm>
#include <nlohmann/json.hpp>
#include <utility>
#include <vector>

#include "core/account_role.hpp"
#include "core/line_amount.hpp"
#include "core/result.hpp"
#include "db/base/audit.hpp"
#include "db/books/journal/entry_writer.hpp"
#include "db/stock/costing/cost_lines.hpp"
#include "db/stock/moves/stock_move_rows.hpp"
#include "db/stock/reversal/entry_stock_reversal.hpp"
#include "db/stock/stock.hpp"
#include "db/stock/value/stock_value.hpp"

namespace tavoro::db {
namespace {

// Works out what reversing an entry does to stock and posts the difference as one valuation entry.
// The entry's movements are grouped by item, and each item goes through reverse_tracked or
// reverse_untracked depending on whether its quantity is tracked now. Both add journal lines to
// the list in one shared Reversing, which starts with copies of the entry's item lines to cancel
// what the plain reversal did to them. The list is gathered at the end, and an entry is posted
// only if something is left. The plain reversal must already exist, since its date is used
// throughout.
const AuditAction kAuditStockReverseUntracked{"stock.reverse_untracked", kAuditOpen};

constexpr std::string_view kEntryOfStock =
    "This entry belongs to stock. Correct it from the stock item";

// A group is created together with its first movement, so moves is not empty and the callers may
// use front().
struct ItemMoves {
  std::string item_id;
  std::vector<StockMove> moves;
};

// The entry's movements by item, items in the order they first appear.
core::Result<std::vector<ItemMoves>> moves_by_item(BooksContext& books, std::string_view entry_id) {
  std::vector<ItemMoves> groups;
  const auto each = [&](RowMap&& row) -> core::Result<RowFlow> {
    StockMove move = TAVORO_TRY(read_stock_move_row(row));
    auto group = std::find_if(groups.begin(), groups.end(),
                              [&](const ItemMoves& g) { return g.item_id == move.item_id; });
    if (group == groups.end()) {
      groups.push_back({move.item_id, {}});
      // push_back may move the vector's storage, so the iterator is taken again before it is used.
      group = groups.end() - 1;
    }
    group->moves.push_back(std::move(move));
    return RowFlow::Continue;
  };
  TAVORO_TRY(query_each_row(books.connection,
                            "SELECT m.* FROM stock_moves m WHERE m.entry_id=? ORDER BY m.seq",
                            {std::string(entry_id)}, each));
  return groups;
}

// The sum of the entry's lines on the account that carry the memo.
core::Result<core::Amount> booked_on(std::span<const core::JournalLine> lines,
                                     std::string_view account, std::string_view memo) {
  core::Amount sum = 0;
  for (const core::JournalLine& line : lines) {
    // A line without a memo does not match, so only lines written for the one item are summed.
    if (line.account_id == account && line.memo == memo) {
      sum = TAVORO_TRY(core::add_amounts(sum, line.amount));
    }
  }
  return sum;
}

// Holds references to both entries, so it must not outlive the call that made it. The lines of
// every item collect here and are balanced together.
struct Reversing {
  const core::SealedEntry& reversed;
  const core::SealedEntry& reversal;
  std::string adjustments;
  std::vector<core::JournalLine> lines;
};

// Adds a pair of lines that sums to zero, so the list stays as balanced as it was. An amount of
// 300 takes 300 off the account and puts it on adjustments.
void move_to_adjustments(Reversing& r, const std::string& account, core::Amount amount,
                         const std::string& memo) {
  if (amount == 0) return;
  r.lines.push_back({account, -amount, memo, std::nullopt, core::Dims{}});
  r.lines.push_back({r.adjustments, amount, memo, std::nullopt, core::Dims{}});
}

// The movement's opposite at the item's standing now, its lines to the list.
core::Status rerecord_move_reversed(BooksContext& books, Reversing& r, const StockMove& move,
                                    const std::string& note) {
  // Read again for each movement, because the one before it has changed the item's quantity and
  // cost.
  const StockItem item = TAVORO_TRY(get_stock_item(books, move.item_id));
  NewStockMove opposite;
  opposite.kind = is_inbound_move(move.kind) ? StockMoveKind::AdjustOut : StockMoveKind::AdjustIn;
  opposite.dims = move.dims;
  opposite.date = r.reversal.draft.date;
  opposite.quantity = move.quantity;
  opposite.unit_cost = move.unit_cost;
  opposite.note = note;
  // A movement that had an eTIMS state gets a fresh one: a sale marked sent comes back as an
  // adjust_in that is pending.
  opposite.etims = move.etims_state.has_value();
  TAVORO_TRY(record_stock_move(books, item, opposite, move.counter_account_id,
                               SharedStockLines{r.lines, std::nullopt}));
  return {};
}

core::Status reverse_tracked(BooksContext& books, Reversing& r, const StockItem& item,
                             const std::vector<StockMove>& moves) {
  const std::string memo = "Item " + item.id;
  const StockMove& first = moves.front();
  if (!first.stock_account_id) return std::unexpected(core::storage_error());
  const core::Amount booked =
      TAVORO_TRY(booked_on(r.reversed.draft.lines, *first.stock_account_id, memo));
  // Works out the quantity left before anything is recorded. Revaluations are skipped because they
  // move no goods.
  double after = item.quantity;
  for (const StockMove& move : moves) {
    if (move.kind == StockMoveKind::Revalue) continue;
    after += is_inbound_move(move.kind) ? -move.quantity : move.quantity;
  }
  // Clears the floating-point remainder, which would otherwise pass the test against zero and
  // become the divisor.
  after = round3(after);
  // The cost what stays on hand would carry without the entry.
  core::Amount target = item.cost;
  if (after != 0) {
    const core::Amount held = TAVORO_TRY(core::line_amount(item.quantity, item.cost));
    // Subtracted in the wider type, so a result out of range is caught by safe_amount instead of
    // overflowing first.
    const core::Amount without =
        TAVORO_TRY(core::safe_amount(static_cast<core::Wide>(held) - booked));
    const double cost = static_cast<double>(without) / after;
    // A negative cost keeps the present one: 5 left, 500 held and 1000 booked would give -100.
    if (cost >= 0) target = TAVORO_TRY(round_to_safe_integer(cost));
  }
  const std::string note = "Reverse stock entry " + std::to_string(r.reversed.meta.seq);
  for (const StockMove& move : moves) {
    if (move.kind == StockMoveKind::Revalue) continue;
    // The opposite movement undoes the batch split this one made, rather
    // than picking batches afresh.
    const PendingBatchScope batches(books, {{item.id, BatchReverseOf{move.id}}});
    TAVORO_TRY(rerecord_move_reversed(books, r, move, note));
  }
  // The opposite movements have changed the item, so the target is compared with the cost it has
  // now.
  const StockItem now = TAVORO_TRY(get_stock_item(books, item.id));
  const bool one_revaluation = moves.size() == 1 && first.kind == StockMoveKind::Revalue;
  // A lone revaluation is undone against the account it was booked to; other cases use
  // adjustments.
  const std::string revalue_counter =
      one_revaluation ? first.counter_account_id.value_or(r.adjustments) : r.adjustments;
  if (target != now.cost) {
    NewStockMove revalue;
    revalue.kind = StockMoveKind::Revalue;
    revalue.date = r.reversal.draft.date;
    revalue.quantity = 0;
    revalue.unit_cost = target;
    revalue.note = note;
    TAVORO_TRY(record_stock_move(books, now, revalue, revalue_counter,
                                 SharedStockLines{r.lines, std::nullopt}));
  }
  if (one_revaluation && revalue_counter != r.adjustments) {
    // What the revaluation booked against its counter account comes back
    // through the plain reversal alone; the rest lands on adjustments.
    core::Amount all = 0;
    for (const core::JournalLine& line : r.lines) {
      // Sums the copied line and the new revaluation's line on the counter account. Moving that
      // sum away leaves the account at zero in the valuation entry.
      if (line.account_id == revalue_counter) all = TAVORO_TRY(core::add_amounts(all, line.amount));
    }
    move_to_adjustments(r, revalue_counter, all, memo);
  }
  const std::string cost_of_sales = TAVORO_TRY(cost_of_sales_account_for_item(books, item));
  for (const StockMove& move : moves) {
    if (!is_inbound_move(move.kind) || move.counter_account_id != cost_of_sales) continue;
    const core::Amount trued = TAVORO_TRY(booked_on(r.reversed.draft.lines, cost_of_sales, memo));
    move_to_adjustments(r, cost_of_sales, trued, memo);
    // booked_on has already summed all of the item's lines on this account, so a second matching
    // movement would shift the same amount twice.
    break;
  }
  return {};
}

core::Status reverse_untracked(BooksContext& books, Reversing& r, const StockItem& item,
                               const std::vector<StockMove>& moves) {
  const std::string memo = "Item " + item.id;
  for (const core::JournalLine& line : r.reversed.draft.lines) {
    if (line.memo != memo) continue;
    core::JournalLine opposite = line;
    opposite.amount = -line.amount;
    // For a purchase of 5 at 100, the copied 500 stays on the stock account and -500 goes to
    // adjustments. The other lines cancel their copies.
    if (line.account_id == moves.front().stock_account_id) opposite.account_id = r.adjustments;
    r.lines.push_back(std::move(opposite));
  }
  // No movement is recorded for the item, so the audit log is what names it and the entry.
  core::Json detail = core::Json::object();
  detail["entryId"] = r.reversed.meta.id;
  detail["itemId"] = item.id;
  return write_audit_log(books, kAuditStockReverseUntracked, detail);
}

class LedgerStockReversalSide final : public StockReversalSide {
 public:
  core::Status reverse_entry_stock(BooksContext& books, const core::SealedEntry& reversed,
                                   const core::SealedEntry& reversal) const override {
    const std::vector<ItemMoves> groups = TAVORO_TRY(moves_by_item(books, reversed.meta.id));
    // Without movements there is nothing to undo, unless the entry came from stock itself. The
    // refusal is an error, so a caller that posted the plain reversal in the same write loses that
    // too.
    if (groups.empty()) {
      if (reversed.draft.source == core::EntrySource::Stock) {
        return std::unexpected(core::invalid_input(kEntryOfStock));
      }
      return {};
    }
    Reversing r{reversed, reversal, {}, {}};
    r.adjustments = TAVORO_TRY(stock_role_account(books, core::AccountRole::StockAdjustments));
    // The plain reversal negated the item lines; these copies cancel that, so
    // the valuation entry puts the opposite movements' lines in their place.
    for (const core::JournalLine& line : reversed.draft.lines) {
      // The prefix has to match the memo that both reverse functions build from the item's id.
      if (line.memo && line.memo->starts_with("Item ")) r.lines.push_back(line);
    }
    for (const ItemMoves& group : groups) {
      // Tracking is judged as the item stands today, not as it was when the entry was posted.
      const StockItem item = TAVORO_TRY(get_stock_item(books, group.item_id));
      if (item.track_quantity) {
        TAVORO_TRY(reverse_tracked(books, r, item, group.moves));
      } else {
        TAVORO_TRY(reverse_untracked(books, r, item, group.moves));
      }
    }
    std::vector<core::JournalLine> gathered = TAVORO_TRY(gather_cost_lines(r.lines));
    // In the example of 20 at 150, the stock account gets 1000 - 1500 + 500 = 0, and no entry is
    // needed.
    if (gathered.empty()) return {};
    core::JournalDraft draft;
    draft.date = reversal.draft.date;
    draft.memo = "Stock reversal valuation";
    draft.source = core::EntrySource::Stock;
    // Refers to the entry that was reversed, not to its reversal.
    draft.source_ref = reversed.meta.id;
    draft.lines = std::move(gathered);
    TAVORO_TRY(post_entry_with_approval(books, std::move(draft)));
    return {};
  }
};

}  // namespace

const StockReversalSide& ledger_stock_reversal_side() {
  // The object has no state, so one instance serves every caller, and the reference stays valid
  // after the call.
  static const LedgerStockReversalSide kSide;
  return kSide;
}

}  // namespace tavoro::db
