// Reading a cash book's tabs by the user's mapping. Each tab finds its header by
// the main tab's signature, so monthly tabs of one layout are read together and
// a tab of another layout is named rather than misread. Every row below a header
// either becomes a row of money or is left out with its reason.
#include "importers/cash_book.hpp"

#include <algorithm>
#include <array>
#include <charconv>
#include <cstdlib>
#include <span>
#include <unordered_map>

#include "importers/line_rules.hpp"
#include "importers/reading.hpp"

namespace tavoro::importers {
namespace cash_reading {
namespace {

using core::Status;

const std::string& cell_of(const Row& row, std::optional<std::size_t> column) {
  static const std::string empty;
  if (!column || *column >= row.size()) return empty;
  return row[*column];
}

Status check_cash_mapping(const CashBookMapping& m) {
  const auto invalid = [] { return std::unexpected(core::invalid_input(kInvalidMapping)); };
  const bool split = m.money_in && m.money_out;
  if (m.amount.has_value() == split || (!split && (m.money_in || m.money_out))) return invalid();
  if (!m.description && !m.category && !m.counterparty) return invalid();
  if (m.direction == CashDirection::Category && (!m.amount || !m.category)) return invalid();
  if (m.marker && !m.amount) return invalid();
  std::vector<std::size_t> used = {m.date};
  for (const auto& column : {m.description, m.amount, m.money_in, m.money_out, m.balance,
                             m.reference, m.category, m.counterparty, m.marker}) {
    if (column) used.push_back(*column);
  }
  std::ranges::sort(used);
  if (std::ranges::adjacent_find(used) != used.end()) return invalid();
  return {};
}

// A date as people type it, or a spreadsheet's day number left as a plain number.
std::optional<std::string> cash_date(std::string_view text, DateOrder order) {
  if (auto date = read_date_in(text, order)) return date;
  return day_number_date(text);
}

// A money cell: empty and a lone dash say nothing; a cell without a digit is no
// attempt at an amount.
struct MoneyCell {
  bool given = false;
  bool digits = false;
  std::optional<std::int64_t> value;
};

MoneyCell money_cell(std::string_view text, int exponent, DecimalMark mark) {
  const std::string_view t = trim_text(text);
  MoneyCell cell;
  if (t.empty() || t == "-" || t == "\u2013" || t == "\u2014") return cell;
  cell.given = true;
  cell.digits = std::ranges::any_of(t, [](char c) { return c >= '0' && c <= '9'; });
  cell.value = read_amount(t, exponent, mark);
  return cell;
}

// The row's amount as written: signed for one column, in less out for two.
struct RowMoney {
  bool given = false;
  bool digits = false;
  std::optional<std::int64_t> amount;
};

// The side a row's Dr/Cr marker gives, in its column or after the amount: a cash
// book's Dr is money in, where a bank's statement has it out.
std::optional<bool> marked_in(const Row& row, const CashBookMapping& m) {
  std::string_view mark = cell_of(row, m.marker);
  if (!direction_of(mark)) {
    const std::vector<std::string_view> words = split_words(cell_of(row, m.amount));
    mark = words.size() > 1 ? words.back() : std::string_view();
  }
  // "Deposit" and "Withdrawal" name the side; only Dr and Cr are the book's own.
  if (const auto side = side_of(mark)) return side;
  const std::optional<bool> bank_in = direction_of(mark);
  if (!bank_in) return std::nullopt;
  return m.marker_dr_out ? *bank_in : !*bank_in;
}

// A balance as the book writes it: a trailing Dr or Cr is the book's own side, so
// "12,000.00 Dr" is money held, where a bank's statement has it owed.
std::optional<std::int64_t> book_balance(std::string_view text, const CashBookMapping& m,
                                         int exponent, DecimalMark mark) {
  const auto value = read_amount(text, exponent, mark);
  if (!value || m.marker_dr_out) return value;
  const std::string_view t = trim_text(text);
  std::size_t end = t.size();
  while (end > 0 &&
         ((t[end - 1] >= 'a' && t[end - 1] <= 'z') || (t[end - 1] >= 'A' && t[end - 1] <= 'Z'))) {
    --end;
  }
  const std::string_view tail = t.substr(end);
  const bool marked = !tail.empty() && !side_of(tail) && direction_of(tail);
  return marked ? -*value : *value;
}

RowMoney row_money(const Row& row, const CashBookMapping& m, int exponent, DecimalMark mark) {
  RowMoney money;
  if (m.amount) {
    const MoneyCell one = money_cell(cell_of(row, m.amount), exponent, mark);
    std::optional<std::int64_t> value = one.value;
    if (const auto in = marked_in(row, m); in && value) {
      value = *in ? std::llabs(*value) : -std::llabs(*value);
    }
    return RowMoney{one.given, one.digits, value};
  }
  const MoneyCell in = money_cell(cell_of(row, m.money_in), exponent, mark);
  const MoneyCell out = money_cell(cell_of(row, m.money_out), exponent, mark);
  money.given = in.given || out.given;
  money.digits = in.digits || out.digits;
  if (money.given && (in.value || !in.given) && (out.value || !out.given)) {
    money.amount = std::llabs(in.value.value_or(0)) - std::llabs(out.value.value_or(0));
  }
  return money;
}

std::int64_t directed(std::int64_t amount, CashDirection direction) {
  switch (direction) {
    case CashDirection::Signed:
      return amount;
    case CashDirection::Out:
      return -std::llabs(amount);
    case CashDirection::In:
    case CashDirection::Category:
      return std::llabs(amount);
  }
  return amount;
}

constexpr auto kOpeningWords =
    std::to_array<std::string_view>({"brought forward", "b/f", "b/fwd", "b/d", "bal bf",
                                     "balance bf", "opening balance", "opening bal"});
constexpr auto kTotalWords = std::to_array<std::string_view>(
    {"carried forward", "c/f", "c/fwd", "c/d", "closing balance", "closing bal", "subtotal",
     "sub total", "sub-total", "grand total"});
constexpr auto kTotalLabels =
    std::to_array<std::string_view>({"total", "totals", "net total", "sum", "balance"});

bool holds_word(std::string_view lower, std::span<const std::string_view> words) {
  return std::ranges::any_of(words, [&](std::string_view w) { return contains_word(lower, w); });
}

enum class Label { None, Opening, Totals };

// Whether a cell names the opening balance in words of more than one ("Balance
// b/d", "Opening balance"), beyond a lone "Opening" or "Balance".
bool opening_worded(const Row& row) {
  return std::ranges::any_of(row, [](const std::string& raw) {
    if (ascii_without_letters(raw)) return false;
    const std::string lower = lower_text(squeeze_spaces(raw));
    return lower.size() <= kMaxHeadingBytes && holds_word(lower, kOpeningWords);
  });
}

// What the words of a row's cells make of it. A dated row is a transaction unless
// a cell is a total or balance label as a whole, so a payee whose name starts
// with "Total" is still read; without a date, any cell starting "Total" will do.
// A lone "Balance" or "Opening" opens the tab until its first row of money.
Label row_label(const Row& row, bool dated, bool before_first_row) {
  Label label = Label::None;
  for (const std::string& raw : row) {
    if (ascii_without_letters(raw)) continue;
    const std::string lower = lower_text(squeeze_spaces(raw));
    if (lower.empty() || lower.size() > kMaxHeadingBytes) continue;
    if (holds_word(lower, kOpeningWords)) return Label::Opening;
    if ((lower == "opening" || lower == "balance") && before_first_row) return Label::Opening;
    if (holds_word(lower, kTotalWords) ||
        std::ranges::find(kTotalLabels, lower) != kTotalLabels.end() ||
        lower.starts_with("total:") || lower.starts_with("total for ") ||
        lower.starts_with("totals for ") || (!dated && lower.starts_with("total"))) {
      label = Label::Totals;
    }
  }
  return label;
}

// The letters and digits of a text of ASCII, lower-cased, in their order: what
// its header signature keeps of them, since trimming and collapsing white space
// take none and "|" is neither.
void append_ascii_alnum(std::string& out, std::string_view text) {
  for (const char c : text) {
    if (c >= 'A' && c <= 'Z') {
      out += static_cast<char>(c - 'A' + 'a');
    } else if ((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9')) {
      out += c;
    }
  }
}

bool ascii_text(std::string_view text) {
  return std::ranges::all_of(text, [](char c) { return static_cast<unsigned char>(c) < 0x80; });
}

// Whether a row may have the header's signature: a row of ASCII whose letters and
// digits are not the signature's cannot, so most rows are told without writing
// their signature; any other row is told by it.
class HeaderMatch {
 public:
  explicit HeaderMatch(const std::string& signature) : signature_(signature) {
    ascii_ = ascii_text(signature);
    if (ascii_) append_ascii_alnum(alnum_, signature);
  }

  bool matches(const Row& row) const {
    if (ascii_ &&
        std::ranges::all_of(row, [](const std::string& cell) { return ascii_text(cell); })) {
      std::size_t at = 0;
      for (const std::string& cell : row) {
        for (const char c : cell) {
          const bool upper = c >= 'A' && c <= 'Z';
          if (!upper && !(c >= 'a' && c <= 'z') && !(c >= '0' && c <= '9')) continue;
          const char lower = upper ? static_cast<char>(c - 'A' + 'a') : c;
          if (at == alnum_.size() || alnum_[at] != lower) return false;
          ++at;
        }
      }
      if (at != alnum_.size()) return false;
    }
    return header_signature(row) == signature_;
  }

 private:
  const std::string& signature_;
  bool ascii_ = false;
  std::string alnum_;
};

// Where a tab's header stands: the mapping's row on the main tab, else the first
// row of the signature within the tab's first rows.
std::optional<std::size_t> header_of(const CashBookTab& tab, bool main, std::size_t header_row,
                                     const std::string& signature) {
  if (main) return header_row;
  const std::size_t limit = std::min(tab.rows.size(), kCashBookHeaderSearchRows);
  for (std::size_t i = 0; i < limit; ++i) {
    if (header_signature(tab.rows[i]) == signature) return i;
  }
  return std::nullopt;
}

class TabReader {
 public:
  TabReader(const CashBookMapping& mapping, const Currency& currency, DateOrder order,
            DecimalMark mark, const std::string& signature, CashBook& book)
      : m_(mapping),
        exponent_(currency.exponent),
        mark_(mark),
        order_(order),
        header_(signature),
        book_(book) {}

  void read(const CashBookTab& tab, std::size_t header, bool first_tab) {
    std::size_t last = tab.rows.size();
    while (last > header + 1 && blank_row(tab.rows[last - 1])) --last;
    // Room for every row below the header at once: a million rows moved at each
    // growth cost as much as reading them.
    const std::size_t room = book_.rows.size() + (last - std::min(last, header + 1));
    if (room > book_.rows.capacity()) {
      book_.rows.reserve(std::max(room, 2 * book_.rows.capacity()));
    }
    bool before_first_row = true;
    std::optional<std::int64_t> opening_row;
    std::optional<std::int64_t> balance_before;
    std::optional<std::int64_t> derived;
    for (std::size_t i = header + 1; i < last; ++i) {
      const Row& row = tab.rows[i];
      const std::size_t number = number_of(tab, i);
      const auto skip = [&](SkipReason reason) {
        book_.skipped.push_back({number, tab.name, reason, 0});
      };
      if (const std::size_t before = number_of(tab, i - 1); number > before + 1) {
        skip_empty(tab, before + 1, number - 1);
      }
      if (blank_row(row)) {
        skip_empty(tab, number, number);
        continue;
      }
      if (header_.matches(row)) {
        skip(SkipReason::Heading);
        continue;
      }
      const std::optional<std::string> date = date_of(cell_of(row, m_.date));
      const RowMoney money = row_money(row, m_, exponent_, mark_);
      const auto balance = book_balance(cell_of(row, m_.balance), m_, exponent_, mark_);
      Label label = row_label(row, date.has_value(), before_first_row);
      // A lone "Balance" or "Opening" dated with money of its own is told by the
      // balance, as a total is.
      if (label == Label::Opening && date && money.amount && *money.amount != 0 &&
          !opening_worded(row)) {
        label = Label::Totals;
      }
      if (label == Label::Opening) {
        if (!opening_row) opening_row = balance ? balance : money.amount;
        skip(SkipReason::Opening);
        continue;
      }
      // Words alone make no total: a dated row of money is one only when it sums
      // more than one row of its side since the last total, or restates the
      // balance before it without moving it.
      const std::optional<std::int64_t> before =
          book_.rows.empty() || book_.rows.back().tab != tab.name
              ? (opening_row ? opening_row : balance_before)
              : book_.rows.back().balance;
      // After the tab's last row, a total of no category that the balance does not
      // move by is the tab's foot.
      const bool moves = balance && before && money.amount &&
                         std::llabs(*balance - *before) == std::llabs(*money.amount);
      if (label == Label::Totals &&
          (!date || !money.amount || *money.amount == 0 ||
           sums_rows(directed(*money.amount, m_.direction)) ||
           (balance && before && *balance == *before) ||
           (!moves && !text_of(row, m_.category) && i > last_plain_row(tab, header)))) {
        skip(SkipReason::Totals);
        since_in_ = 0;
        since_out_ = 0;
        since_ins_ = 0;
        since_outs_ = 0;
        continue;
      }
      if (!money.given || (money.amount && *money.amount == 0)) {
        if (before_first_row && balance) balance_before = balance;
        skip(date ? SkipReason::NoAmount : SkipReason::Heading);
        continue;
      }
      if (!date) {
        skip(money.digits ? SkipReason::Date : SkipReason::Heading);
        continue;
      }
      if (!money.amount) {
        skip(SkipReason::Amount);
        continue;
      }
      CashBookRow out;
      out.date = *date;
      out.amount = directed(*money.amount, m_.direction);
      out.balance = balance;
      out.reference = text_of(row, m_.reference);
      out.counterparty = text_of(row, m_.counterparty);
      out.category = text_of(row, m_.category);
      out.description =
          text_of(row, m_.description)
              .value_or(out.category.value_or(out.counterparty.value_or(std::string())));
      out.tab = tab.name;
      if (before_first_row && balance && m_.direction != CashDirection::Category) {
        derived = *balance - out.amount;
      }
      before_first_row = false;
      (out.amount > 0 ? since_in_ : since_out_) += std::llabs(out.amount);
      ++(out.amount > 0 ? since_ins_ : since_outs_);
      book_.rows.push_back(std::move(out));
    }
    since_in_ = 0;
    since_out_ = 0;
    since_ins_ = 0;
    since_outs_ = 0;
    last_plain_.reset();
    if (first_tab)
      book_.opening = opening_row ? opening_row : balance_before ? balance_before : derived;
  }

 private:
  // A total of one row is that row again: it takes more than one of a side, or
  // rows of both for their net.
  bool sums_rows(std::int64_t amount) const {
    const std::int64_t total = std::llabs(amount);
    return (since_ins_ > 1 && total == since_in_) || (since_outs_ > 1 && total == since_out_) ||
           (since_ins_ > 0 && since_outs_ > 0 && total == std::llabs(since_in_ - since_out_));
  }

  // The index of the tab's last dated row of money that no word makes a total:
  // the end of its block of rows, found once a tab.
  std::size_t last_plain_row(const CashBookTab& tab, std::size_t header) {
    if (last_plain_) return *last_plain_;
    last_plain_ = 0;
    for (std::size_t i = tab.rows.size(); i > header + 1; --i) {
      const Row& row = tab.rows[i - 1];
      if (blank_row(row) || !date_of(cell_of(row, m_.date))) continue;
      const RowMoney money = row_money(row, m_, exponent_, mark_);
      if (!money.amount || *money.amount == 0) continue;
      if (row_label(row, true, false) != Label::None) continue;
      last_plain_ = i - 1;
      break;
    }
    return *last_plain_;
  }

  // A book's rows share their few hundred dates: each text is read once.
  const std::optional<std::string>& date_of(const std::string& text) {
    if (const auto found = dates_.find(text); found != dates_.end()) return found->second;
    if (dates_.size() < kKeptDates) {
      return dates_.emplace(text, cash_date(text, order_)).first->second;
    }
    unkept_ = cash_date(text, order_);
    return unkept_;
  }

  static std::size_t number_of(const CashBookTab& tab, std::size_t index) {
    return tab.row_numbers.empty() ? tab.first_row + index : tab.row_numbers[index];
  }

  // Empty rows, whether the file holds them or leaves them out, join the run of
  // empty rows just before them.
  void skip_empty(const CashBookTab& tab, std::size_t first, std::size_t last) {
    if (!book_.skipped.empty()) {
      SkippedRow& run = book_.skipped.back();
      const std::size_t run_last = run.last == 0 ? run.row : run.last;
      if (run.reason == SkipReason::Blank && run.tab == tab.name && run_last + 1 == first) {
        run.last = last;
        return;
      }
    }
    book_.skipped.push_back({first, tab.name, SkipReason::Blank, last == first ? 0 : last});
  }

  static std::optional<std::string> text_of(const Row& row, std::optional<std::size_t> column) {
    std::string text = squeeze_spaces(cell_of(row, column));
    if (text.empty()) return std::nullopt;
    return text;
  }

  const CashBookMapping& m_;
  int exponent_;
  DecimalMark mark_;
  DateOrder order_;
  HeaderMatch header_;
  CashBook& book_;
  // Ten years of days.
  static constexpr std::size_t kKeptDates = 3660;
  std::unordered_map<std::string, std::optional<std::string>> dates_;
  std::optional<std::string> unkept_;
  // The money in and out of the rows since the tab's last total.
  std::int64_t since_in_ = 0;
  std::int64_t since_out_ = 0;
  std::size_t since_ins_ = 0;
  std::size_t since_outs_ = 0;
  std::optional<std::size_t> last_plain_;
};

}  // namespace
}  // namespace cash_reading

// Five digits keep it to the days of 1927 to 2173, so a count or an amount in the
// date column is never a date.
std::optional<std::string> day_number_date(std::string_view text) {
  const std::string_view t = trim_text(text);
  const std::string_view whole = t.substr(0, t.find('.'));
  const auto digits = [](std::string_view part) {
    return std::ranges::all_of(part, [](char c) { return c >= '0' && c <= '9'; });
  };
  if (whole.size() != 5 || !digits(whole)) return std::nullopt;
  if (whole.size() < t.size() && !digits(t.substr(whole.size() + 1))) return std::nullopt;
  int serial = 0;
  std::from_chars(whole.data(), whole.data() + whole.size(), serial);
  return date_from_serial(serial, false);
}

std::optional<std::string> read_date_or_day(std::string_view text, DateOrder order) {
  if (auto date = read_date_in(text, order)) return date;
  return day_number_date(text);
}

Result<CashBook> read_cash_book(const std::vector<CashBookTab>& tabs,
                                const CashBookMapping& mapping, const Currency& currency,
                                const CashBookOptions& options) {
  TAVORO_TRY(cash_reading::check_cash_mapping(mapping));
  const auto main = options.main_tab.empty()
                        ? tabs.begin()
                        : std::ranges::find(tabs, options.main_tab, &CashBookTab::name);
  if (main == tabs.end() || mapping.header_row >= main->rows.size()) {
    return std::unexpected(core::invalid_input(kInvalidMapping));
  }
  const std::string signature = header_signature(main->rows[mapping.header_row]);
  std::vector<std::optional<std::size_t>> headers;
  DateOrderVote vote;
  std::optional<DecimalMark> mark;
  for (const CashBookTab& tab : tabs) {
    headers.push_back(cash_reading::header_of(tab, &tab == &*main, mapping.header_row, signature));
    if (!headers.back()) continue;
    for (std::size_t i = *headers.back() + 1; i < tab.rows.size(); ++i) {
      vote.add(cash_reading::cell_of(tab.rows[i], mapping.date));
    }
    // The tabs of one book share one mark; tabs that disagree settle none.
    const DecimalMark said =
        decimal_mark_of(tab.rows, *headers.back() + 1,
                        {mapping.amount, mapping.money_in, mapping.money_out, mapping.balance});
    if (said != DecimalMark::Either) {
      mark = !mark || *mark == said ? said : DecimalMark::Either;
    }
  }
  const DateOrder order = options.date_order.value_or(vote.order(options.default_order));
  CashBook book;
  book.sign_from_category = mapping.direction == CashDirection::Category;
  cash_reading::TabReader reader(mapping, currency, order, mark.value_or(DecimalMark::Either),
                                 signature, book);
  bool first = true;
  for (std::size_t t = 0; t < tabs.size(); ++t) {
    if (!headers[t]) {
      book.other_layout.push_back(tabs[t].name);
      continue;
    }
    reader.read(tabs[t], *headers[t], first);
    first = false;
  }
  // The mapping's sides stand as the user chose them: a balance that moves against
  // them on every row is asked about, never taken over them unsaid.
  const bool sided = mapping.money_in || (mapping.amount && ledger_marked(main->rows, mapping));
  book.sides_against_balance =
      sided && balance_says(std::span<const CashBookRow>(book.rows)) == BalanceSays::TheOtherWay;
  return book;
}

}  // namespace tavoro::importers
