// The switch readers' shared table reading and account classification.
#include "importers/switch/switch_table.hpp"

#include <algorithm>
#include <array>
#include <cstdlib>

#include "importers/reading.hpp"

namespace tavoro::importers::switching {
namespace {

// A report's heading row sits within its first lines.
constexpr std::size_t kHeadingSearchRows = 60;

// Capitals are not word bytes, so text must be in normal form before it is searched. Bytes from
// 0x80 up count as letters, which keeps a word from ending in the middle of an accented one.
bool is_word_byte(char c) {
  return (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || static_cast<unsigned char>(c) >= 0x80;
}

// `word` (a normal-form phrase) standing as whole words of `text`.
bool has_word(std::string_view text, std::string_view word) {
  if (word.empty()) return false;
  // A hit inside a longer word doesn't end the search, since a whole word may follow. "vat" in
  // "private" is refused for the "i" before it, but "private vat" matches at the second hit.
  // Plurals don't match either: "debtor" is not found in "debtors", so the word lists name both
  // where both are wanted.
  for (std::size_t at = text.find(word); at != std::string_view::npos;
       at = text.find(word, at + 1)) {
    // The boundary is only required where the phrase itself begins or ends with a word byte.
    const bool start_ok = at == 0 || !is_word_byte(text[at - 1]) || !is_word_byte(word.front());
    const std::size_t end = at + word.size();
    const bool end_ok =
        end >= text.size() || !is_word_byte(text[end]) || !is_word_byte(word.back());
    if (start_ok && end_ok) return true;
  }
  return false;
}

// Tried in this order, and the first phrase found wins wherever it stands in the line.
constexpr std::array<std::string_view, 10> kDatePhrases = {
    "period ending", "as of",   "as at",   "as on",     "ending",
    "period to",     "to date", "date to", "to period", "report date"};

// `after` is the offset just past the phrase, where the date is expected; it means something only
// when `found` is set.
struct Phrased {
  std::size_t after = 0;
  bool found = false;
};

Phrased find_date_phrase(std::string_view line) {
  for (const std::string_view phrase : kDatePhrases) {
    for (std::size_t at = line.find(phrase); at != std::string_view::npos;
         at = line.find(phrase, at + 1)) {
      const std::size_t end = at + phrase.size();
      const bool start_ok = at == 0 || !is_word_byte(line[at - 1]);
      const bool end_ok = end >= line.size() || !is_word_byte(line[end]);
      if (start_ok && end_ok) return {end, true};
    }
  }
  return {};
}

// The date at the start of `text`: its first four, three, two or one words.
std::optional<std::string> leading_date(std::string_view text) {
  std::vector<std::string_view> words;
  for (const std::string_view word : split_words(text)) {
    // A lone colon or dash, as in "as at : 31 march 2026", would otherwise use up one of the four
    // words.
    if (word == ":" || word == "-") continue;
    words.push_back(word);
    if (words.size() == 4) break;
  }
  // The longest span goes first and loses a word at each failure: "31 march 2026 page" fails if it
  // isn't a date as a whole, then "31 march 2026" is tried. With no words the loop doesn't run, so
  // front() is never called on an empty list.
  for (std::size_t count = words.size(); count > 0; --count) {
    // The span is cut from the original text, from the start of the first word to the end of the
    // last. This relies on the words being views into that one text.
    const char* begin = words.front().data();
    const char* end = words[count - 1].data() + words[count - 1].size();
    const std::string_view span(begin, static_cast<std::size_t>(end - begin));
    if (auto date = read_date(span, DateOrder::DayMonthYear)) return date;
  }
  return std::nullopt;
}

// The side written after an amount. Beside cr and dr, the other side words the
// shared amount reader knows are taken here too: it reads them as a statement's
// money in and out, the other way round from a ledger's debit and credit.
std::string_view strip_side(std::string_view text, std::optional<bool>& debit) {
  std::string_view t = trim_text(text);
  const std::string lower = lower_text(t);
  for (const auto& [suffix, is_debit] :
       std::array<std::pair<std::string_view, bool>, 9>{{{"credit", false},
                                                         {"debit", true},
                                                         {"cr.", false},
                                                         {"dr.", true},
                                                         {"cr", false},
                                                         {"dr", true},
                                                         {"db", true},
                                                         {"c", false},
                                                         {"d", true}}}) {
    // The text must be longer than the suffix, so a cell holding only "cr" keeps its text and gets
    // no side.
    if (lower.size() > suffix.size() && std::string_view(lower).ends_with(suffix)) {
      const char before = lower[lower.size() - suffix.size() - 1];
      // A letter before the suffix means it is the tail of a word, not a side: the "c" of "inc" is
      // left alone, while "100c" and "100 c" are both credits.
      if ((before >= 'a' && before <= 'z')) continue;
      debit = is_debit;
      return trim_text(t.substr(0, t.size() - suffix.size()));
    }
  }
  return t;
}

Class make(std::string_view kind, std::string_view role = {}) {
  Class c;
  c.kind = std::string(kind);
  if (!role.empty()) c.role = std::string(role);
  return c;
}

}  // namespace

std::string normal(std::string_view text) {
  return lower_text(squeeze_spaces(text));
}

bool one_of(std::string_view normal_text, Names names) {
  return std::ranges::find(names, normal_text) != names.end();
}

bool holds_any(std::string_view normal_text, Names words) {
  return std::ranges::any_of(words, [&](std::string_view w) { return has_word(normal_text, w); });
}

// Matches "total" only as a whole label or before a space, so "Totaliser" is not a total. With
// `report` set, the result lines of a report count too: "Net Assets" is then a total, but without
// it is an ordinary label.
bool is_total_label(std::string_view label, bool report) {
  const std::string n = normal(label);
  if (one_of(n, {"total", "grand total", "net total"}) || n.starts_with("total ") ||
      n.starts_with("totals")) {
    return true;
  }
  if (!report) return false;
  return one_of(n, {"net", "balance", "profit", "loss"}) || n.starts_with("net ") ||
         n.starts_with("profit ");
}

// Compares whole headings and returns the leftmost match, whatever the order of `names`.
// heading_holds below is looser and accepts a word anywhere in a heading.
std::optional<std::size_t> Table::column(Names names) const {
  for (std::size_t i = 0; i < headings.size(); ++i) {
    if (one_of(headings[i], names)) return i;
  }
  return std::nullopt;
}

bool Table::heading_holds(Names words) const {
  return std::ranges::any_of(headings, [&](const std::string& h) { return holds_any(h, words); });
}

// Takes the first row that has a column for each of the needed lists. The table keeps a pointer to
// `rows`, which must outlive it.
std::optional<Table> find_table(const Rows& rows, std::string_view file_name,
                                std::initializer_list<Names> needed) {
  const std::size_t limit = std::min(rows.size(), kHeadingSearchRows);
  for (std::size_t r = 0; r < limit; ++r) {
    Table table;
    table.rows = &rows;
    table.header = r;
    for (const std::string& c : rows[r]) {
      // An overlong cell becomes an empty heading instead of being dropped, so that heading
      // positions still equal column positions.
      table.headings.push_back(c.size() > kMaxHeadingBytes ? std::string() : normal(c));
    }
    const bool fits =
        std::ranges::all_of(needed, [&](Names names) { return table.column(names).has_value(); });
    if (!fits) continue;
    for (std::size_t above = 0; above < r; ++above) {
      if (blank_row(rows[above])) continue;
      table.titles.push_back(row_text(rows[above]));
      // The separator keeps a phrase from matching across two lines, as it would if one ended in
      // "open" and the next began with "item".
      table.title_text += normal(table.titles.back()) + " | ";
    }
    // The file name joins the searchable text but not `titles`, so it can identify a report
    // without being taken for its title or company.
    table.title_text += normal(file_name);
    return table;
  }
  return std::nullopt;
}

// A missing column and a row too short for it both read as empty, so callers need no bounds
// checks. The result points into the row and is valid only as long as the row is.
std::string_view cell(const Row& row, std::optional<std::size_t> column) {
  if (!column || *column >= row.size()) return {};
  return trim_text(row[*column]);
}

std::optional<std::string> text_or_none(std::string_view text) {
  const std::string_view t = trim_text(text);
  if (t.empty()) return std::nullopt;
  return std::string(t);
}

DateReader::DateReader(const Rows& rows, std::size_t first_row, std::optional<std::size_t> column,
                       DateOrder fallback) {
  DateOrderVote vote;
  // The whole column is looked at before any date is read, so an ambiguous 03/04/2026 is read the
  // same way on each row. Without a column, the fallback alone is passed on.
  if (column) {
    for (std::size_t r = first_row; r < rows.size(); ++r) vote.add(cell(rows[r], column));
  }
  order_ = vote.order(fallback);
}

std::optional<std::string> DateReader::read(std::string_view text) const {
  return read_date_in(text, order_);
}

// Returns debits as positive and credits as negative. A written side beats both the sign and the
// column: where the number reads as 15000, "Cr" gives -15000 in either column. Without a side, a
// credit column flips the sign, so 15000 becomes -15000 and -15000 becomes 15000.
std::optional<std::int64_t> side_amount(std::string_view text, int exponent, bool credit_column) {
  std::optional<bool> debit;
  const std::string_view body = strip_side(text, debit);
  const auto value = read_amount(body, exponent);
  if (!value) return std::nullopt;
  if (debit) return *debit ? std::llabs(*value) : -std::llabs(*value);
  return credit_column ? -*value : *value;
}

std::optional<std::int64_t> debit_less_credit(const Row& row, std::optional<std::size_t> debit,
                                              std::optional<std::size_t> credit, int exponent,
                                              bool& blank) {
  const std::string_view d = cell(row, debit);
  const std::string_view c = cell(row, credit);
  // Tells a row with no amounts from one that adds up to zero, as both return 0. It is set before
  // anything can fail, so it holds for an unreadable amount as well.
  blank = d.empty() && c.empty();
  std::int64_t sum = 0;
  if (!d.empty()) {
    const auto v = side_amount(d, exponent);
    if (!v) return std::nullopt;
    sum += *v;
  }
  if (!c.empty()) {
    // Credits come back negative, so adding them subtracts: a debit of 500 and a credit of 200
    // give 300.
    const auto v = side_amount(c, exponent, true);
    if (!v) return std::nullopt;
    sum += *v;
  }
  return sum;
}

// Sorts the lines above the headings into a report date and a company. The first of each is kept,
// and a value already in the file is not replaced.
void read_heading(const Table& table, std::string_view title, SwitchFile& file) {
  for (std::size_t i = 0; i < table.titles.size(); ++i) {
    const std::string& line = table.titles[i];
    const std::string n = normal(line);
    const Phrased phrased = find_date_phrase(n);
    if (phrased.found) {
      // A second dated line is still passed over here, so that it can't be taken for the company.
      if (file.as_at) continue;
      if (auto date = leading_date(std::string_view(n).substr(phrased.after))) {
        file.as_at = *date;
      } else {
        file.issues.push_back(make_issue(i + 1, std::string(kUnrecognisedDate), line));
      }
      continue;
    }
    // Lines are still walked after the company is found, because the date may stand below it.
    if (file.company || line == title || read_date(line, DateOrder::DayMonthYear)) continue;
    // The printing time and the basis some products print beside the company.
    if (n.ends_with(" basis") ||
        (!n.empty() && n.front() >= '0' && n.front() <= '9' && n.find(':') != std::string::npos)) {
      continue;
    }
    // Catches a line that wraps the title in other words; the test above only catches the title
    // line itself.
    if (!title.empty() && n.find(normal(title)) != std::string::npos) continue;
    file.company = line;
  }
}

// Rows are counted from zero in the code and from one in the issue.
void add_issue(SwitchFile& file, std::size_t row_index, std::string_view message, const Row& row) {
  file.issues.push_back(make_issue(row_index + 1, std::string(message), row_text(row)));
}

void add_kind(SwitchFile& file, std::string_view kind) {
  // A kind is listed once however often it is added, so readers and settle_kinds can both add the
  // same one.
  if (std::ranges::find(file.kinds, kind) == file.kinds.end()) file.kinds.emplace_back(kind);
}

// Adds the kinds that the file's contents call for, then puts the list into a fixed order. Kinds a
// reader added itself stay, even with no matching entries.
void settle_kinds(SwitchFile& file) {
  if (!file.accounts.empty()) add_kind(file, "accounts");
  if (!file.balances.empty()) add_kind(file, file.opening ? "openingBalances" : "trialBalance");
  for (const SwitchContact& c : file.contacts) {
    add_kind(file, c.side == "customer" ? "customers" : "suppliers");
  }
  for (const SwitchDocument& d : file.documents) {
    const bool sales = d.side == "invoice" || d.side == "customerCredit";
    add_kind(file, sales ? "openInvoices" : "openBills");
  }
  if (!file.transactions.empty()) add_kind(file, "transactions");
  // A kind missing from this list is dropped when the list is rebuilt below, so a new kind has to
  // be entered here as well.
  static constexpr std::array<std::string_view, 8> order = {
      "accounts",  "trialBalance", "openingBalances", "customers",
      "suppliers", "openInvoices", "openBills",       "transactions"};
  std::vector<std::string> sorted;
  for (const std::string_view kind : order) {
    if (std::ranges::find(file.kinds, kind) != file.kinds.end()) sorted.emplace_back(kind);
  }
  file.kinds = std::move(sorted);
}

// Works in two steps: the first chain finds a role and its usual kind, the second may replace the
// kind but leaves the role. "Accounts Receivable" gets both from the first; "Overheads" gets only
// the kind expense from the second. Text matching neither has no kind, which sends class_of on to
// the name.
Class class_of_type_words(std::string_view type_text) {
  const std::string n = normal(type_text);
  Class c;
  if (holds_any(
          n, {"accounts receivable", "debtors", "customer control", "receivable", "receivables"})) {
    c = make("asset", "receivables");
  } else if (holds_any(
                 n, {"accounts payable", "creditors", "supplier control", "payable", "payables"})) {
    c = make("liability", "payables");
  } else if (holds_any(n, {"fixed asset", "fixed assets"})) {
    c = make("asset", "fixedAsset");
  } else if (holds_any(n, {"cost of sales", "cost of goods sold", "purchases", "direct expenses",
                           "direct costs"})) {
    c = make("expense", "costOfSales");
  } else if (holds_any(n, {"retained", "retained income", "retained earnings"})) {
    c = make("equity", "retainedEarnings");
  } else if (holds_any(n, {"tax", "taxation", "vat"})) {
    c = make("liability", "tax");
  } else if (holds_any(n, {"bank", "bank account", "cash"})) {
    // Cash gets the bank role here, whereas class_of_name gives it a cash role of its own.
    c = make("asset", "bank");
  } else if (holds_any(n, {"stock", "inventory"})) {
    c = make("asset", "inventory");
  }
  // The kind words decide the kind where the text has them ("Current Assets: VAT").
  if (holds_any(n, {"asset", "assets"})) {
    c.kind = "asset";
  } else if (holds_any(n, {"liability", "liabilities"})) {
    c.kind = "liability";
  } else if (holds_any(n, {"equity", "capital", "reserves", "owners equity"})) {
    c.kind = "equity";
  } else if (holds_any(n, {"income", "sales", "revenue", "turnover"})) {
    c.kind = "income";
  } else if (holds_any(n, {"expense", "expenses", "overheads"})) {
    c.kind = "expense";
  }
  return c;
}

// The first group that matches wins, so the order of the tests is part of the result: "Cash at
// bank" is cash because cash is tested before bank.
Class class_of_name(std::string_view name) {
  const std::string n = normal(name);
  if (holds_any(n, {"accounts receivable", "a/r", "debtors", "debtors control", "customer control",
                    "trade debtors", "sundry debtors", "receivables", "trade receivables"})) {
    return make("asset", "receivables");
  }
  if (holds_any(n, {"accounts payable", "a/p", "creditors", "creditors control", "supplier control",
                    "trade creditors", "sundry creditors", "payables", "trade payables"})) {
    return make("liability", "payables");
  }
  // Has to stand above the general liabilities: "Tax payable" would match the bare "payable" there
  // and lose its tax role.
  if (holds_any(n, {"vat", "paye", "withholding", "tax payable", "sales tax", "gst", "nssf", "nhif",
                    "shif", "housing levy", "duties"})) {
    return make("liability", "tax");
  }
  if (holds_any(n, {"petty cash", "cash in hand", "cash on hand", "cash-in-hand", "cash"})) {
    return make("asset", "cash");
  }
  if (holds_any(n, {"bank", "checking", "savings", "current account", "m pesa", "mpesa", "till",
                    "paybill"})) {
    return make("asset", "bank");
  }
  if (holds_any(n, {"credit card", "visa", "mastercard", "amex"})) {
    return make("liability", "creditCard");
  }
  if (holds_any(n, {"inventory", "stock on hand", "stock in hand", "closing stock", "stock"})) {
    return make("asset", "inventory");
  }
  if (holds_any(n, {"cost of sales", "cost of goods sold", "cogs", "purchases", "direct costs"})) {
    return make("expense", "costOfSales");
  }
  if (holds_any(n, {"retained earnings", "accumulated profit", "profit & loss a/c",
                    "profit and loss account", "reserves"})) {
    return make("equity", "retainedEarnings");
  }
  // Accumulated depreciation is the contra account of the fixed assets.
  if (holds_any(n, {"equipment", "furniture", "vehicles", "motor vehicles", "buildings", "land",
                    "fixtures", "computers", "plant", "machinery", "fixed assets",
                    "accumulated depreciation", "depreciation accumulated"})) {
    return make("asset", "fixedAsset");
  }
  // From here on the words settle the kind but no role.
  if (holds_any(n, {"capital", "owner", "owners", "drawings", "equity", "share capital",
                    "opening balance", "opening balances"})) {
    return make("equity");
  }
  if (holds_any(n, {"loan", "loans", "overdraft", "accrued", "accruals", "deferred", "payable",
                    "deposits received", "provision", "provisions"})) {
    return make("liability");
  }
  // No kind is set, which tells the caller that the name says nothing about the class.
  return {};
}

Class class_of(std::string_view type_text, std::string_view name) {
  if (!trim_text(type_text).empty()) {
    Class c = class_of_type_words(type_text);
    // Once the type gives a kind, the name is not consulted, not even for a missing role: "Petty
    // cash" typed "Current Assets" is an asset without a role.
    if (c.kind) return c;
  }
  return class_of_name(name);
}

}  // namespace tavoro::importers::switching
