// The rows of a statement table that are no transactions: the opening balance, the
// turnover of a period and the closing balance. They are read as the statement's
// balances and the lines are checked against them; they never become lines.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "importers/importers.hpp"

namespace tavoro::importers {

enum class SummaryKind { Opening, Closing, Turnover, Balance };

// What the row says it is, from any of its cells ("Opening balance", "Balance b/f",
// "Turnover", "Total", "Closing balance" and their equivalents), a record-type cell
// included; none for a transaction's row ("Total Energies", "Balance transfer").
std::optional<SummaryKind> summary_kind(const Row& row);

// The figures of one summary row as the table gives them.
struct SummaryFigures {
  std::optional<std::int64_t> balance;  // its running-balance cell
  std::optional<std::int64_t> amount;   // its one amount, signed as the lines are
  std::optional<std::int64_t> in;       // its money-in cell, when split
  std::optional<std::int64_t> out;      // its money-out cell, when split
};

class SummaryRows {
 public:
  // A summary row met after `lines_before` lines of the table.
  void add(SummaryKind kind, std::size_t row, std::string raw, std::size_t lines_before,
           SummaryFigures figures);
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
  std::vector<Entry> entries_;
  bool given_opening_ = false;
  bool given_closing_ = false;
};

}  // namespace tavoro::importers
