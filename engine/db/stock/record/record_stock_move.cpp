// The one writer of priced stock movements. It opens no write of its own: the
// movement, its entry, the item's new figures and the warnings commit or roll
// back with the caller's write.
#include <cmath>
#include <nlohmann/json.hpp>
#include <variant>

#include "core/account_role.hpp"
#include "core/line_amount.hpp"
#include "core/optional_json.hpp"
#include "core/result.hpp"
#include "db/base/audit.hpp"
#include "db/base/sync/claims.hpp"
#include "db/books/chart/account.hpp"
#include "db/books/company/lock_in_force.hpp"
#include "db/books/journal/entry_writer.hpp"
#include "db/stock/batches/batch_moves.hpp"
#include "db/stock/moves/stock_move_rows.hpp"
#include "db/stock/stock.hpp"
#include "db/stock/stock_rows.hpp"
#include "db/stock/value/stock_value.hpp"

namespace tavoro::db {
namespace {

// Turns one movement into journal lines, a ledger row and new figures for the item. move_figures
// works everything out from the item as it was passed in, move_lines spreads the result over
// accounts so that it sums to zero, and post_move_lines either posts an entry or hands the lines
// to the caller's shared list. The ledger row comes after that because it stores the entry's id;
// the item's row, the location warning and the batches follow. The item passed in must be its
// current state, since its stored quantity and cost are overwritten with figures derived from it.
const AuditAction kAuditStockArchivedCorrection{"stock.archived_correction", kAuditOpen};
const AuditAction kAuditStockNegativeLocation{"stock.negative_location", kAuditOpen};

// What the movement does to the item, before anything is written.
struct MoveFigures {
  // Quantity after the movement, rounded to thousandths; stored on the item and as the movement's
  // balance.
  double on_hand = 0;               // Q1
  core::Amount cost = 0;            // C1
  // Value of the whole stock after, less its value before. This is what the stock account
  // receives.
  core::Amount value_change = 0;    // ΔV
  // Quantity at the movement's own unit cost, negative when goods leave. The counter account
  // receives its opposite.
  core::Amount movement_value = 0;  // M
  // Correction for goods sold before they were bought: their incoming cost less the average they
  // went out at. Goes to cost of sales.
  core::Amount true_up = 0;         // F
  // Whatever is left, M - ΔV - F, so that ΔV - M + F + R is zero. Goes to stock adjustments.
  core::Amount remainder = 0;       // R
};

core::Result<MoveFigures> move_figures(const StockItem& item, const NewStockMove& move) {
  const bool revalue = move.kind == StockMoveKind::Revalue;
  const bool inbound = is_inbound_move(move.kind);
  const double q = move.quantity;
  const double q0 = item.quantity;
  const core::Amount c0 = item.cost;
  const core::Amount u = move.unit_cost;
  MoveFigures figures;
  const double q1 = revalue ? q0 : inbound ? q0 + q : q0 - q;
  // Not-a-number compares false with the limit, so it needs the separate finite test. The limit
  // holds below zero as well as above.
  if (!std::isfinite(q1) || std::fabs(q1) > kMostStockQuantity) {
    return std::unexpected(core::invalid_input(kStockQuantityLimit));
  }
  // Rounding stops binary noise from building up in the stored quantity: 0.1 + 0.2 is kept as 0.3.
  figures.on_hand = round3(q1);
  // The goods sold while the item stood below zero, which this movement fills.
  const double filled = inbound && q0 < 0 ? std::min(q, -q0) : 0;
  if (revalue) {
    figures.cost = u;
  } else if (inbound) {
    // With 10 at 100 and 6 more at 130 the average is 1780 / 16 = 111.25, kept as 111.
    figures.cost = TAVORO_TRY(moving_average_cost(q0, c0, q, u));
  } else {
    // Goods going out leave the average alone, even when the movement carries another unit cost;
    // the gap ends up in the remainder.
    figures.cost = c0;
  }
  const core::Amount value_after = TAVORO_TRY(core::line_amount(figures.on_hand, figures.cost));
  const core::Amount value_before = TAVORO_TRY(core::line_amount(q0, c0));
  figures.value_change = TAVORO_TRY(amount_difference(value_after, value_before));
  if (revalue) {
    // A revaluation moves no goods, so its value is the change itself and no remainder can arise.
    figures.movement_value = figures.value_change;
  } else {
    const core::Amount moved = TAVORO_TRY(core::line_amount(q, u));
    figures.movement_value = inbound ? moved : -moved;
  }
  if (filled > 0) {
    // An item at -2 with average 100 that receives 5 at 120 fills 2 units: 240 - 200 puts 40 on
    // cost of sales.
    const core::Amount at_incoming = TAVORO_TRY(core::line_amount(filled, u));
    const core::Amount at_average = TAVORO_TRY(core::line_amount(filled, c0));
    figures.true_up = TAVORO_TRY(amount_difference(at_incoming, at_average));
  }
  // For 2 units discarded at 90 from stock averaging 100, M is -180 and ΔV is -200, which leaves
  // 20 unbooked. Nothing was filled, so all 20 become the remainder.
  const core::Amount unbooked =
      TAVORO_TRY(amount_difference(figures.movement_value, figures.value_change));
  figures.remainder = TAVORO_TRY(amount_difference(unbooked, figures.true_up));
  return figures;
}

// Both accounts are also written on the movement's row, even when no line is posted to them.
struct MoveAccounts {
  std::string stock;
  std::string counter;
};

// The balanced lines of the movement, each with the memo "Item <id>" that the
// cost of sales and the stock reversal find stock lines by.
core::Result<std::vector<core::JournalLine>> move_lines(BooksContext& books, const StockItem& item,
                                                        const NewStockMove& move,
                                                        const core::Dims& dims,
                                                        const MoveFigures& figures,
                                                        const MoveAccounts& accounts) {
  std::vector<core::JournalLine> lines;
  const std::string memo = "Item " + item.id;
  const auto add = [&](std::string account, core::Amount amount,
                       std::optional<std::string> contact) {
    // Zero lines are dropped, so a movement without value yields an empty list and, further on, no
    // entry.
    if (amount == 0) return;
    lines.push_back(core::JournalLine{std::move(account), amount, memo, std::move(contact), dims});
  };
  add(accounts.stock, figures.value_change, std::nullopt);
  // Only the counter line carries the contact.
  add(accounts.counter, -figures.movement_value, move.contact_id);
  // The account is looked up only when it is needed, so a failed lookup cannot stop a movement
  // that has no true-up.
  if (figures.true_up != 0) {
    std::string cost_of_sales = TAVORO_TRY(cost_of_sales_account_for_item(books, item));
    add(std::move(cost_of_sales), figures.true_up, std::nullopt);
  }
  if (figures.remainder != 0) {
    std::string adjustments =
        TAVORO_TRY(stock_role_account(books, core::AccountRole::StockAdjustments));
    add(std::move(adjustments), figures.remainder, std::nullopt);
  }
  return lines;
}

// Returns the id to store on the movement, or null when there is no entry to name. With a shared
// list nothing is posted here: the lines are moved into the caller's list and posting is left to
// the caller.
core::Result<std::optional<std::string>> post_move_lines(BooksContext& books, const StockItem& item,
                                                         const NewStockMove& move,
                                                         std::vector<core::JournalLine> lines,
                                                         std::optional<SharedStockLines>& shared) {
  if (shared) {
    for (core::JournalLine& line : lines) shared->lines.push_back(std::move(line));
    // The shared entry's id wins over the one on the movement; both may be null.
    return shared->entry_id ? shared->entry_id : move.entry_id;
  }
  if (lines.empty()) return std::nullopt;
  core::JournalDraft draft;
  draft.date = move.date;
  draft.memo = "Stock: " + item.name;
  if (move.note) draft.memo += ": " + *move.note;
  draft.source = move.invoice_id ? core::EntrySource::Invoice : core::EntrySource::Stock;
  draft.source_ref = move.invoice_id;
  draft.lines = std::move(lines);
  const JournalEntry entry = TAVORO_TRY(post_entry_with_approval(books, std::move(draft)));
  return entry.meta.id;
}

// Cost becomes known with a priced inbound movement, or any revaluation (even
// to zero, which is a cost someone decided).
bool sets_cost_known(const NewStockMove& move) {
  if (move.kind == StockMoveKind::Revalue) return true;
  // A free inbound movement does not set the flag, since a unit cost of zero is not taken as a
  // known cost.
  return is_inbound_move(move.kind) && move.unit_cost != 0;
}

}  // namespace

core::Result<double> quantity_at_location(BooksContext& books, std::string_view item_id,
                                          std::string_view location_id, std::string_view date) {
  return item_quantity_on(books, item_id, std::string(location_id), date);
}

// Returns the new movement's id. Without a counter account the movement is booked against stock
// adjustments.
core::Result<std::string> record_stock_move(BooksContext& books, const StockItem& item,
                                            const NewStockMove& move,
                                            const std::optional<std::string>& counter_account,
                                            std::optional<SharedStockLines> shared) {
  // The lock date is checked before anything is written.
  TAVORO_TRY(check_lock_date(books, move.date));
  const core::Dims dims = TAVORO_TRY(stock_location_dims(books, move.dims));
  // Reading the branch unchecked relies on stock_location_dims having filled one in when the
  // movement names none.
  const std::string location = *dims.branch;
  if (item.archived) {
    core::Json detail = core::Json::object();
    detail["itemId"] = item.id;
    detail["kind"] = std::string(stock_move_kind_word(move.kind));
    detail["invoiceId"] = core::optional_json(move.invoice_id);
    TAVORO_TRY(write_audit_log(books, kAuditStockArchivedCorrection, detail));
  }
  const MoveFigures figures = TAVORO_TRY(move_figures(item, move));
  MoveAccounts accounts;
  accounts.stock = TAVORO_TRY(inventory_account_for_item(books, item));
  if (counter_account) {
    accounts.counter = *counter_account;
  } else {
    accounts.counter = TAVORO_TRY(stock_role_account(books, core::AccountRole::StockAdjustments));
  }
  std::vector<core::JournalLine> lines =
      TAVORO_TRY(move_lines(books, item, move, dims, figures, accounts));
  // Posted before the insert below, which stores the entry's id.
  const std::optional<std::string> entry_id =
      TAVORO_TRY(post_move_lines(books, item, move, std::move(lines), shared));

  const std::string id = TAVORO_TRY(new_id(books));
  const std::int64_t seq = TAVORO_TRY(next_stock_move_seq(books));
  const std::string claim = TAVORO_TRY(current_write_claim(books));
  TAVORO_TRY(set_sync_claim_doc(books, move.date));
  const std::string now = TAVORO_TRY(clock_now_text(books));
  // A revaluation is not marked pending even if the movement asks for it.
  const bool pending = move.etims && move.kind != StockMoveKind::Revalue;
  TAVORO_TRY(sql_execute(
      books.connection,
      "INSERT INTO stock_moves(location_id,claim_id,branch_id,department_id,project_id,id,seq,"
      "item_id,date,kind,quantity,unit_cost,balance,invoice_id,entry_id,stock_account_id,"
      "counter_account_id,note,etims_state,created_at) "
      "VALUES(?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?)",
      {location,
       claim,
       location,
       sql_optional_text(dims.department),
       sql_optional_text(dims.project),
       id,
       seq,
       item.id,
       move.date,
       std::string(stock_move_kind_word(move.kind)),
       move.quantity,
       move.unit_cost,
       figures.on_hand,
       sql_optional_text(move.invoice_id),
       sql_optional_text(entry_id),
       accounts.stock,
       accounts.counter,
       sql_optional_text(move.note),
       pending ? SqlValue(std::string("pending")) : SqlValue(),
       now}));
  // The flag can only be raised here: a movement that sets no cost keeps the old value and does
  // not reset it to 0.
  TAVORO_TRY(sql_execute(
      books.connection,
      "UPDATE stock_items SET quantity=?,cost=?,cost_known=CASE WHEN ? THEN 1 "
      "ELSE cost_known END,updated_at=? WHERE id=?",
      {figures.on_hand, figures.cost, std::int64_t{sets_cost_known(move) ? 1 : 0}, now, item.id}));
  // Read after the insert so that this movement is included, and as of its own date, not today.
  const double at_location = TAVORO_TRY(quantity_at_location(books, item.id, location, move.date));
  // A location below zero is reported but not refused, and the item as a whole may still be above
  // zero.
  if (at_location < 0) {
    core::Json detail = core::Json::object();
    detail["itemId"] = item.id;
    detail["locationId"] = location;
    detail["movementId"] = id;
    detail["note"] = core::optional_json(move.note);
    TAVORO_TRY(write_audit_log(books, kAuditStockNegativeLocation, detail));
  }
  // Comes last because it needs the id of the stored movement.
  TAVORO_TRY(apply_move_batches(books, item, move, id));
  return id;
}

}  // namespace tavoro::db
