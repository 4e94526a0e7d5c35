// The rows of a statement table that are no transactions: the opening balance, the
// turnover of a period and the closing balance. They are read as the statement's
// balances and the lines are checked against them; they never become lines.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "importers/importers.hpp"

namespace tavoro::importers {

enum class SummaryKind { Opening, Closing, Turnover, Balance };

// What the row's words would make it, from any of its cells ("Opening balance",
// "Balance b/f", "Turnover", "Total", "Closing balance" and their equivalents), a
// record-type cell included; none for a transaction's row ("Total Energies",
// "Balance transfer"). Words alone never make a summary: see SummaryRows::worded.
std::optional<SummaryKind> summary_kind(const Row& row);

// The figures of one summary row as the table gives them.
struct SummaryFigures {
  std::optional<std::int64_t> balance;  // its running-balance cell
  std::optional<std::int64_t> amount;   // its one amount, signed as the lines are
  std::optional<std::int64_t> in;       // its money-in cell, when split
  std::optional<std::int64_t> out;      // its money-out cell, when split
  // Its figure sits under a money-in or money-out header or carries a side marker:
  // money that moved, never a balance written in the amount's place.
  bool side_told = false;
};

// Whether a row's amount carries its side: a marker in its own column or after the
// figure ("1,500.00 Dr").
bool side_marked(std::string_view amount_cell, std::string_view direction_cell);

class SummaryRows {
 public:
  // A summary row met after `lines_before` lines of the table.
  void add(SummaryKind kind, std::size_t row, std::string raw, std::size_t lines_before,
           SummaryFigures figures);
  // A row whose words name a summary, met after the lines so far. Words alone make
  // none: it is one only when the file's evidence says so, without a date of its
  // own or an amount, or with the amount of more than one line of its side since
  // the last total; true when it was taken so. Otherwise the caller reads it as a
  // line, the next of `lines`, and settle() decides once the table is read.
  bool worded(SummaryKind kind, std::size_t row, std::string raw, bool dated,
              const std::vector<Line>& lines, SummaryFigures figures);
  // The worded rows read as lines at either end of the lines in date order that
  // restate a balance without moving it, taken back out of the lines (and their
  // rows and texts, kept alongside) as summaries. One with a running balance is a
  // summary when its balance is the one before it (the line before in date order,
  // or the opening row's), or when it writes its balance as its amount too; a line
  // when the balance moves by it. Without a balance, a balance row's figure written
  // in a signed amount column at its own end is the balance; under a side's header
  // or beside a side marker it is money that moved.
  // Where nothing but their words and place says so, rows naming a balance are
  // balances unless `balance_rows_are_lines`; unanswered, they are asked about.
  void settle(std::vector<Line>& lines, std::vector<std::size_t>& line_rows,
              std::vector<std::string>& raws, std::optional<bool> balance_rows_are_lines);
  // The rows settle() read as balances on their words and place alone.
  const std::vector<std::size_t>& asked() const { return asked_; }
  // Amounts read the other way round: the rows' turn with the lines'.
  void turn_amounts();
  // Balances that are an amount owed, as money held: each its negative.
  void turn_balances();
  // The file's opening and closing balances onto the result, before the running
  // balance is checked.
  void give_balances(ReaderResult& result);
  // After the running-balance check: the lines against the opening and closing
  // balances, and against each turnover row (the lines since the one before).
  void check_lines(ReaderResult& result) const;

 private:
  struct Entry {
    SummaryKind kind;
    std::size_t row;
    std::string raw;
    std::size_t lines_before;
    SummaryFigures figures;
  };
  std::size_t turnover_from(std::size_t index) const;

  std::vector<Entry> entries_;
  // Worded rows read as lines: `lines_before` is the line's own index.
  std::vector<Entry> pending_;
  std::vector<std::size_t> asked_;
  bool given_opening_ = false;
  bool given_closing_ = false;
};

}  // namespace tavoro::importers
