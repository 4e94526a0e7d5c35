// stockBatches, stockBatchPick, stockExpiryReport, stockBatchRecall,
// invoiceBatches and writeOffBatch. The till's PIN gate for writeOffBatch is
// the dispatcher head's: a cashier switched in is refused every write beyond
// the sales grants before the body is reached.
#include "db/stock/batches/batch_commands.hpp"

#include <nlohmann/json.hpp>

#include "core/arg_record.hpp"
#include "core/dates.hpp"
#include "core/line_amount.hpp"
#include "core/optional_json.hpp"
#include "core/result.hpp"
#include "db/base/arg_readers.hpp"
#include "db/base/store.hpp"
#include "db/books/company/books_today.hpp"
#include "db/stock/items/stock_item_reads.hpp"
#include "db/stock/stock.hpp"
#include "db/stock/stock_args.hpp"
#include "db/stock/stock_rows.hpp"
#include "db/stock/value/stock_value.hpp"

namespace tavoro::db {

// Reads the arguments of six batch methods, hands the work to the stock layer and turns the
// results into JSON. A call enters through the binding table at the end, and its body checks the
// argument into a query record, runs the reads or the write, and serializes what comes back. The
// first error met ends the body through TAVORO_TRY, so the order of the checks decides which
// message a caller with several mistakes sees. The bodies keep no state between calls; the books
// context they are given is what they share. The recall joins two reads, one of the batches and
// one of the buyers, which have to filter alike.
constexpr auto record_fields(core::RecordTag<BatchWriteOffInput>) {
  using R = BatchWriteOffInput;
  return core::list_fields(core::member<&R::batch_id, core::as_identifier>("batchId"),
                           core::member<&R::date, core::as_date>("date"),
                           core::member<&R::quantity, as_stock_number>("quantity"),
                           core::member<&R::reason, core::as_text>("reason"),
                           core::member<&R::location_id, core::as_identifier>("locationId"));
}

namespace {

// Both ends are allowed. The refusal text in the expiry report spells out 1 and 730, so a change
// here needs the same change there.
constexpr std::int64_t kFewestExpiryDays = 1;
constexpr std::int64_t kMostExpiryDays = 730;

// A member left empty widens the query: no item means every batch-tracked item, no date means the
// books' today, and no includeEmpty hides empty batches.
struct StockBatchQuery {
  std::optional<std::string> item_id;
  std::optional<bool> include_empty;
  std::optional<std::string> as_at;
};

constexpr auto record_fields(core::RecordTag<StockBatchQuery>) {
  using R = StockBatchQuery;
  // The date is taken as plain text here and parsed in the body, so "2024-13-01" is answered with
  // the date message instead of the general one about the fields.
  return core::list_fields(core::member<&R::item_id, core::as_identifier>("itemId"),
                           core::member<&R::include_empty, core::as_bool>("includeEmpty"),
                           core::member<&R::as_at, core::as_text>("asAt"));
}

// These members are not optional, so a query that lacks one, such as the date, is refused when the
// record is read and does not run with the defaults shown here.
struct BatchPickQuery {
  std::string item_id;
  double quantity = 0;
  std::string date;
};

constexpr auto record_fields(core::RecordTag<BatchPickQuery>) {
  using R = BatchPickQuery;
  // The order matters as well as the names: the record can also arrive as an array, and [item, 1,
  // "2024-03-01"] is matched to the fields by position.
  return core::list_fields(core::member<&R::item_id, core::as_identifier>("itemId"),
                           core::member<&R::quantity, as_stock_number>("quantity"),
                           core::member<&R::date, core::as_date>("date"));
}

struct ExpiryReportQuery {
  std::string as_at;
  std::int64_t within_days = 0;
};

constexpr auto record_fields(core::RecordTag<ExpiryReportQuery>) {
  using R = ExpiryReportQuery;
  return core::list_fields(core::member<&R::as_at, core::as_text>("asAt"),
                           core::member<&R::within_days, core::as_int<std::int64_t>>("withinDays"));
}

struct BatchRecallQuery {
  std::string batch_no;
  std::optional<std::string> item_id;
};

constexpr auto record_fields(core::RecordTag<BatchRecallQuery>) {
  using R = BatchRecallQuery;
  return core::list_fields(core::member<&R::batch_no, core::as_text>("batchNo"),
                           core::member<&R::item_id, core::as_identifier>("itemId"));
}

// An absent expiry date, phone or email is written as null, so every row carries the same keys.
core::Json serialize_recall_rows(const std::vector<BatchRecallRow>& rows) {
  core::Json out = core::Json::array();
  for (const BatchRecallRow& row : rows) {
    core::Json json = core::Json::object();
    json["batchId"] = row.batch_id;
    json["batchNo"] = row.batch_no;
    json["expiryDate"] = core::optional_json(row.expiry_date);
    json["itemId"] = row.item_id;
    json["itemName"] = row.item_name;
    json["invoiceId"] = row.invoice_id;
    json["invoiceNumber"] = row.invoice_number;
    json["date"] = row.date;
    json["contactId"] = row.contact_id;
    json["customerName"] = row.customer_name;
    json["phone"] = core::optional_json(row.phone);
    json["email"] = core::optional_json(row.email);
    json["quantity"] = row.quantity;
    out.push_back(std::move(json));
  }
  return out;
}

core::Result<core::Json> stock_batches_body(BooksContext& books, std::string_view,
                                            std::span<const core::Json> args) {
  const core::Json& argument = argument_at(args, 0);
  StockBatchQuery query;
  // A null argument leaves the query as constructed, with all members empty, and so asks for all
  // batch-tracked items as of today.
  if (!argument.is_null()) query = TAVORO_TRY(core::read_checked_record<StockBatchQuery>(argument));
  std::string as_at;
  if (query.as_at) {
    as_at = TAVORO_TRY(core::parse_iso_date(*query.as_at));
  } else {
    as_at = TAVORO_TRY(books_today(books));
  }
  // Empty batches are fetched even when the caller does not want them, because the sums below need
  // the full list. An empty item id binds as NULL, which switches the item condition off.
  const std::vector<StockBatch> batches = TAVORO_TRY(list_batches(
      books, "(?1 IS NULL OR b.item_id=?1)", {sql_optional_text(query.item_id)}, as_at));
  std::vector<StockItem> items;
  if (query.item_id) {
    // A named item is looked up without testing track_batches, so an untracked one gets an answer
    // with no batches. An unknown id fails here and is not answered with an empty list.
    StockItem one = TAVORO_TRY(get_stock_item(books, *query.item_id));
    items.push_back(std::move(one));
  } else {
    StockItemOptions options;
    // Archived items are asked for too, since they can still have batches and stock to account
    // for.
    options.archived = true;
    std::vector<StockItem> listed = TAVORO_TRY(list_stock_items(books, options));
    for (StockItem& item : listed) {
      if (item.track_batches) items.push_back(std::move(item));
    }
  }
  const bool include_empty = query.include_empty.value_or(false);
  core::Json out = core::Json::array();
  for (const StockItem& item : items) {
    // Every batch counts against the quantity in none, shown or not.
    double in_batches = 0;
    for (const StockBatch& batch : batches) {
      if (batch.item_id == item.id) in_batches += batch.quantity;
    }
    core::Json json = core::Json::object();
    json["itemId"] = item.id;
    // The include_empty flag narrows what is shown and has no part in the sum above.
    json["batches"] = serialize_stock_batches(item_batches(item.id, batches, include_empty));
    // With 6 on hand, batch A at 0 and batch B at 2, the quantity in no batch is 6 - 2 = 4.
    // Rounding to three decimals removes the residue that adding doubles leaves behind.
    json["unassigned"] = round3(item.quantity - in_batches);
    out.push_back(std::move(json));
  }
  return out;
}

core::Result<core::Json> stock_batch_pick_body(BooksContext& books, std::string_view,
                                               std::span<const core::Json> args) {
  const BatchPickQuery query =
      TAVORO_TRY(core::read_checked_record<BatchPickQuery>(argument_at(args, 0)));
  // The item itself is not used; the call is there to refuse an unknown id. It stands before the
  // quantity check, so an unknown item with quantity -1 is told about the item.
  TAVORO_TRY(get_stock_item(books, query.item_id));
  // The parsed value replaces the raw one from here on, because parsing also rounds: 1.2346
  // becomes 1.235.
  const double quantity = TAVORO_TRY(core::parse_quantity(query.quantity));
  // The takes may add up to less than was asked. Asking for 20 when the usable batches hold 10
  // gives takes of 10 and no error, so a caller must compare the sums.
  const std::vector<BatchTake> takes =
      TAVORO_TRY(pick_batches(books, query.item_id, quantity, query.date, true));
  return serialize_batch_takes(takes);
}

core::Result<core::Json> stock_expiry_report_body(BooksContext& books, std::string_view,
                                                  std::span<const core::Json> args) {
  const ExpiryReportQuery query =
      TAVORO_TRY(core::read_checked_record<ExpiryReportQuery>(argument_at(args, 0)));
  // This runs before the date is parsed, so a query with 0 days and an impossible date gets the
  // message about the days.
  if (query.within_days < kFewestExpiryDays || query.within_days > kMostExpiryDays) {
    return std::unexpected(core::invalid_input("Choose from 1 to 730 days"));
  }
  // The as-at date is a plain text to the record, so a text that is no date
  // gets the date message rather than the record's.
  const std::string as_at = TAVORO_TRY(core::parse_iso_date(query.as_at));
  // The as-at date is valid by now, so a horizon that cannot be written is
  // past the end of the calendar.
  const core::Result<std::string> horizon_day = core::add_days(as_at, query.within_days);
  if (!horizon_day) {
    return std::unexpected(core::invalid_input("Date is outside the supported range"));
  }
  // The horizon day is itself included: 2024-03-01 with 30 days reaches 2024-03-31, so a batch
  // expiring that day is listed and one expiring on 2024-04-01 is not.
  const std::string& horizon = *horizon_day;
  // However long ago a batch expired, it is listed while it still holds goods.
  const std::vector<StockBatch> listed = TAVORO_TRY(list_batches(
      books,
      "b.expiry_date IS NOT NULL AND b.expiry_date<=?1 AND " + batch_quantity_expression() + ">0",
      {horizon}, as_at));
  std::vector<StockBatch> expired;
  std::vector<StockBatch> near;
  // The expired flag was worked out against the as-at date passed to list_batches, not against
  // today. A batch that expires on the as-at date itself counts as near. Both lists keep the order
  // of the query.
  for (const StockBatch& batch : listed) (batch.expired ? expired : near).push_back(batch);
  core::Json out = core::Json::object();
  out["asAt"] = query.as_at;
  out["withinDays"] = query.within_days;
  out["expired"] = serialize_stock_batches(expired);
  out["near"] = serialize_stock_batches(near);
  // The totals cover the same lists that are shown. A total that cannot be worked out fails the
  // whole report.
  out["expiredValue"] = TAVORO_TRY(total_batch_value(expired));
  out["nearValue"] = TAVORO_TRY(total_batch_value(near));
  return out;
}

core::Result<core::Json> stock_batch_recall_body(BooksContext& books, std::string_view,
                                                 std::span<const core::Json> args) {
  const BatchRecallQuery query =
      TAVORO_TRY(core::read_checked_record<BatchRecallQuery>(argument_at(args, 0)));
  // The checked number has its outer spaces removed, so "  b-7 " is searched as "b-7". Both reads
  // below must use this form, or the batches and the buyers could disagree.
  const std::string batch_no = TAVORO_TRY(check_batch_number(query.batch_no));
  const std::string today = TAVORO_TRY(books_today(books));
  // There is no condition on quantity, so a batch that has been sold out still appears in a
  // recall.
  const std::vector<StockBatch> batches =
      TAVORO_TRY(list_batches(books, "upper(b.batch_no)=upper(?1) AND (?2 IS NULL OR b.item_id=?2)",
                              {batch_no, sql_optional_text(query.item_id)}, today));
  const std::vector<BatchRecallRow> buyers =
      TAVORO_TRY(batch_recall_buyers(books, batch_no, query.item_id));
  double on_hand = 0;
  // A batch below zero counts as nothing, so it cannot hide goods in another: quantities of 4 and
  // -1 give 4 on hand, not 3.
  for (const StockBatch& batch : batches) on_hand += std::max(batch.quantity, 0.0);
  core::Json out = core::Json::object();
  out["batches"] = serialize_stock_batches(batches);
  out["buyers"] = serialize_recall_rows(buyers);
  out["onHand"] = round3(on_hand);
  return out;
}

core::Result<core::Json> invoice_batches_body(BooksContext& books, std::string_view,
                                              std::span<const core::Json> args) {
  // The argument is the bare invoice id, not a record around it.
  const std::string invoice_id = TAVORO_TRY(parse_id_arg(argument_at(args, 0)));
  // An unknown invoice and one that took from no batch both come back as an empty list, so an
  // empty answer does not prove that the invoice exists.
  const std::vector<InvoiceBatchRow> rows = TAVORO_TRY(invoice_batch_rows(books, invoice_id));
  return serialize_invoice_batch_rows(rows);
}

core::Result<core::Json> write_off_batch_body(BooksContext& books, std::string_view,
                                              std::span<const core::Json> args) {
  const BatchWriteOffInput input =
      TAVORO_TRY(core::read_checked_record<BatchWriteOffInput>(argument_at(args, 0)));
  // The checks on the batch, the quantity and the reason are left to write_off_batch; this body
  // checks just the shape of the input.
  const StockMove move = TAVORO_TRY(write_off_batch(books, input));
  return serialize_stock_move(move);
}

}  // namespace

// One query joins batch moves to their invoices and groups by batch and invoice, so an invoice
// that took from two batches of the same number gives two rows. A sale of 4 is stored as -4 and a
// return of 1 as +1, which sums to 4 - 1 = 3 still held. Contacts are joined loosely, so an
// invoice without a contact row keeps its place. The number is matched as given, without trimming,
// so callers pass it already checked.
core::Result<std::vector<BatchRecallRow>> batch_recall_buyers(
    BooksContext& books, std::string_view batch_no, const std::optional<std::string>& item_id) {
  // A sale takes from a batch with negative batch quantities and a return of
  // the same invoice brings goods back with positive ones, so the sum is what
  // the invoice still holds of the batch.
  const std::vector<RowMap> rows = TAVORO_TRY(query_all_rows(
      books.connection,
      "SELECT b.id AS batch_id,b.batch_no,b.expiry_date,b.item_id,s.name AS item_name,i.id AS "
      "invoice_id,i.number,i.issue_date,i.contact_id,i.customer_name,c.phone,c.email,"
      "SUM(CASE WHEN m.kind='sale' THEN -bm.quantity WHEN m.kind='return_in' THEN -bm.quantity "
      "ELSE 0 END) AS quantity FROM stock_batch_moves bm JOIN stock_batches b ON b.id=bm.batch_id "
      "JOIN stock_items s ON s.id=b.item_id JOIN stock_moves m ON m.id=bm.move_id JOIN invoices i "
      "ON i.id=m.invoice_id LEFT JOIN contacts c ON c.id=i.contact_id WHERE "
      "upper(b.batch_no)=upper(?1) AND (?2 IS NULL OR b.item_id=?2) AND m.kind IN "
      "('sale','return_in') AND " +
          std::string(kEffectiveMoveCondition) +
          " GROUP BY b.id,i.id ORDER BY i.issue_date DESC,i.number DESC",
      {std::string(batch_no), sql_optional_text(item_id)}));
  std::vector<BatchRecallRow> buyers;
  for (const RowMap& row : rows) {
    const std::optional<double> stored = TAVORO_TRY(row_optional_real(row, "quantity"));
    const double quantity = round3(stored.value_or(0));
    // The test comes after rounding, so a tiny remainder of a fully returned sale, such as
    // 0.0000001, rounds to 0 and does not name a buyer.
    if (quantity <= 0) continue;
    BatchRecallRow buyer;
    buyer.batch_id = TAVORO_TRY(row_string(row, "batch_id"));
    buyer.batch_no = TAVORO_TRY(row_string(row, "batch_no"));
    buyer.expiry_date = TAVORO_TRY(row_optional_date(row, "expiry_date"));
    buyer.item_id = TAVORO_TRY(row_string(row, "item_id"));
    buyer.item_name = TAVORO_TRY(row_string(row, "item_name"));
    buyer.invoice_id = TAVORO_TRY(row_string(row, "invoice_id"));
    buyer.invoice_number = TAVORO_TRY(row_string(row, "number"));
    buyer.date = TAVORO_TRY(row_date(row, "issue_date"));
    buyer.contact_id = TAVORO_TRY(row_string(row, "contact_id"));
    buyer.customer_name = TAVORO_TRY(row_string(row, "customer_name"));
    buyer.phone = TAVORO_TRY(row_text(row, "phone"));
    buyer.email = TAVORO_TRY(row_text(row, "email"));
    buyer.quantity = quantity;
    buyers.push_back(std::move(buyer));
  }
  return buyers;
}

BindingTable stock_batch_bindings() {
  // Static storage keeps the array alive after the return, so a table that just points at it stays
  // valid. The names are matched exactly, including case.
  static constexpr MethodBinding kBindings[] = {
      {"stockBatches", stock_batches_body},
      {"stockBatchPick", stock_batch_pick_body},
      {"stockExpiryReport", stock_expiry_report_body},
      {"stockBatchRecall", stock_batch_recall_body},
      {"invoiceBatches", invoice_batches_body},
      {"writeOffBatch", write_off_batch_body},
  };
  return kBindings;
}

}  // namespace tavoro::db
