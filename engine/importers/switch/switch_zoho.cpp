// Zoho Books exports: chart of accounts, trial balance, manual journals, invoices
// and bills, customers and vendors.
#include <array>
#include <cstdlib>
#include <map>
#include <set>

#include "importers/reading.hpp"
#include "importers/switch/switch_readers.hpp"

namespace tavoro::importers::switching {
namespace zoho_reader {
namespace {

// Recognises a report by its column headings and turns the rows below into accounts, journals,
// documents, balances or contacts. read_zoho_table tries the kinds of report in a fixed order,
// because several share headings, and hands the first that fits to its reader. The readers look up
// columns with the same lists that served for recognition and append to the shared SwitchFile.
// Headings are compared in normal form, so the names in these lists must be lower case with single
// spaces.
constexpr auto kChartName = std::to_array<std::string_view>({"account name"});
constexpr auto kChartCode = std::to_array<std::string_view>({"account code"});
constexpr auto kChartType = std::to_array<std::string_view>({"account type"});
constexpr auto kChartParent =
    std::to_array<std::string_view>({"parent account", "parent account name"});
constexpr auto kChartStatus = std::to_array<std::string_view>({"account status", "status"});

constexpr auto kTbAccount =
    std::to_array<std::string_view>({"account", "account name", "particulars"});
constexpr auto kTbCode = std::to_array<std::string_view>({"account code", "code"});
constexpr auto kTbDebit = std::to_array<std::string_view>({"net debit", "debit"});
constexpr auto kTbCredit = std::to_array<std::string_view>({"net credit", "credit"});

// The plain "date" fits many reports, so read_zoho_table asks for further signs of a journal
// before it accepts one.
constexpr auto kJournalDate = std::to_array<std::string_view>({"journal date", "date"});
constexpr auto kJournalNumber =
    std::to_array<std::string_view>({"journal number", "journal#", "entry number"});
constexpr auto kJournalReference =
    std::to_array<std::string_view>({"reference number", "reference#"});
constexpr auto kJournalStatus = std::to_array<std::string_view>({"status", "journal status"});
constexpr auto kJournalAccount = std::to_array<std::string_view>({"account", "account name"});

// Invoices and bills share these lists and one reader; read_documents tells them apart by the
// headings that only bills have.
constexpr auto kDocDate = std::to_array<std::string_view>({"invoice date", "bill date", "date"});
constexpr auto kDocNumber =
    std::to_array<std::string_view>({"invoice number", "bill number", "bill#", "invoice#"});
constexpr auto kDocStatus =
    std::to_array<std::string_view>({"invoice status", "bill status", "status"});
constexpr auto kDocContact = std::to_array<std::string_view>({"customer name", "vendor name"});
constexpr auto kDocTotal =
    std::to_array<std::string_view>({"total", "invoice total", "bill total"});
constexpr auto kDocBalance = std::to_array<std::string_view>({"balance", "balance due"});

// Customer and vendor names also head the columns of invoices and bills, so this list identifies a
// report only after those have been ruled out.
constexpr auto kContactName = std::to_array<std::string_view>(
    {"display name", "contact name", "vendor name", "customer name", "company name"});
constexpr auto kEmail =
    std::to_array<std::string_view>({"emailid", "email id", "email", "email address"});
constexpr auto kPhone = std::to_array<std::string_view>(
    {"phone", "mobilephone", "mobile phone", "work phone", "mobile"});
constexpr auto kTax = std::to_array<std::string_view>(
    {"tax registration number", "trn", "kra pin", "pin", "pin number", "vat registration number",
     "gst identification number (gstin)", "gst identification number gstin", "gstin", "tax id",
     "tax number"});
constexpr auto kReceivable = std::to_array<std::string_view>({"outstanding receivable amount"});
constexpr auto kPayable = std::to_array<std::string_view>({"outstanding payable amount"});

// Matches the whole type text, so "Other Current Asset" gives an asset without a role, and "Input
// Tax" an asset while "Output Tax" is a tax liability. The account's name is used only if the type
// is not listed.
Class zoho_type_class(std::string_view type_text, std::string_view name) {
  const std::string t = normal(type_text);
  Class c;
  const auto set = [&](std::string_view kind, std::string_view role) {
    c.kind = std::string(kind);
    // An empty role leaves the field unset, so later code sees no role and not a blank one.
    if (!role.empty()) c.role = std::string(role);
  };
  if (one_of(t, {"cash"})) {
    set("asset", "cash");
  } else if (one_of(t, {"bank"})) {
    set("asset", "bank");
  } else if (one_of(t, {"accounts receivable"})) {
    set("asset", "receivables");
  } else if (one_of(t, {"stock", "inventory"})) {
    set("asset", "inventory");
  } else if (one_of(t, {"fixed asset"})) {
    set("asset", "fixedAsset");
  } else if (one_of(t, {"other current asset", "other asset", "payment clearing", "input tax"})) {
    set("asset", {});
  } else if (one_of(t, {"accounts payable"})) {
    set("liability", "payables");
  } else if (one_of(t, {"credit card"})) {
    set("liability", "creditCard");
  } else if (one_of(t, {"output tax", "tax payable"})) {
    set("liability", "tax");
  } else if (one_of(t, {"other current liability", "long term liability", "other liability",
                        "overseas tax payable"})) {
    set("liability", {});
  } else if (one_of(t, {"equity"})) {
    set("equity", {});
  } else if (one_of(t, {"income", "other income"})) {
    set("income", {});
  } else if (one_of(t, {"cost of goods sold"})) {
    set("expense", "costOfSales");
  } else if (one_of(t, {"expense", "other expense"})) {
    set("expense", {});
  } else {
    return class_of(type_text, name);
  }
  return c;
}

// Adds one account per named row. Inactive accounts are left out, and the name doubles as the key,
// since journals refer to accounts by name.
void read_chart(const Table& table, SwitchFile& file) {
  const Rows& rows = *table.rows;
  for (std::size_t r = table.header + 1; r < rows.size(); ++r) {
    const Row& row = rows[r];
    const std::string_view name = cell(row, table.column(kChartName));
    if (name.empty() || normal(cell(row, table.column(kChartStatus))) == "inactive") continue;
    const std::string_view type = cell(row, table.column(kChartType));
    const Class c = zoho_type_class(type, name);
    file.accounts.push_back({std::string(name), text_or_none(cell(row, table.column(kChartCode))),
                             std::string(name), c.kind, c.role, text_or_none(type),
                             text_or_none(cell(row, table.column(kChartParent)))});
  }
  // The kind is added even if no row was kept, so an empty report is still recognised for what it
  // is.
  add_kind(file, "accounts");
}

// Gathers the rows of each journal into one transaction, creating it at the first usable row and
// adding a line for each one after. A row that cannot be read becomes an issue and is left out,
// while the journal's other rows still count.
void read_journals(const Table& table, const Currency& currency, SwitchFile& file) {
  const Rows& rows = *table.rows;
  const auto date_col = table.column(kJournalDate);
  const auto number_col = table.column(kJournalNumber);
  const auto reference_col = table.column(kJournalReference);
  const auto status_col = table.column(kJournalStatus);
  const auto account_col = table.column(kJournalAccount);
  const auto notes_col = table.column({"notes"});
  // Built before the loop because the order of day and month is settled from the whole column: a
  // 13/02 anywhere in it makes 03/04 the 3rd of April.
  const DateReader dates(rows, table.header + 1, date_col);
  // One row per line; a journal's lines share its number (or date and reference).
  std::map<std::string, std::size_t> by_key;
  for (std::size_t r = table.header + 1; r < rows.size(); ++r) {
    const Row& row = rows[r];
    if (blank_row(row)) continue;
    if (normal(cell(row, status_col)) == "draft") continue;
    const std::string_view account = cell(row, account_col);
    // Total rows are dropped before the date is read; having none, they would otherwise be
    // reported as unreadable.
    if (account.empty() || is_total_label(account, true)) continue;
    const auto date = dates.read(cell(row, date_col));
    if (!date) {
      add_issue(file, r, kDateNotReadable, row);
      continue;
    }
    bool blank = false;
    // With two decimals, 250.00 in the debit column gives 25000 and in the credit column -25000.
    const auto amount = debit_less_credit(row, table.column({"debit"}), table.column({"credit"}),
                                          currency.exponent, blank);
    if (!amount) {
      add_issue(file, r, kAmountNotReadable, row);
      continue;
    }
    // Only a row with both cells empty is dropped here; a written zero still makes a line.
    if (blank) continue;
    const std::string number(cell(row, number_col));
    // The "#" keeps a journal number apart from the date and reference used where there is none.
    // Rows with neither number nor reference are joined by date alone.
    const std::string key =
        number.empty() ? *date + "\n" + std::string(cell(row, reference_col)) : "#" + number;
    // The current size is the index the new transaction will get, so it must be pushed straight
    // away if the key is new. For a known key try_emplace changes nothing and returns the existing
    // index.
    auto [at, fresh] = by_key.try_emplace(key, file.transactions.size());
    if (fresh) {
      // Date, number and memo come from the journal's first usable row; later rows add lines only.
      SwitchTransaction t;
      t.date = *date;
      t.number = text_or_none(number.empty() ? cell(row, reference_col) : number);
      t.memo = text_or_none(cell(row, notes_col));
      file.transactions.push_back(std::move(t));
    }
    file.transactions[at->second].lines.push_back({std::string(account), *amount});
  }
  add_kind(file, "transactions");
}

// Reads open invoices or bills, one record per document number. The side is decided once for the
// whole table, by any heading that belongs to bills.
void read_documents(const Table& table, const Currency& currency, SwitchFile& file) {
  const Rows& rows = *table.rows;
  const bool bills = table.has({"bill date", "bill number", "bill#", "vendor name", "bill status"});
  const auto date_col = table.column(kDocDate);
  const auto number_col = table.column(kDocNumber);
  const DateReader dates(rows, table.header + 1, date_col);
  // An export has one row per item line: a document is read once.
  std::set<std::string> seen;
  for (std::size_t r = table.header + 1; r < rows.size(); ++r) {
    const Row& row = rows[r];
    if (blank_row(row)) continue;
    const std::string_view number = cell(row, number_col);
    if (number.empty() || is_total_label(number, true)) continue;
    const std::string status = normal(cell(row, table.column(kDocStatus)));
    // Documents that are settled or not yet in force are skipped. Any other status, a blank one
    // included, goes on to be read.
    if (one_of(status, {"draft", "void", "pending approval", "approved", "closed", "paid"})) {
      continue;
    }
    // The number is marked as seen before the date and amounts are checked, so a faulty document
    // with five item lines gives one issue and not five. Using the normal form makes "INV-1" and
    // "inv-1" the same document.
    if (!seen.insert(normal(number)).second) continue;
    const auto date = dates.read(cell(row, date_col));
    if (!date) {
      add_issue(file, r, kDateNotReadable, row);
      continue;
    }
    const std::string_view contact = cell(row, table.column(kDocContact));
    if (contact.empty()) {
      add_issue(file, r, "No customer or vendor name", row);
      continue;
    }
    const auto total = side_amount(cell(row, table.column(kDocTotal)), currency.exponent);
    const std::string_view balance_text = cell(row, table.column(kDocBalance));
    // A blank balance means the whole total is open. A balance that is filled in but unreadable is
    // an issue, even if the total could be read.
    const auto balance =
        balance_text.empty() ? total : side_amount(balance_text, currency.exponent);
    if (!balance) {
      add_issue(file, r, kOpenBalanceNotReadable, row);
      continue;
    }
    SwitchDocument d;
    d.side = bills ? "bill" : "invoice";
    d.number = std::string(number);
    d.contact = std::string(contact);
    d.date = *date;
    // Due dates follow the order settled from the document dates. One that cannot be read is left
    // unset and the document is kept.
    if (const auto due = dates.read(cell(row, table.column({"due date"})))) d.due_date = *due;
    // Amounts are stored without sign, since the side already tells who owes. If the total cannot
    // be read, the outstanding amount takes its place.
    d.outstanding = std::llabs(*balance);
    d.total = total ? std::llabs(*total) : d.outstanding;
    file.documents.push_back(std::move(d));
  }
  add_kind(file, bills ? "openBills" : "openInvoices");
}

void read_contacts(const Table& table, const Currency& currency, SwitchFile& file) {
  const Rows& rows = *table.rows;
  // One contact list holds one side. Any sign of suppliers, in the headings or in the title text,
  // makes all rows suppliers; without one they are customers.
  const bool suppliers =
      table.has(kPayable) || table.has({"vendor name"}) ||
      holds_any(table.title_text, {"vendor", "vendors", "supplier", "suppliers"});
  const auto balance_col = table.column(suppliers ? kPayable : kReceivable);
  for (std::size_t r = table.header + 1; r < rows.size(); ++r) {
    const Row& row = rows[r];
    const std::string_view name = cell(row, table.column(kContactName));
    if (name.empty() || is_total_label(name, true)) continue;
    const std::string_view balance = cell(row, balance_col);
    // The balance is checked and not stored. A filled cell that is not an amount suggests a row
    // that does not fit the columns, so it is reported and not added as a contact.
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

// The first line above the table that holds one of the words, as printed, or none.
std::optional<std::string> title_with(const Table& table, Names words) {
  for (const std::string& line : table.titles) {
    if (holds_any(normal(line), words)) return line;
  }
  return std::nullopt;
}

}  // namespace
}  // namespace zoho_reader

// Returns false, with the file unchanged, if no report fits. Nothing is written until a branch has
// settled on its report.
bool read_zoho_table(const Rows& rows, std::string_view file_name, const Currency& currency,
                     SwitchFile& file) {
  using namespace zoho_reader;
  // Date, account and debit columns alone could be another ledger report, so a journal number, a
  // "journal date" heading or the word journal is needed too. Without one the search goes on
  // below.
  if (auto t = find_table(rows, file_name, {kJournalDate, kJournalAccount, {"debit"}})) {
    if (t->has(kJournalNumber) || t->has({"journal date"}) ||
        holds_any(t->title_text, {"journal", "journals"})) {
      read_heading(*t, "", file);
      read_journals(*t, currency, file);
      return true;
    }
  }
  // Must come before the contacts, since an invoice list has a customer name column and would fit
  // there as well.
  if (auto t = find_table(rows, file_name, {kDocDate, kDocNumber})) {
    read_heading(*t, "", file);
    read_documents(*t, currency, file);
    return true;
  }
  // The account type column tells a chart of accounts from a trial balance, which may also have an
  // "account name" heading.
  if (auto t = find_table(rows, file_name, {kChartName, kChartType})) {
    read_chart(*t, file);
    return true;
  }
  if (auto t = find_table(rows, file_name, {kTbAccount, kTbDebit, kTbCredit})) {
    // Set first, so that read_heading can tell the title line from the company's name.
    file.title = title_with(*t, {"trial balance"});
    read_heading(*t, file.title.value_or(""), file);
    read_trial_balance(*t, t->column(kTbAccount), t->column(kTbCode), t->column(kTbDebit),
                       t->column(kTbCredit), false, currency, file);
    return true;
  }
  // Left to the end because a single name column is the weakest sign of all.
  if (auto t = find_table(rows, file_name, {kContactName})) {
    read_contacts(*t, currency, file);
    return true;
  }
  return false;
}

}  // namespace tavoro::importers::switching
