// Statements and cash books built from a grammar of how Kenyan banks and small
// businesses write them, each with the lines it truly holds. Written from the rules
// a reader must keep, not from any reader: a line's date is the column that names
// the transaction or its posting (else a bare "Date"), never a value, effective or
// clearing date; a row is a summary only when it is no transaction (no date of its
// own or no amount, or standing past the lines); words of a side (deposit,
// withdrawal, receipt, payment, paid in, in, out) are that side, while Dr and Cr are
// the bank's on a statement and the book's own in a cash book, whose Dr balance is
// money held. Each file comes as its rows, as CSV, as an .xlsx workbook of the
// test's own writing, and as a flat OpenDocument spreadsheet of typed cells (dates
// as dates, figures as numbers) for an office suite to open and save as a workbook.
#pragma once

#include <algorithm>
#include <array>
#include <cstdint>
#include <iterator>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core/dates.hpp"
#include "importers/cash_book.hpp"
#include "importers/importers.hpp"

namespace tavoro::importers::testing {

struct TrueLine {
  std::string date;  // YYYY-MM-DD
  std::int64_t amount = 0;
  bool operator==(const TrueLine&) const = default;
};

// The columns a person chose for a cash book, right or turned, and what they make
// of it: the rows as the mapping reads them, and whether the balance moves against
// that reading on every row, where the import must ask rather than read either way
// unsaid.
struct HandMapping {
  CashBookMapping mapping;
  std::vector<TrueLine> lines;
  bool balance_against = false;
};

struct GeneratedFile {
  std::string name;  // the grammar's picks, to tell a failing seed by
  bool cash_book = false;
  Rows rows;
  std::vector<TrueLine> lines;
  // The money held after the last line, where the file shows a balance.
  std::optional<std::int64_t> closing;
  // A cash book read by the columns a person chose rather than by a guess.
  std::optional<HandMapping> hand;
};

class Draw {
 public:
  explicit Draw(std::uint64_t seed)
      : state_(seed * 0x9E3779B97F4A7C15ULL + 0x632BE59BD9B4E019ULL) {}
  std::uint64_t next() {
    std::uint64_t z = (state_ += 0x9E3779B97F4A7C15ULL);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ULL;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBULL;
    return z ^ (z >> 31);
  }
  std::size_t below(std::size_t n) { return static_cast<std::size_t>(next() % n); }
  bool chance(int percent) { return below(100) < static_cast<std::size_t>(percent); }
  template <class T, std::size_t N>
  const T& pick(const std::array<T, N>& items) {
    return items[below(N)];
  }

 private:
  std::uint64_t state_;
};

namespace grammar {

using W = std::string_view;

// The line's own date, as the pack's layouts and their near kin head it.
inline constexpr std::array<W, 16> kOwnDate = {
    "Date",         "Transaction Date", "TRANSACTION_DATE", "Txn Date",  "TXN DATE",
    "Trans Date",   "Tran Date",        "Posting Date",     "Post Date", "Book Date",
    "Booking Date", "Transaction Dt",   "Txn Dt",           "Trans",     "TransactionDate",
    "POSTING_DATE"};
// A later date of the same line: when the money cleared.
inline constexpr std::array<W, 10> kOtherDate = {
    "Value Date",    "VALUE_DATE", "Value Dt",       "Val. Date",       "Effective Date",
    "Clearing Date", "VALUE DATE", "EFFECTIVE_DATE", "Settlement Date", "Value"};
inline constexpr std::array<W, 9> kDescription = {
    "Description",         "Details",          "Narration",
    "Narrative",           "Particulars",      "DESCRIPTION",
    "Transaction Details", "Tran Particulars", "NARRATION"};
inline constexpr std::array<W, 3> kOwedBalance = {"Outstanding Balance", "Amount Owed",
                                                  "Balance Owed"};
inline constexpr std::array<W, 6> kBalance = {"Balance",      "Ledger Balance", "Running Balance",
                                              "Book Balance", "BALANCE",        "Closing Bal"};
struct Sides {
  W in;
  W out;
  bool ledger;  // debit and credit: a bank's debit is money out, a book's money in
};
inline constexpr std::array<Sides, 10> kStatementSides = {{{"Money In", "Money Out", false},
                                                           {"Deposits", "Withdrawals", false},
                                                           {"Paid In", "Paid Out", false},
                                                           {"Credit", "Debit", true},
                                                           {"CREDIT", "DEBIT", true},
                                                           {"Credit Amount", "Debit Amount", true},
                                                           {"Cr", "Dr", true},
                                                           {"MONEY IN", "MONEY OUT", false},
                                                           {"Deposit", "Withdrawal", false},
                                                           {"Receipts", "Payments", false}}};
inline constexpr std::array<Sides, 7> kBookSides = {{{"Receipts", "Payments", false},
                                                     {"Cash In", "Cash Out", false},
                                                     {"In", "Out", false},
                                                     {"Money In", "Money Out", false},
                                                     {"Dr", "Cr", true},
                                                     {"Debit", "Credit", true},
                                                     {"Paid In", "Paid Out", false}}};
// Words in a type column: a side's own, or the ledger's.
inline constexpr std::array<Sides, 8> kMarks = {{{"Deposit", "Withdrawal", false},
                                                 {"DEPOSIT", "WITHDRAWAL", false},
                                                 {"Receipt", "Payment", false},
                                                 {"In", "Out", false},
                                                 {"Paid in", "Paid out", false},
                                                 {"Cr", "Dr", true},
                                                 {"CR", "DR", true},
                                                 {"Credit", "Debit", true}}};
inline constexpr std::array<W, 4> kSideMarkHeaders = {"Type", "Transaction Type", "In/Out", "Kind"};
inline constexpr std::array<W, 4> kLedgerMarkHeaders = {"Dr/Cr", "DR/CR", "D/C", "Debit/Credit"};
inline constexpr std::array<W, 4> kAmount = {"Amount", "AMOUNT", "Amount (KES)", "Txn Amount"};

// Narrations as Kenyan statements and books print them, the words of summaries
// and of sides among them.
inline constexpr std::array<W, 26> kNarrations = {"TURNOVER TAX PAYMENT PRN 2025011234",
                                                  "Turnover Tax Jan",
                                                  "KRA PAYE PRN 1120254471",
                                                  "VAT PAYMENT PRN 2025",
                                                  "Total",
                                                  "Balance",
                                                  "Deposit",
                                                  "Withdrawal",
                                                  "MPESA C2B 254722000111 JOHN KAMAU",
                                                  "MPESA B2C SALARY ADVANCE",
                                                  "NAIVAS WESTLANDS POS 0012",
                                                  "KPLC PREPAID TOKEN 54100",
                                                  "SALARY DEC STAFF",
                                                  "CHQ DEP 000123",
                                                  "ATM WDL KICC BRANCH",
                                                  "AIRTIME SAFARICOM",
                                                  "Total Energies Kilimani",
                                                  "Balance transfer from savings",
                                                  "RTGS TRANSFER TO MOMBASA TRADERS",
                                                  "NHIF CONTRIBUTION",
                                                  "NSSF TIER II",
                                                  "Cash sale",
                                                  "Stock purchase",
                                                  "Rent Jan",
                                                  "TOTAL",
                                                  "Interest earned"};
// Narrations that name a summary: a line of one stands amid the others.
inline bool summary_worded(W text) {
  return text == "Total" || text == "Balance" || text == "TOTAL" || text.starts_with("Turnover") ||
         text.starts_with("TURNOVER");
}

inline std::string cents_text(std::int64_t cents, bool thousands) {
  const bool negative = cents < 0;
  const std::uint64_t v = static_cast<std::uint64_t>(negative ? -cents : cents);
  std::string whole = std::to_string(v / 100);
  if (thousands) {
    for (int at = static_cast<int>(whole.size()) - 3; at > 0; at -= 3) {
      whole.insert(static_cast<std::size_t>(at), ",");
    }
  }
  const std::uint64_t part = v % 100;
  return std::string(negative ? "-" : "") + whole + "." + (part < 10 ? "0" : "") +
         std::to_string(part);
}

constexpr std::array<W, 12> kMonths = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                       "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};

// A date as a file writes it: day first with slashes or dashes, the month's name,
// or ISO.
inline std::string date_text(const std::string& iso, int style) {
  const std::string y = iso.substr(0, 4);
  const std::string m = iso.substr(5, 2);
  const std::string d = iso.substr(8, 2);
  switch (style) {
    case 0:
      return d + "/" + m + "/" + y;
    case 1:
      return d + "-" + std::string(kMonths[static_cast<std::size_t>(std::stoi(m) - 1)]) + "-" + y;
    case 2:
      return y + "-" + m + "-" + d;
    default:
      return d + "." + m + "." + y;
  }
}

inline std::string add_days(const std::string& iso, int days) {
  return core::add_days(iso, days).value_or(iso);
}

}  // namespace grammar

// One line of the file before it is written: its true date, its clearing date,
// its narration and its amount (money in plus).
struct DrawnLine {
  std::string date;
  std::string cleared;
  std::string narration;
  std::int64_t amount = 0;
};

inline std::vector<DrawnLine> drawn_lines(Draw& draw) {
  using namespace grammar;
  const std::size_t count = 3 + draw.below(12);
  // Some runs cross a year's end.
  const int year = 2024 + static_cast<int>(draw.below(2));
  std::string day = draw.chance(35)
                        ? std::to_string(year) + "-12-" + std::to_string(20 + draw.below(9))
                        : std::to_string(year) + "-0" + std::to_string(1 + draw.below(9)) + "-1" +
                              std::to_string(draw.below(9));
  std::vector<DrawnLine> lines;
  std::int64_t in = 0;
  std::int64_t out = 0;
  for (std::size_t i = 0; i < count; ++i) {
    day = add_days(day, static_cast<int>(draw.below(4)));
    DrawnLine line;
    line.date = day;
    line.cleared = add_days(day, static_cast<int>(draw.below(6)));
    W narration = draw.pick(kNarrations);
    // A narration of a summary's words stands amid the lines, as in the files
    // that carry one; at either end it would be the file's own summary.
    while (summary_worded(narration) && (i == 0 || i + 1 == count))
      narration = draw.pick(kNarrations);
    line.narration = std::string(narration);
    std::int64_t cents = static_cast<std::int64_t>(5'000 + draw.below(5'000'000));
    if (draw.chance(60)) cents -= cents % 100;
    const bool money_in = draw.chance(45);
    // Nor does its amount sum the lines above it, which would make it a total.
    if (summary_worded(narration)) {
      while (cents == in || cents == out || cents == (in > out ? in - out : out - in)) cents += 100;
    }
    line.amount = money_in ? cents : -cents;
    (money_in ? in : out) += cents;
    lines.push_back(std::move(line));
  }
  return lines;
}

inline void add_cell(Row& row, std::string text) {
  row.push_back(std::move(text));
}

// A bank statement: a date of the line and perhaps a later one in any order, one
// of every sign convention, and a balance after each line, broken once, or none.
inline GeneratedFile generated_statement(std::uint64_t seed) {
  using namespace grammar;
  Draw draw(seed);
  GeneratedFile file;
  std::vector<DrawnLine> lines = drawn_lines(draw);
  const int style = static_cast<int>(draw.below(4));
  const bool other_date = draw.chance(65);
  const bool other_first = other_date && draw.chance(40);
  const int sign = static_cast<int>(draw.below(4));  // split, signed, marker column, marked cell
  // After each line, none, broken once, before each line, or an amount owed after it.
  const int balance = static_cast<int>(draw.below(5));
  const bool newest_first = draw.chance(15);
  const bool summaries = draw.chance(40);
  const W own = draw.pick(kOwnDate);
  const W other = draw.pick(kOtherDate);
  const W description = draw.pick(kDescription);
  const Sides sides = draw.pick(kStatementSides);
  const bool in_first = draw.chance(40);
  const Sides marks = draw.pick(kMarks);
  const W mark_header = marks.ledger ? draw.pick(kLedgerMarkHeaders) : draw.pick(kSideMarkHeaders);
  const W amount_header = draw.pick(kAmount);
  const W balance_header = balance == 4 ? draw.pick(kOwedBalance) : draw.pick(kBalance);
  // A card's own export writes spending plus beside the amount owed; others keep
  // the signs of money held.
  const bool spending_plus = sign == 1 && balance == 4 && draw.chance(50);
  // Lines of one day cannot show which way a balance before each line, or one owed,
  // runs (either reads as the other taken newest first): such a file's lines span
  // two days.
  if ((balance == 3 || balance == 4) && lines.front().date == lines.back().date) {
    lines.back().date = add_days(lines.back().date, 1);
    lines.back().cleared = add_days(lines.back().cleared, 1);
  }
  const bool thousands = draw.chance(50);
  file.name =
      "statement seed " + std::to_string(seed) + ": " + std::string(own) +
      (other_date ? std::string(other_first ? " after " : " before ") + std::string(other) : "") +
      ", sign " + std::to_string(sign) + ", balance " + std::to_string(balance) + ", style " +
      std::to_string(style) + (newest_first ? ", newest first" : "");
  Row header;
  if (other_first) add_cell(header, std::string(other));
  add_cell(header, std::string(own));
  add_cell(header, std::string(description));
  if (other_date && !other_first) add_cell(header, std::string(other));
  switch (sign) {
    case 0:
      add_cell(header, std::string(in_first ? sides.in : sides.out));
      add_cell(header, std::string(in_first ? sides.out : sides.in));
      break;
    case 2:
      add_cell(header, std::string(amount_header));
      add_cell(header, std::string(mark_header));
      break;
    default:
      add_cell(header, std::string(amount_header));
  }
  if (balance != 1) add_cell(header, std::string(balance_header));
  std::int64_t opening = static_cast<std::int64_t>(draw.below(10'000'000));
  file.rows.push_back(header);
  std::vector<Row> body;
  std::int64_t running = opening;
  const std::size_t broken_at = 1 + draw.below(lines.size() - 1);
  for (std::size_t i = 0; i < lines.size(); ++i) {
    const DrawnLine& line = lines[i];
    const std::int64_t before = running;
    running += line.amount;
    Row row;
    if (other_first) add_cell(row, date_text(line.cleared, style));
    add_cell(row, date_text(line.date, style));
    add_cell(row, line.narration);
    if (other_date && !other_first) add_cell(row, date_text(line.cleared, style));
    const std::string plain = cents_text(line.amount < 0 ? -line.amount : line.amount, thousands);
    switch (sign) {
      case 0: {
        const std::string in_cell = line.amount > 0 ? plain : "";
        const std::string out_cell = line.amount < 0 ? plain : "";
        add_cell(row, in_first ? in_cell : out_cell);
        add_cell(row, in_first ? out_cell : in_cell);
        break;
      }
      case 1:
        add_cell(row, cents_text(spending_plus ? -line.amount : line.amount, thousands));
        break;
      case 2:
        add_cell(row, plain);
        add_cell(row, std::string(line.amount > 0 ? marks.in : marks.out));
        break;
      default:
        add_cell(row, plain + (line.amount > 0 ? " Cr" : " Dr"));
    }
    if (balance != 1) {
      std::int64_t shown = balance == 2 && i == broken_at ? running + 10'000 : running;
      if (balance == 3) shown = before;
      if (balance == 4) shown = -running;
      add_cell(row, cents_text(shown, thousands));
    }
    body.push_back(std::move(row));
  }
  if (newest_first) {
    std::vector<Row> reversed(body.rbegin(), body.rend());
    body = std::move(reversed);
  }
  const std::size_t width = header.size();
  const auto summary_row = [&](std::string words, std::int64_t figure) {
    Row row(width);
    row[other_first ? 2 : 1] = std::move(words);
    if (balance != 1) row[width - 1] = cents_text(balance == 4 ? -figure : figure, thousands);
    return row;
  };
  if (summaries && balance != 1 && !newest_first) {
    file.rows.push_back(summary_row(draw.chance(50) ? "Balance b/f" : "OPENING BALANCE", opening));
  }
  for (Row& row : body) file.rows.push_back(std::move(row));
  if (summaries && balance != 1 && !newest_first) {
    file.rows.push_back(summary_row("Closing Balance", running));
  }
  if (balance != 1 && balance != 2) file.closing = running;
  if (newest_first) std::reverse(lines.begin(), lines.end());
  for (const DrawnLine& line : lines) file.lines.push_back({line.date, line.amount});
  return file;
}

// A cash book: receipts and payments, Dr and Cr by the book's own side, or an
// amount beside a type column; a balance after each row or none, written "Dr"
// where the book's ledger words are its sides.
//
// Mapped by hand (`hand_mapped`), the same book is read by the columns a person
// chose, drawn apart from the book's own draws: its sides as they are or turned, a
// Dr/Cr column read the book's way or the bank's. The mapping is read as chosen. A
// balance that moves against it on every row asks. A Dr/Cr column read the bank's way
// reads the balance's own "Dr" the bank's way too, so that balance agrees with it;
// such a book's balance is at times written as a plain signed figure.
inline GeneratedFile cash_book_of(std::uint64_t seed, bool hand_mapped) {
  using namespace grammar;
  Draw draw(seed ^ 0xC0FFEEULL);
  Draw hand_draw(seed ^ 0x48414E44ULL);
  GeneratedFile file;
  file.cash_book = true;
  const std::vector<DrawnLine> lines = drawn_lines(draw);
  const int style = static_cast<int>(draw.below(4));
  const bool split = draw.chance(60);
  const Sides sides = draw.pick(kBookSides);
  const Sides marks = draw.pick(kMarks);
  const bool balanced = draw.chance(70);
  const bool thousands = draw.chance(50);
  const W own = draw.chance(50) ? W("Date") : draw.pick(kOwnDate);
  const W mark_header = marks.ledger ? draw.pick(kLedgerMarkHeaders) : draw.pick(kSideMarkHeaders);
  const bool turned = hand_mapped && hand_draw.chance(50);
  const bool ledger = (split && sides.ledger) || (!split && marks.ledger);
  const bool drcr_balance = balanced && ledger && !(hand_mapped && hand_draw.chance(40));
  file.name = std::string(hand_mapped ? "hand-mapped " : "") + "cash book seed " +
              std::to_string(seed) + ": " +
              (split ? std::string(sides.in) + "/" + std::string(sides.out)
                     : "Amount " + std::string(mark_header) + " " + std::string(marks.in)) +
              (balanced ? ", balance" : "") + (drcr_balance ? " Dr" : "") +
              (hand_mapped ? (turned ? ", mapped turned" : ", mapped") : "");
  Row header = {std::string(own), std::string(draw.pick(kDescription))};
  if (split) {
    header.emplace_back(sides.in);
    header.emplace_back(sides.out);
  } else {
    header.emplace_back("Amount");
    header.emplace_back(mark_header);
  }
  if (balanced) header.emplace_back("Balance");
  file.rows.push_back(header);
  // A book held cash before its first row.
  std::int64_t running = 100'000 + static_cast<std::int64_t>(draw.below(5'000'000));
  // A ledger's book: its Dr is money in, and its Dr balance money held.
  const auto balance_text = [&](std::int64_t cents) {
    if (!drcr_balance) return cents_text(cents, thousands);
    return cents_text(cents < 0 ? -cents : cents, thousands) + (cents < 0 ? " Cr" : " Dr");
  };
  if (balanced) {
    Row opening(header.size());
    opening[1] = "Balance b/f";
    opening.back() = balance_text(running);
    file.rows.push_back(std::move(opening));
  }
  for (const DrawnLine& line : lines) {
    running += line.amount;
    const std::string plain = cents_text(line.amount < 0 ? -line.amount : line.amount, thousands);
    Row row = {date_text(line.date, style), line.narration};
    if (split) {
      row.push_back(line.amount > 0 ? plain : "");
      row.push_back(line.amount < 0 ? plain : "");
    } else {
      row.push_back(plain);
      // A book's Dr is money in; the words of a side are that side.
      const bool in = line.amount > 0;
      row.emplace_back(marks.ledger ? (in ? marks.out : marks.in) : (in ? marks.in : marks.out));
    }
    if (balanced) row.push_back(balance_text(running));
    file.rows.push_back(std::move(row));
    file.lines.push_back({line.date, line.amount});
  }
  if (!hand_mapped) return file;
  HandMapping hand;
  hand.mapping.date = 0;
  hand.mapping.description = 1;
  if (split) {
    hand.mapping.money_in = turned ? 3 : 2;
    hand.mapping.money_out = turned ? 2 : 3;
  } else {
    hand.mapping.amount = 2;
    hand.mapping.marker = 3;
    hand.mapping.marker_dr_out = turned;
  }
  if (balanced) hand.mapping.balance = 4;
  // Words of a side are that side whichever way Dr is read.
  const bool read_turned = turned && (split || marks.ledger);
  for (const TrueLine& line : file.lines) {
    hand.lines.push_back({line.date, read_turned ? -line.amount : line.amount});
  }
  hand.balance_against = balanced && read_turned && (split || !drcr_balance);
  file.hand = std::move(hand);
  return file;
}

inline GeneratedFile generated_cash_book(std::uint64_t seed) {
  return cash_book_of(seed, false);
}

inline GeneratedFile generated_mapped_cash_book(std::uint64_t seed) {
  return cash_book_of(seed, true);
}

inline std::string csv_text(const Rows& rows) {
  std::string out;
  for (const Row& row : rows) {
    for (std::size_t c = 0; c < row.size(); ++c) {
      if (c > 0) out += ',';
      const std::string& cell = row[c];
      if (cell.find_first_of(",\"\n") == std::string::npos) {
        out += cell;
        continue;
      }
      out += '"';
      for (const char ch : cell) {
        if (ch == '"') out += '"';
        out += ch;
      }
      out += '"';
    }
    out += "\r\n";
  }
  return out;
}

namespace workbook {

inline std::uint32_t crc32(std::string_view bytes) {
  std::uint32_t crc = 0xFFFFFFFFU;
  for (const char c : bytes) {
    crc ^= static_cast<unsigned char>(c);
    for (int k = 0; k < 8; ++k) crc = (crc >> 1) ^ (0xEDB88320U & (0U - (crc & 1U)));
  }
  return ~crc;
}

inline void le(std::string& out, std::uint32_t value, int bytes) {
  for (int i = 0; i < bytes; ++i) out += static_cast<char>((value >> (8 * i)) & 0xFFU);
}

inline std::string xml_escaped(std::string_view text) {
  std::string out;
  for (const char c : text) {
    if (c == '&') {
      out += "&amp;";
    } else if (c == '<') {
      out += "&lt;";
    } else if (c == '>') {
      out += "&gt;";
    } else if (c == '"') {
      out += "&quot;";
    } else {
      out += c;
    }
  }
  return out;
}

// A ZIP of stored entries, as a workbook's parts.
inline std::string stored_zip(const std::vector<std::pair<std::string, std::string>>& parts) {
  std::string out;
  std::string directory;
  for (const auto& [name, data] : parts) {
    const std::uint32_t offset = static_cast<std::uint32_t>(out.size());
    const std::uint32_t crc = crc32(data);
    const auto size = static_cast<std::uint32_t>(data.size());
    const auto name_size = static_cast<std::uint32_t>(name.size());
    le(out, 0x04034b50U, 4);
    le(out, 20, 2);
    le(out, 0, 2);
    le(out, 0, 2);
    le(out, 0, 4);
    le(out, crc, 4);
    le(out, size, 4);
    le(out, size, 4);
    le(out, name_size, 2);
    le(out, 0, 2);
    out += name;
    out += data;
    le(directory, 0x02014b50U, 4);
    le(directory, 20, 2);
    le(directory, 20, 2);
    le(directory, 0, 2);
    le(directory, 0, 2);
    le(directory, 0, 4);
    le(directory, crc, 4);
    le(directory, size, 4);
    le(directory, size, 4);
    le(directory, name_size, 2);
    le(directory, 0, 2);
    le(directory, 0, 2);
    le(directory, 0, 2);
    le(directory, 0, 2);
    le(directory, 0, 4);
    le(directory, offset, 4);
    directory += name;
  }
  const auto directory_at = static_cast<std::uint32_t>(out.size());
  out += directory;
  le(out, 0x06054b50U, 4);
  le(out, 0, 2);
  le(out, 0, 2);
  le(out, static_cast<std::uint32_t>(parts.size()), 2);
  le(out, static_cast<std::uint32_t>(parts.size()), 2);
  le(out, static_cast<std::uint32_t>(directory.size()), 4);
  le(out, directory_at, 4);
  le(out, 0, 2);
  return out;
}

// Whether a cell is a plain number a spreadsheet keeps as one.
inline bool plain_number(std::string_view text) {
  if (text.empty() || text.size() > 15) return false;
  std::size_t digits = 0;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (c >= '0' && c <= '9') {
      ++digits;
    } else if (!(c == '.' || (c == '-' && i == 0))) {
      return false;
    }
  }
  return digits > 0;
}

}  // namespace workbook

// The rows as an .xlsx workbook of one tab: numbers as numbers, the rest as
// shared strings, as an office suite saves a table typed into it.
inline std::string xlsx_bytes(const Rows& rows) {
  using namespace workbook;
  std::vector<std::string> strings;
  std::string sheet =
      "<?xml version=\"1.0\" encoding=\"UTF-8\"?><worksheet "
      "xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\"><sheetData>";
  for (std::size_t r = 0; r < rows.size(); ++r) {
    sheet += "<row r=\"" + std::to_string(r + 1) + "\">";
    for (std::size_t c = 0; c < rows[r].size(); ++c) {
      const std::string& cell = rows[r][c];
      if (cell.empty()) continue;
      const std::string ref = std::string(1, static_cast<char>('A' + c)) + std::to_string(r + 1);
      if (plain_number(cell)) {
        sheet += "<c r=\"" + ref + "\"><v>" + cell + "</v></c>";
      } else {
        sheet += "<c r=\"" + ref + "\" t=\"s\"><v>" + std::to_string(strings.size()) + "</v></c>";
        strings.push_back(cell);
      }
    }
    sheet += "</row>";
  }
  sheet += "</sheetData></worksheet>";
  std::string shared =
      "<?xml version=\"1.0\" encoding=\"UTF-8\"?><sst "
      "xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\" count=\"" +
      std::to_string(strings.size()) + "\">";
  for (const std::string& s : strings) shared += "<si><t>" + xml_escaped(s) + "</t></si>";
  shared += "</sst>";
  return stored_zip({
      {"[Content_Types].xml",
       "<?xml version=\"1.0\" encoding=\"UTF-8\"?><Types "
       "xmlns=\"http://schemas.openxmlformats.org/package/2006/content-types\"><Default "
       "Extension=\"xml\" ContentType=\"application/xml\"/></Types>"},
      {"xl/workbook.xml",
       "<?xml version=\"1.0\" encoding=\"UTF-8\"?><workbook "
       "xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\" "
       "xmlns:r=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships\">"
       "<sheets><sheet name=\"Statement\" sheetId=\"1\" r:id=\"rId1\"/></sheets></workbook>"},
      {"xl/_rels/workbook.xml.rels",
       "<?xml version=\"1.0\" encoding=\"UTF-8\"?><Relationships "
       "xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\"><Relationship "
       "Id=\"rId1\" Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/"
       "worksheet\" Target=\"worksheets/sheet1.xml\"/></Relationships>"},
      {"xl/worksheets/sheet1.xml", sheet},
      {"xl/sharedStrings.xml", shared},
  });
}

namespace office {

// A date as the grammar writes it (date_text's styles), as ISO and its style; none
// for any other text.
inline std::optional<std::pair<std::string, int>> written_date(std::string_view text) {
  const auto digits = [](std::string_view part) {
    return !part.empty() && std::ranges::all_of(part, [](char c) { return c >= '0' && c <= '9'; });
  };
  if (text.size() == 10 && text[4] == '-' && text[7] == '-' && digits(text.substr(0, 4)) &&
      digits(text.substr(5, 2)) && digits(text.substr(8, 2))) {
    return std::pair{std::string(text), 2};
  }
  if (text.size() == 10 && (text[2] == '/' || text[2] == '.') && text[5] == text[2] &&
      digits(text.substr(0, 2)) && digits(text.substr(3, 2)) && digits(text.substr(6, 4))) {
    const std::string iso = std::string(text.substr(6, 4)) + "-" + std::string(text.substr(3, 2)) +
                            "-" + std::string(text.substr(0, 2));
    return std::pair{iso, text[2] == '/' ? 0 : 3};
  }
  if (text.size() == 11 && text[2] == '-' && text[6] == '-' && digits(text.substr(0, 2)) &&
      digits(text.substr(7, 4))) {
    for (std::size_t m = 0; m < grammar::kMonths.size(); ++m) {
      if (text.substr(3, 3) != grammar::kMonths[m]) continue;
      const std::string month = (m < 9 ? "0" : "") + std::to_string(m + 1);
      return std::pair{
          std::string(text.substr(7, 4)) + "-" + month + "-" + std::string(text.substr(0, 2)), 1};
    }
  }
  return std::nullopt;
}

// A figure as cents_text writes it, as its plain value and whether it was written
// with thousands; none for any other text.
inline std::optional<std::pair<std::string, bool>> written_figure(std::string_view text) {
  std::string plain;
  bool grouped = false;
  std::size_t point = std::string_view::npos;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (c == '-' && i == 0) {
      plain += c;
    } else if (c == ',' && point == std::string_view::npos) {
      grouped = true;
    } else if (c == '.' && point == std::string_view::npos) {
      point = i;
      plain += c;
    } else if (c >= '0' && c <= '9') {
      plain += c;
    } else {
      return std::nullopt;
    }
  }
  if (point == std::string_view::npos || point + 3 != text.size() || point == 0) {
    return std::nullopt;
  }
  return std::pair{plain, grouped};
}

inline constexpr std::string_view kDateStyles[] = {
    // dd/mm/yyyy, dd-Mon-yyyy, yyyy-mm-dd, dd.mm.yyyy
    "<number:day number:style=\"long\"/><number:text>/</number:text><number:month "
    "number:style=\"long\"/><number:text>/</number:text><number:year number:style=\"long\"/>",
    "<number:day number:style=\"long\"/><number:text>-</number:text><number:month "
    "number:textual=\"true\"/><number:text>-</number:text><number:year number:style=\"long\"/>",
    "<number:year number:style=\"long\"/><number:text>-</number:text><number:month "
    "number:style=\"long\"/><number:text>-</number:text><number:day number:style=\"long\"/>",
    "<number:day number:style=\"long\"/><number:text>.</number:text><number:month "
    "number:style=\"long\"/><number:text>.</number:text><number:year number:style=\"long\"/>"};

}  // namespace office

// The rows as a flat OpenDocument spreadsheet of one tab, each cell typed as a
// person's spreadsheet holds it: a date the grammar wrote as a date cell shown in
// its style, a figure as a number shown with two decimals (and thousands where it
// had them), anything else as text.
inline std::string fods_text(const Rows& rows) {
  using workbook::xml_escaped;
  std::string styles;
  for (std::size_t d = 0; d < std::size(office::kDateStyles); ++d) {
    styles += "<number:date-style style:name=\"D" + std::to_string(d) + "\">" +
              std::string(office::kDateStyles[d]) + "</number:date-style>";
    styles += "<style:style style:name=\"cd" + std::to_string(d) +
              "\" style:family=\"table-cell\" style:data-style-name=\"D" + std::to_string(d) +
              "\"/>";
  }
  for (const bool grouped : {false, true}) {
    const std::string n = grouped ? "1" : "0";
    styles += "<number:number-style style:name=\"N" + n +
              "\"><number:number number:decimal-places=\"2\" number:min-decimal-places=\"2\" "
              "number:min-integer-digits=\"1\"" +
              std::string(grouped ? " number:grouping=\"true\"" : "") +
              "/></number:number-style><style:style style:name=\"cn" + n +
              "\" style:family=\"table-cell\" style:data-style-name=\"N" + n + "\"/>";
  }
  std::string out =
      "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<office:document "
      "xmlns:office=\"urn:oasis:names:tc:opendocument:xmlns:office:1.0\" "
      "xmlns:style=\"urn:oasis:names:tc:opendocument:xmlns:style:1.0\" "
      "xmlns:text=\"urn:oasis:names:tc:opendocument:xmlns:text:1.0\" "
      "xmlns:table=\"urn:oasis:names:tc:opendocument:xmlns:table:1.0\" "
      "xmlns:number=\"urn:oasis:names:tc:opendocument:xmlns:datastyle:1.0\" "
      "office:version=\"1.2\" "
      "office:mimetype=\"application/vnd.oasis.opendocument.spreadsheet\">"
      "<office:automatic-styles>" +
      styles +
      "</office:automatic-styles><office:body><office:spreadsheet><table:table "
      "table:name=\"Statement\">";
  for (const Row& row : rows) {
    out += "<table:table-row>";
    for (const std::string& cell : row) {
      if (cell.empty()) {
        out += "<table:table-cell/>";
      } else if (const auto date = office::written_date(cell)) {
        out += "<table:table-cell table:style-name=\"cd" + std::to_string(date->second) +
               "\" office:value-type=\"date\" office:date-value=\"" + date->first + "\"><text:p>" +
               cell + "</text:p></table:table-cell>";
      } else if (const auto figure = office::written_figure(cell)) {
        out += std::string("<table:table-cell table:style-name=\"cn") +
               (figure->second ? "1" : "0") + "\" office:value-type=\"float\" office:value=\"" +
               figure->first + "\"><text:p>" + cell + "</text:p></table:table-cell>";
      } else {
        out += "<table:table-cell office:value-type=\"string\"><text:p>" + xml_escaped(cell) +
               "</text:p></table:table-cell>";
      }
    }
    out += "</table:table-row>";
  }
  out += "</table:table></office:spreadsheet></office:body></office:document>\n";
  return out;
}

}  // namespace tavoro::importers::testing
