// Reading, merging and writing purchase evidence, and its three methods.
#include "db/purchases/evidence/purchase_evidence.hpp"

#include <array>
#include <nlohmann/json.hpp>
#include <vector>

#include "core/arg_record.hpp"
#include "core/command_input.hpp"
#include "core/dates.hpp"
#include "core/identifier.hpp"
#include "core/result.hpp"
#include "db/base/arg_readers.hpp"
#include "db/base/write_transaction.hpp"
#include "db/books/journal/journal_entry.hpp"

namespace tavoro::db {

// The tag argument only picks this overload, so read_record can tell which JSON key feeds which
// member and how its value is checked. The keys must stay the same as those purchase_evidence_json
// writes, because merge_evidence_patch turns a row into that JSON and reads it back through this
// table. That is also why billId is listed although it is never stored.
constexpr auto record_fields(core::RecordTag<PurchaseEvidenceRow>) {
  using R = PurchaseEvidenceRow;
  return core::fields(core::member<&R::bill_id, core::as_identifier>("billId"),
                      core::member<&R::entry_id, core::as_identifier>("entryId"),
                      core::member<&R::supplier_name, core::as_text>("supplierName"),
                      core::member<&R::supplier_tax_id, core::as_text>("supplierTaxId"),
                      core::member<&R::invoice_ref, core::as_text>("invoiceRef"),
                      core::member<&R::invoice_date, core::as_date>("invoiceDate"),
                      core::member<&R::supplier_phone, core::as_text>("supplierPhone"),
                      core::member<&R::chase_requested_at, core::as_date>("chaseRequestedAt"),
                      core::member<&R::informal_seller, core::as_bool>("informalSeller"),
                      core::member<&R::bii_raised_on, core::as_date>("biiRaisedOn"),
                      core::member<&R::bii_approved_on, core::as_date>("biiApprovedOn"),
                      core::member<&R::bii_rejected_on, core::as_date>("biiRejectedOn"));
}

namespace {

// The members setPurchaseEvidence insists on, in the order a refusal names them.
constexpr std::array<std::string_view, 11> kWholeEvidenceRow = {
    "entryId",     "supplierName",  "supplierTaxId",    "invoiceRef",
    "invoiceDate", "supplierPhone", "chaseRequestedAt", "informalSeller",
    "biiRaisedOn", "biiApprovedOn", "biiRejectedOn",
};

constexpr std::string_view kChooseEvidenceFields = "Choose evidence fields to update";
constexpr std::string_view kUnknownEvidenceField = "Unknown purchase evidence field";
// In a patch this text replaces whatever read_record reported, so a bad date and a wrong type get
// the same answer.
constexpr std::string_view kCheckEvidenceFields = "Check the purchase evidence dates and fields";

// An absent value becomes an explicit null and its key stays in the object. merge_evidence_patch
// depends on that: it treats a key missing from the row's JSON as unknown.
core::Json evidence_text_json(const std::optional<std::string>& text) {
  return text ? core::Json(*text) : core::Json(nullptr);
}

// A half-written call is told which members it left out, rather than having
// them cleared.
core::Status check_whole_evidence_row(const core::Json& argument) {
  // Collects the absent keys as one comma-separated list, so a caller leaving out two members gets
  // "chaseRequestedAt, biiRejectedOn" in a single refusal.
  std::string missing;
  for (const std::string_view key : kWholeEvidenceRow) {
    // A key holding null counts as present, which is how a caller clears a column on purpose. An
    // argument that is no object, such as an array, is reported as missing all eleven keys. billId
    // is not asked for.
    if (argument.is_object() && argument.contains(key)) continue;
    if (!missing.empty()) missing += ", ";
    missing += key;
  }
  if (missing.empty()) return {};
  return std::unexpected(core::invalid_input("setPurchaseEvidence needs the whole row (missing " +
                                             missing +
                                             "); use patchPurchaseEvidence to change some fields"));
}

// The stored columns by their position in kPurchaseEvidenceColumns.
enum EvidenceColumn : int {
  // These numbers index the select list of kPurchaseEvidenceColumns from 0, so the two orders must
  // change together; a column added to one alone would shift the reads after it.
  kEntryId,
  kSupplierName,
  kSupplierTaxId,
  kInvoiceRef,
  kInvoiceDate,
  kSupplierPhone,
  kChaseRequestedAt,
  kInformalSeller,
  kBiiRaisedOn,
  kBiiApprovedOn,
  kBiiRejectedOn,
  // The last position, 11, is the subquery on bills and not a column of purchase_evidence.
  kBillId,
};

// Copies the column's text into a string of its own, since a string_view does not own what it
// points at. An SQL NULL comes back as an empty optional, which is a success and not an error.
core::Result<std::optional<std::string>> stored_evidence_text(const ColumnRow& row, int column) {
  const std::optional<std::string_view> text = TAVORO_TRY(row.optional_text(column));
  if (!text) return std::optional<std::string>();
  return std::optional<std::string>(std::string(*text));
}

core::Result<std::optional<std::string>> stored_evidence_date(const ColumnRow& row, int column) {
  std::optional<std::string> date = TAVORO_TRY(stored_evidence_text(row, column));
  // The parsed date is dropped, as the call is there for its refusal: a stored 2024-02-30 fails
  // the read, while a good date is returned in its stored spelling. NULL skips the check.
  if (date) TAVORO_TRY(core::parse_iso_date(*date));
  return date;
}

// The column is NULL when no bill is posted on the entry, so the identifier rule applies just to
// an id that is there.
core::Result<std::optional<std::string>> stored_evidence_bill(const ColumnRow& row) {
  std::optional<std::string> id = TAVORO_TRY(stored_evidence_text(row, kBillId));
  if (id) TAVORO_TRY(core::check_identifier(*id));
  return id;
}

core::Status check_evidence_texts(const PurchaseEvidenceRow& row) {
  // Walks pointers to the four free texts so that none is copied. The dates are left out because
  // their own format bounds them.
  for (const auto* text :
       {&row.supplier_name, &row.supplier_tax_id, &row.invoice_ref, &row.supplier_phone}) {
    // The size is in bytes, not characters: 4,096 pass and 4,097 are refused, and a text with
    // multi-byte characters reaches the limit with fewer of them. Absent texts are skipped.
    if (*text) TAVORO_TRY(core::check_text_length(text->value().size(), kMaxEvidenceTextBytes));
  }
  return {};
}

// The one place evidence is written, shared by the whole-row and the patch path and run inside the
// write_transaction each of them opens. The checks come before the SQL, so a refused row never
// reaches the table.
core::Status write_evidence_row(BooksContext& books, const PurchaseEvidenceRow& row) {
  // The date itself is not used; the call is made so that an unknown entry is refused as "Entry
  // not found" before the insert is tried.
  TAVORO_TRY(load_entry_date(books, row.entry_id));
  TAVORO_TRY(check_evidence_texts(row));
  // An existing row is updated in place, which keeps its rowid and with it its place in the list;
  // deleting and inserting again could move it. Each column but the key is taken from the new
  // values, so a null overwrites what was stored. The bound values must follow the order of the
  // column list, and bill_id has no place in it.
  TAVORO_TRY(sql_execute(
      books.connection,
      "INSERT INTO purchase_evidence(entry_id,supplier_name,supplier_tax_id,invoice_ref,"
      "invoice_date,supplier_phone,chase_requested_at,informal_seller,bii_raised_on,"
      "bii_approved_on,bii_rejected_on) VALUES(?,?,?,?,?,?,?,?,?,?,?) ON CONFLICT(entry_id) DO "
      "UPDATE SET supplier_name=excluded.supplier_name,supplier_tax_id=excluded.supplier_tax_id,"
      "invoice_ref=excluded.invoice_ref,invoice_date=excluded.invoice_date,supplier_phone="
      "excluded.supplier_phone,chase_requested_at=excluded.chase_requested_at,informal_seller="
      "excluded.informal_seller,bii_raised_on=excluded.bii_raised_on,bii_approved_on="
      "excluded.bii_approved_on,bii_rejected_on=excluded.bii_rejected_on",
      {row.entry_id, sql_optional_text(row.supplier_name), sql_optional_text(row.supplier_tax_id),
       sql_optional_text(row.invoice_ref), sql_optional_text(row.invoice_date),
       sql_optional_text(row.supplier_phone), sql_optional_text(row.chase_requested_at),
       std::int64_t{row.informal_seller ? 1 : 0}, sql_optional_text(row.bii_raised_on),
       sql_optional_text(row.bii_approved_on), sql_optional_text(row.bii_rejected_on)}));
  return {};
}

// The entry's stored evidence, or the empty evidence when it has none.
core::Result<PurchaseEvidenceRow> current_evidence(BooksContext& books, std::string_view entry_id) {
  PurchaseEvidenceRow row;
  // Set before the query so that an entry without evidence still yields a row naming it. When a
  // stored row is found, the callback replaces the whole value.
  row.entry_id = entry_id;
  const auto read = [&row](const ColumnRow& stored) -> core::Result<RowFlow> {
    row = TAVORO_TRY(read_purchase_evidence_row(stored));
    return RowFlow::Stop;
  };
  TAVORO_TRY(query_each_column_row(books.connection,
                                   "SELECT " + std::string(kPurchaseEvidenceColumns) +
                                       " FROM purchase_evidence p WHERE p.entry_id=?",
                                   {std::string(entry_id)}, read));
  // The shared select list also looks up a bill, but a patch answers without one. Clearing it here
  // makes billId null in the merged JSON and in the reply.
  row.bill_id.reset();
  return row;
}

// Merges by way of JSON: the current row is written out, the patch's members are laid over it, and
// the result is read back as a record. The new values thus meet the same field rules as a whole
// row, and members the patch leaves out keep their current values.
core::Result<PurchaseEvidenceRow> merge_evidence_patch(const PurchaseEvidenceRow& current,
                                                       const core::Json& patch) {
  if (!patch.is_object()) return std::unexpected(core::invalid_input(kChooseEvidenceFields));
  core::Json merged = purchase_evidence_json(current);
  for (const auto& [key, value] : patch.items()) {
    // The current row's own keys serve as the list of known names. entryId and billId are among
    // them but are refused even when null, since a patch may not move evidence to another entry or
    // name a bill. One bad key refuses the whole patch, whatever good members stand beside it.
    if (key == "entryId" || key == "billId" || !merged.contains(key)) {
      return std::unexpected(core::invalid_input(kUnknownEvidenceField));
    }
    // A null is laid over like any other value and so clears an optional member. For
    // informalSeller, which has no absent state, the read below refuses it.
    merged[key] = value;
  }
  auto row = core::read_record<PurchaseEvidenceRow>(merged);
  if (!row) return std::unexpected(core::invalid_input(kCheckEvidenceFields));
  return std::move(*row);
}

core::Result<core::Json> set_purchase_evidence_body(BooksContext& books, std::string_view,
                                                    std::span<const core::Json> args) {
  const core::Json& argument = argument_at(args, 0);
  // Comes before the general field check so that a half-written call hears which members are
  // missing and which method to use instead, not the generic fields message.
  TAVORO_TRY(check_whole_evidence_row(argument));
  if (!core::check_command_input(argument)) return std::unexpected(core::fields_error());
  // A billId in the argument must pass the field rules, but write_evidence_row does not store it.
  const PurchaseEvidenceRow row = TAVORO_TRY(core::read_record<PurchaseEvidenceRow>(argument));
  TAVORO_TRY(set_purchase_evidence(books, row));
  return core::Json(nullptr);
}

core::Result<core::Json> patch_purchase_evidence_body(BooksContext& books, std::string_view,
                                                      std::span<const core::Json> args) {
  const std::string entry_id = TAVORO_TRY(parse_id_arg(argument_at(args, 0)));
  const PurchaseEvidenceRow merged =
      TAVORO_TRY(patch_purchase_evidence(books, entry_id, argument_at(args, 1)));
  return purchase_evidence_json(merged);
}

// The entries' dates a reader asks the evidence of: a screen that looks at one
// month of purchases need not carry every purchase's evidence.
struct EvidencePeriod {
  // Both ends are inclusive and both are required.
  std::string from;
  std::string to;
};

constexpr auto record_fields(core::RecordTag<EvidencePeriod>) {
  return core::fields(core::member<&EvidencePeriod::from, core::as_date>("from"),
                      core::member<&EvidencePeriod::to, core::as_date>("to"));
}

core::Result<core::Json> list_purchase_evidence_body(BooksContext& books, std::string_view,
                                                     std::span<const core::Json> args) {
  const core::Json& argument = argument_at(args, 0);
  std::string sql = "SELECT " + std::string(kPurchaseEvidenceColumns) + " FROM purchase_evidence p";
  std::vector<SqlValue> params;
  // Without an argument the list covers all evidence, and the join to entries is left out.
  if (!argument.is_null()) {
    EvidencePeriod period = TAVORO_TRY(core::read_checked_record<EvidencePeriod>(argument));
    // The dates are compared as text, which works because year-month-day strings sort in calendar
    // order. With to at 2024-02-29, an entry of that day is listed and one of 2024-03-01 is not.
    sql += " JOIN entries e ON e.id=p.entry_id WHERE e.date>=? AND e.date<=?";
    params.emplace_back(std::move(period.from));
    params.emplace_back(std::move(period.to));
  }
  // Row order is the order in which evidence was first written, not the order of the entries'
  // dates.
  sql += " ORDER BY p.rowid";
  // Starts as an array so that a list without rows answers [] and not null.
  core::Json rows = core::Json::array();
  // Rows are read in place: a map of named columns per row was half the cost
  // of a list of 10,000.
  const auto add = [&](const ColumnRow& stored) -> core::Result<RowFlow> {
    // A row that cannot be read ends the query with its error, so the caller gets no partial list.
    const PurchaseEvidenceRow row = TAVORO_TRY(read_purchase_evidence_row(stored));
    rows.push_back(purchase_evidence_json(row));
    return RowFlow::Continue;
  };
  TAVORO_TRY(query_each_column_row(books.connection, sql, params, add));
  return rows;
}

}  // namespace

// The assignments set the order of the keys in the reply, and each key is written even when its
// value is absent.
core::Json purchase_evidence_json(const PurchaseEvidenceRow& row) {
  core::Json json = core::Json::object();
  json["billId"] = evidence_text_json(row.bill_id);
  json["entryId"] = row.entry_id;
  json["supplierName"] = evidence_text_json(row.supplier_name);
  json["supplierTaxId"] = evidence_text_json(row.supplier_tax_id);
  json["invoiceRef"] = evidence_text_json(row.invoice_ref);
  json["invoiceDate"] = evidence_text_json(row.invoice_date);
  json["supplierPhone"] = evidence_text_json(row.supplier_phone);
  json["chaseRequestedAt"] = evidence_text_json(row.chase_requested_at);
  json["informalSeller"] = row.informal_seller;
  json["biiRaisedOn"] = evidence_text_json(row.bii_raised_on);
  json["biiApprovedOn"] = evidence_text_json(row.bii_approved_on);
  json["biiRejectedOn"] = evidence_text_json(row.bii_rejected_on);
  return json;
}

// Reads by position, so the query behind the row must select kPurchaseEvidenceColumns unchanged.
// The first value that fails its check ends the read, and no half-filled row gets out.
core::Result<PurchaseEvidenceRow> read_purchase_evidence_row(const ColumnRow& row) {
  PurchaseEvidenceRow evidence;
  evidence.bill_id = TAVORO_TRY(stored_evidence_bill(row));
  const std::string_view entry_id = TAVORO_TRY(row.text(kEntryId));
  evidence.entry_id = entry_id;
  TAVORO_TRY(core::check_identifier(evidence.entry_id));
  evidence.supplier_name = TAVORO_TRY(stored_evidence_text(row, kSupplierName));
  evidence.supplier_tax_id = TAVORO_TRY(stored_evidence_text(row, kSupplierTaxId));
  evidence.invoice_ref = TAVORO_TRY(stored_evidence_text(row, kInvoiceRef));
  evidence.invoice_date = TAVORO_TRY(stored_evidence_date(row, kInvoiceDate));
  evidence.supplier_phone = TAVORO_TRY(stored_evidence_text(row, kSupplierPhone));
  evidence.chase_requested_at = TAVORO_TRY(stored_evidence_date(row, kChaseRequestedAt));
  const std::int64_t informal = TAVORO_TRY(row.integer(kInformalSeller));
  // The flag is written as 0 or 1, so any other number is answered as a storage error and not
  // taken for true.
  if (informal != 0 && informal != 1) return std::unexpected(core::storage_error());
  evidence.informal_seller = informal == 1;
  evidence.bii_raised_on = TAVORO_TRY(stored_evidence_date(row, kBiiRaisedOn));
  evidence.bii_approved_on = TAVORO_TRY(stored_evidence_date(row, kBiiApprovedOn));
  evidence.bii_rejected_on = TAVORO_TRY(stored_evidence_date(row, kBiiRejectedOn));
  return evidence;
}

core::Status set_purchase_evidence(BooksContext& books, const PurchaseEvidenceRow& row) {
  // The body holds row by reference, which is enough because write_transaction reports its status
  // before this function returns.
  const WriteBody body = [&](BooksContext& inner) { return write_evidence_row(inner, row); };
  return write_transaction(books, body);
}

core::Result<PurchaseEvidenceRow> patch_purchase_evidence(BooksContext& books,
                                                          std::string_view entry_id,
                                                          const core::Json& patch) {
  // Declared outside the body so that the merged row outlives the write and can be returned.
  PurchaseEvidenceRow merged;
  // Reading the current row, merging and writing share one transaction, so no other write can slip
  // in between and be overwritten with older values.
  const WriteBody body = [&](BooksContext& inner) -> core::Status {
    // Checked before the patch is looked at, so an unknown entry is reported as such even when the
    // patch is faulty too.
    TAVORO_TRY(load_entry_date(inner, entry_id));
    const PurchaseEvidenceRow current = TAVORO_TRY(current_evidence(inner, entry_id));
    merged = TAVORO_TRY(merge_evidence_patch(current, patch));
    return write_evidence_row(inner, merged);
  };
  // A refusal anywhere in the body returns here, so the merged row is handed out only after the
  // write has succeeded.
  TAVORO_TRY(write_transaction(books, body));
  return merged;
}

BindingTable purchase_evidence_bindings() {
  static constexpr MethodBinding kBindings[] = {
      {"setPurchaseEvidence", set_purchase_evidence_body},
      {"patchPurchaseEvidence", patch_purchase_evidence_body},
      {"listPurchaseEvidence", list_purchase_evidence_body},
  };
  return kBindings;
}

}  // namespace tavoro::db
