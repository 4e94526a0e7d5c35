/*
 * Carries out the quote methods in two layers. A command reads its JSON arguments first, so a
 * malformed call is refused before a transaction opens. It then runs one operation inside
 * write_transaction and, except for a delete, answers from a fresh read once the write has
 * returned. An operation finds the quote, applies the refusals that depend on its invoice, and
 * leaves the customer, line and amount rules to the invoice preparation. Its statement on the
 * quotes table comes last, after everything that can refuse the change.
 */
#include "db/sales/quotes/quotes.hpp"

#include <nlohmann/json.hpp>

#include "core/result.hpp"
#include "db/base/arg_readers.hpp"
#include "db/base/store.hpp"
#include "db/base/write_transaction.hpp"
#include "db/books/company/books_today.hpp"
#include "db/sales/invoices/create_invoice.hpp"

namespace tavoro::db {
namespace {

// Always fails. Callers wrap it in TAVORO_TRY, which returns the error from the function they are
// in, so it serves functions answering a Status and those answering a Result alike.
core::Status refuse_quote(std::string_view message) {
  return std::unexpected(core::invalid_input(message));
}

// The checks of a quote's own fields that need nothing from the books.
core::Status check_quote_fields(const QuoteInput& input) {
  // Lines are checked before dates, so a quote wrong in both is refused for its lines.
  if (input.lines.empty()) TAVORO_TRY(refuse_quote("A quote needs at least one line"));
  // Dates in YYYY-MM-DD form sort as text in calendar order, so "2025-02-28" is below "2025-03-01"
  // and is refused. Equal dates pass: a quote may expire on the day it is issued.
  if (input.expiry_date < input.issue_date) {
    TAVORO_TRY(refuse_quote("The quote cannot expire before its date"));
  }
  return {};
}

// A quote obeys the invoice rules: it is prepared as a draft invoice falling
// due on its expiry date.
core::Result<PreparedInvoice> prepare_quote(BooksContext& books, const QuoteInput& input) {
  InvoiceInput invoice;
  invoice.dims = input.dims;
  invoice.customer_name = input.customer_name;
  invoice.contact_id = input.contact_id;
  invoice.issue_date = input.issue_date;
  // The expiry travels as the due date, so insert_quote and update_quote take it back from
  // prepared.due_date when they fill expiry_date.
  invoice.due_date = input.expiry_date;
  invoice.lines = input.lines;
  invoice.notes = input.notes;
  invoice.draft = true;
  invoice.sales_rep_id = input.sales_rep_id;
  return prepare_invoice(books, invoice);
}

// The quote as the write found it, refused while its invoice stands.
core::Result<Quote> free_quote(BooksContext& books, std::string_view id) {
  // Called inside the write transaction, so the invoice link is judged as the books stand at the
  // write, not as an earlier read showed it.
  Quote quote = TAVORO_TRY(get_quote(books, id));
  TAVORO_TRY(check_quote_not_invoiced(quote));
  return quote;
}

// Reads the quote back instead of echoing the input, so the answer shows the prepared values and
// the status as read. An update stored as sent can therefore answer expired.
core::Result<core::Json> answer_quote(BooksContext& books, std::string_view id) {
  const Quote quote = TAVORO_TRY(get_quote(books, id));
  return serialize_quote(quote);
}

core::Result<core::Json> list_quotes_command(BooksContext& books, std::string_view,
                                             std::span<const core::Json> args) {
  const QuoteListOptions options = TAVORO_TRY(read_quote_list_options(argument_at(args, 0)));
  std::string today;
  if (options.today) {
    today = *options.today;
  } else {
    // The day is settled once for the whole list, so midnight passing during the read cannot judge
    // two quotes on different days.
    today = TAVORO_TRY(books_today(books));
  }
  const std::vector<Quote> quotes = TAVORO_TRY(list_quotes(books, today, options.ids));
  core::Json list = core::Json::array();
  for (const Quote& quote : quotes) list.push_back(serialize_quote(quote));
  return list;
}

core::Result<core::Json> get_quote_command(BooksContext& books, std::string_view,
                                           std::span<const core::Json> args) {
  const std::string id = TAVORO_TRY(parse_id_arg(argument_at(args, 0)));
  const std::optional<std::string> today = TAVORO_TRY(read_quote_today(argument_at(args, 1)));
  const std::optional<Quote> quote = TAVORO_TRY(find_quote(books, id, today));
  // A missing quote is answered with null here, while the operations that go through get_quote
  // refuse it.
  if (!quote) return core::Json(nullptr);
  return serialize_quote(*quote);
}

core::Result<core::Json> create_quote_command(BooksContext& books, std::string_view,
                                              std::span<const core::Json> args) {
  const QuoteInput input = TAVORO_TRY(read_quote_input(argument_at(args, 0)));
  std::string id;
  const WriteBody body = [&](BooksContext& inner) -> core::Status {
    // A WriteBody returns only a Status, so the new id leaves through the captured variable and is
    // used once the transaction has succeeded.
    id = TAVORO_TRY(insert_quote(inner, input));
    return {};
  };
  TAVORO_TRY(write_transaction(books, body));
  return answer_quote(books, id);
}

core::Result<core::Json> update_quote_command(BooksContext& books, std::string_view,
                                              std::span<const core::Json> args) {
  const std::string id = TAVORO_TRY(parse_id_arg(argument_at(args, 0)));
  const QuoteInput input = TAVORO_TRY(read_quote_input(argument_at(args, 1)));
  const WriteBody body = [&](BooksContext& inner) { return update_quote(inner, id, input); };
  TAVORO_TRY(write_transaction(books, body));
  return answer_quote(books, id);
}

core::Result<core::Json> set_quote_status_command(BooksContext& books, std::string_view,
                                                  std::span<const core::Json> args) {
  const std::string id = TAVORO_TRY(parse_id_arg(argument_at(args, 0)));
  const QuoteStatus status = TAVORO_TRY(read_quote_status(argument_at(args, 1)));
  const WriteBody body = [&](BooksContext& inner) { return set_quote_status(inner, id, status); };
  TAVORO_TRY(write_transaction(books, body));
  return answer_quote(books, id);
}

core::Result<core::Json> delete_quote_command(BooksContext& books, std::string_view,
                                              std::span<const core::Json> args) {
  const std::string id = TAVORO_TRY(parse_id_arg(argument_at(args, 0)));
  const WriteBody body = [&](BooksContext& inner) { return delete_quote(inner, id); };
  TAVORO_TRY(write_transaction(books, body));
  // The row is gone, so there is nothing to read back and the answer is null.
  return core::Json(nullptr);
}

core::Result<core::Json> convert_quote_command(BooksContext& books, std::string_view,
                                               std::span<const core::Json> args) {
  const std::string id = TAVORO_TRY(parse_id_arg(argument_at(args, 0)));
  const ConvertQuoteOptions options = TAVORO_TRY(read_convert_quote_options(argument_at(args, 1)));
  std::string invoice_id;
  const WriteBody body = [&](BooksContext& inner) -> core::Status {
    const Invoice invoice = TAVORO_TRY(convert_quote(inner, id, options));
    invoice_id = invoice.id;
    return {};
  };
  TAVORO_TRY(write_transaction(books, body));
  // Only the id is kept from the transaction; the invoice is read again so the answer is what the
  // books now hold.
  const Invoice invoice = TAVORO_TRY(get_invoice(books, invoice_id));
  return serialize_invoice(invoice);
}

}  // namespace

core::Result<std::string> insert_quote(BooksContext& books, const QuoteInput& input) {
  TAVORO_TRY(check_quote_fields(input));
  const QuoteStatus status = input.status.value_or(QuoteStatus::Draft);
  // Only these two states can begin a quote. Accepted, declined and expired are refused here,
  // before the customer and the amounts are looked at.
  if (status != QuoteStatus::Draft && status != QuoteStatus::Sent) {
    TAVORO_TRY(refuse_quote("Save a new quote as draft or sent"));
  }
  const PreparedInvoice prepared = TAVORO_TRY(prepare_quote(books, input));
  const std::string id = TAVORO_TRY(new_id(books));
  // Drawn after the field, status and preparation checks, so a quote refused by them does not
  // reach the number sequence.
  const std::string number = TAVORO_TRY(next_sales_number(books, kQuoteNumbering));
  const std::string now = TAVORO_TRY(clock_now_text(books));
  const std::string lines = TAVORO_TRY(compact_json_text(invoice_lines_json(prepared.lines)));
  // Values bind by position, so the list must keep the order of the eighteen columns. They come
  // from the prepared invoice, not the input, and both timestamps take the same reading of the
  // clock.
  TAVORO_TRY(sql_execute(
      books.connection,
      "INSERT INTO quotes(sales_rep_id,branch_id,department_id,project_id,id,number,contact_id,"
      "customer_name,issue_date,expiry_date,status,lines_json,subtotal,tax,total,notes,"
      "created_at,updated_at) VALUES(?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?)",
      {sql_optional_text(prepared.sales_rep_id), sql_optional_text(prepared.dims.branch),
       sql_optional_text(prepared.dims.department), sql_optional_text(prepared.dims.project), id,
       number, prepared.contact_id, prepared.customer_name, prepared.issue_date, prepared.due_date,
       std::string(quote_status_word(status)), lines, prepared.totals.subtotal, prepared.totals.tax,
       prepared.totals.total, sql_optional_text(prepared.notes), now, now}));
  return id;
}

core::Status update_quote(BooksContext& books, std::string_view id, const QuoteInput& input) {
  // Comes before the field checks, so a missing or invoiced quote is refused for that even when
  // the new fields are wrong too.
  const Quote quote = TAVORO_TRY(free_quote(books, id));
  TAVORO_TRY(check_quote_fields(input));
  // An expired quote is stored back as sent; storing expired itself is left to
  // the table's check to refuse.
  const QuoteStatus status = input.status.value_or(stored_quote_status(quote));
  const PreparedInvoice prepared = TAVORO_TRY(prepare_quote(books, input));
  const std::string now = TAVORO_TRY(clock_now_text(books));
  const std::string lines = TAVORO_TRY(compact_json_text(invoice_lines_json(prepared.lines)));
  // The number, created_at and invoice_id are not in this statement, so an edit keeps them,
  // including the link to an invoice that has since been voided.
  TAVORO_TRY(sql_execute(
      books.connection,
      "UPDATE quotes SET sales_rep_id=?,branch_id=?,department_id=?,project_id=?,contact_id=?,"
      "customer_name=?,issue_date=?,expiry_date=?,status=?,lines_json=?,subtotal=?,tax=?,"
      "total=?,notes=?,updated_at=? WHERE id=?",
      {sql_optional_text(prepared.sales_rep_id), sql_optional_text(prepared.dims.branch),
       sql_optional_text(prepared.dims.department), sql_optional_text(prepared.dims.project),
       prepared.contact_id, prepared.customer_name, prepared.issue_date, prepared.due_date,
       std::string(quote_status_word(status)), lines, prepared.totals.subtotal, prepared.totals.tax,
       prepared.totals.total, sql_optional_text(prepared.notes), now, std::string(id)}));
  return {};
}

core::Status set_quote_status(BooksContext& books, std::string_view id, QuoteStatus status) {
  const Quote quote = TAVORO_TRY(get_quote(books, id));
  // Accepted is let through because conversion has already put the quote in that state; setting it
  // again changes only updated_at. Another state would contradict the standing invoice.
  if (status != QuoteStatus::Accepted) TAVORO_TRY(check_quote_not_invoiced(quote));
  const std::string now = TAVORO_TRY(clock_now_text(books));
  TAVORO_TRY(sql_execute(books.connection, "UPDATE quotes SET status=?,updated_at=? WHERE id=?",
                         {std::string(quote_status_word(status)), now, std::string(id)}));
  return {};
}

core::Status delete_quote(BooksContext& books, std::string_view id) {
  // Called for its refusals alone: without it, deleting an unknown id would succeed while removing
  // nothing.
  TAVORO_TRY(free_quote(books, id));
  TAVORO_TRY(sql_execute(books.connection, "DELETE FROM quotes WHERE id=?", {std::string(id)}));
  return {};
}

core::Result<Invoice> convert_quote(BooksContext& books, std::string_view id,
                                    const ConvertQuoteOptions& options) {
  // The quote's own state is not looked at, so a draft converts as well as a sent quote. Only a
  // standing invoice stops it here, which keeps one quote from having two live invoices.
  const Quote quote = TAVORO_TRY(free_quote(books, id));
  InvoiceInput input;
  input.dims = quote.dims;
  input.contact_id = quote.contact_id;
  input.customer_name = quote.customer_name;
  input.issue_date = options.today;
  // Counted from the conversion day, not from the quote's expiry: 2025-05-10 with 30 days falls
  // due on 2025-06-09, and without due_days on 2025-05-24.
  input.due_date = TAVORO_TRY(converted_quote_due_date(options.today, options.due_days));
  input.lines = quote.lines;
  input.notes = quote.notes;
  input.draft = true;
  input.sales_rep_id = quote.sales_rep_id;
  // The stored lines pass through the invoice preparation again, so the rules are applied as the
  // books stand now, not as they stood when the quote was saved.
  const PreparedInvoice prepared = TAVORO_TRY(prepare_invoice(books, input));
  Invoice invoice = TAVORO_TRY(insert_invoice(books, prepared, true));
  const std::string now = TAVORO_TRY(clock_now_text(books));
  // Shares the transaction with the invoice insert, so neither is kept without the other. After a
  // void, the new invoice's id replaces the old one, and the quote is frozen again.
  TAVORO_TRY(sql_execute(books.connection,
                         "UPDATE quotes SET status='accepted',invoice_id=?,updated_at=? WHERE id=?",
                         {invoice.id, now, std::string(id)}));
  return invoice;
}

BindingTable quote_bindings() {
  // Static, so the array outlives the call and the returned table can refer to it.
  static constexpr MethodBinding kBindings[] = {
      {"listQuotes", list_quotes_command},          {"getQuote", get_quote_command},
      {"createQuote", create_quote_command},        {"updateQuote", update_quote_command},
      {"setQuoteStatus", set_quote_status_command}, {"deleteQuote", delete_quote_command},
      {"convertQuote", convert_quote_command},
  };
  return kBindings;
}

}  // namespace tavoro::db
