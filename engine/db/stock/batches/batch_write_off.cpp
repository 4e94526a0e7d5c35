// Writing off a batch: a discard at the item's cost drawn from that batch,
// through the same checks and approval gate as any discard recorded by hand.
#include <nlohmann/json.hpp>

#include "core/line_amount.hpp"
#include "core/optional_json.hpp"
#include "core/result.hpp"
#include "core/sale_line.hpp"
#include "db/base/audit.hpp"
#include "db/base/text_util.hpp"
#include "db/base/write_transaction.hpp"
#include "db/stock/adjust/stock_adjustment.hpp"
#include "db/stock/stock.hpp"
#include "db/stock/stock_rows.hpp"
#include "db/stock/value/stock_value.hpp"

namespace tavoro::db {
namespace {

const AuditAction kAuditStockBatchWrittenOff{"stock.batch_written_off", kAuditOpen};

// Measured in bytes on the reason as given, before it is trimmed.
constexpr std::size_t kWriteOffReasonBytes = 1'000;

}  // namespace

// Reads the batch, checks the quantity, records the discard and writes the audit entry inside one
// write transaction, so the quantity checked is the quantity drawn on.
core::Result<StockMove> write_off_batch(BooksContext& books, const BatchWriteOffInput& input) {
  std::optional<StockMove> written;
  TAVORO_TRY(write_transaction(books, [&](BooksContext& inner) -> core::Status {
    const std::optional<RowMap> batch = TAVORO_TRY(
        query_first_row(inner.connection,
                        "SELECT b.item_id,b.batch_no,b.expiry_date," + batch_quantity_expression() +
                            " AS quantity FROM stock_batches b WHERE b.id=?",
                        {input.batch_id}));
    if (!batch) return std::unexpected(core::invalid_input("That batch is not in stock"));
    const std::string batch_no = TAVORO_TRY(row_string(*batch, "batch_no"));
    const double stored = TAVORO_TRY(row_real(*batch, "quantity"));
    const double held = round3(stored);
    // No quantity in the input means everything the batch holds.
    double quantity = held;
    if (input.quantity) quantity = TAVORO_TRY(core::parse_quantity(*input.quantity));
    // Comes before the comparison with held, so an emptied or negative batch written off without a
    // quantity gets this answer.
    if (quantity <= 0) {
      return std::unexpected(core::invalid_input("Nothing is left in this batch to write off"));
    }
    if (quantity > held) {
      return std::unexpected(core::invalid_input("Batch " + batch_no + " has only " +
                                                 core::shortest_decimal_text(held).value_or("0") +
                                                 " left"));
    }
    if (input.reason)
      TAVORO_TRY(core::check_text_length(input.reason->size(), kWriteOffReasonBytes));
    std::string note = "Batch " + batch_no + " written off";
    const std::optional<std::string> reason = trim_optional_text(input.reason);
    const std::optional<std::string> expiry = TAVORO_TRY(row_text(*batch, "expiry_date"));
    // The user's reason wins over the automatic one. Expiry is mentioned only when the date lies
    // strictly before the write-off date.
    if (reason) {
      note += ": " + *reason;
    } else if (expiry && *expiry < input.date) {
      note += ": expired " + *expiry;
    }
    StockMoveInput move;
    move.location_id = input.location_id;
    move.item_id = TAVORO_TRY(row_string(*batch, "item_id"));
    move.date = input.date;
    move.kind = StockMoveInputKind::Discard;
    move.quantity = quantity;
    // Set without asking the caller. The check above covers this batch's own quantity, not the
    // item's stock at the location.
    move.confirm_oversell = true;
    move.note = note;
    move.batch_id = input.batch_id;
    // Never empty, which matters when another batch expires sooner: picks_by_batch refuses such a
    // choice without a note. The write-off then also leaves an override entry in the audit log.
    move.batch_note = note;
    const std::optional<StockMove> recorded = TAVORO_TRY(record_manual_stock_move(inner, move));
    // Success without a movement would leave nothing to return, so it is turned into an error
    // here.
    if (!recorded) return std::unexpected(core::storage_error());
    core::Json detail = core::Json::object();
    detail["batchId"] = input.batch_id;
    detail["batchNo"] = batch_no;
    detail["quantity"] = quantity;
    detail["movementId"] = recorded->id;
    detail["entryId"] = core::optional_json(recorded->entry_id);
    TAVORO_TRY(write_audit_log(inner, kAuditStockBatchWrittenOff, detail));
    // Set as the last step of the write. A failure before this point returns through TAVORO_TRY,
    // so the dereference after the transaction has a value.
    written = recorded;
    return {};
  }));
  return std::move(*written);
}

}  // namespace tavoro::db
