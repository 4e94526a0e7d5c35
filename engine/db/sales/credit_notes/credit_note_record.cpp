/*
 * Moves credit notes between database rows, C++ records and JSON. Both queries start from one
 * SELECT and pass through credit_notes_where, which turns each row into a CreditNote and gives up
 * the whole result at the first row that does not read. A line has a single reader,
 * as_credit_note_line, used for stored text and for call arguments alike, so a change to its
 * fields affects both. The serializers build the answers key by key.
 */
#include "db/sales/credit_notes/credit_note_record.hpp"

#include <cmath>
#include <nlohmann/json.hpp>

#include "core/arg_record.hpp"
#include "core/dates.hpp"
#include "core/result.hpp"
#include "core/strict_json.hpp"
#include "db/base/input_records.hpp"
#include "db/base/store.hpp"

namespace tavoro::db {
namespace {

// Whole quantities below this are written as integers, exactly.
constexpr double kExactWholeCreditQuantity = 9'007'199'254'740'992.0;

// Takes whole and fractional JSON numbers alike and refuses everything else, including a number
// written as text. Sign and size are not looked at here.
core::Result<double> as_credit_quantity(const core::Json& value) {
  if (!value.is_number()) return std::unexpected(core::fields_error());
  return value.get<double>();
}

// The invoice's number needs an alias because n.* already brings a `number`. The customer's name
// comes from the invoice at each read, and the inner join means that a note appears only while its
// invoice row exists.
constexpr std::string_view kCreditNoteSelect =
    "SELECT n.*,i.number AS invoice_number,i.customer_name FROM credit_notes n "
    "JOIN invoices i ON i.id=n.invoice_id";

core::Result<core::Amount> credit_note_money(const RowMap& row, std::string_view column) {
  const std::int64_t value = TAVORO_TRY(row_int(row, column));
  return core::safe_amount(value);
}

// Every failure becomes a storage error, because the text comes from the database and the caller's
// fields are not to blame. The text `[]` gives an empty list, while an object or a repeated key is
// refused.
core::Result<std::vector<CreditNoteLine>> read_stored_credit_lines(std::string_view text) {
  const auto parsed = core::parse_json_refusing_duplicates(text);
  if (!parsed || !parsed->is_array()) return std::unexpected(core::storage_error());
  std::vector<CreditNoteLine> lines;
  lines.reserve(parsed->size());
  for (const core::Json& item : *parsed) {
    // The reader's own error speaks of the caller's input, so it is replaced and not passed on.
    auto line = as_credit_note_line(item);
    if (!line) return std::unexpected(core::storage_error());
    lines.push_back(std::move(*line));
  }
  return lines;
}

// The first column that fails ends the read, so a half-filled note never leaves this function. The
// three amounts are taken as stored; no sum is compared here.
core::Result<CreditNote> read_credit_note_row(const RowMap& row) {
  CreditNote note;
  note.dims.branch = TAVORO_TRY(row_text(row, "branch_id"));
  note.dims.department = TAVORO_TRY(row_text(row, "department_id"));
  note.dims.project = TAVORO_TRY(row_text(row, "project_id"));
  note.id = TAVORO_TRY(row_str(row, "id"));
  note.number = TAVORO_TRY(row_str(row, "number"));
  note.invoice_id = TAVORO_TRY(row_str(row, "invoice_id"));
  note.invoice_number = TAVORO_TRY(row_str(row, "invoice_number"));
  note.contact_id = TAVORO_TRY(row_str(row, "contact_id"));
  note.customer_name = TAVORO_TRY(row_str(row, "customer_name"));
  note.date = TAVORO_TRY(row_str(row, "date"));
  note.reason = TAVORO_TRY(row_str(row, "reason"));
  const std::string_view lines = TAVORO_TRY(row_str(row, "lines_json"));
  note.lines = TAVORO_TRY(read_stored_credit_lines(lines));
  note.subtotal = TAVORO_TRY(credit_note_money(row, "subtotal"));
  note.tax = TAVORO_TRY(credit_note_money(row, "tax"));
  note.total = TAVORO_TRY(credit_note_money(row, "total"));
  note.entry_id = TAVORO_TRY(row_str(row, "entry_id"));
  note.created_at = TAVORO_TRY(row_str(row, "created_at"));
  return note;
}

core::Result<std::vector<CreditNote>> credit_notes_where(BooksContext& books, std::string sql,
                                                         SqlParams params) {
  std::vector<CreditNote> notes;
  // An error returned from here becomes the query's failure, and the TAVORO_TRY below then drops
  // the notes gathered so far.
  const auto add = [&notes](RowMap&& row) -> core::Result<RowFlow> {
    CreditNote note = TAVORO_TRY(read_credit_note_row(row));
    notes.push_back(std::move(note));
    return RowFlow::Continue;
  };
  TAVORO_TRY(query_each_row(books.connection, sql, params, add));
  return notes;
}

}  // namespace

// Its return type is deduced, so it must be defined above the functions that read the record. The
// `dims` member is a plain struct and needs Presence::Optional to be left out, whereas item_id and
// restock are std::optional in the record.
constexpr auto record_fields(core::RecordTag<CreditNoteLine>) {
  using R = CreditNoteLine;
  return core::fields(
      core::member<&R::dims, core::as_record<core::Dims>>("dims", core::Presence::Optional),
      core::member<&R::invoice_line, core::as_int<std::uint32_t>>("invoiceLine"),
      core::member<&R::item_id, core::as_text>("itemId"),
      core::member<&R::description, core::as_text>("description"),
      core::member<&R::quantity, as_credit_quantity>("quantity"),
      core::member<&R::unit_price, core::as_amount>("unitPrice"),
      core::member<&R::tax_rate_bps, core::as_int<std::uint32_t>>("taxRateBps"),
      core::member<&R::restock, core::as_bool>("restock"));
}

// Lines are read one by one with as_credit_note_line, which the header declares, so it can be
// named here before its definition.
constexpr auto record_fields(core::RecordTag<CreditNoteInput>) {
  using R = CreditNoteInput;
  return core::list_fields(
      core::member<&R::dims, core::as_record<core::Dims>>("dims", core::Presence::Optional),
      core::member<&R::invoice_id, core::as_text>("invoiceId"),
      core::member<&R::date, core::as_date>("date"),
      core::member<&R::reason, core::as_text>("reason"),
      core::member<&R::lines, core::as_list<as_credit_note_line>>("lines"),
      core::member<&R::external_ref, core::as_text>("externalRef"));
}

constexpr auto record_fields(core::RecordTag<CreditNoteFilter>) {
  using R = CreditNoteFilter;
  return core::list_fields(core::member<&R::invoice_id, core::as_text>("invoiceId"),
                           core::member<&R::contact_id, core::as_text>("contactId"));
}

core::Result<CreditNoteLine> as_credit_note_line(const core::Json& value) {
  return core::read_record<CreditNoteLine>(value);
}

// The two `if` tests on optionals ask whether a value is present, not what it is: a restock of
// false is still written, and only an absent one leaves the key out.
core::Json credit_note_line_json(const CreditNoteLine& line) {
  core::Json json = core::Json::object();
  json["dims"] = core::serialize_dims(line.dims);
  json["invoiceLine"] = line.invoice_line;
  if (line.item_id) json["itemId"] = *line.item_id;
  json["description"] = line.description;
  // JSON has no form for NaN or infinity.
  if (!std::isfinite(line.quantity)) {
    json["quantity"] = nullptr;
  } else if (std::trunc(line.quantity) == line.quantity &&
             std::fabs(line.quantity) < kExactWholeCreditQuantity) {
    // A whole quantity loses its decimal part in the text: 3.0 is written as 3, while 2.5 stays a
    // double. The limit also keeps the cast within the range of int64.
    json["quantity"] = static_cast<std::int64_t>(line.quantity);
  } else {
    json["quantity"] = line.quantity;
  }
  json["unitPrice"] = line.unit_price;
  json["taxRateBps"] = line.tax_rate_bps;
  if (line.restock) json["restock"] = *line.restock;
  return json;
}

// Keeps the order of the lines, and gives an empty array, not null, when there are none.
core::Json credit_note_lines_json(const std::vector<CreditNoteLine>& lines) {
  core::Json json = core::Json::array();
  for (const CreditNoteLine& line : lines) json.push_back(credit_note_line_json(line));
  return json;
}

core::Result<CreditNoteInput> read_credit_note_input(const core::Json& argument) {
  return core::read_checked_record<CreditNoteInput>(argument);
}

// Null is settled before the record reader sees it and gives a filter with both ids absent, which
// lists every live note.
core::Result<CreditNoteFilter> read_credit_note_filter(const core::Json& argument) {
  if (argument.is_null()) return CreditNoteFilter{};
  return core::read_checked_record<CreditNoteFilter>(argument);
}

core::Json serialize_credit_note(const CreditNote& note) {
  core::Json json = core::Json::object();
  json["dims"] = core::serialize_dims(note.dims);
  json["id"] = note.id;
  json["number"] = note.number;
  json["invoiceId"] = note.invoice_id;
  json["invoiceNumber"] = note.invoice_number;
  json["contactId"] = note.contact_id;
  json["customerName"] = note.customer_name;
  json["date"] = note.date;
  json["reason"] = note.reason;
  json["lines"] = credit_note_lines_json(note.lines);
  json["subtotal"] = note.subtotal;
  json["tax"] = note.tax;
  json["total"] = note.total;
  json["entryId"] = note.entry_id;
  json["createdAt"] = note.created_at;
  return json;
}

// Each numbered parameter is used twice but bound once. When it is null, its IS NULL half is true
// and the condition falls away; with both ids given, a note must match both. EXISTS tests for a
// live entry without adding rows to the result.
core::Result<std::vector<CreditNote>> list_credit_notes(
    BooksContext& books, std::optional<std::string_view> invoice_id,
    std::optional<std::string_view> contact_id) {
  std::string sql(kCreditNoteSelect);
  sql +=
      " WHERE (?1 IS NULL OR n.invoice_id=?1) AND (?2 IS NULL OR n.contact_id=?2) AND "
      "EXISTS(SELECT 1 FROM entry_state s WHERE s.entry_id=n.entry_id AND s.live=1)"
      " ORDER BY n.date DESC,n.number DESC";
  // Presence decides, not content: an empty but present id is bound as text and compared like any
  // other.
  const SqlValue invoice = invoice_id ? SqlValue(std::string(*invoice_id)) : SqlValue();
  const SqlValue contact = contact_id ? SqlValue(std::string(*contact_id)) : SqlValue();
  return credit_notes_where(books, std::move(sql), {invoice, contact});
}

// Has no entry_state condition, unlike the list, and CreditNote has no field that tells live from
// not live, so a caller who cares must find that out separately.
core::Result<std::optional<CreditNote>> find_credit_note(BooksContext& books, std::string_view id) {
  std::string sql(kCreditNoteSelect);
  sql += " WHERE n.id=?";
  std::vector<CreditNote> notes =
      TAVORO_TRY(credit_notes_where(books, std::move(sql), {std::string(id)}));
  // No such row is a successful, empty answer; an error means that the query failed or the row did
  // not read.
  if (notes.empty()) return std::nullopt;
  return std::move(notes.front());
}

}  // namespace tavoro::db
