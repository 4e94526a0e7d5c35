// QuickBooks reports (both products) as tables, and QuickBooks Desktop IIF lists.
#include <algorithm>
#include <array>
#include <cstdlib>
#include <map>

#include "importers/reading.hpp"
#include "importers/switch/switch_readers.hpp"

namespace tavoro::importers::switching {
namespace quickbooks_reader {
namespace {

constexpr auto kNumber =
    std::to_array<std::string_view>({"num", "no", "number", "ref no", "doc num"});
constexpr auto kDebit = std::to_array<std::string_view>({"debit", "debits"});
constexpr auto kCredit = std::to_array<std::string_view>({"credit", "credits"});
// Also takes "amount", so the first search in read_quickbooks_table finds tables with a debit and
// an amount column. A trial balance is checked against kCredit, which needs a real credit column.
constexpr auto kJournalCredit = std::to_array<std::string_view>({"credit", "credits", "amount"});
constexpr auto kDate = std::to_array<std::string_view>({"date", "transaction date"});
constexpr auto kType = std::to_array<std::string_view>({"transaction type", "type"});
constexpr auto kMemo = std::to_array<std::string_view>({"memo/description", "memo", "description"});
constexpr auto kAccount =
    std::to_array<std::string_view>({"account", "account name", "account full name"});
// Accepts a bare "name", unlike kAccount. A table with just a "name" column can therefore serve as
// an account list or trial balance but does not pass the account test for a journal.
constexpr auto kAccountName = std::to_array<std::string_view>(
    {"account", "account name", "name", "full name", "account full name"});
constexpr auto kAccountNumber = std::to_array<std::string_view>(
    {"account #", "account number", "acct #", "acct num", "number", "account no", "accnum"});
constexpr auto kAccountType = std::to_array<std::string_view>({"type", "account type"});
constexpr auto kAgingDate =
    std::to_array<std::string_view>({"date", "transaction date", "invoice date", "bill date"});
constexpr auto kAgingNumber = std::to_array<std::string_view>(
    {"num", "no", "number", "ref no", "invoice no", "bill no", "doc num"});
constexpr auto kAgingName =
    std::to_array<std::string_view>({"customer", "vendor", "supplier", "name", "customer full name",
                                     "vendor full name", "customer name", "vendor name"});
constexpr auto kDue = std::to_array<std::string_view>({"due date", "due"});
constexpr auto kAgingAmount = std::to_array<std::string_view>(
    {"amount", "orig amount", "original amount", "total", "total amount"});
// A plain "balance" also matches running balances, which is why an aging report must show a
// fitting title or a due date column as well.
constexpr auto kOpen = std::to_array<std::string_view>(
    {"open balance", "open bal", "balance", "amount due", "open amount"});
constexpr auto kContactName = std::to_array<std::string_view>(
    {"customer", "vendor", "supplier", "name", "display name", "customer name", "vendor name",
     "supplier name", "company", "company name", "full name"});
constexpr auto kEmail =
    std::to_array<std::string_view>({"email", "email address", "e mail", "main email"});
constexpr auto kPhone =
    std::to_array<std::string_view>({"phone", "phone numbers", "phone number", "main phone",
                                     "mobile", "telephone", "work phone", "phone1"});
constexpr auto kTaxId = std::to_array<std::string_view>(
    {"tax id", "tax reg no", "tax reg no:", "tax registration number", "tax registration no", "pin",
     "kra pin", "pin number", "vat number", "vat registration number", "vat reg no",
     "business id no", "tax number", "trn", "tax no"});
constexpr auto kContactBalance =
    std::to_array<std::string_view>({"open balance", "balance", "balance total"});

// The title line holding one of the words, if any.
std::optional<std::string> title_with(const Table& table, Names words) {
  for (const std::string& line : table.titles) {
    if (holds_any(normal(line), words)) return line;
  }
  return std::nullopt;
}

// The title is the first line above the table that holds one of the words. When none does,
// file.title stays unset and the heading is read with an empty title.
void heading(const Table& table, Names words, SwitchFile& file) {
  file.title = title_with(table, words);
  read_heading(table, file.title.value_or(""), file);
}

// The row's first filled cell: the label of report lines without a named column.
std::string_view first_filled(const Row& row) {
  for (const std::string& c : row) {
    const std::string_view t = trim_text(c);
    if (!t.empty()) return t;
  }
  return {};
}

// Cells of spaces alone don't count, so an account heading in a ledger is still seen as a row with
// one filled cell.
std::size_t filled_cells(const Row& row) {
  return static_cast<std::size_t>(
      std::ranges::count_if(row, [](const std::string& c) { return !trim_text(c).empty(); }));
}

// Line amounts are debit less credit, so a complete transaction sums to 0: 500, -300 and -200. One
// with no lines yet also counts as balanced.
bool balanced(const SwitchTransaction& t) {
  std::int64_t sum = 0;
  for (const SwitchTransactionLine& line : t.lines) sum += line.amount;
  return sum == 0;
}

// Reads two layouts in one pass. A journal keeps its lines together, so one open transaction
// collects them until a total, a new transaction or the end closes it. A ledger scatters them by
// account, so its lines go straight into file.transactions through by_key, and open stays empty
// throughout.
void read_journal(const Table& table, bool ledger, const Currency& currency, SwitchFile& file) {
  const Rows& rows = *table.rows;
  const auto date_col = table.column(kDate);
  const auto type_col = table.column(kType);
  const auto number_col = table.column(kNumber);
  const auto memo_col = table.column(kMemo);
  const auto account_col = table.column(kAccount);
  const auto debit_col = table.column(kDebit);
  const auto credit_col = table.column(kCredit);
  const auto amount_col = table.column({"amount"});
  const bool sided = debit_col.has_value() || credit_col.has_value();
  const DateReader dates(rows, table.header + 1, date_col);

  // A ledger prints each line under its account; the lines of one transaction
  // meet again by date, type and number.
  std::map<std::string, std::size_t> by_key;
  // The ledger account whose heading was met last; it names the lines below that have no account
  // cell of their own.
  std::string section;
  std::optional<SwitchTransaction> open;
  // Set by an unreadable date. The undated journal lines below belong to that same transaction and
  // are dropped with it, until a readable date comes.
  bool skipping = false;
  const auto close = [&] {
    // A transaction that gathered no lines is dropped here, so an entry with a date alone leaves
    // nothing behind.
    if (open && !open->lines.empty()) file.transactions.push_back(std::move(*open));
    open.reset();
  };
  for (std::size_t r = table.header + 1; r < rows.size(); ++r) {
    const Row& row = rows[r];
    if (blank_row(row)) continue;
    const std::string_view date_text = cell(row, date_col);
    const std::string_view label = first_filled(row);
    if (date_text.empty()) {
      // A total ends the open journal transaction, so stray undated lines after it are not added
      // to it. In a ledger it is merely passed over.
      if (is_total_label(label, true) || normal(label).starts_with("total for ")) {
        if (!ledger) close();
        continue;
      }
      if (ledger) {
        // A ledger heading is a lone label outside the account column. A row such as an opening
        // balance, with a label and a figure, has two filled cells and leaves the section as it
        // was.
        if (filled_cells(row) == 1 && cell(row, account_col).empty()) section = label;
        continue;
      }
      if (skipping || !open) continue;
    } else {
      const auto date = dates.read(date_text);
      // Some layouts print the date and number on every line of a transaction:
      // a line of the same date and number continues one that does not balance yet.
      const bool continues = !ledger && open && date && open->date == *date &&
                             open->number == text_or_none(cell(row, number_col)) &&
                             !balanced(*open);
      // Runs before the date is checked, so an unreadable date does not cost the transaction above
      // it.
      if (!ledger && !continues) close();
      if (!date) {
        add_issue(file, r, kDateNotReadable, row);
        skipping = true;
        continue;
      }
      skipping = false;
      if (!ledger && !continues) {
        open.emplace();
        open->date = *date;
        open->number = text_or_none(cell(row, number_col));
        open->memo = text_or_none(cell(row, memo_col));
      }
    }
    std::string account(cell(row, account_col));
    // The account column comes first and the heading is the fallback. A line with neither is
    // passed over without an issue.
    if (account.empty() && ledger) account = section;
    if (account.empty()) continue;
    bool blank = false;
    std::optional<std::int64_t> amount;
    // With debit or credit columns the sign comes from the side. With a single amount column the
    // printed sign is kept, and an empty cell is marked blank so that it is skipped and not
    // reported as unreadable.
    if (sided) {
      amount = debit_less_credit(row, debit_col, credit_col, currency.exponent, blank);
    } else {
      blank = cell(row, amount_col).empty();
      amount = blank ? std::optional<std::int64_t>(0)
                     : side_amount(cell(row, amount_col), currency.exponent);
    }
    if (!amount) {
      add_issue(file, r, kAmountNotReadable, row);
      continue;
    }
    if (blank) continue;
    if (!ledger) {
      // A transaction is open here in a journal: a dated row has opened or continued one, and
      // undated rows without one were left above.
      open->lines.push_back({account, *amount});
      continue;
    }
    // Undated and unreadable ledger rows have already been left, so the same text reads again and
    // the date can be dereferenced.
    const auto date = dates.read(date_text);
    const std::string number(cell(row, number_col));
    // The line breaks keep the parts apart: type "A1" with number "2" would otherwise give the
    // same key as type "A" with number "12".
    const std::string key = *date + "\n" + std::string(cell(row, type_col)) + "\n" + number;
    // The map holds positions, not pointers, because the vector may move its elements as it grows.
    // With three transactions stored, a new key gets 3, the place of the one pushed just below;
    // nothing may be pushed in between.
    auto [at, fresh] = by_key.try_emplace(key, file.transactions.size());
    if (fresh) {
      SwitchTransaction t;
      t.date = *date;
      t.number = text_or_none(number);
      t.memo = text_or_none(cell(row, memo_col));
      file.transactions.push_back(std::move(t));
    }
    // A 500 line under the bank heading and a -500 line under sales, alike in date, type and
    // number, meet here. The memo is that of the line seen first.
    file.transactions[at->second].lines.push_back({account, *amount});
  }
  // The last journal transaction has no later row to close it. For a ledger this does nothing.
  close();
  // One warning for the whole ledger, placed on its header row and given even when all amounts
  // were readable, since a lone amount column does not show debit or credit.
  if (ledger && !sided) {
    file.issues.push_back(make_issue(
        table.header + 1,
        "Some accounts in this General Ledger don't say which side they sit on. For history, the "
        "Journal report is exact.",
        row_text(rows[table.header])));
  }
  add_kind(file, "transactions");
}

// Turns each dated row into an open document. The title or the headings settle once whether the
// report is about bills or invoices, and the row's type then tells a document from a credit. Rows
// without a readable date, name or open balance are reported and left out.
void read_aging(const Table& table, const Currency& currency, SwitchFile& file) {
  const Rows& rows = *table.rows;
  const bool bills = holds_any(table.title_text, {"a/p", "payable", "unpaid bills", "vendor",
                                                  "supplier", "creditors"}) ||
                     table.heading_holds({"a/p", "payable", "vendor", "supplier", "creditors"});
  const auto date_col = table.column(kAgingDate);
  const auto type_col = table.column(kType);
  const auto number_col = table.column(kAgingNumber);
  const auto name_col = table.column(kAgingName);
  const auto due_col = table.column(kDue);
  const auto amount_col = table.column(kAgingAmount);
  const auto open_col = table.column(kOpen);
  const DateReader dates(rows, table.header + 1, date_col);
  for (std::size_t r = table.header + 1; r < rows.size(); ++r) {
    const Row& row = rows[r];
    if (blank_row(row)) continue;
    const std::string_view label = first_filled(row);
    // Bucket lines ("Current", "1 - 30 days past due") and their totals.
    if (is_total_label(label, true) || normal(label).starts_with("total for ")) continue;
    // With neither date nor number the row is no document and is left without an issue. A row with
    // a number but no date goes on and is reported.
    if (cell(row, date_col).empty() && cell(row, number_col).empty()) continue;
    const auto date = dates.read(cell(row, date_col));
    if (!date) {
      add_issue(file, r, kDateNotReadable, row);
      continue;
    }
    const std::string_view name = cell(row, name_col);
    if (name.empty()) {
      add_issue(file, r, "No customer or supplier name", row);
      continue;
    }
    const auto open = side_amount(cell(row, open_col), currency.exponent);
    if (!open) {
      add_issue(file, r, kOpenBalanceNotReadable, row);
      continue;
    }
    const auto amount = side_amount(cell(row, amount_col), currency.exponent);
    // The type cell decides this, as the sign is dropped below: in a receivables report, a "Credit
    // Memo" with -300 open becomes a customerCredit with 300 outstanding.
    const bool credit =
        holds_any(normal(cell(row, type_col)), {"credit", "payment", "deposit", "refund"});
    SwitchDocument d;
    d.side = bills ? (credit ? "supplierCredit" : "bill") : (credit ? "customerCredit" : "invoice");
    d.number = std::string(cell(row, number_col));
    d.contact = std::string(name);
    d.date = *date;
    // A due date that is missing or unreadable is left unset and does not cost the document.
    if (const auto due = dates.read(cell(row, due_col))) d.due_date = *due;
    d.outstanding = std::llabs(*open);
    // The open balance stands in for a missing or unreadable original amount, so a document with
    // 300 outstanding then has a total of 300.
    d.total = amount ? std::llabs(*amount) : d.outstanding;
    file.documents.push_back(std::move(d));
  }
  add_kind(file, bills ? "openBills" : "openInvoices");
}

// One list holds customers or suppliers, never both: the title or headings decide for all its
// rows.
void read_contacts(const Table& table, const Currency& currency, SwitchFile& file) {
  const Rows& rows = *table.rows;
  const bool suppliers = holds_any(table.title_text, {"vendor", "supplier"}) ||
                         table.heading_holds({"vendor", "supplier"});
  const auto name_col = table.column(kContactName);
  const auto email_col = table.column(kEmail);
  const auto phone_col = table.column(kPhone);
  const auto tax_col = table.column(kTaxId);
  const auto balance_col = table.column(kContactBalance);
  for (std::size_t r = table.header + 1; r < rows.size(); ++r) {
    const Row& row = rows[r];
    if (blank_row(row)) continue;
    const std::string_view name = cell(row, name_col);
    if (name.empty() || is_total_label(name, true)) continue;
    const std::string_view balance = cell(row, balance_col);
    // The balance is checked but not stored. An empty one is fine; an unreadable one is reported
    // and the contact is left out.
    if (!balance.empty() && !side_amount(balance, currency.exponent)) {
      add_issue(file, r, kBalanceNotReadable, row);
      continue;
    }
    std::string_view phone = cell(row, phone_col);
    // Strips a printed label in either case, so "Phone: 555 0100" becomes "555 0100". A number
    // shorter than the label is no problem, as substr from 0 stops at the end of the text.
    for (const std::string_view prefix : {"phone:", "mobile:"}) {
      if (lower_text(phone.substr(0, prefix.size())) == prefix) {
        phone = trim_text(phone.substr(prefix.size()));
      }
    }
    file.contacts.push_back({suppliers ? "supplier" : "customer", std::string(name),
                             text_or_none(cell(row, tax_col)), text_or_none(cell(row, email_col)),
                             text_or_none(phone)});
  }
  add_kind(file, suppliers ? "suppliers" : "customers");
}

// The name as printed is both key and name, so the parent taken from it has the same form as the
// parent account's own key.
void read_account_list(const Table& table, SwitchFile& file) {
  const Rows& rows = *table.rows;
  const auto name_col = table.column(kAccountName);
  const auto number_col = table.column(kAccountNumber);
  const auto type_col = table.column(kAccountType);
  for (std::size_t r = table.header + 1; r < rows.size(); ++r) {
    const Row& row = rows[r];
    if (blank_row(row)) continue;
    const std::string_view name = cell(row, name_col);
    if (name.empty() || is_total_label(name, true)) continue;
    const std::string_view type = cell(row, type_col);
    const Class c = quickbooks_type_class(type, name);
    SwitchAccount a;
    a.key = std::string(name);
    a.code = text_or_none(cell(row, number_col));
    a.name = std::string(name);
    a.kind = c.kind;
    a.role = c.role;
    a.type_label = text_or_none(type);
    // The last colon splits off the account itself: "Office:Rent:Shop" has the parent
    // "Office:Rent". A name without a colon has no parent.
    if (const std::size_t colon = name.rfind(':'); colon != std::string_view::npos) {
      a.parent = text_or_none(name.substr(0, colon));
    }
    file.accounts.push_back(std::move(a));
  }
  add_kind(file, "accounts");
}

}  // namespace
}  // namespace quickbooks_reader

// Maps the type names printed in reports and the short codes of IIF files to one kind and, where
// it matters, a role: "Accounts receivable" and "AR" both give an asset with the role receivables.
// Account lists and IIF accounts share it, so both sources classify alike.
Class quickbooks_type_class(std::string_view type_text, std::string_view name) {
  const std::string t = normal(type_text);
  Class c;
  const auto set = [&](std::string_view kind, std::string_view role) {
    c.kind = std::string(kind);
    // An empty role leaves c.role as it was built, which is how general types such as equity or
    // other assets get a kind alone.
    if (!role.empty()) c.role = std::string(role);
  };
  if (one_of(t, {"bank"})) {
    set("asset", "bank");
  } else if (one_of(t, {"accounts receivable (a/r)", "accounts receivable a/r",
                        "accounts receivable", "ar"})) {
    set("asset", "receivables");
  } else if (one_of(t, {"other current assets", "other current asset", "ocasset", "other assets",
                        "other asset", "oasset"})) {
    set("asset", {});
  } else if (one_of(t, {"fixed assets", "fixed asset", "fixasset"})) {
    set("asset", "fixedAsset");
  } else if (one_of(t,
                    {"accounts payable (a/p)", "accounts payable a/p", "accounts payable", "ap"})) {
    set("liability", "payables");
  } else if (one_of(t, {"credit card", "ccard"})) {
    set("liability", "creditCard");
  } else if (one_of(t, {"other current liabilities", "other current liability", "ocliab",
                        "long term liabilities", "long term liability", "ltliab"})) {
    set("liability", {});
  } else if (one_of(t, {"equity"})) {
    set("equity", {});
  } else if (one_of(t, {"income", "other income", "inc", "exinc"})) {
    set("income", {});
  } else if (one_of(t, {"cost of goods sold", "cost of sales", "cogs"})) {
    set("expense", "costOfSales");
  } else if (one_of(t, {"expenses", "expense", "other expense", "exp", "exexp"})) {
    set("expense", {});
  } else {
    // For a type not listed above, class_of decides, and here the account name is passed on too.
    return class_of(type_text, name);
  }
  return c;
}

// Stores each row as one signed balance, debit less credit. The columns come from the caller, who
// also chooses whether a row is keyed by its code or by its name.
void read_trial_balance(const Table& table, std::optional<std::size_t> label,
                        std::optional<std::size_t> code, std::optional<std::size_t> debit,
                        std::optional<std::size_t> credit, bool key_by_code,
                        const Currency& currency, SwitchFile& file) {
  const Rows& rows = *table.rows;
  // Without a label column the name is the first filled cell left of the amounts: with debit in
  // column 2 and credit in column 3, columns 0 and 1 are searched.
  const std::size_t first_amount = std::min(debit.value_or(0), credit.value_or(0));
  for (std::size_t r = table.header + 1; r < rows.size(); ++r) {
    const Row& row = rows[r];
    if (blank_row(row)) continue;
    std::string_view name = cell(row, label);
    if (!label) {
      for (std::size_t i = 0; i < first_amount && i < row.size() && name.empty(); ++i) {
        name = trim_text(row[i]);
      }
    }
    const std::string_view code_text = cell(row, code);
    bool blank = false;
    // The printed totals are kept apart from the balances, as positive figures, with 0 for a side
    // that can't be read. If several rows match, the last one stands.
    if (is_total_label(name, false) || (name.empty() && is_total_label(code_text, false))) {
      const auto d = side_amount(cell(row, debit), currency.exponent);
      const auto c = side_amount(cell(row, credit), currency.exponent);
      file.printed_totals = std::make_pair(d ? std::llabs(*d) : 0, c ? std::llabs(*c) : 0);
      continue;
    }
    // Labels that count as totals just under this second setting are skipped without touching the
    // printed totals.
    if (is_total_label(name, true)) continue;
    if (name.empty() && code_text.empty()) continue;
    const auto amount = debit_less_credit(row, debit, credit, currency.exponent, blank);
    if (!amount) {
      add_issue(file, r, kAmountNotReadable, row);
      continue;
    }
    if (blank) continue;
    SwitchBalance b;
    b.code = text_or_none(code_text);
    b.name = std::string(name.empty() ? code_text : name);
    // The code is the key when the caller asks for it and the row has one. QuickBooks tables ask
    // for the name, the same key that read_account_list gives its accounts.
    b.key = key_by_code && b.code ? *b.code : b.name;
    b.amount = *amount;
    file.balances.push_back(std::move(b));
  }
  add_kind(file, "trialBalance");
}

// Tries the reports from the most telling columns to the least, because headings such as "name",
// "type" and "balance" occur in several. The first that fits fills the file and returns true. On
// false the file is unchanged, as nothing is written before a report is chosen.
bool read_quickbooks_table(const Rows& rows, std::string_view file_name, const Currency& currency,
                           SwitchFile& file) {
  using namespace quickbooks_reader;
  if (auto t = find_table(rows, file_name, {kDebit, kJournalCredit})) {
    // A trial balance title rules out the other two, even if the title lines also mention a
    // ledger.
    const bool tb = holds_any(t->title_text, {"trial balance"});
    const bool ledger =
        !tb && holds_any(t->title_text, {"general ledger", "transaction detail by account"});
    // A journal names the account of every line; a statement's debit and credit
    // columns have none.
    const bool journal = !tb && !ledger && t->has(kAccount) &&
                         (holds_any(t->title_text, {"journal"}) || t->has(kDate));
    if (ledger || journal) {
      heading(*t, {"general ledger", "transaction detail by account", "journal"}, file);
      read_journal(*t, ledger, currency, file);
      return true;
    }
    // A table with a date is a trial balance only if its title says so. Others with debit and
    // credit columns but no account fall through to the tests below.
    if (t->has(kCredit) && (tb || !t->has(kDate))) {
      heading(*t, {"trial balance"}, file);
      read_trial_balance(*t, t->column(kAccountName), std::nullopt, t->column(kDebit),
                         t->column(kCredit), false, currency, file);
      return true;
    }
  }
  // A ledger with one amount column. Date and amount alone would fit many tables, so the title is
  // required here.
  if (auto t = find_table(rows, file_name, {kDate, {"amount"}})) {
    if (holds_any(t->title_text, {"general ledger", "transaction detail by account"})) {
      heading(*t, {"general ledger", "transaction detail by account"}, file);
      read_journal(*t, true, currency, file);
      return true;
    }
  }
  if (auto t = find_table(rows, file_name, {kOpen, kAgingDate})) {
    if (holds_any(t->title_text, {"aging", "ageing", "open invoices", "unpaid bills"}) ||
        t->has(kDue)) {
      heading(*t, {"aging", "ageing", "open invoices", "unpaid bills"}, file);
      read_aging(*t, currency, file);
      return true;
    }
  }
  // Comes before the contacts, since "name" and "full name" are headings of both; the type column
  // is what marks an account list.
  if (auto t = find_table(rows, file_name, {kAccountName, kAccountType})) {
    heading(*t, {"account list", "chart of accounts"}, file);
    read_account_list(*t, file);
    return true;
  }
  // A name column alone proves little, so a title word or an email, phone or tax number column
  // must back it up.
  if (auto t = find_table(rows, file_name, {kContactName})) {
    if (holds_any(t->title_text, {"contact list", "customer", "vendor"}) || t->has(kEmail) ||
        t->has(kPhone) || t->has(kTaxId)) {
      heading(*t, {"contact list", "customer", "vendor"}, file);
      read_contacts(*t, currency, file);
      return true;
    }
  }
  return false;
}

// Goes through the rows twice: first for the column names of each row type and the dates, then for
// the accounts, contacts and transactions. Text that can't be split into rows gives no rows and so
// adds nothing.
void read_iif(std::string_view text, const Currency& currency, SwitchFile& file) {
  while (text.starts_with("\xEF\xBB\xBF")) text.remove_prefix(3);
  const Rows rows = parse_csv_with(text, "\t").value_or(Rows{});
  // Column names by row type, as each type has its own heading row: "!TRNS" names the columns of
  // the "TRNS" rows.
  std::map<std::string, std::vector<std::string>> columns;
  // The first name is the "!" mark itself, so a name's position is also the cell's position in the
  // row. An unknown type or column reads as an empty cell, which callers treat as a missing value.
  const auto value = [&](const std::string& type, const Row& row, std::string_view name) {
    const auto found = columns.find(type);
    if (found == columns.end()) return std::string_view();
    const auto at = std::ranges::find(found->second, name);
    if (at == found->second.end()) return std::string_view();
    return cell(row, static_cast<std::size_t>(at - found->second.begin()));
  };
  const auto type_of = [](const Row& row) {
    std::string type = row.empty() ? std::string() : std::string(trim_text(row[0]));
    std::ranges::transform(type, type.begin(), [](char c) {
      return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
    });
    return type;
  };
  DateOrderVote vote;
  for (const Row& row : rows) {
    const std::string type = type_of(row);
    if (type.starts_with("!")) {
      std::vector<std::string> names;
      // Wrapping each cell in a row of its own lets type_of trim and capitalise it, so "Date" is
      // found as "DATE".
      for (const std::string& c : row) names.push_back(type_of(Row{c}));
      columns[type.substr(1)] = std::move(names);
    } else if (type == "TRNS") {
      vote.add(value(type, row, "DATE"));
    }
  }
  // One order is settled before any transaction is read, so that 03/04/2024 means the same day
  // throughout the file.
  const DateOrder order = vote.order(DateOrder::DayMonthYear);
  std::optional<SwitchTransaction> open;
  bool skipping = false;
  const auto close = [&] {
    if (open && !open->lines.empty()) file.transactions.push_back(std::move(*open));
    open.reset();
  };
  for (std::size_t r = 0; r < rows.size(); ++r) {
    const Row& row = rows[r];
    const std::string type = type_of(row);
    if (type == "ACCNT") {
      const std::string_view name = value(type, row, "NAME");
      const std::string_view account_type = value(type, row, "ACCNTTYPE");
      // Accounts of type "nonposting" are left out along with the nameless ones, without an issue.
      if (name.empty() || normal(account_type) == "nonposting") continue;
      const Class c = quickbooks_type_class(account_type, name);
      SwitchAccount a;
      a.key = std::string(name);
      a.code = text_or_none(value(type, row, "ACCNUM"));
      a.name = std::string(name);
      a.kind = c.kind;
      a.role = c.role;
      a.type_label = text_or_none(account_type);
      if (const std::size_t colon = name.rfind(':'); colon != std::string_view::npos) {
        a.parent = text_or_none(name.substr(0, colon));
      }
      file.accounts.push_back(std::move(a));
    } else if (type == "CUST" || type == "VEND") {
      const std::string_view name = value(type, row, "NAME");
      if (name.empty()) continue;
      std::optional<std::string> tax;
      // The first filled field of the three wins, in this order.
      for (const std::string_view field : {"TAXID", "RESALENUM", "VATREGNO"}) {
        if (!tax) tax = text_or_none(value(type, row, field));
      }
      file.contacts.push_back({type == "CUST" ? "customer" : "supplier", std::string(name),
                               std::move(tax), text_or_none(value(type, row, "EMAIL")),
                               text_or_none(value(type, row, "PHONE1"))});
    } else if (type == "TRNS" || type == "SPL") {
      if (type == "TRNS") {
        // A new TRNS row also ends the one before it, so a missing ENDTRNS does not run two
        // transactions together.
        close();
        const auto date = read_date_in(value(type, row, "DATE"), order);
        // With an unreadable date the SPL rows that follow are dropped too, until the next TRNS
        // row.
        skipping = !date;
        if (!date) {
          add_issue(file, r, kDateNotReadable, row);
          continue;
        }
        open.emplace();
        open->date = *date;
        open->number = text_or_none(value(type, row, "DOCNUM"));
        open->memo = text_or_none(value(type, row, "MEMO"));
      }
      // TRNS rows come through here as well, because they carry the first line of their
      // transaction. SPL rows outside a transaction are dropped.
      if (skipping || !open) continue;
      const std::string_view account = value(type, row, "ACCNT");
      // The sign is kept as written, so a TRNS row of 500 and an SPL row of -500 balance. An
      // unreadable amount costs its own line, not the whole transaction.
      const auto amount = read_amount(value(type, row, "AMOUNT"), currency.exponent);
      if (!amount) {
        add_issue(file, r, kAmountNotReadable, row);
        continue;
      }
      if (!account.empty()) open->lines.push_back({std::string(account), *amount});
    } else if (type == "ENDTRNS") {
      close();
    }
  }
  // Keeps the last transaction when the text ends without ENDTRNS.
  close();
}

}  // namespace tavoro::importers::switching
