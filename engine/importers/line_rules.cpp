// Which column dates a table's lines. Its sign rule is a template of the header.
#include "importers/line_rules.hpp"

#include <algorithm>
#include <array>
#include <set>
#include <string>
#include <tuple>

#include "importers/cash_book.hpp"
#include "importers/reading.hpp"
#include "importers/stated_period.hpp"
#include "importers/summary_rows.hpp"

namespace tavoro::importers {
namespace {

// The rows a date column is judged by, as the guessed mapping samples a table.
constexpr std::size_t kSampledRows = 50;

constexpr auto kPlainDateWords =
    std::to_array<std::string_view>({"date", "datum", "fecha", "data", "dt"});

constexpr auto kStatementDateWords =
    std::to_array<std::string_view>({"statement", "period", "print", "generated", "report",
                                     "run date", "as at", "as of", "start date", "end date"});

// The words of a transaction or of its posting, at the start of a word of the
// header: "tran" for "Trans", "Transaction" and "Transaktionsdatum", "post" for
// "Posting" and "Posted", "book" for "Booking" and "Book Date".
constexpr auto kLineDateWords = std::to_array<std::string_view>(
    {"tran", "txn", "trx", "trn", "post", "book", "buchung", "operation", "operazion",
     "op\u00e9ration", "operaci\u00f3n", "bokf\u00f6ring", "boek", "contabil", "registrazion"});

bool letter(char c) {
  const auto u = static_cast<unsigned char>(c);
  return (u >= 'a' && u <= 'z') || u >= 0x80;
}

// The word at the start of a word of the cell ("period" in "period end", never in
// "subperiod").
bool starts_a_word(std::string_view cell, std::string_view word) {
  for (std::size_t at = cell.find(word); at != std::string_view::npos;
       at = cell.find(word, at + 1)) {
    if (at == 0 || !letter(cell[at - 1])) return true;
  }
  return false;
}

struct DateColumn {
  DateCandidate candidate;
  bool statement = false;
  bool value_date = false;
  // Its header names the transaction or posting, or it is the layout's own date.
  bool line = false;
  // Headed by the bare word for a date, which says nothing of which date it is.
  bool plain = false;
  std::size_t dates = 0;
  std::size_t filled = 0;
  std::set<std::string> days;
  std::vector<std::optional<std::string>> read;  // each sampled row's date
};

bool mostly_dates(const DateColumn& c) {
  return c.filled > 0 && c.dates * 2 > c.filled;
}

DateColumn date_column(const Rows& rows, std::size_t header_row, DateCandidate candidate) {
  DateColumn out;
  out.candidate = candidate;
  const std::size_t end = std::min(rows.size(), header_row + 1 + kSampledRows);
  for (std::size_t r = header_row + 1; r < end; ++r) {
    const Row& row = rows[r];
    const std::string_view cell =
        candidate.column < row.size() ? trim_text(row[candidate.column]) : std::string_view();
    std::optional<std::string> day;
    if (!cell.empty()) {
      ++out.filled;
      day = read_date(cell, DateOrder::DayMonthYear);
      if (!day) day = day_number_date(cell);
      if (day) {
        ++out.dates;
        out.days.insert(*day);
      }
    }
    out.read.push_back(std::move(day));
  }
  if (header_row < rows.size() && candidate.column < rows[header_row].size()) {
    const std::string& header = rows[header_row][candidate.column];
    out.statement = names_statement_date(header);
    out.value_date = names_value_date(header);
    out.plain = std::ranges::find(kPlainDateWords, header_text(header)) != kPlainDateWords.end();
    out.line = !out.statement && !out.value_date && names_line_date(header);
  }
  out.line = out.line || candidate.own;
  return out;
}

// The period a row of the heading above the table states.
std::optional<StatedPeriod> heading_period(const Rows& rows, std::size_t header_row) {
  for (std::size_t r = 0; r < header_row && r < rows.size(); ++r) {
    std::string line;
    for (const std::string& cell : rows[r]) line += cell + " ";
    if (auto period = stated_period(line)) return period;
  }
  return std::nullopt;
}

bool moves(const DateColumn& c) {
  return c.days.size() > 1;
}

// Whether the headers and the dates say which of two columns is the line's own: a
// statement's date from a line's, or a standing from another, unless one is a bare
// "Date" and neither moves, when nothing shows which it is.
bool told_apart(const DateColumn& a, const DateColumn& b) {
  if (a.statement != b.statement) return true;
  if (a.candidate.standing == b.candidate.standing) return false;
  return moves(a) || moves(b) || (!a.plain && !b.plain);
}

bool differ(const DateColumn& a, const DateColumn& b) {
  for (std::size_t r = 0; r < a.read.size() && r < b.read.size(); ++r) {
    if (a.read[r] && b.read[r] && *a.read[r] != *b.read[r]) return true;
  }
  return false;
}

}  // namespace

bool names_line_date(std::string_view header) {
  const std::string cell = header_text(header);
  return std::ranges::any_of(kLineDateWords,
                             [&](std::string_view word) { return starts_a_word(cell, word); });
}

bool names_statement_date(std::string_view header) {
  const std::string cell = header_text(header);
  return std::ranges::any_of(kStatementDateWords,
                             [&](std::string_view word) { return starts_a_word(cell, word); });
}

std::vector<std::size_t> date_order_columns(const Row& header,
                                            std::optional<std::size_t> line_date) {
  std::vector<std::size_t> columns;
  if (line_date) columns.push_back(*line_date);
  for (std::size_t c = 0; c < header.size(); ++c) {
    if (c != line_date && header[c].size() <= kMaxHeadingBytes && header_date_standing(header[c])) {
      columns.push_back(c);
    }
  }
  return columns;
}

LineDateChoice line_date_column(const Rows& rows, std::size_t header_row,
                                std::span<const DateCandidate> candidates) {
  std::vector<DateColumn> columns;
  for (const DateCandidate& candidate : candidates) {
    columns.push_back(date_column(rows, header_row, candidate));
  }
  if (std::ranges::any_of(columns, mostly_dates)) std::erase_if(columns, std::not_fn(mostly_dates));
  // The heading says which days the lines span: a settlement or value date that
  // falls outside them is when the money cleared, so a column of the line's own
  // date that keeps inside them stands, even one that never changes (a statement
  // of one day).
  if (const auto period = heading_period(rows, header_row)) {
    const auto inside = [&](const DateColumn& c) {
      return !c.days.empty() && *c.days.begin() >= period->start && *c.days.rbegin() <= period->end;
    };
    const auto own_inside = [&](const DateColumn& c) {
      return (c.line || c.plain) && !c.statement && inside(c);
    };
    if (std::ranges::any_of(columns, own_inside)) {
      std::erase_if(columns, [&](const DateColumn& c) {
        return !c.line && !c.plain && !c.statement && !inside(c);
      });
    }
  }
  // A column whose day never changes over three lines or more dates nothing while
  // another moves: it is the day the statement was drawn up, whatever its header.
  if (std::ranges::any_of(columns, moves)) {
    std::erase_if(columns, [](const DateColumn& c) { return !moves(c) && c.dates >= 3; });
  }
  // A value, effective or clearing date is when the money cleared: where a column
  // of the line's own date stands, no other dates the line, however its days fall.
  // A bare "Date" beside them is the line's as likely as not; without any of
  // these, the user says which of the others it is.
  const auto own = [](const DateColumn& c) { return (c.line || c.plain) && !c.statement; };
  if (std::ranges::any_of(columns, own)) {
    std::erase_if(columns, [](const DateColumn& c) { return !c.line && !c.plain && !c.statement; });
  }
  std::size_t most_days = 0;
  for (const DateColumn& c : columns) most_days = std::max(most_days, c.days.size());
  for (DateColumn& c : columns) {
    // Only a bare "Date" may be the statement's by its days, drawn up across
    // midnight: a header that names another date says which date it is.
    if (c.plain && c.days.size() == 2 && most_days >= 3) c.statement = true;
  }
  // Where the user is asked, the column that names the transaction or posting is
  // offered before a bare "Date".
  const auto before = [](const DateColumn& a, const DateColumn& b) {
    return std::tuple(a.statement, !a.line, a.candidate.standing) <
           std::tuple(b.statement, !b.line, b.candidate.standing);
  };
  std::ranges::stable_sort(columns, before);
  LineDateChoice choice;
  if (columns.empty()) return choice;
  const DateColumn& best = columns.front();
  choice.column = best.candidate.column;
  // Without a column of the line's own date, another dates the lines only by the
  // user's word when a second, not the statement's, differs from it.
  const bool named = best.line || best.plain;
  for (std::size_t i = 1; i < columns.size(); ++i) {
    const bool asked = !named && !columns[i].statement;
    if ((!asked && told_apart(best, columns[i])) || !differ(best, columns[i])) continue;
    if (choice.open.empty()) choice.open.push_back(best.candidate.column);
    choice.open.push_back(columns[i].candidate.column);
  }
  return choice;
}

bool balances_before_made_after(std::vector<Line>& lines) {
  const BalanceSays says = balance_says(std::span<const Line>(lines));
  if (says != BalanceSays::Breaks) return false;
  const bool newest_first = lines_run(std::span<const Line>(lines)) == LinesRun::NewestFirst;
  // The line at a step of time, oldest first.
  const auto at = [&](std::size_t i) -> Line& {
    return newest_first ? lines[lines.size() - 1 - i] : lines[i];
  };
  for (const std::int64_t way : {1, -1}) {
    std::size_t fits = 0;
    bool misfit = false;
    for (std::size_t i = 1; i < lines.size() && !misfit; ++i) {
      const Line& earlier = at(i - 1);
      const Line& later = at(i);
      if (!earlier.balance || !later.balance) continue;
      if (*later.balance - *earlier.balance == way * earlier.amount) {
        ++fits;
      } else {
        misfit = true;
      }
    }
    if (misfit || fits < 2) continue;
    for (Line& line : lines) {
      if (line.balance) *line.balance += way * line.amount;
    }
    return true;
  }
  return false;
}

bool names_owed_balance(std::string_view header) {
  const std::string cell = header_text(header);
  return starts_a_word(cell, "owed") || starts_a_word(cell, "outstanding");
}

SignReading table_line_sign(const std::vector<Line>& lines, bool balance_named_owed,
                            std::optional<AmountSign> given, SignHeaders headers, AmountSign own) {
  if (!balance_named_owed) return line_sign(std::span<const Line>(lines), given, headers, own);
  std::vector<Line> held = lines;
  for (Line& line : held) {
    if (line.balance) line.balance = -*line.balance;
  }
  SignReading sign = line_sign(std::span<const Line>(held), given, headers, own);
  sign.balance_owed = true;
  return sign;
}

void apply_sign(const SignReading& sign, ReaderResult& result, SummaryRows& summaries) {
  result.amount_sign_settled = sign.settled;
  result.amount_sign = sign.sign;
  result.balance_owed = sign.balance_owed;
  if (sign.sign == AmountSign::PlusOut) {
    for (Line& line : result.lines) line.amount = -line.amount;
    summaries.turn_amounts();
  }
  if (sign.balance_owed) {
    for (Line& line : result.lines) {
      if (line.balance) line.balance = -*line.balance;
    }
    summaries.turn_balances();
  }
}

}  // namespace tavoro::importers
