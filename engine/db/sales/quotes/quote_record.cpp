/*
 * Reads quotes from JSON arguments and database rows, and writes them back out as JSON. Arguments
 * pass through record_fields tables that tie JSON names to members and readers. Stored quotes come
 * through one shared select joined to invoices, and read_quote_row turns each row into a Quote for
 * list_quotes and find_quote. Two things are worked out at read time rather than taken as stored:
 * whether a sent quote has expired by the given day, and whether its invoice link still counts.
 */
#include "db/sales/quotes/quote_record.hpp"

#include <algorithm>
#include <nlohmann/json.hpp>

#include "core/arg_record.hpp"
#include "core/command_input.hpp"
#include "core/dates.hpp"
#include "core/enum_words.hpp"
#include "core/optional_json.hpp"
#include "core/result.hpp"
#include "db/base/input_records.hpp"
#include "db/base/named_rows.hpp"
#include "db/books/company/books_today.hpp"

namespace tavoro::db {
namespace {

// Used when a conversion names no due days. The larger figure below caps whatever is asked for.
constexpr std::uint32_t kQuoteDefaultDueDays = 14;
constexpr std::uint32_t kQuoteMostDueDays = 365;

// The join gives each quote the number and status of the invoice it became, so
// a void invoice can be told apart from a standing one.
constexpr std::string_view kQuoteReadSql =
    "SELECT q.*,i.number AS invoice_number,i.status AS invoice_status FROM quotes q "
    "LEFT JOIN invoices i ON i.id=q.invoice_id";

core::Result<QuoteStatus> as_quote_status_word(const core::Json& value) {
  // The type test must come first: get_ref throws on a value that is not a string, while bad input
  // here has to come back as a fields error. An unknown word gives that same error.
  if (!value.is_string()) return std::unexpected(core::fields_error());
  const auto status =
      core::parse_enum_word<QuoteStatus>(kQuoteStatusWords, value.get_ref<const std::string&>());
  if (!status) return std::unexpected(core::fields_error());
  return *status;
}

core::Result<std::string> quote_date_column(const RowMap& row, std::string_view column) {
  const std::string_view text = TAVORO_TRY(row_str(row, column));
  // A malformed date in the database is reported as a storage error, since the caller's input is
  // not to blame. The check also lets read_quote_row compare the expiry date as text.
  if (!core::parse_iso_date(text)) return std::unexpected(core::storage_error());
  return std::string(text);
}

core::Result<core::Amount> quote_money_column(const RowMap& row, std::string_view column) {
  const std::int64_t value = TAVORO_TRY(row_int(row, column));
  return core::safe_amount(value);
}

}  // namespace

// The day a quote read judges expiry on.
struct QuoteTodayOptions {
  std::optional<std::string> today;
};

// Overloads of record_fields are told apart by the record type in the tag. Each entry binds a
// member to its JSON name and to the reader that checks its value, so a new member has to be
// listed here to be read.
constexpr auto record_fields(core::RecordTag<QuoteListOptions>) {
  return core::list_fields(core::member<&QuoteListOptions::today, core::as_date>("today"),
                           core::member<&QuoteListOptions::ids, core::as_text_list>("ids"));
}

constexpr auto record_fields(core::RecordTag<QuoteInput>) {
  using R = QuoteInput;
  // dims is the one field marked optional explicitly; the others take the default presence. Status
  // goes through the local word reader, so a word outside the table is refused with the rest of
  // the input.
  return core::list_fields(
      core::member<&R::dims, core::as_record<core::Dims>>("dims", core::Presence::Optional),
      core::member<&R::customer_name, core::as_text>("customerName"),
      core::member<&R::contact_id, core::as_identifier>("contactId"),
      core::member<&R::issue_date, core::as_date>("issueDate"),
      core::member<&R::expiry_date, core::as_date>("expiryDate"),
      core::member<&R::lines, core::as_list<as_invoice_line>>("lines"),
      core::member<&R::notes, core::as_text>("notes"),
      core::member<&R::status, as_quote_status_word>("status"),
      core::member<&R::sales_rep_id, core::as_identifier>("salesRepId"));
}

constexpr auto record_fields(core::RecordTag<ConvertQuoteOptions>) {
  using R = ConvertQuoteOptions;
  // dueDays is read as an unsigned 32-bit number and is not capped here. The cap is applied in
  // converted_quote_due_date.
  return core::list_fields(core::member<&R::today, core::as_date>("today"),
                           core::member<&R::due_days, core::as_int<std::uint32_t>>("dueDays"));
}

constexpr auto record_fields(core::RecordTag<QuoteTodayOptions>) {
  return core::list_fields(core::member<&QuoteTodayOptions::today, core::as_date>("today"));
}

// The list form names every field, as the invoice readers' does; the input
// check's own errors come first.
template <class Record>
core::Result<Record> read_quote_record(const core::Json& argument) {
  return core::read_checked_value<read_whole_record<Record>>(argument);
}

std::string_view quote_status_word(QuoteStatus status) {
  return core::enum_word(kQuoteStatusWords, status);
}

core::Result<QuoteInput> read_quote_input(const core::Json& argument) {
  return read_quote_record<QuoteInput>(argument);
}

core::Result<QuoteStatus> read_quote_status(const core::Json& argument) {
  return core::read_checked_value<as_quote_status_word>(argument);
}

core::Result<ConvertQuoteOptions> read_convert_quote_options(const core::Json& argument) {
  return read_quote_record<ConvertQuoteOptions>(argument);
}

core::Result<std::optional<std::string>> read_quote_today(const core::Json& argument) {
  // A null argument is a valid way to name no day and gives an empty optional. Anything else must
  // read as a record.
  if (argument.is_null()) return std::optional<std::string>();
  const QuoteTodayOptions options = TAVORO_TRY(read_quote_record<QuoteTodayOptions>(argument));
  return options.today;
}

core::Result<QuoteListOptions> read_quote_list_options(const core::Json& argument) {
  // Null stands for default options, so listing can be called without naming a day or ids.
  if (argument.is_null()) return QuoteListOptions{};
  return read_quote_record<QuoteListOptions>(argument);
}

core::Result<std::string> converted_quote_due_date(std::string_view today,
                                                   std::optional<std::uint32_t> due_days) {
  // No value gives 14 days, 400 is cut to 365 without an error, and 0 stays 0, making the invoice
  // due on the day itself.
  const std::uint32_t days = std::min(due_days.value_or(kQuoteDefaultDueDays), kQuoteMostDueDays);
  return core::add_days(today, days);
}

// Expired is a reading of a sent quote on a given day and must not reach the database, where
// read_quote_row would reject the row. Mapping it back to Sent keeps the stored word valid, and
// the expiry is worked out afresh on the next read.
QuoteStatus stored_quote_status(const Quote& quote) {
  return quote.status == QuoteStatus::Expired ? QuoteStatus::Sent : quote.status;
}

// Builds the quote from a row of the shared select, which must include the joined invoice columns.
// The first column that fails to read ends the whole read with its error. today must be an ISO
// date, because it is compared as text.
core::Result<Quote> read_quote_row(const RowMap& row, std::string_view today) {
  Quote quote;
  quote.dims.branch = TAVORO_TRY(row_text(row, "branch_id"));
  quote.dims.department = TAVORO_TRY(row_text(row, "department_id"));
  quote.dims.project = TAVORO_TRY(row_text(row, "project_id"));
  quote.id = TAVORO_TRY(row_str(row, "id"));
  quote.number = TAVORO_TRY(row_str(row, "number"));
  quote.contact_id = TAVORO_TRY(row_str(row, "contact_id"));
  quote.customer_name = TAVORO_TRY(row_str(row, "customer_name"));
  quote.issue_date = TAVORO_TRY(quote_date_column(row, "issue_date"));
  quote.expiry_date = TAVORO_TRY(quote_date_column(row, "expiry_date"));
  const std::string_view status_text = TAVORO_TRY(row_str(row, "status"));
  const auto status = core::parse_enum_word<QuoteStatus>(kQuoteStatusWords, status_text);
  // Expired is a known word but not a storable one, so finding it in a row is a storage error just
  // like an unknown word.
  if (!status || *status == QuoteStatus::Expired) return std::unexpected(core::storage_error());
  quote.status = *status;
  // The expiry day itself still counts as open: a quote expiring 2024-03-10 is sent on the 10th
  // and expired on the 11th. Other statuses, such as an accepted one, do not lapse.
  if (quote.status == QuoteStatus::Sent && quote.expiry_date < today) {
    quote.status = QuoteStatus::Expired;
  }
  const std::string_view lines_text = TAVORO_TRY(row_str(row, "lines_json"));
  quote.lines = TAVORO_TRY(read_invoice_lines(lines_text));
  quote.subtotal = TAVORO_TRY(quote_money_column(row, "subtotal"));
  quote.tax = TAVORO_TRY(quote_money_column(row, "tax"));
  quote.total = TAVORO_TRY(quote_money_column(row, "total"));
  quote.notes = TAVORO_TRY(row_text(row, "notes"));
  quote.sales_rep_id = TAVORO_TRY(row_text(row, "sales_rep_id"));
  const std::optional<std::string> invoice_id = TAVORO_TRY(row_text(row, "invoice_id"));
  const std::optional<std::string> invoice_status = TAVORO_TRY(row_text(row, "invoice_status"));
  // The link is kept when the joined invoice exists and is not void. Otherwise the quote reads as
  // not invoiced, so check_quote_not_invoiced lets it through and it is no longer tied to a voided
  // invoice.
  if (invoice_id && invoice_status && *invoice_status != invoice_status_word(InvoiceStatus::Void)) {
    quote.invoice_id = invoice_id;
    quote.invoice_number = TAVORO_TRY(row_text(row, "invoice_number"));
  }
  quote.created_at = TAVORO_TRY(row_str(row, "created_at"));
  quote.updated_at = TAVORO_TRY(row_str(row, "updated_at"));
  return quote;
}

core::Json serialize_quote(const Quote& quote) {
  core::Json json = core::Json::object();
  json["dims"] = core::serialize_dims(quote.dims);
  json["id"] = quote.id;
  json["number"] = quote.number;
  json["contactId"] = quote.contact_id;
  json["customerName"] = quote.customer_name;
  json["issueDate"] = quote.issue_date;
  json["expiryDate"] = quote.expiry_date;
  // This is the status as read, so a lapsed quote goes out as expired although its row says sent.
  json["status"] = quote_status_word(quote.status);
  json["lines"] = invoice_lines_json(quote.lines);
  json["subtotal"] = quote.subtotal;
  json["tax"] = quote.tax;
  json["total"] = quote.total;
  // Optional values go through optional_json, so their keys are written whether or not there is a
  // value.
  json["notes"] = core::optional_json(quote.notes);
  json["salesRepId"] = core::optional_json(quote.sales_rep_id);
  json["invoiceId"] = core::optional_json(quote.invoice_id);
  json["invoiceNumber"] = core::optional_json(quote.invoice_number);
  json["createdAt"] = quote.created_at;
  json["updatedAt"] = quote.updated_at;
  return json;
}

core::Result<std::vector<Quote>> list_quotes(BooksContext& books, std::string_view today,
                                             const std::optional<std::vector<std::string>>& ids) {
  std::string sql(kQuoteReadSql);
  std::vector<SqlValue> params;
  // The condition and its parameters are added together, before the ORDER BY. Without ids no
  // condition is added and all quotes are listed.
  if (ids) TAVORO_TRY(where_id_in(sql, params, "q.id", *ids));
  sql += " ORDER BY q.issue_date DESC,q.number DESC";
  const auto rows = TAVORO_TRY(query_all_rows(books.connection, sql, params));
  std::vector<Quote> quotes;
  quotes.reserve(rows.size());
  for (const RowMap& row : rows) {
    // One unreadable row fails the whole list with its error instead of being skipped.
    Quote quote = TAVORO_TRY(read_quote_row(row, today));
    quotes.push_back(std::move(quote));
  }
  return quotes;
}

core::Result<std::optional<Quote>> find_quote(BooksContext& books, std::string_view id,
                                              std::optional<std::string_view> today) {
  std::string sql(kQuoteReadSql);
  sql += " WHERE q.id=?";
  const auto row = TAVORO_TRY(query_first_row(books.connection, sql, {std::string(id)}));
  // No such quote is a success holding an empty optional, which keeps it apart from a failed
  // query. get_quote turns it into an error for callers that need the quote.
  if (!row) return std::optional<Quote>();
  std::string day;
  if (today) {
    day = std::string(*today);
  } else {
    // The books' own day is looked up when the caller gives none, and not before a row has been
    // found.
    day = TAVORO_TRY(books_today(books));
  }
  Quote quote = TAVORO_TRY(read_quote_row(*row, day));
  return std::optional<Quote>(std::move(quote));
}

core::Result<Quote> get_quote(BooksContext& books, std::string_view id) {
  std::optional<Quote> quote = TAVORO_TRY(find_quote(books, id));
  if (!quote) return std::unexpected(core::invalid_input(kQuoteNotFound));
  return std::move(*quote);
}

core::Status check_quote_not_invoiced(const Quote& quote) {
  // Relies on read_quote_row having dropped links to void invoices, so an id here means a standing
  // one. For invoice INV-0007 the message reads "This quote is already invoice INV-0007. Change
  // the invoice instead".
  if (!quote.invoice_id) return {};
  std::string message = "This quote is already invoice ";
  message += quote.invoice_number.value_or(std::string());
  message += ". Change the invoice instead";
  return std::unexpected(core::invalid_input(message));
}

}  // namespace tavoro::db
