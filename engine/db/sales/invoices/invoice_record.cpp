/*
 * Converts invoices, their lines and their payments between database rows, JSON and typed records,
 * and checks a set of lines before it is stored. A line becomes an InvoiceLineInput through
 * as_invoice_line, whether it arrives as an argument or from the lines_json column.
 * check_invoice_lines then validates, prices and sums the lines into document totals. On the read
 * side, get_invoice calls find_invoice, which passes the row and a day to read_invoice_row.
 * Outstanding and overdue are derived there, not read from columns, and set_invoice_paid must keep
 * to the same rule after a payment. Failures travel up as core::Result errors through TAVORO_TRY,
 * so the first one ends the work.
 */
#include "db/sales/invoices/invoice_record.hpp"

#include <cmath>
#include <nlohmann/json.hpp>

#include "core/arg_record.hpp"
#include "core/dates.hpp"
#include "core/enum_words.hpp"
#include "core/optional_json.hpp"
#include "core/result.hpp"
#include "core/strict_json.hpp"
#include "db/base/input_records.hpp"
#include "db/base/text_util.hpp"
#include "db/books/company/books_today.hpp"

namespace tavoro::db {
namespace {

// Both limits count bytes, not characters, so text outside ASCII reaches them with fewer letters.
// A text exactly at its limit passes.
constexpr std::size_t kMostLineTextBytes = 4'096;
constexpr std::size_t kMostUnitBytes = 32;
// Whole quantities below this are written as integers, exactly.
constexpr double kExactWholeQuantity = 9'007'199'254'740'992.0;

// Takes whole and fractional JSON numbers alike and leaves the range to the line check. A string
// such as "2" is refused, and so is the null that invoice_line_json writes for a quantity that is
// not finite.
core::Result<double> as_line_quantity(const core::Json& value) {
  if (!value.is_number()) return std::unexpected(core::fields_error());
  return value.get<double>();
}

constexpr auto as_tax_class_word = core::as_word<core::TaxClass, core::kTaxClassWords>;

core::Status refuse_line(std::string_view message) {
  return std::unexpected(core::invalid_input(message));
}

// An absent text is never too long, so callers can pass optional fields without testing them
// first.
bool line_text_longer_than(const std::optional<std::string>& text, std::size_t bytes) {
  return text && text->size() > bytes;
}

// The order of these checks decides which message a line with several faults gets. Length is
// measured before trimming, so a description of 4,097 spaces is refused as too long, while one of
// three spaces is refused as missing.
core::Status check_one_line(const InvoiceLineInput& line) {
  if (line.stock_unit_cost && *line.stock_unit_cost < 0) {
    return refuse_line("Enter a cost of zero or more");
  }
  if (line_text_longer_than(line.stock_override_note, kMostLineTextBytes) ||
      line_text_longer_than(line.unit, kMostUnitBytes) ||
      line_text_longer_than(line.batch_note, kMostLineTextBytes) ||
      line.description.size() > kMostLineTextBytes) {
    return refuse_line(core::kTextTooLong);
  }
  if (trim_white_space(line.description).empty()) return refuse_line("Describe each invoice line");
  // Quantity, price, rate and VAT class rules live in core and run last, on the same conversion
  // that check_invoice_lines prices from.
  return core::check_sale_line_pricing(classed_sale_line(line));
}

// The error from core::safe_amount passes through unchanged, so a stored total of
// 9,007,199,254,740,992 fails as INVALID_AMOUNT and not as a storage error like the other damaged
// columns.
core::Result<core::Amount> invoice_money_column(const RowMap& row, std::string_view column) {
  const std::int64_t value = TAVORO_TRY(row_int(row, column));
  return core::safe_amount(value);
}

// The parsed date serves only as a check and the text itself is kept. Valid ISO dates sort as text
// in calendar order, which the overdue comparison in read_invoice_row relies on. An impossible day
// such as 2025-02-30 is a storage error.
core::Result<std::string> invoice_date_column(const RowMap& row, std::string_view column) {
  const std::string_view text = TAVORO_TRY(row_str(row, column));
  if (!core::parse_iso_date(text)) return std::unexpected(core::storage_error());
  return std::string(text);
}

// Only these two statuses can owe money or be overdue. A draft, paid or void invoice reports 0 and
// false whatever its amounts say.
bool is_open_status(InvoiceStatus status) {
  return status == InvoiceStatus::Issued || status == InvoiceStatus::PartiallyPaid;
}

// The cast on the first operand makes the whole subtraction run in core::Wide. Payments and
// credits beyond the total count as nothing owed: 1,000 less 300 paid and 200 credited leaves 500,
// but 1,000 less 900 and 200 is -100 and gives 0.
core::Amount still_owed(const Invoice& invoice) {
  const core::Wide left =
      static_cast<core::Wide>(invoice.total) - invoice.amount_paid - invoice.credited;
  return left > 0 ? static_cast<core::Amount>(left) : 0;
}

}  // namespace

// The order here is also the order of values in the array form of a line, and read_whole_record
// compares an array's size with the number of fields, so adding or moving a field changes which
// arrays read. The function has to be defined above as_invoice_line, because that template
// evaluates it at compile time.
constexpr auto record_fields(core::RecordTag<InvoiceLineInput>) {
  using R = InvoiceLineInput;
  return core::list_fields(
      core::member<&R::dims, core::as_record<core::Dims>>("dims", core::Presence::Optional),
      core::member<&R::item_id, core::as_text>("itemId"),
      core::member<&R::unit, core::as_text>("unit"),
      core::member<&R::stock_override_note, core::as_text>("stockOverrideNote"),
      core::member<&R::stock_unit_cost, core::as_amount>("stockUnitCost"),
      core::member<&R::confirm_oversell, core::as_bool>("confirmOversell"),
      core::member<&R::description, core::as_text>("description"),
      core::member<&R::quantity, as_line_quantity>("quantity"),
      core::member<&R::unit_price, core::as_amount>("unitPrice"),
      core::member<&R::tax_rate_bps, core::as_int<std::int32_t>>("taxRateBps"),
      core::member<&R::tax_class, as_tax_class_word>("taxClass"),
      core::member<&R::price_includes_vat, core::as_bool>("priceIncludesVat"),
      core::member<&R::discount, core::as_amount>("discount"),
      core::member<&R::batch_id, core::as_text>("batchId"),
      core::member<&R::batch_note, core::as_text>("batchNote"));
}

std::string_view invoice_status_word(InvoiceStatus status) {
  return core::enum_word(kInvoiceStatusWords, status);
}

core::Result<InvoiceLineInput> as_invoice_line(const core::Json& value) {
  return read_whole_record<InvoiceLineInput>(value);
}

core::Result<std::vector<InvoiceLineInput>> read_invoice_line_inputs(const core::Json& argument) {
  return core::read_checked_value<core::as_list<as_invoice_line>>(argument);
}

// An empty array reads as no lines, since counting them is left to check_invoice_lines.
core::Result<std::vector<InvoiceLineInput>> read_invoice_lines(std::string_view text) {
  // A repeated key makes the text unreadable instead of letting one of its values win silently.
  const auto parsed = core::parse_json_refusing_duplicates(text);
  if (!parsed || !parsed->is_array()) return std::unexpected(core::storage_error());
  std::vector<InvoiceLineInput> lines;
  lines.reserve(parsed->size());
  for (const core::Json& item : *parsed) {
    auto line = as_invoice_line(item);
    // The reader's own error would blame the caller's input, but this text came from the database,
    // so it is replaced by a storage error.
    if (!line) return std::unexpected(core::storage_error());
    lines.push_back(std::move(*line));
  }
  return lines;
}

// Keys are assigned in the order they are stored, and the tests compare the dumped text, so moving
// an assignment changes the stored form. An optional field without a value leaves its key out and
// is not written as null.
core::Json invoice_line_json(const InvoiceLineInput& line) {
  core::Json json = core::Json::object();
  json["dims"] = core::serialize_dims(line.dims);
  if (line.item_id) json["itemId"] = *line.item_id;
  if (line.unit) json["unit"] = *line.unit;
  if (line.stock_override_note) json["stockOverrideNote"] = *line.stock_override_note;
  if (line.stock_unit_cost) json["stockUnitCost"] = *line.stock_unit_cost;
  if (line.confirm_oversell) json["confirmOversell"] = *line.confirm_oversell;
  json["description"] = line.description;
  // JSON has no number for NaN or infinity, so these are set to null before the whole-number
  // branch can try to cast them.
  if (!std::isfinite(line.quantity)) {
    json["quantity"] = nullptr;
  } else if (std::trunc(line.quantity) == line.quantity &&
             std::fabs(line.quantity) < kExactWholeQuantity) {
    // A whole quantity held as a double is written as 1 and not 1.0, while 2.5 takes the branch
    // below. The bound tested above keeps this cast exact and well inside the 64-bit range.
    json["quantity"] = static_cast<std::int64_t>(line.quantity);
  } else {
    json["quantity"] = line.quantity;
  }
  json["unitPrice"] = line.unit_price;
  json["taxRateBps"] = line.tax_rate_bps;
  if (line.tax_class) json["taxClass"] = core::tax_class_word(*line.tax_class);
  if (line.price_includes_vat) json["priceIncludesVat"] = *line.price_includes_vat;
  if (line.discount) json["discount"] = *line.discount;
  if (line.batch_id) json["batchId"] = *line.batch_id;
  if (line.batch_note) json["batchNote"] = *line.batch_note;
  return json;
}

core::Json invoice_lines_json(std::span<const InvoiceLineInput> lines) {
  core::Json json = core::Json::array();
  for (const InvoiceLineInput& line : lines) json.push_back(invoice_line_json(line));
  return json;
}

// A missing priceIncludesVat prices the same as false, although the stored form keeps the two
// apart by leaving the key out.
core::ClassedSaleLine classed_sale_line(const InvoiceLineInput& line) {
  return core::ClassedSaleLine{
      core::SaleLinePricing{line.quantity, line.unit_price, line.discount, line.tax_rate_bps,
                            line.price_includes_vat.value_or(false)},
      line.tax_class};
}

// The count is tested before any line is looked at, and each line passes its rules before it is
// priced. The first refusal ends the loop, so a later line's fault is not reported until the
// earlier one is put right.
core::Result<DocumentTotals> check_invoice_lines(std::span<const InvoiceLineInput> lines) {
  if (lines.empty() || lines.size() > kMostInvoiceLines) {
    return std::unexpected(
        core::invalid_input("An invoice needs at least one line, and at most 1,000 lines"));
  }
  core::SaleTotalsSum sum;
  for (const InvoiceLineInput& line : lines) {
    TAVORO_TRY(check_one_line(line));
    const core::SaleLineAmounts amounts =
        TAVORO_TRY(core::compute_sale_line(classed_sale_line(line).pricing));
    TAVORO_TRY(sum.add(amounts));
  }
  const DocumentTotals totals = TAVORO_TRY(sum.totals());
  // A line priced at 0 passes the line rules, so it can stand beside a priced one. Only a document
  // whose lines together come to less than one minor unit is refused.
  if (totals.total < 1) {
    return std::unexpected(core::invalid_input("The invoice total must be more than zero"));
  }
  return totals;
}

// Columns are looked up by name, and the first one that fails to read fails the whole invoice.
// Amounts are taken as stored and are not worked out again from the lines.
core::Result<Invoice> read_invoice_row(const RowMap& row, std::string_view today) {
  Invoice invoice;
  invoice.dims.branch = TAVORO_TRY(row_text(row, "branch_id"));
  invoice.dims.department = TAVORO_TRY(row_text(row, "department_id"));
  invoice.dims.project = TAVORO_TRY(row_text(row, "project_id"));
  invoice.id = TAVORO_TRY(row_str(row, "id"));
  invoice.number = TAVORO_TRY(row_str(row, "number"));
  invoice.contact_id = TAVORO_TRY(row_str(row, "contact_id"));
  invoice.customer_name = TAVORO_TRY(row_str(row, "customer_name"));
  invoice.issue_date = TAVORO_TRY(invoice_date_column(row, "issue_date"));
  invoice.due_date = TAVORO_TRY(invoice_date_column(row, "due_date"));
  const std::string_view status = TAVORO_TRY(row_str(row, "status"));
  // A status word outside kInvoiceStatusWords, such as "sent", is refused instead of falling back
  // to a default.
  const auto status_value = core::parse_enum_word<InvoiceStatus>(kInvoiceStatusWords, status);
  if (!status_value) return std::unexpected(core::storage_error());
  invoice.status = *status_value;
  const std::string_view lines_text = TAVORO_TRY(row_str(row, "lines_json"));
  invoice.lines = TAVORO_TRY(read_invoice_lines(lines_text));
  invoice.subtotal = TAVORO_TRY(invoice_money_column(row, "subtotal"));
  invoice.tax = TAVORO_TRY(invoice_money_column(row, "tax"));
  invoice.total = TAVORO_TRY(invoice_money_column(row, "total"));
  invoice.amount_paid = TAVORO_TRY(invoice_money_column(row, "amount_paid"));
  invoice.credited = TAVORO_TRY(invoice_money_column(row, "credited"));
  invoice.entry_id = TAVORO_TRY(row_text(row, "entry_id"));
  invoice.void_reason = TAVORO_TRY(row_text(row, "void_reason"));
  invoice.issued_at = TAVORO_TRY(row_text(row, "issued_at"));
  invoice.notes = TAVORO_TRY(row_text(row, "notes"));
  const std::optional<std::string> etims_text = TAVORO_TRY(row_text(row, "etims_json"));
  // A null column leaves etims empty, while text that does not read fails the row.
  if (etims_text) invoice.etims = TAVORO_TRY(read_etims_signed(*etims_text));
  invoice.recurring_id = TAVORO_TRY(row_text(row, "recurring_id"));
  invoice.external_ref = TAVORO_TRY(row_text(row, "external_ref"));
  invoice.sales_rep_id = TAVORO_TRY(row_text(row, "sales_rep_id"));
  // This has to come after the status and the money columns, which it reads. An invoice that is
  // not open keeps the struct defaults of 0 and false.
  if (is_open_status(invoice.status)) {
    invoice.outstanding = still_owed(invoice);
    // The due day itself is not overdue: an invoice due 2025-03-01 is on time that day and overdue
    // on 2025-03-02. The day must be in the same ISO form for the text comparison to hold.
    invoice.overdue = invoice.due_date < today;
  }
  return invoice;
}

// The amount is the new sum paid, not an addition to the old one. It is set before still_owed
// runs, because that reads it back from the invoice: with a total of 1,000 and 200 credited,
// passing 300 leaves 500 outstanding.
void set_invoice_paid(Invoice& invoice, core::Amount amount_paid, InvoiceStatus status) {
  invoice.amount_paid = amount_paid;
  invoice.status = status;
  if (is_open_status(status)) {
    invoice.outstanding = still_owed(invoice);
  } else {
    invoice.outstanding = 0;
    invoice.overdue = false;
  }
}

core::Json serialize_invoice(const Invoice& invoice) {
  core::Json json = core::Json::object();
  json["dims"] = core::serialize_dims(invoice.dims);
  json["id"] = invoice.id;
  json["number"] = invoice.number;
  json["contactId"] = invoice.contact_id;
  json["customerName"] = invoice.customer_name;
  json["issueDate"] = invoice.issue_date;
  json["dueDate"] = invoice.due_date;
  json["status"] = invoice_status_word(invoice.status);
  json["lines"] = invoice_lines_json(invoice.lines);
  json["subtotal"] = invoice.subtotal;
  json["tax"] = invoice.tax;
  json["total"] = invoice.total;
  json["amountPaid"] = invoice.amount_paid;
  json["credited"] = invoice.credited;
  json["outstanding"] = invoice.outstanding;
  json["overdue"] = invoice.overdue;
  json["entryId"] = core::optional_json(invoice.entry_id);
  json["voidReason"] = core::optional_json(invoice.void_reason);
  json["issuedAt"] = core::optional_json(invoice.issued_at);
  json["notes"] = core::optional_json(invoice.notes);
  json["etims"] = serialize_etims_signed(invoice.etims);
  json["recurringId"] = core::optional_json(invoice.recurring_id);
  // This key disappears when there is no value, whereas the other optional fields always keep
  // theirs.
  if (invoice.external_ref) json["externalRef"] = *invoice.external_ref;
  json["salesRepId"] = core::optional_json(invoice.sales_rep_id);
  return json;
}

// No matching row is a success holding an empty optional, so callers can tell a missing invoice
// from a failed query or a damaged row.
core::Result<std::optional<Invoice>> find_invoice(BooksContext& books, std::string_view id,
                                                  std::optional<std::string_view> today) {
  const auto row = TAVORO_TRY(
      query_first_row(books.connection, "SELECT * FROM invoices WHERE id=?", {std::string(id)}));
  if (!row) return std::optional<Invoice>();
  std::string day;
  if (today) {
    day = *today;
  } else {
    // The books' own day is fetched only when the caller gave none and a row was found, so a
    // missing id costs no second lookup.
    day = TAVORO_TRY(books_today(books));
  }
  Invoice invoice = TAVORO_TRY(read_invoice_row(*row, day));
  return std::optional<Invoice>(std::move(invoice));
}

core::Result<Invoice> get_invoice(BooksContext& books, std::string_view id,
                                  std::optional<std::string_view> today) {
  std::optional<Invoice> invoice = TAVORO_TRY(find_invoice(books, id, today));
  if (!invoice) return std::unexpected(core::invalid_input(kInvoiceNotFound));
  return std::move(*invoice);
}

// Amount and date go through the same helpers as an invoice's columns, so damaged values give the
// same errors. Only the reference and the reversal entry are optional here.
core::Result<InvoicePayment> read_invoice_payment_row(const RowMap& row) {
  InvoicePayment payment;
  payment.id = TAVORO_TRY(row_str(row, "id"));
  payment.invoice_id = TAVORO_TRY(row_str(row, "invoice_id"));
  payment.entry_id = TAVORO_TRY(row_str(row, "entry_id"));
  payment.amount = TAVORO_TRY(invoice_money_column(row, "amount"));
  payment.date = TAVORO_TRY(invoice_date_column(row, "date"));
  payment.money_account_id = TAVORO_TRY(row_str(row, "money_account_id"));
  payment.reference = TAVORO_TRY(row_text(row, "reference"));
  payment.reversal_entry_id = TAVORO_TRY(row_text(row, "reversal_entry_id"));
  return payment;
}

core::Json serialize_invoice_payment(const InvoicePayment& payment) {
  core::Json json = core::Json::object();
  json["id"] = payment.id;
  json["invoiceId"] = payment.invoice_id;
  json["entryId"] = payment.entry_id;
  json["amount"] = payment.amount;
  json["date"] = payment.date;
  json["moneyAccountId"] = payment.money_account_id;
  json["reference"] = core::optional_json(payment.reference);
  json["reversalEntryId"] = core::optional_json(payment.reversal_entry_id);
  return json;
}

}  // namespace tavoro::db
