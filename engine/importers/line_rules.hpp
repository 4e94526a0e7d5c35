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
  // The bank's layout names it the lines' date.
  bool own = false;
};

struct LineDateChoice {
  std::optional<std::size_t> column;
  // Two or more columns nothing in the file tells apart (the first is `column`):
  // the user says which is the line's date.
  std::vector<std::size_t> open;
};

// The lines' date column among the candidates. A line's date is the column whose
// header names the transaction or posting (a closed list of those words, or the
// layout's own date column), else a bare "Date"; no other date column (a value,
// effective or clearing date, whatever its days) dates a line while one of those
// stands, and where none does, two that differ leave the choice to the user. A
// column is the statement's own when its header names the statement or its
// period, or when a bare or other date stays on one day (or turns over once, as a
// statement drawn up across midnight) while another moves with the lines; it is
// taken only when no other stands. Of the rest the lowest standing is taken; two
// of that standing whose dates differ on a row leave the choice open, and so do a
// bare "Date" and another date column when neither moves. Candidates whose cells
// are mostly no dates count only when no other does. Where the heading above the
// table states the period, a column that names neither the line nor a bare date
// and falls outside it dates nothing while a column of the line's own keeps
// inside it, however little that one moves.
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

// A header of the day a line's money cleared ("Value Date", "Valuta").
bool names_value_date(std::string_view header);

// A header that names the transaction or its posting ("Txn Date", "TRANSACTION_DATE",
// "Trans", "Posting Dt", "Book Date", "Buchungstag"): the line's own date.
bool names_line_date(std::string_view header);

// A header of a date of the statement rather than of its lines: the day it was
// drawn up or printed, its period's first or last day.
bool names_statement_date(std::string_view header);

// ---- a line's sign --------------------------------------------------------------------

// The order a file's lines run in, as most steps of their own dates show it: a file
// whose dates rise as often as they fall, or never move, shows none.
enum class LinesRun { OldestFirst, NewestFirst, Unshown };

template <class Item>
LinesRun lines_run(std::span<const Item> items) {
  // A day or two out of place leaves the file's order what most of its steps say.
  std::size_t rises = 0;
  std::size_t falls = 0;
  for (std::size_t i = 1; i < items.size(); ++i) {
    if (items[i - 1].date < items[i].date) ++rises;
    if (items[i - 1].date > items[i].date) ++falls;
  }
  if (rises == falls) return LinesRun::Unshown;
  return rises > falls ? LinesRun::OldestFirst : LinesRun::NewestFirst;
}

// What the running balance says of the amounts as read, taken from one line to the
// next in the order the lines' dates run (either order where they show none).
enum class BalanceSays {
  // It moves with the amounts on some lines and against them on none.
  Agrees,
  // It moves against the amounts on every line, as a card's or a loan's balance,
  // an amount owed, does.
  TheOtherWay,
  // A balance that fits neither reading on every line.
  Breaks,
  // No two neighbouring lines with a balance.
  Nothing,
};

// What the balance says of the amounts once they are turned.
inline BalanceSays turned(BalanceSays says) {
  if (says == BalanceSays::Agrees) return BalanceSays::TheOtherWay;
  if (says == BalanceSays::TheOtherWay) return BalanceSays::Agrees;
  return says;
}

template <class Item>
BalanceSays balance_says(std::span<const Item> items) {
  const LinesRun run = lines_run(items);
  std::size_t with = 0;
  std::size_t against = 0;
  std::size_t neither = 0;
  for (std::size_t i = 1; i < items.size(); ++i) {
    if (!items[i - 1].balance || !items[i].balance) continue;
    const std::int64_t later = *items[i].balance - *items[i - 1].balance;
    const bool oldest_first = run != LinesRun::NewestFirst;
    const bool newest_first = run != LinesRun::OldestFirst;
    const bool fits_with = (oldest_first && later == items[i].amount) ||
                           (newest_first && -later == items[i - 1].amount);
    const bool fits_against = (oldest_first && later == -items[i].amount) ||
                              (newest_first && -later == -items[i - 1].amount);
    if (fits_with && !fits_against) ++with;
    if (fits_against && !fits_with) ++against;
    if (!fits_with && !fits_against) ++neither;
  }
  if (with > 0 && against == 0) return BalanceSays::Agrees;
  if (against > 0 && with == 0 && neither == 0) return BalanceSays::TheOtherWay;
  return with + against + neither > 0 ? BalanceSays::Breaks : BalanceSays::Nothing;
}

// What the columns' headers say of a line's direction.
enum class SignHeaders {
  // They name a side (money in and out, paid in and out, deposits and
  // withdrawals, receipts and payments): read as they stand.
  Told,
  // One signed column: plus is money in, unless most amounts are plus, as on a
  // card's statement, and no balance shows which, when the user confirms.
  // A balance against every sign is asked about, as a card's export.
  OneColumn,
  // Debit and credit columns, whose sides are the import's own: a bank's debit is
  // money out, a cash book's money in; the user confirms where no balance shows.
  DebitCredit,
  // A Dr/Cr marker beside one amount or inside it, read by the import's own side.
  Marker,
};

struct SignReading {
  AmountSign sign = AmountSign::PlusIn;
  bool settled = true;
  // The balance moves against every line as read: it is an amount owed (a card, a
  // loan), so money held is its negative.
  bool balance_owed = false;
};

// The user's word; else the headers, `own` the way the import's own side reads
// the amounts as given (PlusOut: a debit was read as money in). The balance only
// answers what the headers leave open, and by asking: signs read against every line
// of it are asked about, the balance's way read and offered first; debits and
// credits, offered as their headers or markers read, the balance owed; headers that
// name a side are never turned. PlusOut: every amount as read
// is turned.
template <class Item>
SignReading line_sign(std::span<const Item> items, std::optional<AmountSign> given,
                      SignHeaders headers, AmountSign own = AmountSign::PlusIn) {
  const BalanceSays says = balance_says(items);
  const auto owed_when = [&](AmountSign sign, bool settled) {
    const BalanceSays of_sign = sign == AmountSign::PlusOut ? turned(says) : says;
    return SignReading{sign, settled, of_sign == BalanceSays::TheOtherWay};
  };
  if (given) return owed_when(*given, true);
  switch (headers) {
    case SignHeaders::Told:
      return owed_when(AmountSign::PlusIn, true);
    case SignHeaders::OneColumn: {
      std::size_t plus = 0;
      std::size_t minus = 0;
      for (const Item& item : items) {
        if (item.amount > 0) ++plus;
        if (item.amount < 0) ++minus;
      }
      // A balance against every sign is asked about. Offered first is what the signs
      // say: spending plus, as a card's own export, is turned; spending minus, as
      // an export of money held, stands, its balance an amount owed. Signs even
      // both ways say nothing, and the balance's way is offered.
      if (says == BalanceSays::TheOtherWay) {
        if (minus > plus) return SignReading{AmountSign::PlusIn, false, true};
        return SignReading{AmountSign::PlusOut, false, false};
      }
      return owed_when(AmountSign::PlusIn, says == BalanceSays::Agrees || plus <= minus);
    }
    case SignHeaders::DebitCredit:
    case SignHeaders::Marker: {
      // A balance against every debit and credit is asked about, offered first as
      // the headers or markers read (a card's, whose balance is owed), not turned.
      const BalanceSays of_own = own == AmountSign::PlusOut ? turned(says) : says;
      if (of_own == BalanceSays::TheOtherWay) return SignReading{own, false, true};
      return owed_when(own, headers == SignHeaders::Marker || of_own != BalanceSays::Nothing);
    }
  }
  return SignReading{};
}

// A balance written before each line, as some exports print it: where every
// neighbouring pair of lines, taken in the order their dates run, shows the balance
// moving by the earlier line's amount (read as it stands or turned) and the balance
// after each line fits no reading, each line's balance is made the one after it.
// True when it was.
bool balances_before_made_after(std::vector<Line>& lines);

// A balance heading that names an amount owed ("Amount Owed", "Outstanding Balance").
bool names_owed_balance(std::string_view header);

// line_sign over a table's lines; a balance headed as owed is one whichever way it
// runs, so the sign is read against it as money held and it is given so.
SignReading table_line_sign(const std::vector<Line>& lines, bool balance_named_owed,
                            std::optional<AmountSign> given, SignHeaders headers,
                            AmountSign own = AmountSign::PlusIn);

class SummaryRows;

// The reading onto a table's lines and the summary rows read with them: amounts
// turned where it says so, an amount owed given as money held.
void apply_sign(const SignReading& sign, ReaderResult& result, SummaryRows& summaries);

// What the mapped columns' headers say of the sign (the guessed mapping's words).
SignHeaders mapping_sign_headers(const Rows& rows, const ColumnMapping& mapping);

// The way the import's own side reads the mapped amounts: PlusOut where the column
// mapped as money in is headed as a bank's debit, or money out as its credit.
AmountSign mapping_own_side(const Rows& rows, const ColumnMapping& mapping);

// Split money columns as their running balance shows them, taken in the order of
// their dates: PlusOut when it goes against the mapping on every line; none without
// split columns and a balance that shows.
std::optional<AmountSign> split_sign_by_balance(const Rows& rows, const ColumnMapping& mapping);

}  // namespace tavoro::importers
