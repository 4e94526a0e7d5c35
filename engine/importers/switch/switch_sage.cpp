// Sage 50 and Pastel reports: the nominal list and period trial balance, the
// customer and supplier lists, and the detailed aged debtors and creditors.
#include <array>
#include <cstdlib>

#include "importers/reading.hpp"
#include "importers/switch/switch_readers.hpp"

namespace tavoro::importers::switching {
namespace sage_reader {
namespace {

// Entries are written the way normal() leaves a heading, in lower case with spaces squeezed,
// because Table::column compares whole headings exactly. An entry with a capital letter would
// never match.
constexpr auto kCode = std::to_array<std::string_view>(
    {"n/c", "nominal code", "nominal", "a/c", "account", "account code", "account number", "acc no",
     "code", "gl account", "account no"});
// Shares no entry with kCode, so a table found by needing both lists has a code column and a
// separate name column.
constexpr auto kName = std::to_array<std::string_view>(
    {"name", "account name", "nominal name", "description", "account description"});
constexpr auto kType = std::to_array<std::string_view>(
    {"type", "account type", "category", "report category", "financial category", "gl type"});
// A match here or in kCredit makes read_nominal read balances too, and stops read_sage_table from
// taking the table for a contact list.
constexpr auto kDebit =
    std::to_array<std::string_view>({"debit", "debits", "this year debit", "closing debit"});
constexpr auto kCredit =
    std::to_array<std::string_view>({"credit", "credits", "this year credit", "closing credit"});

constexpr auto kReference =
    std::to_array<std::string_view>({"a/c", "account reference", "account ref", "customer code",
                                     "supplier code", "account code", "account", "code"});
// Overlaps kName ("name", "account name"), so a match here can't tell a contact list from a
// nominal list; read_sage_table also asks for one of kContactWords.
constexpr auto kContactName = std::to_array<std::string_view>(
    {"name", "account name", "customer name", "supplier name", "customer description",
     "supplier description", "company name"});
constexpr auto kEmail =
    std::to_array<std::string_view>({"e mail", "email", "email address", "e mail address"});
constexpr auto kPhone = std::to_array<std::string_view>(
    {"telephone", "telephone number", "phone", "tel", "telephone 1", "mobile"});
constexpr auto kTax = std::to_array<std::string_view>(
    {"vat registration number", "vat reg no", "vat number", "tax reference", "tax number",
     "tax reference number", "kra pin", "pin", "pin number", "tax id"});
constexpr auto kBalance =
    std::to_array<std::string_view>({"balance", "current balance", "outstanding"});

constexpr auto kAgedType =
    std::to_array<std::string_view>({"type", "document type", "tran type", "trans type"});
constexpr auto kAgedDate =
    std::to_array<std::string_view>({"date", "document date", "invoice date"});
constexpr auto kAgedReference = std::to_array<std::string_view>(
    {"ref", "reference", "document number", "doc no", "invoice no", "inv ref", "document no"});
constexpr auto kAgedNumber =
    std::to_array<std::string_view>({"no", "tran no", "trans no", "transaction no"});
// Codes and names stand together here. Table::column takes the leftmost matching column, not the
// earliest entry, so where "A/C" stands left of "Customer Name" the documents carry the code as
// their contact.
constexpr auto kAgedAccount = std::to_array<std::string_view>(
    {"a/c", "account", "customer code", "supplier code", "account code", "name", "customer name",
     "supplier name", "account name", "customer", "supplier"});
constexpr auto kAgedDue = std::to_array<std::string_view>({"due date", "due on", "due"});
constexpr auto kAgedAmount = std::to_array<std::string_view>(
    {"amount", "gross", "invoice amount", "original amount", "value"});
constexpr auto kAgedOutstanding =
    std::to_array<std::string_view>({"balance", "outstanding", "o/s", "amount outstanding",
                                     "open amount", "open balance", "os amount"});

constexpr auto kContactWords = std::to_array<std::string_view>(
    {"customer", "supplier", "debtor", "creditor", "client", "vendor", "debtors", "creditors"});

// Returns the first line above the headings that holds one of the words. The file name is not
// among these lines, so a report recognised by its file name alone gets no title.
std::optional<std::string> title_with(const Table& table, Names words) {
  for (const std::string& line : table.titles) {
    if (holds_any(normal(line), words)) return line;
  }
  return std::nullopt;
}

void heading(const Table& table, Names words, SwitchFile& file) {
  // The title has to be settled first: read_heading passes over lines that contain it when it
  // picks the company.
  file.title = title_with(table, words);
  read_heading(table, file.title.value_or(""), file);
}

void read_nominal(const Table& table, const Currency& currency, SwitchFile& file) {
  const Rows& rows = *table.rows;
  const auto code_col = table.column(kCode);
  const auto name_col = table.column(kName);
  const auto type_col = table.column(kType);
  for (std::size_t r = table.header + 1; r < rows.size(); ++r) {
    const Row& row = rows[r];
    const std::string_view code = cell(row, code_col);
    const std::string_view name = cell(row, name_col);
    // A row needs both a code and a name to be an account, which also drops section headings and
    // blank rows without raising an issue.
    if (code.empty() || name.empty() || is_total_label(code, true) || is_total_label(name, true)) {
      continue;
    }
    const Class c = class_of(cell(row, type_col), name);
    // The code fills the first two fields. The balances below are read with key_by_code set, so
    // they name their accounts by this same code.
    file.accounts.push_back({std::string(code), std::string(code), std::string(name), c.kind,
                             c.role, text_or_none(cell(row, type_col)), std::nullopt});
  }
  // One money column is enough. This is a second pass over the same rows, so the total row skipped
  // above can still give the printed totals.
  if (table.has(kDebit) || table.has(kCredit)) {
    read_trial_balance(table, name_col, code_col, table.column(kDebit), table.column(kCredit), true,
                       currency, file);
  }
  add_kind(file, "accounts");
}

void read_contacts(const Table& table, bool suppliers, const Currency& currency, SwitchFile& file) {
  const Rows& rows = *table.rows;
  const auto name_col = table.column(kContactName);
  const auto balance_col = table.column(kBalance);
  for (std::size_t r = table.header + 1; r < rows.size(); ++r) {
    const Row& row = rows[r];
    const std::string_view name = cell(row, name_col);
    // The total label may stand in the reference column instead of the name column, so both are
    // tested.
    if (name.empty() || is_total_label(name, true) ||
        is_total_label(cell(row, table.column(kReference)), true)) {
      continue;
    }
    const std::string_view balance = cell(row, balance_col);
    // The balance is checked but not stored. An empty one is accepted, while one that can't be
    // read turns the whole row into an issue and no contact is added.
    if (!balance.empty() && !side_amount(balance, currency.exponent)) {
      add_issue(file, r, kBalanceNotReadable, row);
      continue;
    }
    file.contacts.push_back({suppliers ? "supplier" : "customer", std::string(name),
                             text_or_none(cell(row, table.column(kTax))),
                             text_or_none(cell(row, table.column(kEmail))),
                             text_or_none(cell(row, table.column(kPhone)))});
  }
  add_kind(file, suppliers ? "suppliers" : "customers");
}

// The contact of a detailed report's heading line ("A/C: C001 Name: Kamau Traders
// Contact: ... Tel: ..."): its name, else its account reference.
std::optional<std::string> heading_contact(const Row& row) {
  const std::string text = row_text(row);
  // Positions are found in this lowered copy and then used to cut the original text, so both must
  // keep the same length byte for byte.
  const std::string lower = lower_text(text);
  const bool heading_line =
      lower.starts_with("a/c") || lower.starts_with("account:") || lower.starts_with("name:");
  if (!heading_line) return std::nullopt;
  // Takes the text from a label up to the nearest following label, or to the end of the line. In
  // "A/C: C001 Tel: 020", the label "a/c" is followed by ": C001" before "tel:", and dropping the
  // colon leaves "C001".
  const auto after = [&](std::string_view label) -> std::optional<std::string> {
    const std::size_t at = lower.find(label);
    if (at == std::string::npos) return std::nullopt;
    const std::size_t from = at + label.size();
    std::size_t to = lower.size();
    for (const std::string_view next : {"a/c", "account:", "name:", "contact:", "tel:",
                                        "telephone:", "credit limit:", "balance:"}) {
      const std::size_t n = lower.find(next, from);
      if (n != std::string::npos && n < to) to = n;
    }
    std::string_view value = trim_text(std::string_view(text).substr(from, to - from));
    // The label "a/c" is searched without its colon, so the colon is still at the front of the
    // value.
    if (value.starts_with(':')) value = trim_text(value.substr(1));
    return text_or_none(value);
  };
  // A label with nothing after it gives none, so an empty name falls through to the account
  // reference. If all three give none, the caller treats the row as an ordinary line.
  if (auto name = after("name:")) return name;
  if (auto ref = after("account:")) return ref;
  return after("a/c");
}

void read_aged(const Table& table, const Currency& currency, SwitchFile& file) {
  const Rows& rows = *table.rows;
  // Without a supplier word in the titles or file name, the report is read as the customers' side.
  const bool suppliers = holds_any(
      table.title_text,
      {"creditor", "creditors", "supplier", "suppliers", "purchase", "payable", "vendor"});
  const auto date_col = table.column(kAgedDate);
  const auto type_col = table.column(kAgedType);
  const auto ref_col = table.column(kAgedReference);
  const auto number_col = table.column(kAgedNumber);
  const auto account_col = table.column(kAgedAccount);
  const auto due_col = table.column(kAgedDue);
  const auto amount_col = table.column(kAgedAmount);
  const auto outstanding_col = table.column(kAgedOutstanding);
  // The order of day and month is worked out from the document dates alone and is then used for
  // the due dates too.
  const DateReader dates(rows, table.header + 1, date_col);
  // Carries the name from a heading line down to the documents below it, until the next heading
  // line replaces it.
  std::optional<std::string> contact;
  for (std::size_t r = table.header + 1; r < rows.size(); ++r) {
    const Row& row = rows[r];
    if (blank_row(row)) continue;
    // This has to come before the date test, which would skip a heading line for having no date
    // and leave its documents without a contact.
    if (auto heading_of = heading_contact(row)) {
      contact = std::move(heading_of);
      continue;
    }
    const std::string_view date_text = cell(row, date_col);
    const std::string_view first = trim_text(row.empty() ? std::string_view() : row[0]);
    // Totals and lines without a date are passed over silently; a date that is present but
    // unreadable is reported instead.
    if (is_total_label(first, true) || date_text.empty()) continue;
    const auto date = dates.read(date_text);
    if (!date) {
      add_issue(file, r, kDateNotReadable, row);
      continue;
    }
    const auto outstanding = side_amount(cell(row, outstanding_col), currency.exponent);
    if (!outstanding) {
      add_issue(file, r, kOutstandingNotReadable, row);
      continue;
    }
    // The row's own account cell wins; the heading line's contact only fills in when that cell is
    // empty or there is no such column.
    std::optional<std::string> who = text_or_none(cell(row, account_col));
    if (!who) who = contact;
    if (!who) {
      add_issue(file, r, "No customer or supplier name", row);
      continue;
    }
    // Only the type text marks a credit: "Credit Note" does, as a whole word. With no type column
    // the text is empty and the row is an invoice or a bill.
    const bool credit = holds_any(normal(cell(row, type_col)), {"credit", "payment", "receipt"});
    const auto amount = side_amount(cell(row, amount_col), currency.exponent);
    SwitchDocument d;
    d.side =
        suppliers ? (credit ? "supplierCredit" : "bill") : (credit ? "customerCredit" : "invoice");
    // The transaction number stands in only when the reference cell is empty.
    d.number = std::string(cell(row, ref_col).empty() ? cell(row, number_col) : cell(row, ref_col));
    d.contact = *who;
    d.date = *date;
    // A due date that can't be read raises no issue; the document is kept without it.
    if (const auto due = dates.read(cell(row, due_col))) d.due_date = *due;
    // The side already tells a credit from an invoice, so amounts are stored without their sign: a
    // credit note showing -5000 becomes a customerCredit with 5000 outstanding.
    d.outstanding = std::llabs(*outstanding);
    // A missing or unreadable amount raises no issue either; the outstanding amount serves as the
    // total.
    d.total = amount ? std::llabs(*amount) : d.outstanding;
    file.documents.push_back(std::move(d));
  }
  add_kind(file, suppliers ? "openBills" : "openInvoices");
}

}  // namespace
}  // namespace sage_reader

bool read_sage_table(const Rows& rows, std::string_view file_name, const Currency& currency,
                     SwitchFile& file) {
  using namespace sage_reader;
  // The three layouts share headings such as "name" and "account", so the order of the tests
  // matters: an aged report with a customer name column would also fit the contact list. The file
  // is written to only after a layout's tests have passed, so an answer of false leaves it
  // untouched.
  if (auto t = find_table(rows, file_name, {kAgedDate, kAgedOutstanding})) {
    if (holds_any(t->title_text, {"aged", "open item"})) {
      heading(*t, {"aged", "open item"}, file);
      read_aged(*t, currency, file);
      return true;
    }
  }
  if (auto t = find_table(rows, file_name, {kContactName})) {
    const bool words = holds_any(t->title_text, kContactWords) || t->heading_holds(kContactWords);
    // A debit or credit column means a trial balance, even if a title mentions a client, so the
    // table goes on to the nominal test.
    if (words && !t->has(kDebit) && !t->has(kCredit)) {
      // Customers are the default; a supplier word in the titles, file name or headings switches
      // the whole list to suppliers.
      const bool suppliers = holds_any(t->title_text, {"supplier", "suppliers", "creditor",
                                                       "creditors", "vendor", "vendors"}) ||
                             t->heading_holds({"supplier", "creditor", "vendor"});
      heading(*t, {"customer", "supplier", "debtor", "creditor", "list"}, file);
      read_contacts(*t, suppliers, currency, file);
      return true;
    }
  }
  if (auto t = find_table(rows, file_name, {kCode, kName})) {
    // A code and a name column could belong to many tables, so a title word or a type or money
    // column has to confirm the match.
    if (holds_any(t->title_text, {"nominal", "general ledger accounts", "trial", "list"}) ||
        t->has(kType) || t->has(kDebit) || t->has(kCredit)) {
      heading(*t, {"nominal", "general ledger accounts", "trial", "list"}, file);
      read_nominal(*t, currency, file);
      return true;
    }
  }
  return false;
}

}  // namespace tavoro::importers::switching
