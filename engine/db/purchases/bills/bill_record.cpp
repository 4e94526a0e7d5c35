/*
 * Reads supplier bills out of SQLite, converts their input to and from JSON, gives out bill and
 * order numbers and settles which contact a bill belongs to. A bill's row keeps the entered input
 * as text, while its subtotal, tax, paid amount and status are worked out anew by get_bill, which
 * both list functions go through. The lists filter by the actor's branches before loading a bill;
 * get_bill makes no such check itself. Numbering and supplier lookup write on the caller's
 * connection and open no transaction, so the caller must hold the write that ties them to the
 * bill.
 */
#include "db/purchases/bills/bill_record.hpp"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>
#include <nlohmann/json.hpp>

#include "core/arg_record.hpp"
#include "core/enum_words.hpp"
#include "core/result.hpp"
#include "core/strict_json.hpp"
#include "db/approvals/branch_scope.hpp"
#include "db/base/named_rows.hpp"
#include "db/base/store.hpp"
#include "db/base/sync/sync_state.hpp"
#include "db/base/text_util.hpp"
#include "db/books/company/company.hpp"
#include "db/purchases_links/bill_status.hpp"

namespace tavoro::db {

// These keys read both a caller's argument and the text stored in input_json, so renaming one also
// affects bills already saved. bill_input_json writes the same keys by hand and has to change with
// this list.
constexpr auto record_fields(core::RecordTag<BillInput>) {
  using R = BillInput;
  return core::fields(core::member<&R::contact_id, core::as_text>("contactId"),
                      core::member<&R::supplier_number, core::as_text>("supplierNumber"),
                      core::member<&R::issue_date, core::as_date>("issueDate"),
                      core::member<&R::due_date, core::as_date>("dueDate"),
                      core::member<&R::lines, core::as_list<read_purchase_line>>("lines"),
                      core::member<&R::notes, core::as_text>("notes"),
                      core::member<&R::attachment_id, core::as_text>("attachmentId"),
                      core::member<&R::dims, read_purchase_dims>("dims", core::Presence::Optional),
                      core::member<&R::external_ref, core::as_text>("externalRef"));
}

namespace {

constexpr std::size_t kMostSupplierNameBytes = 256;
// A minimum width: counter 7 becomes 0007, while 12345 keeps its five digits.
constexpr int kPurchaseNumberDigits = 4;
// This array and the two after it are indexed by PurchaseNumberKind, so their entries must stay in
// the enum's order.
constexpr std::array<std::string_view, 2> kPurchaseNumberPrefixes{"BILL", "PO"};
constexpr std::array<std::string_view, 2> kPurchaseCounterWords{"bill", "purchase_order"};
constexpr std::array<std::string_view, 2> kPurchaseNumberTakenSql{
    "SELECT 1 FROM bills WHERE number=?", "SELECT 1 FROM purchase_orders WHERE number=?"};
// In the order of BillSource; the words are stored in the source column, so changing one makes
// existing rows unreadable.
constexpr std::array<std::string_view, 2> kBillSourceWords{"bill", "money"};

// Tells a dims key given as null, which is refused, from an absent one, which is allowed. A value
// that is not an object passes here and is left to the record reader.
bool null_dims_given(const core::Json& value) {
  if (!value.is_object()) return false;
  const auto found = value.find("dims");
  return found != value.end() && found->is_null();
}

// A BillInput from a value already past the input check.
core::Result<BillInput> read_bill_input_value(const core::Json& value) {
  if (null_dims_given(value)) return std::unexpected(core::fields_error());
  return core::read_record<BillInput>(value);
}

// Decimal digits only, within 32 bits.
std::optional<std::uint32_t> read_purchase_counter(std::string_view text) {
  if (text.empty()) return std::nullopt;
  std::uint32_t value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  // from_chars stops at the first character that is not a digit, so the end check is what refuses
  // "12a". A value above 32 bits arrives as an error, and signs or leading spaces do not parse.
  if (error != std::errc() || end != text.data() + text.size()) return std::nullopt;
  return value;
}

// Without a series, counter 7 gives BILL-0007; with series "A" it gives BILL-A-0007.
std::string format_purchase_number(std::string_view prefix, std::string_view series,
                                   std::uint64_t counter) {
  std::string digits = std::to_string(counter);
  if (digits.size() < kPurchaseNumberDigits) {
    digits.insert(0, kPurchaseNumberDigits - digits.size(), '0');
  }
  std::string number(prefix);
  number += '-';
  if (!series.empty()) number.append(series).append("-");
  return number + digits;
}

// A payment counts only while its own journal entry is live, so reversing it lowers the paid
// amount without touching bill_payments. A bill with no payments gives 0 through COALESCE.
core::Result<core::Amount> amount_paid_to_bill(BooksContext& books, std::string_view bill_id) {
  const SqlValue paid = TAVORO_TRY(query_scalar(
      books.connection,
      "SELECT COALESCE(SUM(a.amount),0) FROM bill_payments a JOIN supplier_payments p ON "
      "p.id=a.payment_id JOIN entry_state s ON s.entry_id=p.entry_id AND s.live=1 "
      "WHERE a.bill_id=?",
      {std::string(bill_id)}));
  // SQLite's SUM turns into a real number as soon as one amount is not an integer; such a sum is
  // refused rather than rounded.
  if (!std::holds_alternative<std::int64_t>(paid)) return std::unexpected(core::storage_error());
  return core::safe_amount(std::get<std::int64_t>(paid));
}

core::Result<bool> bill_entry_live(BooksContext& books, std::string_view entry_id) {
  const SqlValue live = TAVORO_TRY(query_scalar(
      books.connection, "SELECT live FROM entry_state WHERE entry_id=?", {std::string(entry_id)}));
  // Anything but the integer 1 reads as not live, null included.
  return std::holds_alternative<std::int64_t>(live) && std::get<std::int64_t>(live) == 1;
}

core::Result<std::vector<std::string>> bill_line_ids(BooksContext& books,
                                                     std::string_view bill_id) {
  // Ordering by line_no lines the ids up with the positions of the bill's input lines.
  const auto rows = TAVORO_TRY(
      query_all_rows(books.connection, "SELECT id FROM bill_lines WHERE bill_id=? ORDER BY line_no",
                     {std::string(bill_id)}));
  std::vector<std::string> ids;
  ids.reserve(rows.size());
  for (const RowMap& row : rows) {
    const std::string_view id = TAVORO_TRY(row_str(row, "id"));
    ids.emplace_back(id);
  }
  return ids;
}

}  // namespace

std::string_view bill_status_word(BillStatus status) {
  return core::enum_word(kBillStatusWords, status);
}

std::optional<BillStatus> parse_bill_status(std::string_view word) {
  return core::parse_enum_word<BillStatus>(kBillStatusWords, word);
}

// Arguments go through the shared input check first; get_bill calls the inner reader directly for
// stored text.
core::Result<BillInput> parse_bill_input(const core::Json& argument) {
  return core::read_checked_value<read_bill_input_value>(argument);
}

// external_ref is left out, so a bill read back from this text carries it only in
// Bill::external_ref, filled from its own column.
core::Json bill_input_json(const BillInput& input) {
  core::Json json = core::Json::object();
  json["contactId"] = input.contact_id;
  json["supplierNumber"] = optional_text_json(input.supplier_number);
  json["issueDate"] = input.issue_date;
  json["dueDate"] = optional_text_json(input.due_date);
  json["lines"] = purchase_lines_json(input.lines);
  json["notes"] = optional_text_json(input.notes);
  json["attachmentId"] = optional_text_json(input.attachment_id);
  json["dims"] = purchase_dims_json(input.dims);
  return json;
}

core::Result<std::string> serialize_bill_input(const BillInput& input) {
  return compact_json_text(bill_input_json(input));
}

core::Result<core::Json> serialize_bill(const Bill& bill) {
  // A quantity JSON cannot hold would be written as null and read back as
  // another bill.
  for (const PurchaseLineInput& line : bill.input.lines) {
    if (!std::isfinite(line.quantity)) return std::unexpected(core::storage_error());
  }
  core::Json json = core::Json::object();
  json["id"] = bill.id;
  json["number"] = bill.number;
  json["status"] = bill_status_word(bill.status);
  json["input"] = bill_input_json(bill.input);
  json["lineIds"] = bill.line_ids;
  json["subtotal"] = bill.subtotal;
  json["tax"] = bill.tax;
  json["total"] = bill.total;
  json["amountPaid"] = bill.amount_paid;
  json["outstanding"] = bill.outstanding;
  json["entryId"] = optional_text_json(bill.entry_id);
  json["reversalEntryId"] = optional_text_json(bill.reversal_entry_id);
  json["replacesId"] = optional_text_json(bill.replaces_id);
  json["etimsPurchaseId"] = optional_text_json(bill.etims_purchase_id);
  json["overrideNote"] = optional_text_json(bill.override_note);
  json["voidReason"] = optional_text_json(bill.void_reason);
  json["source"] = core::enum_word(kBillSourceWords, bill.source);
  return json;
}

core::Result<Bill> get_bill(BooksContext& books, std::string_view id) {
  const auto row = TAVORO_TRY(
      query_first_row(books.connection, "SELECT * FROM bills WHERE id=?", {std::string(id)}));
  // Only a missing row is reported as the caller's mistake. Rows that exist but cannot be parsed
  // give a storage error below.
  if (!row) return std::unexpected(core::invalid_input(kBillNotFound));
  Bill bill;
  bill.id = TAVORO_TRY(row_str(*row, "id"));
  bill.number = TAVORO_TRY(row_str(*row, "number"));
  const std::string_view input_text = TAVORO_TRY(row_str(*row, "input_json"));
  const auto parsed = core::parse_json_refusing_duplicates(input_text);
  if (!parsed) return std::unexpected(core::storage_error());
  auto input = read_bill_input_value(*parsed);
  // The reader's own error would blame the caller's fields, but this text came from the database,
  // so it is replaced.
  if (!input) return std::unexpected(core::storage_error());
  bill.input = std::move(*input);
  // Runs the same line check as for new input, so a stored bill whose lines no longer pass it
  // cannot be read. Tightening that check therefore affects old bills too.
  const PurchaseLinesTotals totals = TAVORO_TRY(check_purchase_lines(bill.input.lines));
  bill.subtotal = totals.subtotal;
  bill.tax = totals.tax;
  const std::int64_t total = TAVORO_TRY(row_int(*row, "total"));
  bill.total = TAVORO_TRY(core::safe_amount(total));
  bill.amount_paid = TAVORO_TRY(amount_paid_to_bill(books, bill.id));
  bill.entry_id = TAVORO_TRY(row_text(*row, "entry_id"));
  const std::string_view stored_status = TAVORO_TRY(row_str(*row, "status"));
  bool live = false;
  // A bill without an entry skips the lookup and stays not live.
  if (bill.entry_id) live = TAVORO_TRY(bill_entry_live(books, *bill.entry_id));
  // The stored word is only one input; the entry, its live flag and the paid amount decide the
  // rest. A posted bill of 1,000 with 400 paid reads as partially_paid whatever payment state the
  // row holds. The paid amount must be loaded before this step.
  const std::optional<BillStatus> status = parse_bill_status(derived_bill_status(
      stored_status, bill.entry_id.has_value(), live, bill.amount_paid, bill.total));
  if (!status) return std::unexpected(core::storage_error());
  bill.status = *status;
  bill.line_ids = TAVORO_TRY(bill_line_ids(books, bill.id));
  // Widened before subtracting, so the range check sees the true difference and not an overflowed
  // one: 1,000 less 400 leaves 600.
  bill.outstanding =
      TAVORO_TRY(core::safe_amount(static_cast<core::Wide>(bill.total) - bill.amount_paid));
  bill.reversal_entry_id = TAVORO_TRY(row_text(*row, "reversal_entry_id"));
  bill.replaces_id = TAVORO_TRY(row_text(*row, "replaces_id"));
  bill.etims_purchase_id = TAVORO_TRY(row_text(*row, "etims_purchase_id"));
  bill.override_note = TAVORO_TRY(row_text(*row, "override_note"));
  bill.void_reason = TAVORO_TRY(row_text(*row, "void_reason"));
  const std::string_view source = TAVORO_TRY(row_str(*row, "source"));
  const std::optional<BillSource> parsed_source =
      core::parse_enum_word<BillSource>(kBillSourceWords, source);
  if (!parsed_source) return std::unexpected(core::storage_error());
  bill.source = *parsed_source;
  bill.requester_id = TAVORO_TRY(row_str(*row, "requester_id"));
  bill.external_ref = TAVORO_TRY(row_text(*row, "external_ref"));
  return bill;
}

// The counter in the meta table holds the last number given out. It is a starting point, not proof
// that the next number is free, so each candidate is also looked up in the table of its kind.
core::Result<std::string> next_purchase_number(BooksContext& books, PurchaseNumberKind kind) {
  const auto index = static_cast<std::size_t>(kind);
  const auto state = read_sync_state(books);
  if (!state) return std::unexpected(core::storage_error());
  const std::string series = *state ? (*state)->series : std::string();
  // Bills without a series count under "bill_seq:", and orders of series "A" under
  // "purchase_order_seq:A", so each kind and series has a sequence of its own.
  std::string key(kPurchaseCounterWords[index]);
  key.append("_seq:").append(series);
  const std::optional<std::string> stored = TAVORO_TRY(get_meta_value(books, key));
  std::uint64_t counter = 0;
  if (stored) {
    const std::optional<std::uint32_t> read = read_purchase_counter(*stored);
    // An unreadable counter stops numbering instead of restarting it at 1.
    if (!read) return std::unexpected(core::storage_error());
    counter = *read;
  }
  while (true) {
    counter += 1;
    // The counter is 64 bits wide, so going past the 32-bit limit is seen here and does not wrap.
    // The limit also keeps the stored text readable by read_purchase_counter.
    if (counter > std::numeric_limits<std::uint32_t>::max()) {
      return std::unexpected(core::storage_error());
    }
    const std::string number =
        format_purchase_number(kPurchaseNumberPrefixes[index], series, counter);
    const auto taken =
        TAVORO_TRY(query_first_row(books.connection, kPurchaseNumberTakenSql[index], {number}));
    // With 7 stored and BILL-0008 already taken, the loop moves on, then stores 9 and returns
    // BILL-0009.
    if (taken) continue;
    TAVORO_TRY(set_meta_value(books, key, std::to_string(counter)));
    return number;
  }
}

core::Result<std::optional<Contact>> find_or_create_supplier(
    BooksContext& books, std::optional<std::string_view> contact_id,
    std::optional<std::string_view> name) {
  Contact contact;
  // A given id wins and the name is then ignored; an unknown id does not fall back to the name.
  if (contact_id) {
    contact = TAVORO_TRY(get_contact(books, *contact_id));
  } else if (!name) {
    return std::nullopt;
  } else {
    // The length is measured before trimming, so surrounding spaces count towards the 256 bytes.
    TAVORO_TRY(core::check_text_length(name->size(), kMostSupplierNameBytes));
    const std::string trimmed(trim_white_space(*name));
    // A blank name is an error, whereas no name at all gives an empty result.
    if (trimmed.empty()) {
      return std::unexpected(core::invalid_input("Enter the supplier's name"));
    }
    // NOCASE folds only ASCII letters: "ACME" finds "Acme", but accented letters must match in
    // case. The lowest rowid settles duplicates, so repeated calls pick the same contact.
    const auto row = TAVORO_TRY(query_first_row(
        books.connection,
        "SELECT * FROM contacts WHERE name=? COLLATE NOCASE ORDER BY rowid LIMIT 1", {trimmed}));
    if (row) {
      contact = TAVORO_TRY(read_contact_row(books, *row));
    } else {
      ContactInput input;
      input.name = trimmed;
      input.kind = ContactKind::Supplier;
      input.payment_terms_days = 0;
      contact = TAVORO_TRY(upsert_contact(books, input));
    }
  }
  // Applies to contacts found by id as well as by name. The row and the returned copy are changed
  // together so that the caller sees the stored kind.
  if (contact.kind == ContactKind::Customer) {
    TAVORO_TRY(
        sql_execute(books.connection, "UPDATE contacts SET kind='both' WHERE id=?", {contact.id}));
    contact.kind = ContactKind::Both;
  }
  return contact;
}

namespace {

// The bills of the rows (id, branch_id) in their order, those outside the
// acting member's branches left out, at most `limit`.
core::Result<std::vector<Bill>> bills_of_rows(BooksContext& books, std::span<const RowMap> rows,
                                              std::optional<std::uint32_t> limit) {
  std::vector<Bill> bills;
  bills.reserve(limit ? std::min<std::size_t>(*limit, rows.size()) : rows.size());
  for (const RowMap& row : rows) {
    // The limit counts bills kept, not rows seen, which is why it is not a LIMIT in the SQL. With
    // a limit of 2 and rows from MALL, TOWN and TOWN, a TOWN member still gets two bills.
    if (limit && bills.size() >= *limit) break;
    const std::optional<std::string> branch = TAVORO_TRY(row_text(row, "branch_id"));
    // Checked before loading, so a damaged bill in a branch the member cannot see does not fail
    // the list.
    if (!branch_in_scope(books, branch)) continue;
    const std::string_view id = TAVORO_TRY(row_str(row, "id"));
    Bill bill = TAVORO_TRY(get_bill(books, id));
    bills.push_back(std::move(bill));
  }
  return bills;
}

}  // namespace

core::Result<std::vector<Bill>> list_bills(BooksContext& books,
                                           std::optional<std::string_view> from,
                                           std::optional<std::string_view> to,
                                           std::optional<std::uint32_t> limit) {
  // An absent date is bound as SQL null, which switches that side of the range off. Each numbered
  // parameter is used twice in the query but bound once.
  const auto bound = [](std::optional<std::string_view> date) -> SqlValue {
    if (!date) return std::monostate();
    return std::string(*date);
  };
  const auto rows = TAVORO_TRY(
      query_all_rows(books.connection,
                     "SELECT id,branch_id FROM bills WHERE (?1 IS NULL OR issue_date>=?1) AND "
                     "(?2 IS NULL OR issue_date<=?2) ORDER BY due_date,number",
                     {bound(from), bound(to)}));
  return bills_of_rows(books, rows, limit);
}

core::Result<std::vector<Bill>> list_bills_of_ids(BooksContext& books,
                                                  std::span<const std::string> ids) {
  // The ids travel as one JSON parameter, so their number does not change the statement. A
  // repeated id yields its bill once, an id without a bill is passed over silently, and the result
  // follows due date and number rather than the order of the ids.
  const SqlValue named = TAVORO_TRY(named_ids_param(ids));
  const auto rows = TAVORO_TRY(query_all_rows(books.connection,
                                              "SELECT id,branch_id FROM bills WHERE id IN "
                                              "(SELECT value FROM json_each(?)) ORDER BY "
                                              "due_date,number",
                                              {named}));
  return bills_of_rows(books, rows, std::nullopt);
}

}  // namespace tavoro::db
