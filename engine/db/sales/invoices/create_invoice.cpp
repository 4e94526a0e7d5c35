/*
 * Turns one JSON argument into a stored invoice. The command first answers a repeated external
 * reference with the invoice already made. Otherwise it prepares, inserts and, for a paid-now
 * sale, pays inside one write transaction, so a refusal at any of these steps undoes the steps
 * before it. Preparing settles dimensions, lines, customer and notes; inserting takes a number,
 * posts the journal entry and stock unless it is a draft, and stores the row and its audit record.
 * Both expect the caller's write to be open already.
 */
#include "db/sales/invoices/create_invoice.hpp"

#include <charconv>
#include <cstdio>
#include <limits>
#include <nlohmann/json.hpp>

#include "core/arg_record.hpp"
#include "core/result.hpp"
#include "db/approvals/document_dims.hpp"
#include "db/base/audit.hpp"
#include "db/base/external_ref.hpp"
#include "db/base/input_records.hpp"
#include "db/base/store.hpp"
#include "db/base/sync/sync_state.hpp"
#include "db/base/text_util.hpp"
#include "db/base/write_transaction.hpp"
#include "db/hr_links/employee_exists.hpp"
#include "db/sales/contacts/contacts.hpp"
#include "db/sales/documents/document_ids.hpp"
#include "db/sales/external_refs/external_ref_digest.hpp"
#include "db/sales_links/sales_links.hpp"

namespace tavoro::db {

namespace {

const AuditAction kAuditInvoiceDraft{"invoice.draft", kAuditOpen};
const AuditAction kAuditInvoiceIssue{"invoice.issue", kAuditOpen};

}  // namespace

constexpr auto record_fields(core::RecordTag<PaidNow>) {
  return core::list_fields(
      core::member<&PaidNow::money_account_id, core::as_identifier>("moneyAccountId"),
      core::member<&PaidNow::reference, core::as_text>("reference"));
}

constexpr auto record_fields(core::RecordTag<InvoiceInput>) {
  using R = InvoiceInput;
  // The order here is also the position of each value in the array form of the argument, so moving
  // or inserting a member changes what an array call means. Of the members that may be missing,
  // dims alone needs the mark for it, since its field is not a std::optional.
  return core::list_fields(
      core::member<&R::dims, core::as_record<core::Dims>>("dims", core::Presence::Optional),
      core::member<&R::customer_name, core::as_text>("customerName"),
      core::member<&R::contact_id, core::as_identifier>("contactId"),
      core::member<&R::issue_date, core::as_date>("issueDate"),
      core::member<&R::due_date, core::as_date>("dueDate"),
      core::member<&R::lines, core::as_list<as_invoice_line>>("lines"),
      core::member<&R::notes, core::as_text>("notes"),
      core::member<&R::draft, core::as_bool>("draft"),
      core::member<&R::paid_now, read_whole_record<PaidNow>>("paidNow"),
      core::member<&R::external_ref, core::as_text>("externalRef"),
      core::member<&R::sales_rep_id, core::as_identifier>("salesRepId"));
}

namespace {

// Counted in bytes, so text with multi-byte characters reaches it with fewer characters. 16,384
// passes and 16,385 is refused.
constexpr std::size_t kMostInvoiceNoteBytes = 16'384;
// A least width, not a greatest: counter 7 gives 0007, while 12345 keeps its five digits.
constexpr int kInvoiceNumberDigits = 4;

// Only builds the error. The caller has to pass it through TAVORO_TRY to leave its own function;
// calling this alone would refuse nothing.
core::Status refuse_invoice(std::string_view message) {
  return std::unexpected(core::invalid_input(message));
}

// The line's own dimensions, key by key, else the invoice's.
core::Dims line_dims_over(const core::Dims& line, const core::Dims& invoice) {
  // A line with branch MKT under an invoice with branch TOWN and project P gets MKT and P. A line
  // cannot ask for no project here, because an unset key takes the invoice's value.
  return core::Dims{line.branch ? line.branch : invoice.branch,
                    line.department ? line.department : invoice.department,
                    line.project ? line.project : invoice.project};
}

// A stored counter: decimal digits, perhaps after a plus sign, within 32 bits.
std::optional<std::uint32_t> read_sales_counter(std::string_view text) {
  // std::from_chars does not accept a plus sign, so one is dropped first; a second one fails the
  // parse.
  if (text.starts_with('+')) text.remove_prefix(1);
  if (text.empty()) return std::nullopt;
  std::uint32_t value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  // The whole text must be used up: "12a" parses as 12 but stops at the letter, and is refused.
  // 4294967296 is refused through the range error.
  if (error != std::errc() || end != text.data() + text.size()) return std::nullopt;
  return value;
}

std::string format_sales_number(const SalesNumbering& numbering, std::string_view series,
                                std::uint64_t counter) {
  std::string digits = std::to_string(counter);
  // The test also guards the unsigned subtraction below, which would wrap round for a counter of
  // more than four digits.
  if (digits.size() < kInvoiceNumberDigits) {
    digits.insert(0, kInvoiceNumberDigits - digits.size(), '0');
  }
  std::string number(numbering.prefix);
  number += '-';
  if (!series.empty()) number.append(series).append("-");
  return number + digits;
}

// What the digest is kept of: the invoice as read, so the object and array
// forms of one invoice, or an optional member given as null, are not told apart.
core::Json invoice_digest_argument(const InvoiceInput& input) {
  // Values go in as sent, before names and notes are trimmed or a walk-in name is filled in. An
  // absent optional adds no key but a false one does, so leaving draft out and sending draft false
  // give different arguments to the digest.
  core::Json read = {{"dims", core::serialize_dims(input.dims)},
                     {"issueDate", input.issue_date},
                     {"dueDate", input.due_date},
                     {"lines", invoice_lines_json(input.lines)}};
  if (input.customer_name) read["customerName"] = *input.customer_name;
  if (input.contact_id) read["contactId"] = *input.contact_id;
  if (input.notes) read["notes"] = *input.notes;
  if (input.draft) read["draft"] = *input.draft;
  if (input.paid_now) {
    core::Json paid_now = {{"moneyAccountId", input.paid_now->money_account_id}};
    if (input.paid_now->reference) paid_now["reference"] = *input.paid_now->reference;
    read["paidNow"] = std::move(paid_now);
  }
  if (input.external_ref) read["externalRef"] = *input.external_ref;
  if (input.sales_rep_id) read["salesRepId"] = *input.sales_rep_id;
  return read;
}

// The invoice already made with the reference, when its digest allows answering it.
core::Result<std::optional<std::string>> invoice_made_with(BooksContext& books,
                                                           const std::string& reference,
                                                           const std::string& digest) {
  const std::optional<std::string> id = TAVORO_TRY(invoice_id_by_external_ref(books, reference));
  // A reference not used yet has nothing to compare and gives an empty result. A used one whose
  // digest differs leaves with the kInvoiceRefTaken message.
  if (id) {
    TAVORO_TRY(check_external_ref_digest(books, "invoice", reference, digest, kInvoiceRefTaken));
  }
  return id;
}

core::Result<core::Json> create_invoice_command(BooksContext& books, std::string_view,
                                                std::span<const core::Json> args) {
  InvoiceInput input = TAVORO_TRY(read_invoice_input(argument_at(args, 0)));
  // The parsed form replaces the typed one before the digest and the look-up, so "  abc " and
  // "abc" count as one reference.
  input.external_ref = TAVORO_TRY(parse_external_ref(
      input.external_ref ? std::optional<std::string_view>(*input.external_ref) : std::nullopt));
  std::string digest;
  if (input.external_ref) {
    // Taken before name_paid_now_customer changes the input, so that a repeat of the same call
    // gives the same digest.
    digest = TAVORO_TRY(argument_digest(invoice_digest_argument(input)));
    const std::optional<std::string> first =
        TAVORO_TRY(invoice_made_with(books, *input.external_ref, digest));
    // A repeat is answered from the store without opening a write, so it takes no number and posts
    // nothing.
    if (first) {
      const Invoice invoice = TAVORO_TRY(get_invoice(books, *first));
      return serialize_invoice(invoice);
    }
  }
  if (input.paid_now && input.draft.value_or(false)) {
    TAVORO_TRY(refuse_invoice("A draft cannot be paid. Issue it, or switch off Paid now"));
  }
  name_paid_now_customer(input);
  std::string invoice_id;
  // The body hands its result out through invoice_id, which is read once the transaction has
  // ended.
  const WriteBody body = [&](BooksContext& inner) -> core::Status {
    if (input.external_ref) {
      // Another writer may have made it since the look-up above.
      const std::optional<std::string> first =
          TAVORO_TRY(invoice_made_with(inner, *input.external_ref, digest));
      // Ends the write successfully with nothing added; the command then answers the other
      // writer's invoice.
      if (first) {
        invoice_id = *first;
        return {};
      }
    }
    const PreparedInvoice prepared = TAVORO_TRY(prepare_invoice(inner, input));
    const Invoice invoice =
        TAVORO_TRY(insert_invoice(inner, prepared, input.draft.value_or(false)));
    invoice_id = invoice.id;
    if (input.external_ref) {
      // Kept in the same write as the invoice, so that a later call finding the reference also
      // finds the digest to compare with.
      TAVORO_TRY(keep_external_ref_digest(inner, "invoice", *input.external_ref, digest));
    }
    // Comes last because it pays an invoice that must already be stored. If the account is
    // refused, the invoice, its number and its entry go too.
    if (input.paid_now) TAVORO_TRY(record_paid_now(inner, invoice, *input.paid_now));
    return {};
  };
  TAVORO_TRY(write_transaction(books, body));
  // The copy from insert_invoice predates the payment, so the answer is read again to show what is
  // outstanding now.
  const Invoice stored = TAVORO_TRY(get_invoice(books, invoice_id));
  return serialize_invoice(stored);
}

}  // namespace

core::Result<InvoiceInput> read_invoice_input(const core::Json& argument) {
  return core::read_checked_value<read_whole_record<InvoiceInput>>(argument);
}

core::Result<std::optional<PaidNow>> read_paid_now(const core::Json& argument) {
  if (argument.is_null()) return std::optional<PaidNow>();
  PaidNow paid_now = TAVORO_TRY(core::read_checked_value<read_whole_record<PaidNow>>(argument));
  return std::optional<PaidNow>(std::move(paid_now));
}

void name_paid_now_customer(InvoiceInput& input) {
  if (!input.paid_now || input.contact_id) return;
  const std::string_view typed =
      input.customer_name ? trim_white_space(*input.customer_name) : std::string_view();
  // typed points into customer_name itself, so a separate string is built before the assignment
  // replaces that text.
  input.customer_name = typed.empty() ? std::string(kWalkInCustomer) : std::string(typed);
}

core::Result<PreparedInvoice> prepare_invoice(BooksContext& books, const InvoiceInput& input) {
  // Dates are year-month-day text, so comparing the strings compares the days. Equal dates pass:
  // an invoice may be due on the day it is issued.
  if (input.due_date < input.issue_date) {
    TAVORO_TRY(refuse_invoice("The due date cannot be before the issue date"));
  }
  PreparedInvoice prepared;
  DocumentBranchDefault fallback;
  // The invoice comes before its lines, since each line takes its missing dimensions from this
  // resolved result and not from the raw input.
  prepared.dims = TAVORO_TRY(resolve_document_dimensions(books, input.dims, fallback));
  prepared.lines = input.lines;
  for (InvoiceLineInput& line : prepared.lines) {
    line.dims = TAVORO_TRY(
        resolve_document_dimensions(books, line_dims_over(line.dims, prepared.dims), fallback));
  }
  // Lines are checked before the customer step, so bad lines are refused before a contact can be
  // created.
  prepared.totals = TAVORO_TRY(check_invoice_lines(prepared.lines));
  // Later checks can still refuse after a contact was created here; the rollback of the caller's
  // write is what removes it again.
  const CustomerChoice customer =
      TAVORO_TRY(find_or_create_customer(books, input.contact_id, input.customer_name));
  prepared.contact_id = customer.contact.id;
  prepared.customer_name = customer.customer_name;
  // Measured before trimming, so surrounding spaces count towards the limit.
  if (input.notes && input.notes->size() > kMostInvoiceNoteBytes) {
    TAVORO_TRY(refuse_invoice(core::kTextTooLong));
  }
  if (input.sales_rep_id) {
    const bool listed = TAVORO_TRY(employee_exists(books, *input.sales_rep_id));
    if (!listed) TAVORO_TRY(refuse_invoice("Choose the salesperson from your people list"));
  }
  if (input.notes) {
    const std::string_view notes = trim_white_space(*input.notes);
    // Notes of nothing but white space are stored as none.
    if (!notes.empty()) prepared.notes = std::string(notes);
  }
  prepared.issue_date = input.issue_date;
  prepared.due_date = input.due_date;
  prepared.sales_rep_id = input.sales_rep_id;
  prepared.external_ref = input.external_ref;
  return prepared;
}

core::Result<std::string> next_sales_number(BooksContext& books, const SalesNumbering& numbering) {
  const auto state = read_sync_state(books);
  // The outer result tells whether the state could be read; the inner optional is empty when there
  // is none, which means no series.
  if (!state) return std::unexpected(core::invalid_database());
  const std::string series = *state ? (*state)->series : std::string();
  std::string key(numbering.counter_key);
  // Each series counts on its own: after INV-0006, a device of series B starts at INV-B-0001 under
  // "invoice_seq:B".
  if (!series.empty()) key += ":" + series;
  const std::optional<std::string> stored = TAVORO_TRY(get_meta_value(books, key));
  std::uint64_t counter = 0;
  if (stored) {
    const std::optional<std::uint32_t> read = read_sales_counter(*stored);
    if (!read) return std::unexpected(core::invalid_database());
    counter = *read;
  }
  // Tries numbers upwards until one is free. With no counter stored and 0001 to 0005 in use, it
  // passes over 1 to 5, stores "6" and returns INV-0006.
  while (true) {
    counter += 1;
    // The counter has 64 bits so that going past 4294967295 is seen here instead of wrapping to 0.
    // It also keeps the stored text within what read_sales_counter accepts.
    if (counter > std::numeric_limits<std::uint32_t>::max()) {
      return std::unexpected(core::storage_error());
    }
    const std::string number = format_sales_number(numbering, series, counter);
    const auto taken =
        TAVORO_TRY(query_first_row(books.connection, numbering.number_taken_sql, {number}));
    if (taken) continue;
    // Stored just once, for the number handed out. Nothing else reserves that number until the
    // caller inserts its document, so both belong in one write.
    TAVORO_TRY(set_meta_value(books, key, std::to_string(counter)));
    return number;
  }
}

core::Result<Invoice> insert_invoice(BooksContext& books, const PreparedInvoice& invoice,
                                     bool draft) {
  const std::string id = TAVORO_TRY(new_document_id(books, "invoice", invoice.external_ref));
  // Drafts take a number from the same sequence as issued invoices.
  const std::string number = TAVORO_TRY(next_sales_number(books, kInvoiceNumbering));
  std::optional<std::string> entry_id;
  std::optional<std::string> issued_at;
  // Posting precedes the insert because the row stores the entry's id. A draft leaves both the
  // entry and the issue time null.
  if (!draft) {
    const JournalEntry entry = TAVORO_TRY(post_invoice(books, number, invoice));
    entry_id = entry.meta.id;
    issued_at = TAVORO_TRY(clock_now_text(books));
  }
  const std::string lines = TAVORO_TRY(compact_json_text(invoice_lines_json(invoice.lines)));
  // Values bind by position, so the column list, the twenty marks and the values below must change
  // together.
  TAVORO_TRY(sql_execute(
      books.connection,
      "INSERT INTO invoices(sales_rep_id,branch_id,department_id,project_id,id,number,"
      "contact_id,customer_name,issue_date,due_date,status,lines_json,subtotal,tax,total,"
      "entry_id,issued_at,notes,recurring_id,recurring_date) "
      "VALUES(?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?)",
      {sql_optional_text(invoice.sales_rep_id),
       sql_optional_text(invoice.dims.branch),
       sql_optional_text(invoice.dims.department),
       sql_optional_text(invoice.dims.project),
       id,
       number,
       invoice.contact_id,
       invoice.customer_name,
       invoice.issue_date,
       invoice.due_date,
       std::string(invoice_status_word(draft ? InvoiceStatus::Draft : InvoiceStatus::Issued)),
       lines,
       invoice.totals.subtotal,
       invoice.totals.tax,
       invoice.totals.total,
       sql_optional_text(entry_id),
       sql_optional_text(issued_at),
       sql_optional_text(invoice.notes),
       sql_optional_text(invoice.recurring_id),
       sql_optional_text(invoice.recurring_date)}));
  if (invoice.external_ref) {
    TAVORO_TRY(sql_execute(books.connection, "UPDATE invoices SET external_ref=? WHERE id=?",
                           {*invoice.external_ref, id}));
  }
  // A draft moves no stock, just as it posts no entry.
  if (!draft) TAVORO_TRY(post_invoice_stock(books, id, number, invoice.issue_date, invoice.lines));
  const core::Json detail = {{"number", number}};
  TAVORO_TRY(write_audit_log(books, draft ? kAuditInvoiceDraft : kAuditInvoiceIssue, detail));
  return get_invoice(books, id);
}

BindingTable create_invoice_bindings() {
  // Static, so the table outlives the call that returns it.
  static constexpr MethodBinding kBindings[] = {
      {"createInvoice", create_invoice_command},
  };
  return kBindings;
}

}  // namespace tavoro::db
