/*
 * Turns one stock movement into signed rows of stock_batch_moves, positive for goods entering a
 * batch and negative for goods leaving it. apply_move_batches drives the work: it takes the item's
 * waiting choice off the list kept in the books' state, hands the movement to the helper for that
 * kind of choice, or to the automatic pick when there is none, and gets back a list of signed
 * shares. The helpers check and compute, and may create a batch or complete its expiry date, but
 * the batch rows themselves are written in one place at the end. Whatever the shares leave
 * uncovered goes to the audit log and does not fail the movement.
 */
#include "db/stock/batches/batch_moves.hpp"

#include <cmath>
#include <nlohmann/json.hpp>
#include <variant>

#include "core/result.hpp"
#include "core/sale_line.hpp"
#include "core/sha256.hpp"
#include "core/unicode_text.hpp"
#include "db/base/audit.hpp"
#include "db/base/text_util.hpp"
#include "db/stock/stock_rows.hpp"
#include "db/stock/value/stock_value.hpp"

namespace tavoro::db {
namespace {

const AuditAction kAuditStockBatchOverride{"stock.batch_override", kAuditOpen};
const AuditAction kAuditStockBatchUnassigned{"stock.batch_unassigned", kAuditOpen};

// A signed share of the movement for one batch.
struct BatchPick {
  // Signed like the stored row: a sale of 2 becomes -2, a purchase of 2 becomes 2.
  std::string batch_id;
  double quantity = 0;
  std::optional<std::string> note;
};

// The same item and number give the same id on every device.
std::string batch_id_of(std::string_view item_id, std::string_view batch_no) {
  // The separator keeps the two parts apart: item "a1" with number "2" and item "a" with number
  // "12" would otherwise hash the same text. Upper-casing makes "lot-7" and "LOT-7" one batch.
  // Changing either would give existing batches new ids, and later purchases would no longer find
  // them.
  const std::string text = std::string(item_id) + '\x1F' + core::to_ascii_upper(batch_no);
  const core::Sha256Digest digest = core::sha256(text);
  // 40 of the 64 hex digits are kept, so an id is 46 characters long with its prefix.
  return "batch_" + core::to_hex_lower(digest).substr(0, 40);
}

std::string quantity_text(double quantity) {
  return core::shortest_decimal_text(quantity).value_or("0");
}

// Hands out the first choice waiting for the item and removes it, so each choice serves one
// movement. With two milk choices waiting, A then B, the first milk movement gets A and the second
// gets B; the order of the list must therefore follow the order of the movements.
std::optional<PendingBatchChoice> take_choice(BooksContext& books, std::string_view item_id) {
  std::vector<PendingBatchChoice>& pending = pending_batch_choices(books);
  for (auto it = pending.begin(); it != pending.end(); ++it) {
    if (it->item_id != item_id) continue;
    // Moved out before the erase, which destroys the element and invalidates the iterator.
    // Returning straight after keeps the loop from using it again.
    PendingBatchChoice choice = std::move(*it);
    pending.erase(it);
    return choice;
  }
  return std::nullopt;
}

// Goods a customer brings back go into the batches the invoice's sales took
// them from, the earliest sale first, up to what is still open in each.
core::Result<std::vector<BatchPick>> returned_picks(BooksContext& books, const StockItem& item,
                                                    const NewStockMove& move) {
  // Sale rows are stored negative, so they are negated into a positive sold figure, while return
  // rows are already positive. The return being recorded has no batch rows yet, so the join leaves
  // it out of the goods already back.
  const std::vector<RowMap> rows = TAVORO_TRY(query_all_rows(
      books.connection,
      "SELECT bm.batch_id,COALESCE(SUM(CASE WHEN m.kind='sale' THEN -bm.quantity ELSE 0 END),0) "
      "AS sold,COALESCE(SUM(CASE WHEN m.kind='return_in' THEN bm.quantity ELSE 0 END),0) AS back,"
      "MIN(m.seq) AS first FROM stock_batch_moves bm JOIN stock_moves m ON m.id=bm.move_id "
      "WHERE m.invoice_id=? AND m.item_id=? AND m.kind IN ('sale','return_in') AND " +
          std::string(kEffectiveMoveCondition) + " GROUP BY bm.batch_id ORDER BY first",
      {*move.invoice_id, item.id}));
  std::vector<BatchPick> picks;
  double remaining = round3(move.quantity);
  for (const RowMap& row : rows) {
    const double sold = TAVORO_TRY(row_real(row, "sold"));
    const double back = TAVORO_TRY(row_real(row, "back"));
    // If sales took 3 from A and 4 from B and 2 already went back to A, then 1 is open in A and 4
    // in B. A return of 4 puts 1 into A and 3 into B. What exceeds every open amount stays out of
    // the picks and is reported by apply_move_batches.
    const double open = round3(sold - back);
    if (remaining <= 0 || open <= 0) continue;
    const double take = std::min(remaining, open);
    std::string batch_id = TAVORO_TRY(row_string(row, "batch_id"));
    picks.push_back(BatchPick{std::move(batch_id), take, std::nullopt});
    remaining = round3(remaining - take);
  }
  return picks;
}

// Finds or creates the batch of a typed number and puts the whole quantity into it. Only goods
// coming in may name a batch this way; goods going out must point at an existing one.
core::Result<std::vector<BatchPick>> picks_by_number(BooksContext& books, const StockItem& item,
                                                     const NewStockMove& move,
                                                     const BatchByNumber& choice) {
  if (!is_inbound_move(move.kind))
    TAVORO_TRY(refuse_batch("Choose the batch the goods leave from"));
  // The trimmed number is what gets hashed and stored, so spaces around it never make a second
  // batch.
  const std::string number = TAVORO_TRY(check_batch_number(choice.batch_no));
  const std::string id = batch_id_of(item.id, number);
  // Looked up by the derived id and not by the text, which is what makes the match ignore case.
  // The spelling of the first purchase stays in batch_no.
  const std::optional<RowMap> stored = TAVORO_TRY(query_first_row(
      books.connection, "SELECT batch_no,expiry_date FROM stock_batches WHERE id=?", {id}));
  if (stored) {
    const std::optional<std::string> expiry = TAVORO_TRY(row_text(*stored, "expiry_date"));
    // A date fills a missing expiry once. The same date again, or no date, changes nothing, and a
    // different date is refused, because one batch cannot carry two expiry dates.
    if (!expiry && choice.expiry_date) {
      TAVORO_TRY(sql_execute(books.connection, "UPDATE stock_batches SET expiry_date=? WHERE id=?",
                             {*choice.expiry_date, id}));
    } else if (expiry && choice.expiry_date && *expiry != *choice.expiry_date) {
      const std::string stored_no = TAVORO_TRY(row_string(*stored, "batch_no"));
      TAVORO_TRY(refuse_batch("Batch " + stored_no + " is recorded with expiry " + *expiry +
                              ". Check the batch number or the expiry date"));
    }
  } else {
    const std::string now = TAVORO_TRY(clock_now_text(books));
    TAVORO_TRY(sql_execute(books.connection,
                           "INSERT INTO stock_batches(id,item_id,batch_no,expiry_date,created_at) "
                           "VALUES(?,?,?,?,?)",
                           {id, item.id, number, sql_optional_text(choice.expiry_date), now}));
  }
  return std::vector<BatchPick>{BatchPick{id, move.quantity, std::nullopt}};
}

// Uses the batch the caller pointed at. Goods coming in need only the right item; goods going out
// must also pass the expiry, quantity and first-expiry checks before a negative share is returned.
core::Result<std::vector<BatchPick>> picks_by_batch(BooksContext& books, const StockItem& item,
                                                    const NewStockMove& move,
                                                    std::string_view move_id,
                                                    const BatchById& choice) {
  const std::optional<RowMap> batch = TAVORO_TRY(
      query_first_row(books.connection,
                      "SELECT b.item_id,b.batch_no,b.expiry_date," + batch_quantity_expression() +
                          " AS quantity FROM stock_batches b WHERE b.id=?",
                      {choice.batch_id}));
  // refuse_batch always yields an error, so TAVORO_TRY leaves the function here. The dereferences
  // of batch below depend on that.
  if (!batch) TAVORO_TRY(refuse_batch("That batch is not in stock"));
  const std::string owner = TAVORO_TRY(row_string(*batch, "item_id"));
  if (owner != item.id) {
    TAVORO_TRY(refuse_batch("That batch is not a batch of " + item.name));
  }
  if (is_inbound_move(move.kind)) {
    return std::vector<BatchPick>{BatchPick{choice.batch_id, move.quantity, choice.note}};
  }
  const std::string batch_no = TAVORO_TRY(row_string(*batch, "batch_no"));
  const std::optional<std::string> expiry = TAVORO_TRY(row_text(*batch, "expiry_date"));
  // ISO dates compare as text in calendar order. A batch expiring on 2025-01-10 can still be sold
  // that day and is refused from 2025-01-11. Other outgoing kinds pass, so expired goods can be
  // discarded.
  if (move.kind == StockMoveKind::Sale && expiry && *expiry < move.date) {
    TAVORO_TRY(refuse_batch("Batch " + batch_no + " expired on " + *expiry +
                            ". Write it off instead of selling it"));
  }
  const double stored = TAVORO_TRY(row_real(*batch, "quantity"));
  // Both sides are rounded before comparing, so a sum such as 0.1 + 0.2 still covers a movement of
  // 0.3.
  const double held = round3(stored);
  if (held < round3(move.quantity)) {
    TAVORO_TRY(refuse_batch("Batch " + batch_no + " has only " + quantity_text(held) +
                            " left. Sell the rest from another batch"));
  }
  // Asks what the automatic pick would take for this movement. Only its first batch matters: if
  // that is not the chosen one, the choice jumps the queue and needs a reason. Expired batches
  // count as first in the queue except for a sale.
  const std::vector<BatchTake> first = TAVORO_TRY(
      pick_batches(books, item.id, move.quantity, move.date, move.kind == StockMoveKind::Sale));
  if (!first.empty() && first.front().batch_id != choice.batch_id) {
    // A note of white space alone counts as no reason. The view points into the choice, which the
    // caller keeps alive for the whole call.
    const std::string_view note = choice.note ? trim_white_space(*choice.note) : "";
    if (note.empty()) {
      TAVORO_TRY(refuse_batch("Say why this batch goes before the one that expires first"));
    }
    core::Json detail = core::Json::object();
    detail["itemId"] = item.id;
    detail["batchId"] = choice.batch_id;
    detail["batchNo"] = batch_no;
    detail["moveId"] = std::string(move_id);
    detail["note"] = std::string(note);
    TAVORO_TRY(write_audit_log(books, kAuditStockBatchOverride, detail));
  }
  // The batch row keeps the note as given; only the audit detail holds the trimmed text.
  return std::vector<BatchPick>{BatchPick{choice.batch_id, -move.quantity, choice.note}};
}

// Mirrors the batch rows of the movement being reversed instead of picking again: rows of -3 in A
// and -2 in B become 3 into A and 2 into B, even if another batch now expires first. A movement
// without batch rows gives no picks, so its reversal is reported as unassigned.
core::Result<std::vector<BatchPick>> picks_reversing(BooksContext& books,
                                                     const BatchReverseOf& choice) {
  const std::vector<RowMap> rows = TAVORO_TRY(query_all_rows(
      books.connection,
      "SELECT batch_id,quantity FROM stock_batch_moves WHERE move_id=? ORDER BY rowid",
      {choice.move_id}));
  std::vector<BatchPick> picks;
  for (const RowMap& row : rows) {
    const double quantity = TAVORO_TRY(row_real(row, "quantity"));
    std::string batch_id = TAVORO_TRY(row_string(row, "batch_id"));
    picks.push_back(BatchPick{std::move(batch_id), -quantity, "Reversal"});
  }
  return picks;
}

core::Result<std::vector<BatchPick>> picks_without_choice(BooksContext& books,
                                                          const StockItem& item,
                                                          const NewStockMove& move) {
  // A return that names no invoice has no sales to trace and goes on to the tests below.
  if (move.kind == StockMoveKind::ReturnIn && move.invoice_id) {
    return returned_picks(books, item, move);
  }
  // Incoming goods without a number have no batch to go to, so the empty list leaves the whole
  // quantity unassigned.
  if (is_inbound_move(move.kind)) return std::vector<BatchPick>{};
  // The takes may add up to less than the quantity asked for. Only a sale passes over expired
  // batches.
  const std::vector<BatchTake> takes = TAVORO_TRY(
      pick_batches(books, item.id, move.quantity, move.date, move.kind == StockMoveKind::Sale));
  std::vector<BatchPick> picks;
  for (const BatchTake& take : takes) {
    picks.push_back(BatchPick{take.batch_id, -take.quantity, std::nullopt});
  }
  return picks;
}

}  // namespace

core::Status apply_move_batches(BooksContext& books, const StockItem& item,
                                const NewStockMove& move, std::string_view move_id) {
  // Leaves before take_choice, so a choice waiting for the item is not used up by a movement that
  // touches no batches.
  if (move.kind == StockMoveKind::Revalue || !item.track_batches || move.quantity <= 0) return {};
  const std::optional<PendingBatchChoice> pending = take_choice(books, item.id);
  std::vector<BatchPick> picks;
  if (!pending) {
    picks = TAVORO_TRY(picks_without_choice(books, item, move));
  } else if (const auto* by_number = std::get_if<BatchByNumber>(&pending->choice)) {
    picks = TAVORO_TRY(picks_by_number(books, item, move, *by_number));
  } else if (const auto* by_batch = std::get_if<BatchById>(&pending->choice)) {
    picks = TAVORO_TRY(picks_by_batch(books, item, move, move_id, *by_batch));
  } else {
    // The last branch assumes BatchReverseOf, and std::get throws for anything else. A new kind of
    // choice needs its own branch above this one.
    picks = TAVORO_TRY(picks_reversing(books, std::get<BatchReverseOf>(pending->choice)));
  }
  double total = 0;
  const std::string now = TAVORO_TRY(clock_now_text(books));
  for (const BatchPick& pick : picks) {
    // Shares are rounded as they are written, and one that rounds to zero leaves no row.
    const double quantity = round3(pick.quantity);
    if (quantity == 0) continue;
    const std::string id = TAVORO_TRY(new_id(books));
    TAVORO_TRY(sql_execute(
        books.connection,
        "INSERT INTO stock_batch_moves(id,move_id,batch_id,quantity,note,"
        "created_at) VALUES(?,?,?,?,?,?)",
        {id, std::string(move_id), pick.batch_id, quantity, sql_optional_text(pick.note), now}));
    // Outgoing shares are negative while move.quantity is positive, so sizes are added up, not
    // signed values.
    total += std::fabs(quantity);
  }
  // Discarding 3 when the batches hold 2 writes rows for 2 and reports 1 here. The movement still
  // stands, so batch quantities can add up to something other than the item's stock.
  const double unassigned = round3(move.quantity - total);
  if (unassigned > 0) {
    core::Json detail = core::Json::object();
    detail["itemId"] = item.id;
    detail["moveId"] = std::string(move_id);
    detail["kind"] = std::string(stock_move_kind_word(move.kind));
    detail["quantity"] = unassigned;
    TAVORO_TRY(write_audit_log(books, kAuditStockBatchUnassigned, detail));
  }
  return {};
}

// Has no success result, so wrapping a call in TAVORO_TRY works as a return. Callers rely on this
// and carry on below a refusal without an else.
core::Status refuse_batch(std::string message) {
  return std::unexpected(core::invalid_input(message));
}

}  // namespace tavoro::db
