// The write of a switch: contacts matched or created, the open documents as
// issued invoices and open bills of their open amount, the history journals,
// one opening entry that takes up what the rest leaves, and the run with a
// record per thing brought across, each keyed by the hash of its identity.
#include <limits>
#include <map>
#include <nlohmann/json.hpp>
#include <utility>

#include "core/amount_text.hpp"
#include "core/dates.hpp"
#include "core/email_address.hpp"
#include "core/result.hpp"
#include "core/unicode_text.hpp"
#include "db/approvals/branch_scope.hpp"
#include "db/base/audit.hpp"
#include "db/base/book_open.hpp"
#include "db/base/store.hpp"
#include "db/base/write_transaction.hpp"
#include "db/books/chart/account.hpp"
#include "db/books/company/company.hpp"
#include "db/books/company/company_update.hpp"
#include "db/books/journal/entry_writer.hpp"
#include "db/books/journal/reversal.hpp"
#include "db/purchases/bills/bill_record.hpp"
#include "db/sales/contacts/contacts.hpp"
#include "db/sales/invoices/invoice_record.hpp"
#include "db/switching/switch_text.hpp"
#include "db/switching/switching.hpp"

namespace tavoro::db {
namespace {

const AuditAction kAuditInvoiceBroughtAcross{"invoice.broughtAcross", kAuditOpen};
const AuditAction kAuditBillBroughtAcross{"bill.broughtAcross", kAuditOpen};
const AuditAction kAuditSwitchImport{"switch.import", kAuditOpen};

// Bounds the search in free_invoice_number: the plain number, the prefixed one, then suffixes 2 to
// 49. When all 50 candidates are taken the import fails with an input error.
constexpr int kInvoiceNumberTries = 50;

// Rows held back until write_run, since each needs a run to point at. Until then
// find_switch_record can't see them, so a lookup during the import finds only what earlier runs
// recorded. The kind is a view and is filled from string literals here; a view of a temporary
// string would dangle before write_run reads it.
struct QueuedRecord {
  std::string hash;
  std::string_view kind;
  std::string target_id;
};

// Working memory of one import, passed through each step. It holds references to the books and the
// input, so both must outlive it. The three account ids, the opening hash and the two flags are
// set by apply_switch_import before the steps that read them.
struct ImportState {
  ImportState(BooksContext& books_in, const SwitchImportInput& input_in, std::string_view date)
      : books(books_in), input(input_in), opening_date(date) {}

  BooksContext& books;
  const SwitchImportInput& input;
  std::string opening_date;
  std::string run_id;
  std::string receivables;
  std::string payables;
  std::string opening;
  std::string opening_hash;
  bool opening_recorded = false;
  bool has_amounts = false;
  // Maps a side and a normalised name to a contact id. The side is part of the key, so a firm that
  // is both customer and supplier has two entries, which may hold the same id.
  std::map<std::pair<SwitchSide, std::string>, std::string> names;
  std::vector<QueuedRecord> records;
  // Open credits wait here as finished journal lines, because they get no document of their own;
  // bring_opening posts them inside the opening entry.
  std::vector<core::JournalLine> credit_lines;
  // Signed as in the ledger, debit positive and credit negative: open invoices add to receivables,
  // open bills make payables negative. Credits aren't in either total.
  core::Amount receivables_total = 0;
  core::Amount payables_total = 0;
  // Sum per account over the whole history input, including journals that an earlier run already
  // posted. bring_opening subtracts it from the balances.
  std::map<std::string, core::Amount> history_sums;
  SwitchImportResult result;
};

std::string_view system_word(const ImportState& state) {
  return switch_system_word(state.input.system);
}

// Prefix for an invoice number that is already taken in these books. Both QuickBooks variants
// share one prefix, so their numbers can still meet and then fall through to the numbered
// suffixes. The return after the switch covers a value outside the enumerators.
std::string_view number_code(SwitchSystem system) {
  switch (system) {
    case SwitchSystem::Quickbooks:
    case SwitchSystem::QuickbooksDesktop:
      return "QB";
    case SwitchSystem::Sage:
      return "SAGE";
    case SwitchSystem::Tally:
      return "TALLY";
    case SwitchSystem::Zoho:
      return "ZOHO";
    case SwitchSystem::Sheet:
      return "SHEET";
  }
  return "SHEET";
}

// On overflow the builtin leaves the wrapped value in sum, so a failed sum must not be used again;
// callers stop the import through TAVORO_TRY.
core::Status add_checked(core::Amount& sum, core::Amount amount) {
  if (__builtin_add_overflow(sum, amount, &sum)) return std::unexpected(core::storage_error());
  return {};
}

// Refuses to wrap from the largest 32-bit value to zero, which would make the stored summary
// report too few items.
core::Status count_up(std::uint32_t& count) {
  if (count == std::numeric_limits<std::uint32_t>::max()) {
    return std::unexpected(core::storage_error());
  }
  ++count;
  return {};
}

// Keeps the lines in input order and leaves zero amounts in, so the same journal with its lines
// reordered counts as a different one.
core::Json journal_lines_identity(const SwitchJournalInput& journal) {
  core::Json lines = core::Json::array();
  for (const SwitchJournalLineInput& line : journal.lines) {
    lines.push_back(core::Json::array({line.account_id, line.amount}));
  }
  return lines;
}

// Identities: members written in ascending byte order of their names.
core::Json contact_identity(const ImportState& state, const SwitchContactInput& contact,
                            const std::optional<std::string>& pin) {
  core::Json id = core::Json::object();
  id["kind"] = "contact";
  id["name"] = switch_name_key(contact.name);
  id["pin"] = pin ? core::Json(*pin) : core::Json(nullptr);
  id["side"] = kSwitchSideWords[static_cast<std::size_t>(contact.side)];
  id["system"] = system_word(state);
  return id;
}

// The amount and dates are left out on purpose of recognition: a document that was 700 in one run
// and 500 in the next keeps its hash, so bring_document can report it as changed rather than
// create a second one. The contact is included because two suppliers may use the same number.
core::Json document_identity(const ImportState& state, const SwitchDocumentInput& document,
                             std::string_view kind) {
  core::Json id = core::Json::object();
  id["contact"] = switch_name_key(document.contact);
  id["kind"] = kind;
  id["number"] = switch_name_key(document.number);
  id["system"] = system_word(state);
  return id;
}

// The memo isn't part of the identity, so a journal whose text alone was edited still counts as
// already posted. A changed date, account or amount makes it a new journal.
core::Json journal_identity(const ImportState& state, const SwitchJournalInput& journal) {
  core::Json id = core::Json::object();
  id["date"] = journal.date;
  id["kind"] = "journal";
  id["lines"] = journal_lines_identity(journal);
  id["system"] = system_word(state);
  return id;
}

// Covers the figures the opening entry is computed from, plus both dates and the system. Any
// change in a balance, an open amount or the history gives a new hash, which makes
// apply_switch_import treat the opening as new and replace the old one. Rows keep their input
// order, so reordering them also changes the hash.
core::Json opening_identity(const SwitchImportInput& input) {
  core::Json balances = core::Json::array();
  for (const SwitchBalanceInput& row : input.balances) {
    balances.push_back(core::Json::array({row.source_key, row.account_id, row.amount}));
  }
  core::Json documents = core::Json::array();
  for (const auto* list : {&input.invoices, &input.bills}) {
    for (const SwitchDocumentInput& document : *list) {
      documents.push_back(
          core::Json::array({switch_name_key(document.number), switch_name_key(document.contact),
                             document.outstanding, document.credit}));
    }
  }
  core::Json history = core::Json::array();
  for (const SwitchJournalInput& journal : input.history) {
    history.push_back(core::Json::array({journal.date, journal_lines_identity(journal)}));
  }
  core::Json id = core::Json::object();
  id["balances"] = std::move(balances);
  id["balancesDate"] = input.balances_date;
  id["documents"] = std::move(documents);
  id["history"] = std::move(history);
  id["kind"] = "opening";
  id["switchDate"] = input.switch_date;
  id["system"] = switch_system_word(input.system);
  return id;
}

// Drops ASCII white space anywhere in the tax id, not just at the ends, and upper-cases the rest:
// "ab 12 c" becomes "AB12C". An id of nothing but white space counts as none, so blank ids can't
// match one another in the contact lookup.
std::optional<std::string> pin_of(const std::optional<std::string>& tax_id) {
  if (!tax_id) return std::nullopt;
  std::string kept;
  for (const char c : *tax_id) {
    if (c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f') continue;
    kept += c;
  }
  kept = core::to_unicode_upper(kept);
  if (kept.empty()) return std::nullopt;
  return kept;
}

// An address that fails the check is dropped instead of stopping the import; the contact is then
// brought across without it.
std::optional<std::string> valid_email(const std::optional<std::string>& email) {
  if (email && core::is_valid_email(*email)) return email;
  return std::nullopt;
}

// ---- contacts ------------------------------------------------------------------

core::Status bring_contact(ImportState& state, const SwitchContactInput& contact) {
  BooksContext& books = state.books;
  const std::optional<std::string> pin = pin_of(contact.tax_id);
  const std::string hash = TAVORO_TRY(switch_identity_hash(contact_identity(state, contact, pin)));
  const auto key = std::make_pair(contact.side, switch_name_key(contact.name));
  const std::optional<std::string> recorded = TAVORO_TRY(find_switch_record(books, hash));
  // A contact known from an earlier run is not updated, so edits made in these books since then
  // stay. Its name must still be registered, or its documents would go through a fresh search by
  // name.
  if (recorded) {
    TAVORO_TRY(count_up(state.result.contacts.already));
    state.names[key] = *recorded;
    return {};
  }
  std::optional<RowMap> found;
  // The tax id is tried before the name, so a renamed contact is still matched. The stored value
  // is compared as it is, while the input has been stripped and upper-cased by pin_of. Ordering by
  // rowid makes the choice repeatable when several rows match.
  if (pin) {
    found = TAVORO_TRY(query_first_row(
        books.connection, "SELECT id,kind FROM contacts WHERE tax_id=? ORDER BY rowid LIMIT 1",
        {*pin}));
  }
  const std::string name(trim_white(contact.name));
  if (!found) {
    found = TAVORO_TRY(query_first_row(
        books.connection,
        "SELECT id,kind FROM contacts WHERE name=? COLLATE NOCASE ORDER BY rowid LIMIT 1", {name}));
  }
  const std::string_view side_word = kSwitchSideWords[static_cast<std::size_t>(contact.side)];
  std::string contact_id;
  if (found) {
    const std::string_view found_id = TAVORO_TRY(row_str(*found, "id"));
    const std::string_view kind = TAVORO_TRY(row_str(*found, "kind"));
    contact_id = std::string(found_id);
    // Widens the contact instead of switching its kind: a stored customer that now also arrives as
    // a supplier becomes "both" and keeps its customer role.
    if (kind != side_word && kind != "both") {
      TAVORO_TRY(sql_execute(books.connection, "UPDATE contacts SET kind='both' WHERE id=?",
                             {contact_id}));
    }
    // COALESCE keeps the stored value and takes the incoming one only where the column is null. A
    // contact that already has a phone number keeps it even if the other system holds a different
    // one.
    TAVORO_TRY(sql_execute(books.connection,
                           "UPDATE contacts SET tax_id=COALESCE(tax_id,?),email=COALESCE(email,?),"
                           "phone=COALESCE(phone,?) WHERE id=?",
                           {sql_optional_text(pin), sql_optional_text(valid_email(contact.email)),
                            sql_optional_text(contact.phone), contact_id}));
    TAVORO_TRY(count_up(state.result.contacts.matched));
  } else {
    ContactInput made;
    made.payment_terms_days = 0;
    made.kind =
        contact.side == SwitchSide::Customer ? ContactKind::Customer : ContactKind::Supplier;
    made.name = name;
    if (pin) made.tax_id = std::optional<std::string>(*pin);
    if (contact.phone) made.phone = std::optional<std::string>(*contact.phone);
    if (const auto email = valid_email(contact.email)) made.email = email;
    const Contact stored = TAVORO_TRY(upsert_contact(books, made));
    contact_id = stored.id;
    TAVORO_TRY(count_up(state.result.contacts.added));
  }
  state.names[key] = contact_id;
  state.records.push_back({hash, "contact", contact_id});
  return {};
}

// ---- open documents --------------------------------------------------------------

core::Result<std::string> document_contact(ImportState& state, const SwitchDocumentInput& document,
                                           SwitchSide side) {
  const auto key = std::make_pair(side, switch_name_key(document.contact));
  if (const auto found = state.names.find(key); found != state.names.end()) return found->second;
  const std::string name(trim_white(document.contact));
  std::string id;
  if (side == SwitchSide::Customer) {
    const CustomerChoice choice =
        TAVORO_TRY(find_or_create_customer(state.books, std::nullopt, name));
    id = choice.contact.id;
  } else {
    const std::optional<Contact> supplier =
        TAVORO_TRY(find_or_create_supplier(state.books, std::nullopt, std::string_view(name)));
    // The supplier lookup may return nothing without an error, and a bill can't be stored without
    // a supplier, so that case stops the import.
    if (!supplier) return std::unexpected(core::storage_error());
    id = supplier->id;
  }
  state.names[key] = id;
  return id;
}

// Keeps the original number when it is free, otherwise varies it. With 1001 taken in a QuickBooks
// import the next tries are QB-1001, QB-1001-2, QB-1001-3 and so on. Invoices created earlier in
// the same import are already in the table and count as taken.
core::Result<std::string> free_invoice_number(ImportState& state, const std::string& trimmed) {
  const std::string_view code = number_code(state.input.system);
  for (int n = 0; n < kInvoiceNumberTries; ++n) {
    std::string candidate = trimmed;
    if (n >= 1) candidate = std::string(code) + "-" + trimmed;
    if (n >= 2) candidate += "-" + std::to_string(n);
    const std::optional<RowMap> taken = TAVORO_TRY(query_first_row(
        state.books.connection, "SELECT 1 FROM invoices WHERE number=?", {candidate}));
    if (!taken) return candidate;
  }
  return std::unexpected(core::invalid_input("Too many documents share this number"));
}

struct DocumentDates {
  std::string due;
  std::string entry;
};

// Dates are compared as text, which needs the year-month-day form with leading zeros.
DocumentDates document_dates(const ImportState& state, const SwitchDocumentInput& document) {
  DocumentDates dates;
  // A missing due date, or one before the document's own date, falls back to the document date, so
  // the due date never precedes the issue date.
  dates.due =
      document.due_date && *document.due_date >= document.date ? *document.due_date : document.date;
  // The entry is posted no earlier than the opening day, whatever the age of the document, while
  // the invoice or bill row keeps its original date. An invoice from two months before the switch
  // is thus posted on the day before the switch.
  dates.entry = std::max(document.date, state.opening_date);
  return dates;
}

// Stores one open invoice for what is still owed, not for its original total, which survives only
// in the notes. The entry is posted first because the invoice row needs its id.
core::Result<std::string> create_invoice(ImportState& state, const SwitchDocumentInput& document,
                                         const std::string& customer_id) {
  BooksContext& books = state.books;
  const std::string id = TAVORO_TRY(new_id(books));
  const std::string trimmed(trim_white(document.number));
  const std::string number = TAVORO_TRY(free_invoice_number(state, trimmed));
  const Contact customer = TAVORO_TRY(get_contact(books, customer_id));
  const std::string_view system = switch_system_name(state.input.system);
  // One line, quantity 1 at the open amount and without tax, stands for the whole invoice, so its
  // lines add up to the stored total.
  InvoiceLineInput line;
  line.description =
      fill_template("Open balance brought across from {} (invoice {})", {system, trimmed});
  line.quantity = 1;
  line.unit_price = document.outstanding;
  line.tax_rate_bps = 0;
  line.tax_class = core::TaxClass::NonVat;
  const std::string notes = fill_template(
      "Brought across from {} with your books starting {}. What was still open then; the "
      "original amount was {}.",
      {system, state.input.switch_date, core::format_amount_text(document.total)});
  const DocumentDates dates = document_dates(state, document);
  EntryDraft draft;
  draft.date = dates.entry;
  draft.memo = fill_template("Invoice {} brought across — {}", {number, customer.name});
  draft.source = core::EntrySource::Invoice;
  draft.source_ref = number;
  // Receivables are debited against the opening balances account, not an income account, so no
  // income is booked for it here. For 700 open this posts +700 and -700, and bring_opening later
  // takes the same 700 out of the receivables balance.
  draft.lines = {
      core::JournalLine{state.receivables, document.outstanding, std::nullopt, customer_id, {}},
      core::JournalLine{state.opening, -document.outstanding, std::nullopt, std::nullopt, {}}};
  const JournalEntry entry = TAVORO_TRY(post_opening_day_entry(books, std::move(draft)));
  const std::string lines_json =
      TAVORO_TRY(compact_json_text(core::Json::array({invoice_line_json(line)})));
  const std::string issued_at = TAVORO_TRY(clock_now_text(books));
  // Subtotal and total both hold the open amount and tax is zero. A later run compares this total
  // with the incoming amount to tell unchanged from changed.
  TAVORO_TRY(sql_execute(
      books.connection,
      "INSERT INTO invoices(id,number,contact_id,customer_name,issue_date,due_date,status,"
      "lines_json,subtotal,tax,total,entry_id,issued_at,notes) "
      "VALUES(?,?,?,?,?,?,'issued',?,?,0,?,?,?,?)",
      {id, number, customer_id, customer.name, document.date, dates.due, lines_json,
       document.outstanding, document.outstanding, entry.meta.id, issued_at, notes}));
  core::Json detail = core::Json::object();
  detail["number"] = number;
  TAVORO_TRY(write_audit_log(books, kAuditInvoiceBroughtAcross, detail));
  return id;
}

// Counterpart of create_invoice with the signs turned round. The bill gets the next number of
// these books, while the supplier's own number is kept apart in supplier_number and in the texts,
// so no search for a free number is needed.
core::Result<std::string> create_bill(ImportState& state, const SwitchDocumentInput& document,
                                      const std::string& supplier_id) {
  BooksContext& books = state.books;
  const std::string id = TAVORO_TRY(new_id(books));
  const std::string number = TAVORO_TRY(next_purchase_number(books, PurchaseNumberKind::Bill));
  const std::string trimmed(trim_white(document.number));
  const std::string_view system = switch_system_name(state.input.system);
  PurchaseLineInput line;
  // The line points at the same account the entry below debits, so the bill's lines and its
  // journal entry agree.
  line.account_id = state.opening;
  line.description =
      fill_template("Open balance brought across from {} (bill {})", {system, trimmed});
  line.quantity = 1;
  line.unit_price = document.outstanding;
  line.discount = 0;
  line.tax_class = core::TaxClass::NonVat;
  line.tax_rate_bps = 0;
  line.price_includes_vat = false;
  const std::string notes = fill_template(
      "Brought across from {} with your books starting {}. What was still owed then; the "
      "original amount was {}.",
      {system, state.input.switch_date, core::format_amount_text(document.total)});
  const Contact supplier = TAVORO_TRY(get_contact(books, supplier_id));
  const DocumentDates dates = document_dates(state, document);
  EntryDraft draft;
  draft.date = dates.entry;
  draft.memo = fill_template("Bill {} brought across — {}", {trimmed, supplier.name});
  draft.source = core::EntrySource::Bill;
  draft.source_ref = number;
  draft.lines = {
      core::JournalLine{state.opening, document.outstanding, std::nullopt, std::nullopt, {}},
      core::JournalLine{state.payables, -document.outstanding, std::nullopt, supplier_id, {}}};
  const JournalEntry entry = TAVORO_TRY(post_opening_day_entry(books, std::move(draft)));
  BillInput bill;
  bill.contact_id = supplier_id;
  bill.supplier_number = trimmed;
  bill.issue_date = document.date;
  bill.due_date = dates.due;
  bill.lines = {line};
  bill.notes = notes;
  // The row's JSON and the separate bill lines are both derived from this one BillInput, which
  // keeps the two stored forms alike.
  const std::string input_json = TAVORO_TRY(serialize_bill_input(bill));
  TAVORO_TRY(sql_execute(
      books.connection,
      "INSERT INTO bills(requester_id,id,number,contact_id,supplier_number,issue_date,due_date,"
      "status,total,input_json,entry_id) VALUES(?,?,?,?,?,?,?,'open',?,?,?)",
      {current_actor(books).id, id, number, supplier_id, trimmed, document.date, dates.due,
       document.outstanding, input_json, entry.meta.id}));
  TAVORO_TRY(insert_bill_lines(books, id, bill));
  core::Json detail = core::Json::object();
  detail["id"] = id;
  detail["number"] = number;
  TAVORO_TRY(write_audit_log(books, kAuditBillBroughtAcross, detail));
  return id;
}

// Routes one open item. A credit becomes a line for the opening entry; anything else is added to
// the totals, looked up by identity, and created only if no earlier run brought it.
core::Status bring_document(ImportState& state, const SwitchDocumentInput& document, bool invoice) {
  const SwitchSide side = invoice ? SwitchSide::Customer : SwitchSide::Supplier;
  const std::string contact_id = TAVORO_TRY(document_contact(state, document, side));
  if (document.credit) {
    // A credit reduces what is owed, so its sign is opposite to an invoice or bill: a customer
    // credit of 100 is -100 on receivables, a supplier credit of 100 is +100 on payables. It is
    // counted nowhere in the result and leaves no record of its own.
    core::JournalLine line;
    line.account_id = invoice ? state.receivables : state.payables;
    line.amount = invoice ? -document.outstanding : document.outstanding;
    line.memo = "Credit brought across: " + std::string(trim_white(document.number));
    line.contact_id = contact_id;
    state.credit_lines.push_back(std::move(line));
    return {};
  }
  // Added before the lookup, so documents from an earlier run count too. Their entries are already
  // in the ledger; leaving them out would make a replaced opening entry book the same debt a
  // second time.
  if (invoice) {
    TAVORO_TRY(add_checked(state.receivables_total, document.outstanding));
  } else {
    TAVORO_TRY(add_checked(state.payables_total, -document.outstanding));
  }
  const std::string_view kind = invoice ? "invoice" : "bill";
  SwitchCounts& counts = invoice ? state.result.invoices : state.result.bills;
  const std::string hash =
      TAVORO_TRY(switch_identity_hash(document_identity(state, document, kind)));
  const std::optional<std::string> recorded = TAVORO_TRY(find_switch_record(state.books, hash));
  if (recorded) {
    const std::optional<RowMap> row = TAVORO_TRY(query_first_row(
        state.books.connection,
        invoice ? "SELECT total FROM invoices WHERE id=?" : "SELECT total FROM bills WHERE id=?",
        {*recorded}));
    // Stays null when the row is gone or its total isn't an integer; both cases are then reported
    // as changed.
    const std::int64_t* total = nullptr;
    if (row) {
      const auto cell = row->find("total");
      if (cell != row->end()) total = std::get_if<std::int64_t>(&cell->second);
    }
    // A difference is only counted, and the stored document is left as it is. With 700 stored and
    // 500 coming in, the result shows one changed document and the books still show 700.
    if (total && *total == document.outstanding) {
      TAVORO_TRY(count_up(counts.already));
    } else {
      TAVORO_TRY(count_up(counts.changed));
    }
    return {};
  }
  std::string id;
  if (invoice) {
    id = TAVORO_TRY(create_invoice(state, document, contact_id));
  } else {
    id = TAVORO_TRY(create_bill(state, document, contact_id));
  }
  TAVORO_TRY(count_up(counts.added));
  state.records.push_back({hash, kind, id});
  return {};
}

// ---- the ledger as a whole ----------------------------------------------------------

core::Status replace_existing_opening(ImportState& state) {
  const SwitchStatus status = TAVORO_TRY(switch_opening_entries(state.books));
  if (status.opening.empty()) return {};
  if (!state.input.replace_opening) {
    return std::unexpected(core::invalid_input(
        "Your books already have opening balances dated " + status.opening.front().date +
        ". Choose to replace them, then bring your books across"));
  }
  for (const SwitchOpeningEntry& entry : status.opening) {
    TAVORO_TRY(guard_manual_reversal(state.books, entry.entry_id, std::nullopt));
    TAVORO_TRY(count_up(state.result.replaced_opening));
  }
  return {};
}

// Moves the company's start date to the switch date, and makes no update when they already agree,
// so a repeated import doesn't touch the company.
core::Status align_start_date(ImportState& state) {
  const Company company = TAVORO_TRY(require_company(state.books));
  if (company.start_date.value_or("") == state.input.switch_date) return {};
  CompanyPatch patch;
  patch.start_date = state.input.switch_date;
  TAVORO_TRY(update_company(state.books, patch));
  return {};
}

// Posts one past journal unless an earlier run did so.
core::Status bring_history(ImportState& state, const SwitchJournalInput& journal) {
  // Summed before the lookup for the same reason as the document totals: a journal posted by an
  // earlier run still accounts for part of the balances.
  for (const SwitchJournalLineInput& line : journal.lines) {
    TAVORO_TRY(add_checked(state.history_sums[line.account_id], line.amount));
  }
  const std::string hash = TAVORO_TRY(switch_identity_hash(journal_identity(state, journal)));
  const std::optional<std::string> recorded = TAVORO_TRY(find_switch_record(state.books, hash));
  if (recorded) {
    TAVORO_TRY(count_up(state.result.journals.already));
    return {};
  }
  EntryDraft draft;
  // Zero lines are dropped, and with fewer than two left there is nothing to post. Such a journal
  // is neither counted nor recorded.
  for (const SwitchJournalLineInput& line : journal.lines) {
    if (line.amount != 0) {
      draft.lines.push_back(
          core::JournalLine{line.account_id, line.amount, std::nullopt, std::nullopt, {}});
    }
  }
  if (draft.lines.size() < 2) return {};
  draft.date = journal.date;
  const std::string_view memo = trim_white(journal.memo);
  draft.memo = memo.empty() ? "History from " + std::string(switch_system_name(state.input.system))
                            : std::string(memo);
  draft.source = core::EntrySource::Import;
  draft.source_ref = "switch";
  const JournalEntry entry = TAVORO_TRY(post_entry(state.books, std::move(draft)));
  TAVORO_TRY(count_up(state.result.journals.added));
  state.records.push_back({hash, "journal", entry.meta.id});
  return {};
}

// Posts what the balances hold beyond the documents, credits and history. Example: receivables
// stand at 600, made of a 700 invoice and a 100 credit. The remainder is 600 - 700 + 100 = 0, so
// only the credit line of -100 is posted here, with +100 on the opening account; with the
// invoice's own entry receivables reach 600. It must run after the documents and history, whose
// sums it reads.
core::Status bring_opening(ImportState& state) {
  if (state.opening_recorded) {
    state.result.opening = "already";
    return {};
  }
  if (!state.has_amounts) return {};
  // Several source rows may map to one account, so they are added up first and the account gets a
  // single remainder line.
  std::map<std::string, core::Amount> sums;
  for (const SwitchBalanceInput& row : state.input.balances) {
    TAVORO_TRY(add_checked(sums[row.account_id], row.amount));
  }
  for (const auto& [account, sum] : state.history_sums) {
    // The lowest value has no positive counterpart in the signed type, so negating it below would
    // overflow.
    if (sum == std::numeric_limits<core::Amount>::min()) {
      return std::unexpected(core::unsafe_amount());
    }
    TAVORO_TRY(add_checked(sums[account], -sum));
  }
  TAVORO_TRY(add_checked(sums[state.receivables], -state.receivables_total));
  TAVORO_TRY(add_checked(sums[state.payables], -state.payables_total));
  // Taken out of the remainder because the draft carries these lines separately, with their
  // contact and memo; otherwise the credits would be counted twice.
  for (const core::JournalLine& line : state.credit_lines) {
    TAVORO_TRY(add_checked(sums[line.account_id], -line.amount));
  }
  EntryDraft draft;
  draft.lines = state.credit_lines;
  for (const auto& [account, sum] : sums) {
    // The opening account's own balance is skipped because the line that balances the entry lands
    // on that account.
    if (sum == 0 || account == state.opening) continue;
    if (sum > core::kMaxSafeAmount || sum < -core::kMaxSafeAmount)
      return std::unexpected(core::unsafe_amount());
    draft.lines.push_back(core::JournalLine{account, sum, std::nullopt, std::nullopt, {}});
  }
  core::Amount total = 0;
  for (const core::JournalLine& line : draft.lines) {
    if (__builtin_add_overflow(total, line.amount, &total)) {
      return std::unexpected(core::unsafe_amount());
    }
  }
  // The entry must add up to zero, so any difference goes to the opening account with its sign
  // turned. Lines of +500 and -400 leave 100, which adds a line of -100.
  if (total != 0) {
    if (total > core::kMaxSafeAmount || total < -core::kMaxSafeAmount)
      return std::unexpected(core::unsafe_amount());
    draft.lines.push_back(
        core::JournalLine{state.opening, -total, std::string("Brought across"), std::nullopt, {}});
  }
  state.result.opening = "posted";
  // Nothing is left to post when the documents and history explain every balance. The opening is
  // still recorded, pointing at the run instead of an entry, so the same input is recognised next
  // time.
  if (draft.lines.size() < 2) {
    state.records.push_back({state.opening_hash, "opening", state.run_id});
    return {};
  }
  draft.date = state.opening_date;
  draft.memo =
      "Balances brought across from " + std::string(switch_system_name(state.input.system));
  draft.source = core::EntrySource::Opening;
  draft.source_ref = "switch";
  const JournalEntry entry = TAVORO_TRY(post_entry(state.books, std::move(draft)));
  state.result.opening_entry_id = entry.meta.id;
  state.records.push_back({state.opening_hash, "opening", entry.meta.id});
  return {};
}

// ---- the run -----------------------------------------------------------------------

core::Result<std::string> run_source_text(const SwitchImportInput& input) {
  core::Amount receivables = 0;
  core::Amount payables = 0;
  std::uint64_t invoices = 0;
  std::uint64_t bills = 0;
  // The tuples hold pointers, so the loop body adds to the variables declared above even though
  // the bindings are const.
  for (const auto& [list, sum, count] : {std::tuple{&input.invoices, &receivables, &invoices},
                                         std::tuple{&input.bills, &payables, &bills}}) {
    for (const SwitchDocumentInput& document : *list) {
      const core::Amount signed_amount =
          document.credit ? -document.outstanding : document.outstanding;
      // Checked after each step, so a sum that leaves the allowed range midway is refused even if
      // a later credit would bring it back.
      if (__builtin_add_overflow(*sum, signed_amount, sum) || *sum > core::kMaxSafeAmount ||
          *sum < -core::kMaxSafeAmount) {
        return std::unexpected(core::unsafe_amount());
      }
      if (!document.credit) ++*count;
    }
  }
  if (invoices > std::numeric_limits<std::uint32_t>::max() ||
      bills > std::numeric_limits<std::uint32_t>::max()) {
    return std::unexpected(core::storage_error());
  }
  core::Json balances = core::Json::array();
  for (const SwitchBalanceInput& row : input.balances) {
    core::Json item = core::Json::object();
    item["sourceKey"] = row.source_key;
    item["sourceCode"] = row.source_code ? core::Json(*row.source_code) : core::Json(nullptr);
    item["sourceName"] = row.source_name;
    item["accountId"] = row.account_id;
    item["amount"] = row.amount;
    balances.push_back(std::move(item));
  }
  core::Json source = core::Json::object();
  source["sourceCompany"] =
      input.source_company ? core::Json(*input.source_company) : core::Json(nullptr);
  source["balances"] = std::move(balances);
  source["receivables"] = receivables;
  source["payables"] = payables;
  source["invoices"] = invoices;
  source["bills"] = bills;
  return compact_json_text(source);
}

core::Status write_run(ImportState& state) {
  BooksContext& books = state.books;
  const std::string source = TAVORO_TRY(run_source_text(state.input));
  // Must be set before the summary is built, because the stored JSON includes the run id.
  state.result.run_id = state.run_id;
  const std::string now = TAVORO_TRY(clock_now_text(books));
  // Both stay empty without a session actor, and the run is then stored with null in the
  // created_by columns.
  std::optional<std::string> actor_id;
  std::optional<std::string> actor_name;
  if (books.session_actor) {
    actor_id = books.session_actor->id;
    actor_name = books.session_actor->name;
  }
  const std::string summary =
      TAVORO_TRY(compact_json_text(switch_import_result_json(state.result, true)));
  TAVORO_TRY(sql_execute(books.connection,
                         "INSERT INTO switch_runs(id,system,switch_date,balances_date,source_json,"
                         "summary_json,created_by_id,created_by_name,created_at) "
                         "VALUES(?,?,?,?,?,?,?,?,?)",
                         {state.run_id, std::string(system_word(state)), state.input.switch_date,
                          state.input.balances_date, source, summary, sql_optional_text(actor_id),
                          sql_optional_text(actor_name), now}));
  // The point where the queued records become visible to later imports. They share the run's
  // timestamp.
  for (const QueuedRecord& record : state.records) {
    TAVORO_TRY(sql_execute(
        books.connection,
        "INSERT INTO switch_records(hash,run_id,kind,target_id,created_at) VALUES(?,?,?,?,?)",
        {record.hash, state.run_id, std::string(record.kind), record.target_id, now}));
  }
  core::Json detail = core::Json::object();
  detail["runId"] = state.run_id;
  detail["system"] = system_word(state);
  detail["switchDate"] = state.input.switch_date;
  detail["contacts"] = state.result.contacts.added;
  detail["invoices"] = state.result.invoices.added;
  detail["bills"] = state.result.bills.added;
  detail["journals"] = state.result.journals.added;
  detail["opening"] = state.result.opening;
  TAVORO_TRY(write_audit_log(books, kAuditSwitchImport, detail));
  return {};
}

// Used when the import changed nothing, so the caller still gets a run to refer to: the one that
// recorded this opening, otherwise the first in the list of runs. With no runs at all the id stays
// unset.
core::Status settle_run_id(ImportState& state) {
  const std::optional<RowMap> row = TAVORO_TRY(
      query_first_row(state.books.connection, "SELECT run_id FROM switch_records WHERE hash=?",
                      {state.opening_hash}));
  if (row) {
    const std::string_view run_id = TAVORO_TRY(row_str(*row, "run_id"));
    state.result.run_id = std::string(run_id);
    return {};
  }
  const std::vector<SwitchRunSummary> runs = TAVORO_TRY(list_switch_runs(state.books));
  if (!runs.empty()) state.result.run_id = runs.front().id;
  return {};
}

// History isn't looked at. An import of past journals alone therefore neither replaces an existing
// opening nor posts a new one. Zero rows don't count as amounts either.
bool input_has_amounts(const SwitchImportInput& input) {
  for (const SwitchBalanceInput& row : input.balances) {
    if (row.amount != 0) return true;
  }
  for (const auto* list : {&input.invoices, &input.bills}) {
    for (const SwitchDocumentInput& document : *list) {
      if (document.outstanding != 0) return true;
    }
  }
  return false;
}

// Both branches write the same members and differ only in insertion order: one fixed order, or
// alphabetical.
core::Json counts_json(const SwitchCounts& counts, bool declared) {
  core::Json out = core::Json::object();
  if (declared) {
    out["added"] = counts.added;
    out["already"] = counts.already;
    out["matched"] = counts.matched;
    out["changed"] = counts.changed;
  } else {
    out["added"] = counts.added;
    out["already"] = counts.already;
    out["changed"] = counts.changed;
    out["matched"] = counts.matched;
  }
  return out;
}

}  // namespace

// The flag selects the order of the members here and in the nested counts, never their values.
// write_run stores the summary with declared set to true, so changing that order changes the
// stored text.
core::Json switch_import_result_json(const SwitchImportResult& result, bool declared) {
  core::Json out = core::Json::object();
  if (declared) {
    out["runId"] = optional_text_json(result.run_id);
    out["contacts"] = counts_json(result.contacts, true);
    out["invoices"] = counts_json(result.invoices, true);
    out["bills"] = counts_json(result.bills, true);
    out["journals"] = counts_json(result.journals, true);
    out["opening"] = result.opening;
    out["openingEntryId"] = optional_text_json(result.opening_entry_id);
    out["replacedOpening"] = result.replaced_opening;
  } else {
    out["bills"] = counts_json(result.bills, false);
    out["contacts"] = counts_json(result.contacts, false);
    out["invoices"] = counts_json(result.invoices, false);
    out["journals"] = counts_json(result.journals, false);
    out["opening"] = result.opening;
    out["openingEntryId"] = optional_text_json(result.opening_entry_id);
    out["replacedOpening"] = result.replaced_opening;
    out["runId"] = optional_text_json(result.run_id);
  }
  return out;
}

// Runs the steps in an order they depend on: contacts fill the names the documents look up, and
// documents and history build the sums bring_opening subtracts. It opens no transaction and
// doesn't check the input itself; import_switch does both around it.
core::Result<SwitchImportResult> apply_switch_import(BooksContext& books,
                                                     const SwitchImportInput& input,
                                                     std::string_view opening_date) {
  ImportState state(books, input, opening_date);
  state.run_id = TAVORO_TRY(new_id(books));
  const Account receivables = TAVORO_TRY(account_for_role(books, core::AccountRole::Receivables));
  const Account payables = TAVORO_TRY(account_for_role(books, core::AccountRole::Payables));
  const Account opening = TAVORO_TRY(account_for_role(books, core::AccountRole::OpeningBalances));
  state.receivables = receivables.id;
  state.payables = payables.id;
  state.opening = opening.id;
  state.opening_hash = TAVORO_TRY(switch_identity_hash(opening_identity(input)));
  const std::optional<std::string> opening_record =
      TAVORO_TRY(find_switch_record(books, state.opening_hash));
  state.opening_recorded = opening_record.has_value();
  state.has_amounts = input_has_amounts(input);
  // Skipped when this very opening is already recorded, since reversing it would leave the books
  // without one: bring_opening would report "already" and post nothing in its place.
  if (state.has_amounts && !state.opening_recorded) TAVORO_TRY(replace_existing_opening(state));
  TAVORO_TRY(align_start_date(state));
  for (const SwitchContactInput& contact : input.contacts)
    TAVORO_TRY(bring_contact(state, contact));
  for (const SwitchDocumentInput& invoice : input.invoices) {
    TAVORO_TRY(bring_document(state, invoice, true));
  }
  for (const SwitchDocumentInput& bill : input.bills)
    TAVORO_TRY(bring_document(state, bill, false));
  for (const SwitchJournalInput& journal : input.history) TAVORO_TRY(bring_history(state, journal));
  TAVORO_TRY(bring_opening(state));
  // Only an import that brought something new or reversed an opening gets a run of its own.
  // Repeating the same input adds no run and reports an existing one.
  if (!state.records.empty() || state.result.replaced_opening > 0) {
    TAVORO_TRY(write_run(state));
  } else {
    TAVORO_TRY(settle_run_id(state));
  }
  // A member of a local isn't moved implicitly on return, so the move is spelled out to avoid
  // copying the result.
  return std::move(state.result);
}

// Validates the input before the transaction starts and sets the opening day to the day before the
// switch: a switch on the first of a month opens the books on the last day of the month before.
// All steps then share one write transaction, and an error in any of them is passed out through
// it.
core::Result<SwitchImportResult> import_switch(BooksContext& books,
                                               const SwitchImportInput& input) {
  TAVORO_TRY(check_switch_import(books, input));
  const std::string opening_date = TAVORO_TRY(core::add_days(input.switch_date, -1));
  SwitchImportResult result;
  TAVORO_TRY(write_transaction(books, [&](BooksContext& inner) -> core::Status {
    result = TAVORO_TRY(apply_switch_import(inner, input, opening_date));
    return {};
  }));
  return result;
}

// The hash is taken over the JSON of the identity, so renaming, adding or reordering its members
// would stop records of earlier runs from being found and bring the same things across again.
core::Result<std::string> switch_identity_hash(const core::Json& identity) {
  return json_sha256_hex(identity);
}

// An empty optional means the thing was never recorded; a database failure comes back as an error
// instead. The target is the id of the contact, document or entry, or of the run for an opening
// that needed no entry.
core::Result<std::optional<std::string>> find_switch_record(BooksContext& books,
                                                            std::string_view hash) {
  const std::optional<RowMap> row = TAVORO_TRY(query_first_row(
      books.connection, "SELECT target_id FROM switch_records WHERE hash=?", {std::string(hash)}));
  if (!row) return std::optional<std::string>();
  const std::string_view target = TAVORO_TRY(row_str(*row, "target_id"));
  return std::optional<std::string>(std::string(target));
}

}  // namespace tavoro::db
