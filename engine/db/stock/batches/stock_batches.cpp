// The batch tables as every reader sees them: the summed batch quantity, the
// first-expiry-first pick, the batch number rule, the batch instruction of a
// stock line and the listings.
#include <cmath>
#include <nlohmann/json.hpp>
#include <variant>

#include "core/dates.hpp"
#include "core/line_amount.hpp"
#include "core/optional_json.hpp"
#include "core/result.hpp"
#include "core/unicode_text.hpp"
#include "db/base/text_util.hpp"
#include "db/stock/batches/batch_moves.hpp"
#include "db/stock/stock.hpp"
#include "db/stock/stock_rows.hpp"
#include "db/stock/value/stock_value.hpp"

namespace tavoro::db {
namespace {

// Sizes are counted in bytes, so 22 characters of three bytes each make 66 and are over the limit
// of 64.
constexpr std::size_t kBatchNumberBytes = 64;
constexpr std::size_t kBatchNoteBytes = 4'096;
constexpr std::string_view kBatchNumberRule = "Enter a batch number of 1 to 64 characters";

// A type of its own because the books look their state up by type. The list belongs to one
// BooksContext and is not shared between contexts.
struct PendingBatchState {
  std::vector<PendingBatchChoice> choices;
};

// A missing date stays empty, while text that is not a valid date becomes an error instead of
// reaching the date comparisons.
core::Result<std::optional<std::string>> row_expiry(const RowMap& row) {
  const std::optional<std::string> text = TAVORO_TRY(row_text(row, "expiry_date"));
  if (!text) return std::nullopt;
  return core::parse_iso_date(*text);
}

}  // namespace

// A piece of SQL to paste into a select list. The surrounding query must name stock_batches b,
// since the subquery refers to b.id. A batch's quantity is not stored but summed from its
// effective movements, and COALESCE gives 0 for a batch that has none.
const std::string& batch_quantity_expression() {
  static const std::string kExpression =
      "COALESCE((SELECT SUM(bm.quantity) FROM stock_batch_moves bm JOIN stock_moves m ON "
      "m.id=bm.move_id WHERE bm.batch_id=b.id AND " +
      std::string(kEffectiveMoveCondition) + "),0)";
  return kExpression;
}

// Returns the live list, not a copy: take_choice erases from it and PendingBatchScope swaps its
// contents.
std::vector<PendingBatchChoice>& pending_batch_choices(BooksContext& books) {
  return books.state<PendingBatchState>().choices;
}

// Puts the given choices in place for the life of the scope and sets aside those already waiting.
// Scopes can nest, as each one restores what it found, provided they end in reverse order.
PendingBatchScope::PendingBatchScope(BooksContext& books, std::vector<PendingBatchChoice> choices)
    : books_(books), before_(std::move(pending_batch_choices(books))) {
  pending_batch_choices(books_) = std::move(choices);
}

// Choices no movement used are dropped here, also on an early return, so they cannot attach to a
// later movement of the same item.
PendingBatchScope::~PendingBatchScope() {
  pending_batch_choices(books_) = std::move(before_);
}

// Plans which batches to draw from and writes nothing. Dated batches come first by date, then
// those without a date, because IS NULL sorts as 0 before 1; equal dates are ordered by number.
// The result may cover less than asked: 20 from batches holding 17 gives 17 and no error, so the
// caller has to compare.
core::Result<std::vector<BatchTake>> pick_batches(BooksContext& books, std::string_view item_id,
                                                  double quantity, std::string_view date,
                                                  bool skip_expired) {
  const std::vector<RowMap> rows = TAVORO_TRY(query_all_rows(
      books.connection,
      "SELECT b.id,b.batch_no,b.expiry_date," + batch_quantity_expression() +
          " AS quantity FROM stock_batches b WHERE b.item_id=? ORDER BY b.expiry_date IS "
          "NULL,b.expiry_date,b.batch_no",
      {std::string(item_id)}));
  std::vector<BatchTake> takes;
  // Kept in thousandths so that taking three-decimal quantities one after
  // another does not drift.
  double remaining = std::round(quantity * 1000);
  for (const RowMap& row : rows) {
    const double stored = TAVORO_TRY(row_real(row, "quantity"));
    const double held = round3(stored);
    // Empty batches and those below zero have nothing to give.
    if (held <= 0) continue;
    const std::optional<std::string> expiry = TAVORO_TRY(row_expiry(row));
    const double left = remaining / 1000;
    if (left <= 0) break;
    // Strictly before, so a batch is still usable on its expiry date.
    if (skip_expired && expiry && *expiry < date) continue;
    // Asking 5 of A with 3, B with 4 and C with 10 takes 3 from A, leaving 2000 thousandths, then
    // 2 from B, leaving 0, and the loop stops at C.
    const double take = std::min(held, left);
    std::string id = TAVORO_TRY(row_string(row, "id"));
    std::string batch_no = TAVORO_TRY(row_string(row, "batch_no"));
    takes.push_back(BatchTake{std::move(id), std::move(batch_no), expiry, take});
    // 0.3 - 0.1 gives 0.19999999999999998 in a double; times 1000 and rounded it is 200, so the
    // next batch is asked for exactly 0.2.
    remaining = std::round((left - take) * 1000);
  }
  return takes;
}

// Returns the trimmed number, and the size limit applies after trimming. Refusing control
// characters also keeps the separator used in batch_id_of out of the numbers.
core::Result<std::string> check_batch_number(std::string_view text) {
  const std::string_view trimmed = trim_white_space(text);
  if (trimmed.empty() || trimmed.size() > kBatchNumberBytes ||
      core::holds_control_character(trimmed)) {
    return std::unexpected(core::invalid_input(kBatchNumberRule));
  }
  return std::string(trimmed);
}

// Turns the batch fields of a stock line into the choice apply_move_batches will later take. An
// empty result is no error: it means the line names no batch and the automatic rules apply.
core::Result<std::optional<PendingBatchChoice>> batch_choice_for_line(
    const StockItem& item, StockMoveKind kind, const std::optional<std::string>& batch_no,
    const std::optional<std::string>& expiry_date, const std::optional<std::string>& batch_id,
    const std::optional<std::string>& note) {
  // A change of cost carries no goods to put into a batch, so its batch
  // fields are refused like those of an item without batches.
  if (!item.track_batches || kind == StockMoveKind::Revalue) {
    // Only a number or a batch id is refused here; an expiry date or note on its own is ignored.
    if (batch_no || batch_id) {
      TAVORO_TRY(refuse_batch(item.name + " does not track batches. Turn batches on for the item "
                                          "first"));
    }
    return std::nullopt;
  }
  if (note) TAVORO_TRY(core::check_text_length(note->size(), kBatchNoteBytes));
  if (batch_no) {
    if (batch_id) TAVORO_TRY(refuse_batch("Choose a batch or type a new batch number"));
    if (!is_inbound_move(kind)) TAVORO_TRY(refuse_batch("Choose the batch the goods leave from"));
    std::string number = TAVORO_TRY(check_batch_number(*batch_no));
    return PendingBatchChoice{item.id, BatchByNumber{std::move(number), expiry_date}};
  }
  // The id is not looked up here. picks_by_batch checks that the batch exists and belongs to the
  // item when the movement is recorded.
  if (batch_id) return PendingBatchChoice{item.id, BatchById{*batch_id, note}};
  return std::nullopt;
}

// Expects the columns list_batches selects, including item_name and cost from the item's row.
core::Result<StockBatch> read_stock_batch_row(const RowMap& row, std::string_view as_at) {
  StockBatch batch;
  const double stored = TAVORO_TRY(row_real(row, "quantity"));
  batch.quantity = round3(stored);
  batch.expiry_date = TAVORO_TRY(row_expiry(row));
  batch.id = TAVORO_TRY(row_string(row, "id"));
  batch.item_id = TAVORO_TRY(row_string(row, "item_id"));
  batch.item_name = TAVORO_TRY(row_string(row, "item_name"));
  batch.batch_no = TAVORO_TRY(row_string(row, "batch_no"));
  // The item's own cost, not the price paid for this batch, so changing it revalues every batch of
  // the item.
  const core::Amount cost = TAVORO_TRY(row_amount(row, "cost"));
  if (batch.expiry_date) {
    // 0 on the expiry date itself, which is not yet expired, and -1 the day after. A batch without
    // a date gets no count.
    batch.days_left = TAVORO_TRY(core::days_between(as_at, *batch.expiry_date));
    batch.expired = *batch.days_left < 0;
  }
  // A batch that went below zero holds no value, rather than a negative one.
  batch.value = TAVORO_TRY(core::line_amount(std::max(batch.quantity, 0.0), cost));
  return batch;
}

// The condition goes into the SQL as written and may refer to b and s; values belong in params.
// as_at only sets the days left: the quantities count effective movements whatever their date.
core::Result<std::vector<StockBatch>> list_batches(BooksContext& books, std::string_view condition,
                                                   const std::vector<SqlValue>& params,
                                                   std::string_view as_at) {
  const std::string sql =
      "SELECT b.id,b.item_id,b.batch_no,b.expiry_date,s.name AS item_name,s.cost," +
      batch_quantity_expression() +
      " AS quantity FROM stock_batches b JOIN stock_items s ON s.id=b.item_id WHERE " +
      std::string(condition) +
      " ORDER BY b.expiry_date IS NULL,b.expiry_date,s.name COLLATE NOCASE,b.batch_no";
  const std::vector<RowMap> rows = TAVORO_TRY(query_all_rows(books.connection, sql, params));
  std::vector<StockBatch> batches;
  batches.reserve(rows.size());
  for (const RowMap& row : rows) {
    StockBatch batch = TAVORO_TRY(read_stock_batch_row(row, as_at));
    batches.push_back(std::move(batch));
  }
  return batches;
}

// Adds through add_amounts and not with a plain plus, so a sum it refuses comes back as an error.
core::Result<core::Amount> total_batch_value(const std::vector<StockBatch>& batches) {
  core::Amount total = 0;
  for (const StockBatch& batch : batches) total = TAVORO_TRY(core::add_amounts(total, batch.value));
  return total;
}

std::vector<StockBatch> item_batches(std::string_view item_id,
                                     const std::vector<StockBatch>& batches, bool include_empty) {
  std::vector<StockBatch> out;
  for (const StockBatch& batch : batches) {
    if (batch.item_id != item_id) continue;
    // Exact comparison works because the quantity was rounded when the row was read. A batch below
    // zero is not empty and stays in the list.
    if (!include_empty && batch.quantity == 0) continue;
    out.push_back(batch);
  }
  return out;
}

core::Json serialize_stock_batches(const std::vector<StockBatch>& batches) {
  core::Json out = core::Json::array();
  for (const StockBatch& batch : batches) {
    // The order of the keys matters to the listing test, which compares the dumped text.
    core::Json json = core::Json::object();
    json["id"] = batch.id;
    json["itemId"] = batch.item_id;
    json["itemName"] = batch.item_name;
    json["batchNo"] = batch.batch_no;
    json["expiryDate"] = core::optional_json(batch.expiry_date);
    json["quantity"] = batch.quantity;
    json["value"] = batch.value;
    json["expired"] = batch.expired;
    json["daysLeft"] = batch.days_left ? core::Json(*batch.days_left) : core::Json(nullptr);
    out.push_back(std::move(json));
  }
  return out;
}

core::Json serialize_batch_takes(const std::vector<BatchTake>& takes) {
  core::Json out = core::Json::array();
  for (const BatchTake& take : takes) {
    core::Json json = core::Json::object();
    json["batchId"] = take.batch_id;
    json["batchNo"] = take.batch_no;
    json["expiryDate"] = core::optional_json(take.expiry_date);
    json["quantity"] = take.quantity;
    out.push_back(std::move(json));
  }
  return out;
}

core::Result<InvoiceBatchRow> read_invoice_batch_row(const RowMap& row) {
  InvoiceBatchRow out;
  out.item_id = TAVORO_TRY(row_string(row, "item_id"));
  out.batch_id = TAVORO_TRY(row_string(row, "batch_id"));
  out.batch_no = TAVORO_TRY(row_string(row, "batch_no"));
  out.expiry_date = TAVORO_TRY(row_expiry(row));
  const std::optional<double> quantity = TAVORO_TRY(row_optional_real(row, "quantity"));
  out.quantity = round3(quantity.value_or(0));
  return out;
}

// Lists what the invoice's sales took from each batch, one row per item and batch: two sales of 2
// and 1 from A give a single 3. Goods returned later are not subtracted, as only sale movements
// are counted. The minus sign turns the stored negative quantities positive.
core::Result<std::vector<InvoiceBatchRow>> invoice_batch_rows(BooksContext& books,
                                                              std::string_view invoice_id) {
  const std::vector<RowMap> rows = TAVORO_TRY(query_all_rows(
      books.connection,
      "SELECT m.item_id,bm.batch_id,b.batch_no,b.expiry_date,-SUM(bm.quantity) AS quantity "
      "FROM stock_batch_moves bm JOIN stock_moves m ON m.id=bm.move_id JOIN stock_batches b ON "
      "b.id=bm.batch_id WHERE m.invoice_id=? AND m.kind='sale' AND " +
          std::string(kEffectiveMoveCondition) +
          " GROUP BY m.item_id,bm.batch_id ORDER BY MIN(m.seq),MIN(bm.rowid)",
      {std::string(invoice_id)}));
  std::vector<InvoiceBatchRow> out;
  for (const RowMap& row : rows) {
    InvoiceBatchRow read = TAVORO_TRY(read_invoice_batch_row(row));
    out.push_back(std::move(read));
  }
  return out;
}

core::Json serialize_invoice_batch_rows(const std::vector<InvoiceBatchRow>& rows) {
  core::Json out = core::Json::array();
  for (const InvoiceBatchRow& row : rows) {
    core::Json json = core::Json::object();
    json["itemId"] = row.item_id;
    json["batchId"] = row.batch_id;
    json["batchNo"] = row.batch_no;
    json["expiryDate"] = core::optional_json(row.expiry_date);
    json["quantity"] = row.quantity;
    out.push_back(std::move(json));
  }
  return out;
}

}  // namespace tavoro::db
