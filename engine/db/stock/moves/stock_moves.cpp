/*
 * Turns rows of stock_moves into StockMove records and JSON, and holds the SQL pieces that decide
 * which movements count and with what sign. Single movements are read through stock_move_select
 * and read_stock_move_row, so the effective flag is computed in the query and not stored on the
 * row. Quantities on a date come from kept sums in whole thousandths, less whatever is dated
 * later. The writes here touch only the movement counter and the eTIMS columns, and run on the
 * connection of the books passed in.
 */
#include <nlohmann/json.hpp>
#include <variant>

#include "core/dates.hpp"
#include "core/enum_words.hpp"
#include "core/optional_json.hpp"
#include "core/result.hpp"
#include "db/base/text_util.hpp"
#include "db/stock/moves/stock_move_rows.hpp"
#include "db/stock/stock_rows.hpp"
#include "db/stock/value/stock_value.hpp"

namespace tavoro::db {
namespace {

// The three keys are always present, with null for a dimension that is not set.
core::Json dims_json(const core::Dims& dims) {
  core::Json out = core::Json::object();
  out["branchId"] = core::optional_json(dims.branch);
  out["departmentId"] = core::optional_json(dims.department);
  out["projectId"] = core::optional_json(dims.project);
  return out;
}

}  // namespace

// Needs stock_moves under the alias `m`. A movement stops counting when its entry was reversed by
// one whose source is 'conflict', when its claim is among the claim losses, or when its request
// claim stands as 'lost'. A null entry_id or claim id equals nothing, so a movement without them
// passes that test. The outer parentheses let callers join it with AND.
const std::string_view kEffectiveMoveCondition =
    "(NOT EXISTS(SELECT 1 FROM entry_state es JOIN entries ce ON ce.id=es.reversed_by WHERE "
    "es.entry_id=m.entry_id AND ce.source='conflict') AND NOT EXISTS(SELECT 1 FROM claim_losses "
    "cl WHERE cl.claim_id=m.claim_id) AND NOT EXISTS(SELECT 1 FROM doc_claims dc WHERE "
    "dc.id=m.request_claim_id AND dc.standing='lost'))";

// A purchase of 5 and a sale of 2 give 3. Every kind not named is subtracted, so a new inbound
// kind must be added both here and in is_inbound_move, which lists the same five. Over no rows SUM
// gives null, not 0.
const std::string_view kSignedMoveQuantity =
    "SUM(CASE WHEN m.kind IN ('purchase','import','return_in','adjust_in','transfer_in') THEN "
    "m.quantity WHEN m.kind='revalue' THEN 0 ELSE -m.quantity END)";

// With 3750 thousandths on hand and 1250 of them dated after the date, the answer is 2500, that is
// 2.5. The sums stay whole numbers until the last step, so adding many fractions builds up no
// rounding error.
core::Result<double> item_quantity_on(BooksContext& books, std::string_view item_id,
                                      const std::optional<std::string>& location_id,
                                      std::string_view date) {
  // The kept sums hold every effective movement; those dated after the date
  // come off again, which for the usual date (today or later) reads no
  // movement at all. One text per case, so each binds its keys as equalities.
  static constexpr std::string_view kAtLocation =
      "SELECT COALESCE((SELECT thousandths FROM stock_on_hand WHERE item_id=?1 AND "
      "location_id=?2),0)-COALESCE((SELECT SUM(thousandths) FROM stock_effective_thousandths "
      "WHERE item_id=?1 AND location_id=?2 AND date>?3),0)";
  // Without a location the date moves up to ?2, so the two texts take different argument lists.
  static constexpr std::string_view kEverywhere =
      "SELECT COALESCE((SELECT SUM(thousandths) FROM stock_on_hand WHERE item_id=?1),0)-"
      "COALESCE((SELECT SUM(thousandths) FROM stock_effective_thousandths WHERE item_id=?1 AND "
      "date>?2),0)";
  core::Result<SqlValue> read =
      location_id
          ? query_scalar(books.connection, kAtLocation,
                         {std::string(item_id), *location_id, std::string(date)})
          : query_scalar(books.connection, kEverywhere, {std::string(item_id), std::string(date)});
  const SqlValue sum = TAVORO_TRY(std::move(read));
  // COALESCE turns missing rows into 0, so an item without movements, or one that does not exist,
  // reads as 0. Anything but an integer here means the stored data is not as expected.
  const auto* thousandths = std::get_if<std::int64_t>(&sum);
  if (thousandths == nullptr) return std::unexpected(core::storage_error());
  return static_cast<double>(*thousandths) / 1000.0;
}

std::string_view stock_move_kind_word(StockMoveKind kind) {
  return core::enum_word(kStockMoveKindWords, kind);
}

// False does not mean outbound: a revaluation moves no goods and also lands in the default case.
bool is_inbound_move(StockMoveKind kind) {
  switch (kind) {
    case StockMoveKind::Purchase:
    case StockMoveKind::Import:
    case StockMoveKind::ReturnIn:
    case StockMoveKind::AdjustIn:
    case StockMoveKind::TransferIn:
      return true;
    default:
      return false;
  }
}

// Ends in a space because callers append their WHERE directly.
std::string stock_move_select() {
  return "SELECT m.*," + std::string(kEffectiveMoveCondition) + " AS effective FROM stock_moves m ";
}

// One statement both raises the counter and returns the new value, so no other write can come
// between. At the largest 64-bit integer the condition matches no row, and the caller gets a
// storage error instead of a number that has overflowed.
core::Result<std::int64_t> next_stock_move_seq(BooksContext& books) {
  const std::optional<RowMap> row = TAVORO_TRY(
      query_first_row(books.connection,
                      "UPDATE stock_move_counter SET value=value+1 WHERE singleton=1 AND "
                      "value<9223372036854775807 RETURNING value"));
  if (!row) return std::unexpected(core::storage_error());
  return row_int(*row, "value");
}

core::Result<StockMove> read_stock_move_row(const RowMap& row) {
  StockMove move;
  // Rows from a plain SELECT m.* lack this column; the flag then keeps the default that StockMove
  // gives it.
  if (row.contains("effective")) move.effective = TAVORO_TRY(row_flag(row, "effective"));
  move.location_id = TAVORO_TRY(row_id(row, "location_id"));
  move.transfer_event_id = TAVORO_TRY(row_optional_id(row, "transfer_event_id"));
  // The branch dimension and the location are separate columns and are read separately; neither is
  // filled in from the other.
  move.dims.branch = TAVORO_TRY(row_optional_id(row, "branch_id"));
  move.dims.department = TAVORO_TRY(row_optional_id(row, "department_id"));
  move.dims.project = TAVORO_TRY(row_optional_id(row, "project_id"));
  move.id = TAVORO_TRY(row_id(row, "id"));
  move.employee_id = TAVORO_TRY(row_optional_id(row, "employee_id"));
  move.seq = TAVORO_TRY(row_int(row, "seq"));
  move.item_id = TAVORO_TRY(row_id(row, "item_id"));
  // A stored date or kind that does not parse fails the whole row, as any other bad column does.
  const std::string_view date = TAVORO_TRY(row_str(row, "date"));
  move.date = TAVORO_TRY(core::parse_iso_date(date));
  move.kind = TAVORO_TRY(row_word<StockMoveKind>(row, "kind", kStockMoveKindWords));
  move.quantity = TAVORO_TRY(row_real(row, "quantity"));
  move.unit_cost = TAVORO_TRY(row_amount(row, "unit_cost"));
  move.balance = TAVORO_TRY(row_real(row, "balance"));
  move.invoice_id = TAVORO_TRY(row_optional_id(row, "invoice_id"));
  move.entry_id = TAVORO_TRY(row_optional_id(row, "entry_id"));
  move.stock_account_id = TAVORO_TRY(row_optional_id(row, "stock_account_id"));
  move.counter_account_id = TAVORO_TRY(row_optional_id(row, "counter_account_id"));
  move.note = TAVORO_TRY(row_text(row, "note"));
  move.etims_state =
      TAVORO_TRY(row_optional_word<StockEtimsState>(row, "etims_state", kStockEtimsStateWords));
  move.etims_error = TAVORO_TRY(row_text(row, "etims_error"));
  move.created_at = TAVORO_TRY(row_string(row, "created_at"));
  return move;
}

core::Result<StockMove> get_stock_move(BooksContext& books, std::string_view id) {
  const std::optional<RowMap> row = TAVORO_TRY(
      query_first_row(books.connection, stock_move_select() + "WHERE m.id=?", {std::string(id)}));
  if (!row) return std::unexpected(core::invalid_input(kStockMoveNotFound));
  return read_stock_move_row(*row);
}

// Every key is written for every movement, with null where there is no value, so a reader can tell
// an empty field from an unknown one.
core::Json serialize_stock_move(const StockMove& move) {
  core::Json out = core::Json::object();
  out["locationId"] = move.location_id;
  out["transferEventId"] = core::optional_json(move.transfer_event_id);
  out["effective"] = move.effective;
  out["dims"] = dims_json(move.dims);
  out["id"] = move.id;
  out["employeeId"] = core::optional_json(move.employee_id);
  out["seq"] = move.seq;
  out["itemId"] = move.item_id;
  out["date"] = move.date;
  out["kind"] = std::string(stock_move_kind_word(move.kind));
  out["quantity"] = move.quantity;
  out["unitCost"] = move.unit_cost;
  out["balance"] = move.balance;
  out["invoiceId"] = core::optional_json(move.invoice_id);
  out["entryId"] = core::optional_json(move.entry_id);
  out["stockAccountId"] = core::optional_json(move.stock_account_id);
  out["counterAccountId"] = core::optional_json(move.counter_account_id);
  out["note"] = core::optional_json(move.note);
  out["etimsState"] =
      move.etims_state
          ? core::Json(std::string(core::enum_word(kStockEtimsStateWords, *move.etims_state)))
          : core::Json(nullptr);
  out["etimsError"] = core::optional_json(move.etims_error);
  out["createdAt"] = move.created_at;
  return out;
}

// The patch replaces both columns and does not merge. A patch with only a state clears an earlier
// error, and one with only an error sets the state back to null.
core::Result<StockMove> set_stock_move_etims(BooksContext& books, std::string_view id,
                                             const StockEtimsPatch& patch) {
  const SqlValue state =
      patch.state ? SqlValue(std::string(core::enum_word(kStockEtimsStateWords, *patch.state)))
                  : SqlValue();
  // An unknown id updates no row and raises no error here; the read that follows is what reports
  // kStockMoveNotFound.
  TAVORO_TRY(
      sql_execute(books.connection, "UPDATE stock_moves SET etims_state=?,etims_error=? WHERE id=?",
                  {state, sql_optional_text(trim_optional_text(patch.error)), std::string(id)}));
  return get_stock_move(books, id);
}

// Only sale movements with no state yet are marked, so calling it again does not put one that
// already has a state back to pending. An invoice with no such movements is not an error.
core::Status mark_invoice_sale_moves_for_etims(BooksContext& books, std::string_view invoice_id) {
  TAVORO_TRY(sql_execute(books.connection,
                         "UPDATE stock_moves SET etims_state='pending' WHERE invoice_id=? AND "
                         "kind='sale' AND etims_state IS NULL",
                         {std::string(invoice_id)}));
  return {};
}

}  // namespace tavoro::db
