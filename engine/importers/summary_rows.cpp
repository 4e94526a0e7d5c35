// Balance and summary rows of statement tables.
#include "importers/summary_rows.hpp"

#include <algorithm>
#include <array>
#include <cstdlib>
#include <string_view>
#include <utility>

#include "importers/reading.hpp"

namespace tavoro::importers {
namespace {

// A phrase of a summary row: the whole cell, or, unless `whole`, its start followed
// by no letter or digit ("Opening balance 01/05/2026", "Turnover May 2026"). Lone
// words such as "total" or "balance" count only as the whole cell, so a payee
// ("Total Energies") or a line ("Balance transfer") stays a line.
struct SummaryPhrase {
  std::string_view text;
  SummaryKind kind;
  bool whole = false;
};

// English, Spanish, French, German, Italian, Dutch and Swedish.
constexpr SummaryPhrase kPhrases[] = {
    {"opening balance", SummaryKind::Opening},  {"balance b/f", SummaryKind::Opening},
    {"balance bf", SummaryKind::Opening},       {"balance brought forward", SummaryKind::Opening},
    {"balance forward", SummaryKind::Opening},  {"brought forward", SummaryKind::Opening},
    {"previous balance", SummaryKind::Opening}, {"starting balance", SummaryKind::Opening},
    {"start balance", SummaryKind::Opening},    {"beginning balance", SummaryKind::Opening},
    {"saldo inicial", SummaryKind::Opening},    {"saldo anterior", SummaryKind::Opening},
    {"solde initial", SummaryKind::Opening},    {"solde pr\u00e9c\u00e9dent", SummaryKind::Opening},
    {"ancien solde", SummaryKind::Opening},     {"anfangssaldo", SummaryKind::Opening},
    {"alter kontostand", SummaryKind::Opening}, {"saldo iniziale", SummaryKind::Opening},
    {"beginsaldo", SummaryKind::Opening},       {"ing\u00e5ende saldo", SummaryKind::Opening},
    {"opening", SummaryKind::Opening, true},    {"b/f", SummaryKind::Opening, true},
    {"closing balance", SummaryKind::Closing},  {"balance c/f", SummaryKind::Closing},
    {"balance cf", SummaryKind::Closing},       {"balance carried forward", SummaryKind::Closing},
    {"carried forward", SummaryKind::Closing},  {"ending balance", SummaryKind::Closing},
    {"end balance", SummaryKind::Closing},      {"final balance", SummaryKind::Closing},
    {"saldo final", SummaryKind::Closing},      {"solde final", SummaryKind::Closing},
    {"nouveau solde", SummaryKind::Closing},    {"endsaldo", SummaryKind::Closing},
    {"neuer kontostand", SummaryKind::Closing}, {"saldo finale", SummaryKind::Closing},
    {"eindsaldo", SummaryKind::Closing},        {"utg\u00e5ende saldo", SummaryKind::Closing},
    {"closing", SummaryKind::Closing, true},    {"c/f", SummaryKind::Closing, true},
    {"turnover", SummaryKind::Turnover},        {"total debits", SummaryKind::Turnover},
    {"total credits", SummaryKind::Turnover},   {"total debit", SummaryKind::Turnover},
    {"total credit", SummaryKind::Turnover},    {"total withdrawals", SummaryKind::Turnover},
    {"total deposits", SummaryKind::Turnover},  {"total money in", SummaryKind::Turnover},
    {"total money out", SummaryKind::Turnover}, {"total turnover", SummaryKind::Turnover},
    {"total for", SummaryKind::Turnover},       {"totals for", SummaryKind::Turnover},
    {"total:", SummaryKind::Turnover},          {"total", SummaryKind::Turnover, true},
    {"totals", SummaryKind::Turnover, true},    {"subtotal", SummaryKind::Turnover, true},
    {"sub total", SummaryKind::Turnover, true}, {"grand total", SummaryKind::Turnover, true},
    {"summe", SummaryKind::Turnover, true},     {"totale", SummaryKind::Turnover, true},
    {"totaal", SummaryKind::Turnover, true},    {"summa", SummaryKind::Turnover, true},
    {"balance", SummaryKind::Balance, true},    {"saldo", SummaryKind::Balance, true},
    {"solde", SummaryKind::Balance, true},
};

bool word_char(char c) {
  const auto u = static_cast<unsigned char>(c);
  return (u >= 'a' && u <= 'z') || (u >= '0' && u <= '9') || u >= 0x80;
}

std::optional<SummaryKind> cell_kind(std::string_view raw) {
  if (raw.size() > kMaxHeadingBytes || ascii_without_letters(raw)) return std::nullopt;
  const std::string cell = lower_text(squeeze_spaces(raw));
  if (cell.empty()) return std::nullopt;
  for (const SummaryPhrase& phrase : kPhrases) {
    if (cell == phrase.text) return phrase.kind;
    if (phrase.whole || !cell.starts_with(phrase.text)) continue;
    if (phrase.text.back() == ':' || !word_char(cell[phrase.text.size()])) return phrase.kind;
  }
  return std::nullopt;
}

std::int64_t sum_of(const std::vector<Line>& lines, std::size_t from, std::size_t to, int side) {
  std::int64_t sum = 0;
  for (std::size_t i = from; i < to && i < lines.size(); ++i) {
    const std::int64_t amount = lines[i].amount;
    if (side == 0 || (side > 0 && amount > 0) || (side < 0 && amount < 0)) sum += amount;
  }
  return sum;
}

// The balance a row carries: its running-balance cell, else its amount.
std::optional<std::int64_t> balance_of(const SummaryFigures& f) {
  if (f.balance) return f.balance;
  if (f.amount) return f.amount;
  if (!f.in && !f.out) return std::nullopt;
  return std::llabs(f.in.value_or(0)) - std::llabs(f.out.value_or(0));
}

// The one amount of a row, signed as the lines are read: its amount cell, else its
// money in less its money out; none for a row of no money.
std::optional<std::int64_t> amount_of(const SummaryFigures& f) {
  if (f.amount) return *f.amount;
  if (!f.in && !f.out) return std::nullopt;
  return std::llabs(f.in.value_or(0)) - std::llabs(f.out.value_or(0));
}

// Whether a turnover row's figures are the money in and out of its lines.
bool totals_add_up(const SummaryFigures& f, std::int64_t in, std::int64_t out) {
  if (f.in || f.out) {
    return (!f.in || std::llabs(*f.in) == in) && (!f.out || std::llabs(*f.out) == out);
  }
  if (!f.amount) return true;
  // One figure may be the net of the period or the total of either side.
  const std::int64_t total = std::llabs(*f.amount);
  return *f.amount == in - out || total == in || total == out;
}

// Whether the running balance moves by the row's amount from the line before it: a
// total repeats a balance or leaves it blank, a transaction moves it.
bool moves_balance(const SummaryFigures& f, const Line* before) {
  const auto amount = amount_of(f);
  if (!before || !before->balance || !f.balance || !amount) return false;
  return std::llabs(*f.balance - *before->balance) == std::llabs(*amount);
}

}  // namespace

bool side_marked(std::string_view amount_cell, std::string_view direction_cell) {
  if (direction_of(direction_cell)) return true;
  const std::string_view amount = trim_text(amount_cell);
  std::size_t end = amount.size();
  while (end > 0 && ((amount[end - 1] >= 'a' && amount[end - 1] <= 'z') ||
                     (amount[end - 1] >= 'A' && amount[end - 1] <= 'Z'))) {
    --end;
  }
  return end > 0 && end < amount.size() && direction_of(amount.substr(end)).has_value();
}

std::optional<SummaryKind> summary_kind(const Row& row) {
  for (const std::string& cell : row) {
    if (const auto kind = cell_kind(cell)) return kind;
  }
  return std::nullopt;
}

void SummaryRows::add(SummaryKind kind, std::size_t row, std::string raw, std::size_t lines_before,
                      SummaryFigures figures) {
  entries_.push_back(Entry{kind, row, std::move(raw), lines_before, figures});
}

bool SummaryRows::worded(SummaryKind kind, std::size_t row, std::string raw, bool dated,
                         const std::vector<Line>& lines, SummaryFigures figures) {
  const auto amount = amount_of(figures);
  const auto taken = [&] {
    add(kind, row, std::move(raw), lines.size(), figures);
    return true;
  };
  // Money out and in on one row is no one movement of money.
  const bool both_sides = figures.in && *figures.in != 0 && figures.out && *figures.out != 0;
  if (!dated || !amount || *amount == 0 || both_sides) return taken();
  if (moves_balance(figures, lines.empty() ? nullptr : &lines.back())) {
    pending_.push_back(Entry{kind, row, std::move(raw), lines.size(), figures});
    return false;
  }
  std::size_t from = 0;
  // A turnover row straight after another is the other side's of the same lines.
  bool beside_turnover = false;
  for (std::size_t i = 0; i < entries_.size(); ++i) {
    const Entry& entry = entries_[i];
    if (entry.kind != SummaryKind::Turnover) continue;
    beside_turnover = entry.lines_before == lines.size();
    from = beside_turnover ? turnover_from(i) : entry.lines_before;
  }
  if (from < lines.size()) {
    // The rows still in question are no lines a total can be told by.
    std::int64_t in = 0;
    std::int64_t out = 0;
    std::size_t in_count = 0;
    std::size_t out_count = 0;
    for (std::size_t i = from; i < lines.size(); ++i) {
      if (std::ranges::any_of(pending_, [&](const Entry& e) { return e.lines_before == i; })) {
        continue;
      }
      const std::int64_t line = lines[i].amount;
      if (line > 0) {
        in += line;
        ++in_count;
      } else if (line < 0) {
        out -= line;
        ++out_count;
      }
    }
    // A total of one line is that line again: it takes more than one of a side.
    const std::size_t least = beside_turnover ? 1 : 2;
    const bool ins = in_count >= least;
    const bool outs = out_count >= least;
    bool sums = false;
    if (figures.in || figures.out) {
      sums = (!figures.in || (ins && std::llabs(*figures.in) == in)) &&
             (!figures.out || (outs && std::llabs(*figures.out) == out));
    } else {
      const std::int64_t total = std::llabs(*amount);
      sums = (ins && total == in) || (outs && total == out);
    }
    if (sums) return taken();
  }
  pending_.push_back(Entry{kind, row, std::move(raw), lines.size(), figures});
  return false;
}

std::size_t SummaryRows::turnover_from(std::size_t index) const {
  // The lines a turnover row sums start after the turnover rows before them.
  const std::size_t to = entries_[index].lines_before;
  for (std::size_t i = index; i-- > 0;) {
    const Entry& entry = entries_[i];
    if (entry.kind == SummaryKind::Turnover && entry.lines_before < to) return entry.lines_before;
  }
  return 0;
}

void SummaryRows::settle(std::vector<Line>& lines, std::vector<std::size_t>& line_rows,
                         std::vector<std::string>& raws,
                         std::optional<bool> balance_rows_are_lines) {
  if (pending_.empty()) return;
  const auto pending_at = [&](std::size_t index) {
    return std::ranges::any_of(pending_, [&](const Entry& e) { return e.lines_before == index; });
  };
  std::optional<std::size_t> first;
  std::optional<std::size_t> last;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    if (pending_at(i)) continue;
    if (!first) first = i;
    last = i;
  }
  // The file's order of dates, told by the other lines (or by all where they are
  // too few to tell): an end of the block is the oldest or the newest by it.
  bool newest_first = false;
  if (first && lines[*first].date != lines[*last].date) {
    newest_first = lines[*first].date > lines[*last].date;
  } else if (lines.size() > 1) {
    newest_first = lines.front().date > lines.back().date;
  }
  const auto at_top = [&](const Entry& entry) { return !first || entry.lines_before < *first; };
  const auto at_bottom = [&](const Entry& entry) { return first && entry.lines_before > *last; };
  const auto oldest_end = [&](const Entry& entry) { return at_top(entry) != newest_first; };
  const auto at_end = [&](const Entry& entry) { return at_top(entry) || at_bottom(entry); };
  // The balances the summary rows taken already give.
  std::optional<std::int64_t> opening;
  std::optional<std::int64_t> closing;
  for (const Entry& entry : entries_) {
    const auto value = balance_of(entry.figures);
    if (entry.kind == SummaryKind::Opening && !opening) opening = value;
    if (entry.kind == SummaryKind::Closing) closing = value;
  }
  // A balance column that never moves (0.00, "-", N/A) holds no balances.
  std::optional<std::int64_t> one_balance;
  bool balances_move = false;
  for (const Line& line : lines) {
    if (!line.balance) continue;
    if (one_balance && *one_balance != *line.balance) balances_move = true;
    one_balance = line.balance;
  }
  // Without running balances, a balance row's figure stands where an amount would:
  // the rows at the ends that name balances are the balances when, taken so, the
  // lines lead from the opening to the closing balance.
  const Entry* open_row = nullptr;
  const Entry* close_row = nullptr;
  for (const Entry& entry : pending_) {
    if ((entry.figures.balance && balances_move) || !at_end(entry) ||
        entry.kind == SummaryKind::Turnover) {
      continue;
    }
    if (oldest_end(entry) && entry.kind != SummaryKind::Closing && !open_row) open_row = &entry;
    if (!oldest_end(entry) && entry.kind != SummaryKind::Opening) close_row = &entry;
  }
  bool balances_agree = false;
  {
    const auto from = open_row ? amount_of(open_row->figures) : opening;
    const auto to = close_row ? amount_of(close_row->figures) : closing;
    if (from && to && (open_row || close_row)) {
      std::int64_t rest = sum_of(lines, 0, lines.size(), 0);
      if (open_row && open_row->lines_before < lines.size()) {
        rest -= lines[open_row->lines_before].amount;
      }
      if (close_row && close_row->lines_before < lines.size()) {
        rest -= lines[close_row->lines_before].amount;
      }
      balances_agree = *from + rest == *to || *from - rest == *to;
    }
  }
  // A turnover row taken already tells whether the lines it sums hold the row.
  const auto totals_say = [&](const Entry& row) -> std::optional<bool> {
    for (std::size_t i = 0; i < entries_.size(); ++i) {
      const Entry& total = entries_[i];
      if (total.kind != SummaryKind::Turnover) continue;
      const std::size_t from = turnover_from(i);
      if (row.lines_before < from || row.lines_before >= total.lines_before) continue;
      const std::int64_t in = sum_of(lines, from, total.lines_before, 1);
      const std::int64_t out = -sum_of(lines, from, total.lines_before, -1);
      const std::int64_t amount = lines[row.lines_before].amount;
      const bool with = totals_add_up(total.figures, in, out);
      const bool without = totals_add_up(total.figures, amount > 0 ? in - amount : in,
                                         amount < 0 ? out + amount : out);
      if (with != without) return without;
    }
    return std::nullopt;
  };
  const auto restates = [&](const Entry& entry) {
    if (!at_end(entry)) return false;
    if (const auto summary = totals_say(entry)) return *summary;
    const std::size_t at = entry.lines_before;
    const bool oldest = oldest_end(entry);
    SummaryFigures f = entry.figures;
    if (!balances_move) f.balance.reset();
    const auto amount = amount_of(f);
    if (f.balance) {
      const Line* older = nullptr;
      if (newest_first && at + 1 < lines.size()) older = &lines[at + 1];
      if (!newest_first && at > 0) older = &lines[at - 1];
      const std::optional<std::int64_t> before = older    ? older->balance
                                                 : oldest ? opening
                                                          : std::nullopt;
      if (before) return *f.balance == *before;
      // Written twice, as its amount and its balance: a balance row.
      return entry.kind != SummaryKind::Turnover && std::llabs(*amount) == std::llabs(*f.balance);
    }
    if (&entry == open_row || &entry == close_row) {
      if (balances_agree) return true;
    }
    // A bare "Balance" restates nothing it can be held to; a row that names the
    // opening or closing balance, at its own end, is that balance.
    if (entry.kind == SummaryKind::Turnover || entry.kind == SummaryKind::Balance || f.side_told) {
      return false;
    }
    if (entry.kind != (oldest ? SummaryKind::Opening : SummaryKind::Closing)) return false;
    // A balance or money that moved: the file cannot tell, the user says.
    if (balance_rows_are_lines) return !*balance_rows_are_lines;
    asked_.push_back(entry.row);
    return true;
  };
  std::vector<std::size_t> removed;
  std::vector<Entry> taken;
  for (Entry& entry : pending_) {
    const std::size_t at = entry.lines_before;
    if (at >= lines.size() || !restates(entry)) continue;
    removed.push_back(at);
    taken.push_back(std::move(entry));
  }
  pending_.clear();
  if (removed.empty()) return;
  std::ranges::sort(removed);
  const auto removed_before = [&](std::size_t index) {
    return static_cast<std::size_t>(std::ranges::lower_bound(removed, index) - removed.begin());
  };
  for (Entry& entry : entries_) entry.lines_before -= removed_before(entry.lines_before);
  for (Entry& entry : taken) {
    entry.lines_before -= removed_before(entry.lines_before);
    entries_.push_back(std::move(entry));
  }
  std::ranges::stable_sort(entries_, {}, &Entry::row);
  std::size_t kept = 0;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    if (std::ranges::binary_search(removed, i)) continue;
    if (kept != i) {
      lines[kept] = std::move(lines[i]);
      if (i < line_rows.size()) line_rows[kept] = line_rows[i];
      if (i < raws.size()) raws[kept] = std::move(raws[i]);
    }
    ++kept;
  }
  lines.resize(kept);
  line_rows.resize(std::min(line_rows.size(), kept));
  raws.resize(std::min(raws.size(), kept));
}

void SummaryRows::turn_amounts() {
  for (Entry& entry : entries_) {
    if (entry.figures.amount) entry.figures.amount = -*entry.figures.amount;
    std::swap(entry.figures.in, entry.figures.out);
  }
}

void SummaryRows::turn_balances() {
  for (Entry& entry : entries_) {
    if (entry.figures.balance) entry.figures.balance = -*entry.figures.balance;
  }
}

void SummaryRows::give_balances(ReaderResult& result) {
  const std::size_t lines = result.lines.size();
  // An unnamed balance row stands at one end of the lines: the older end is the
  // opening, so a file of newest lines first has its closing balance on top.
  const bool newest_first = lines > 1 && result.lines.front().date > result.lines.back().date;
  for (const Entry& entry : entries_) {
    SummaryKind kind = entry.kind;
    if (kind == SummaryKind::Turnover) continue;
    if (kind == SummaryKind::Balance) {
      const bool top = entry.lines_before == 0;
      if (!top && entry.lines_before < lines) continue;  // a balance row amid the lines
      kind = top != newest_first ? SummaryKind::Opening : SummaryKind::Closing;
    }
    const auto value = balance_of(entry.figures);
    if (!value) continue;
    if (kind == SummaryKind::Opening && !result.opening_balance) {
      result.opening_balance = value;
      given_opening_ = true;
    }
    if (kind == SummaryKind::Closing) {
      result.closing_balance = value;
      given_closing_ = true;
    }
  }
}

void SummaryRows::check_lines(ReaderResult& result) const {
  const std::vector<Line>& lines = result.lines;
  if (!lines.empty() && result.opening_balance) {
    const bool newest_first = lines.front().date > lines.back().date;
    const Line& oldest = newest_first ? lines.back() : lines.front();
    if (oldest.balance) {
      // Running balances carry the check from line to line; the opening row must
      // lead into the first of them.
      if (given_opening_ && *oldest.balance - oldest.amount != *result.opening_balance) {
        result.issues.push_back(make_issue(0, std::string(kBalanceBreakAtStart), std::string()));
      }
    } else if (given_closing_ && result.closing_balance &&
               *result.opening_balance + sum_of(lines, 0, lines.size(), 0) !=
                   *result.closing_balance) {
      result.issues.push_back(make_issue(0, std::string(kBalanceBreakAtEnd), std::string()));
    }
  }
  for (std::size_t i = 0; i < entries_.size(); ++i) {
    const Entry& entry = entries_[i];
    if (entry.kind != SummaryKind::Turnover) continue;
    // Rows of the debits' and the credits' totals side by side sum the same lines.
    const std::size_t from = turnover_from(i);
    const std::size_t to = entry.lines_before;
    const std::int64_t in = sum_of(lines, from, to, 1);
    const std::int64_t out = -sum_of(lines, from, to, -1);
    if (totals_add_up(entry.figures, in, out)) continue;
    result.issues.push_back(make_issue(entry.row,
                                       "The totals don't add up at row " +
                                           std::to_string(entry.row) +
                                           ". A transaction may be missing from this file.",
                                       entry.raw));
  }
}

}  // namespace tavoro::importers
