// The two rules every table reader follows for a line: which column is its date, and
// which way its amount goes. The bank layouts of the packs, the guessed mapping, a
// mapping the user gave and the cash book all call these, so one file is dated and
// signed alike whichever reader takes it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

#include "importers/importers.hpp"

namespace tavoro::importers {

// ---- a line's date ----------------------------------------------------------------

// A column that may hold the lines' dates; the reader's header says how likely:
// a lower standing is preferred.
struct DateCandidate {
  std::size_t column = 0;
  int standing = 0;
};

struct LineDateChoice {
  std::optional<std::size_t> column;
  // Two or more columns nothing in the file tells apart (the first is `column`):
  // the user says which is the line's date.
  std::vector<std::size_t> open;
};

// The lines' date column among the candidates. A column is the statement's own
// when its header names the statement or its period, or when it stays on one day
// (or turns over once, as a statement drawn up across midnight) while another
// moves with the lines; it is taken only when no other stands. Of the rest the
// lowest standing is taken; two of that standing whose dates differ on a row
// leave the choice open. Candidates whose cells are mostly no dates count only
// when no other does.
LineDateChoice line_date_column(const Rows& rows, std::size_t header_row,
                                std::span<const DateCandidate> candidates);

// The standing the guessed mapping gives a column of this header among the lines'
// date columns; none for a header it reads as no date.
std::optional<int> header_date_standing(std::string_view header);

// The line's date column and every other the header names as a date: a file writes
// all its dates in one order, so each has its say in it (a statement's own
// "31/03/2025" settles its lines' "02/03/2025").
std::vector<std::size_t> date_order_columns(const Row& header,
                                            std::optional<std::size_t> line_date);

// A header of a date of the statement rather than of its lines: the day it was
// drawn up or printed, its period's first or last day.
bool names_statement_date(std::string_view header);

// ---- a line's sign --------------------------------------------------------------------

// How many neighbouring lines a plus-in reading of the amounts carries from one
// running balance to the next, and how many the opposite reading does; the lines
// may run oldest first or newest first.
struct BalanceFit {
  std::size_t plus_in = 0;
  std::size_t plus_out = 0;
};

// Lines or cash book rows: anything with a signed `amount` and an optional `balance`.
template <class Item>
BalanceFit balance_fit(std::span<const Item> items) {
  BalanceFit fit;
  for (std::size_t i = 1; i < items.size(); ++i) {
    if (!items[i - 1].balance || !items[i].balance) continue;
    const std::int64_t later = *items[i].balance - *items[i - 1].balance;
    if (later == items[i].amount || -later == items[i - 1].amount) ++fit.plus_in;
    if (later == -items[i].amount || -later == -items[i - 1].amount) ++fit.plus_out;
  }
  return fit;
}

// What the columns' headers say of a plus amount when no balance shows it.
enum class SignHeaders {
  // Money in and out, deposits and withdrawals, or a Dr/Cr marker beside one
  // amount (a bank's: Dr is money out): read as they stand.
  Told,
  // One signed column: plus is money in, unless most amounts are plus, as on a
  // card's statement, when the user confirms.
  OneColumn,
  // Debit and credit columns: a bank's debit is money out, a cash book's money in;
  // read as a bank's until the user confirms.
  DebitCredit,
};

struct SignReading {
  AmountSign sign = AmountSign::PlusIn;
  bool settled = true;
};

// The user's word; else the running balances, where they show one way; else the
// headers. PlusOut: every amount as read is turned.
template <class Item>
SignReading line_sign(std::span<const Item> items, std::optional<AmountSign> given,
                      SignHeaders headers) {
  if (given) return SignReading{*given, true};
  const BalanceFit fit = balance_fit(items);
  if (fit.plus_in > 0 || fit.plus_out > 0) {
    return SignReading{fit.plus_out > fit.plus_in ? AmountSign::PlusOut : AmountSign::PlusIn, true};
  }
  switch (headers) {
    case SignHeaders::Told:
      return SignReading{};
    case SignHeaders::DebitCredit:
      return SignReading{AmountSign::PlusIn, false};
    case SignHeaders::OneColumn: {
      std::size_t plus = 0;
      std::size_t minus = 0;
      for (const Item& item : items) {
        if (item.amount > 0) ++plus;
        if (item.amount < 0) ++minus;
      }
      return SignReading{AmountSign::PlusIn, plus <= minus};
    }
  }
  return SignReading{};
}

// What the mapped columns' headers say of the sign (the guessed mapping's words).
SignHeaders mapping_sign_headers(const Rows& rows, const ColumnMapping& mapping);

// Split money columns as their running balance shows them: PlusOut when the column
// mapped as money in goes out; none without split columns and a balance that shows.
std::optional<AmountSign> split_sign_by_balance(const Rows& rows, const ColumnMapping& mapping);

}  // namespace tavoro::importers
