// One rule of a line's date and sign, whichever reader takes the file: each Kenyan
// bank layout of the pack and the guessed mapping read the same statement alike,
// with a date of the statement's own beside the lines' dates, and a cash book's
// Dr and Cr the way its running balance goes.
#include "importers/line_rules.hpp"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <span>
#include <sstream>

#include "importers/cash_book.hpp"
#include "importers/testing/pack_fixtures.hpp"

namespace tavoro::importers {
namespace {

// The first of the pack's bank readers that reads the rows, as the import page
// tries them; the label it is read as, or none.
std::optional<std::pair<std::string, ReaderResult>> read_by_pack(const Rows& rows) {
  static const core::Json profiles = kenyan_profiles();
  ReaderInput input;
  input.rows = rows;
  for (const core::Json& profile : profiles) {
    if (!detect_bank(input, profile, {}).value()) continue;
    ReaderResult read = parse_bank(input, profile, Currency{}, {}).value();
    if (!read.lines.empty()) return std::pair(profile["id"].get<std::string>(), std::move(read));
  }
  return std::nullopt;
}

// The guess read without its questions answered.
ReaderResult read_by_guess_asked(const Rows& rows) {
  const auto mapping = guess_mapping(rows);
  EXPECT_TRUE(mapping.has_value());
  if (!mapping) return {};
  return rows_to_statement(rows, *mapping, Currency{}, kGenericTableSource).value();
}

ReaderResult read_by_guess(const Rows& rows) {
  const auto mapping = guess_mapping(rows);
  EXPECT_TRUE(mapping.has_value());
  if (!mapping) return {};
  EXPECT_TRUE(mapping->date_choices.empty()) << to_json(*mapping).dump();
  return rows_to_statement(rows, *mapping, Currency{}, "generic.table").value();
}

// A layout's header, and what each of its columns holds: L the line's date, V its
// value date, T text, R a reference, O money out, I money in, B the balance; some
// layouts are taken only below the bank's name.
struct Layout {
  const char* id;
  const char* header;
  const char* cells;
  const char* title = "";
};

constexpr Layout kKenyanLayouts[] = {
    {"ke.equity", "Transaction Date,Value Date,Particulars,Money Out,Money In,Balance", "LVTOIB"},
    {"ke.equity",
     "Transaction Date,Value Date,Narrative,Transaction Reference,Cheque Number,Debit,Credit,"
     "Running Balance",
     "LVTRROIB"},
    {"ke.equity", "Tran Date,Value Date,Tran Particulars,Instrument Id,Debit,Credit,Balance",
     "LVTROIB"},
    {"ke.kcb", "TXN DATE,DESCRIPTION,VALUE DATE,MONEY OUT,MONEY IN,LEDGER BALANCE", "LTVOIB"},
    {"ke.kcb",
     "Transaction Date,Value Date,Transaction Details,Money Out,Money In,Ledger Balance,"
     "Bank Reference Number",
     "LVTOIBR"},
    {"ke.coop",
     "Transaction Date,Value Date,Transaction Details,Reference Number,Debit,Credit,Balance",
     "LVTROIB"},
    {"ke.coop", "Trans Date,Details,Channel,Value Date,Reference,Credit,Debit,Book Balance",
     "LTTVRIOB"},
    {"ke.ncba",
     "Posting Date,Value Date,Bank Reference,Channel Reference,Transaction Type,"
     "Transaction Details,Debit Amount,Credit Amount,Running Balance",
     "LVRRTTOIB"},
    {"ke.ncba", "Date,Transaction Type and Details,Value Date,Debit,Credit,Balance", "LTVOIB"},
    {"ke.ncba", "Date,Description,Debit,Credit,Balance", "LTOIB", "NCBA Bank Kenya PLC"},
    // The KCB app's layout, tried first, takes these headers too.
    {"ke.kcb", "Txn Date,Description,User Narrative,Money Out,Money In,Balance", "LTTOIB"},
    {"ke.absa", "Date,Description,User Description,Value Date,Debit,Credit,Balance", "LTTVOIB"},
    {"ke.stanbic",
     "Transaction Date,Description,Value Date,Debit,Credit,Ledger Balance,Available Balance",
     "LTVOIBB"},
    {"ke.im",
     "Transaction Date,Value Date,Description,Transaction Reference,Withdrawal,Deposit,Balance",
     "LVTROIB"},
};

struct Movement {
  const char* day;
  const char* drawn_up;  // a print time turning over at midnight
  const char* out;
  const char* in;
  const char* balance;
};

constexpr Movement kMovements[] = {
    {"02/03/2025", "31/03/2025 23:59:58", "1000.00", "", "9000.00"},
    {"09/03/2025", "01/04/2025 00:00:01", "", "500.00", "9500.00"},
    {"16/03/2025", "01/04/2025 00:00:02", "200.00", "", "9300.00"},
};

// One movement in a layout's columns, each cell by its kind in `Layout::cells`.
struct LayoutCells {
  std::string_view day;
  std::string_view value_day;
  std::string_view out;
  std::string_view in;
  std::string_view balance;
};

Row layout_row(const Layout& layout, const LayoutCells& m, Row row = {}) {
  for (const char* kind = layout.cells; *kind != '\0'; ++kind) {
    switch (*kind) {
      case 'L':
        row.emplace_back(m.day);
        break;
      case 'V':
        row.emplace_back(m.value_day);
        break;
      case 'T':
        row.emplace_back(!m.out.empty() ? "Rent" : "Sale");
        break;
      case 'R':
        row.emplace_back("FT25061");
        break;
      case 'O':
        row.emplace_back(m.out);
        break;
      case 'I':
        row.emplace_back(m.in);
        break;
      default:
        row.emplace_back(m.balance);
    }
  }
  return row;
}

// The layout's title, where it has one, and its header after `before`.
Rows layout_head(const Layout& layout, Row before = {}) {
  Rows rows;
  if (*layout.title != '\0') rows.push_back({layout.title});
  std::stringstream names(layout.header);
  for (std::string name; std::getline(names, name, ',');) before.push_back(name);
  rows.push_back(std::move(before));
  return rows;
}

// The statement's own date in front of the layout's columns, under `own_header`.
Rows statement_rows(const Layout& layout, std::string_view own_header, bool print_time) {
  Rows rows = layout_head(layout, {std::string(own_header)});
  for (const Movement& m : kMovements) {
    rows.push_back(layout_row(layout, {m.day, m.day, m.out, m.in, m.balance},
                              {print_time ? m.drawn_up : "31/03/2025"}));
  }
  return rows;
}

void expect_lines_dated_by_their_own(const ReaderResult& read) {
  ASSERT_EQ(read.lines.size(), 3U) << to_json(read).dump();
  const std::pair<const char*, std::int64_t> expected[] = {
      {"2025-03-02", -100000}, {"2025-03-09", 50000}, {"2025-03-16", -20000}};
  for (std::size_t i = 0; i < 3; ++i) {
    EXPECT_EQ(read.lines[i].date, expected[i].first) << i;
    EXPECT_EQ(read.lines[i].amount, expected[i].second) << i;
  }
  EXPECT_TRUE(read.issues.empty()) << to_json(read).dump();
  EXPECT_TRUE(read.line_date_settled);
}

TEST(LineRules, EveryKenyanLayoutAndTheGuessDateLinesByTheirOwnDate) {
  const std::pair<const char*, bool> own_dates[] = {
      {"Date", false}, {"Statement Date", false}, {"Print Time", true}, {"Date", true}};
  for (const Layout& layout : kKenyanLayouts) {
    for (const auto& [own_header, print_time] : own_dates) {
      const Rows rows = statement_rows(layout, own_header, print_time);
      SCOPED_TRACE(std::string(own_header) + (print_time ? " (printed) " : " ") + layout.header);
      const auto by_pack = read_by_pack(rows);
      ASSERT_TRUE(by_pack.has_value());
      EXPECT_EQ(by_pack->first, layout.id);
      expect_lines_dated_by_their_own(by_pack->second);
      expect_lines_dated_by_their_own(read_by_guess(rows));
    }
  }
}

// One line cannot show which date moves: where the headers do not tell, the user
// is asked; where they do, they decide.
TEST(LineRules, OneLineWithTwoDatesTheHeadersDoNotTellApartAsks) {
  const Rows untold = parse_csv(
                          "Date,Transaction Date,Particulars,Withdrawals,Deposits,Balance\n"
                          "31/03/2025,02/03/2025,Rent,1000.00,,9000.00\n")
                          .value();
  const auto by_pack = read_by_pack(untold);
  ASSERT_TRUE(by_pack.has_value());
  EXPECT_FALSE(by_pack->second.line_date_settled);
  const auto guess = guess_mapping(untold);
  ASSERT_TRUE(guess.has_value());
  EXPECT_EQ(guess->date_choices, (std::vector<std::size_t>{1, 0}));
  // Answered, the line's "02/03/2025" reads day first as the statement's own
  // "31/03/2025" says: one answer, no second question.
  ColumnMapping answered = *guess;
  answered.date = 1;
  const ReaderResult by_answer =
      rows_to_statement(untold, answered, Currency{}, "generic.table").value();
  ASSERT_EQ(by_answer.lines.size(), 1U);
  EXPECT_EQ(by_answer.lines[0].date, "2025-03-02");
  EXPECT_TRUE(by_answer.date_order_settled);

  const char* told[] = {
      "Statement Date,Transaction Date,Particulars,Withdrawals,Deposits,Balance\n"
      "31/03/2025,02/03/2025,Rent,1000.00,,9000.00\n",
      "Transaction Date,Posting Date,Particulars,Withdrawals,Deposits,Balance\n"
      "02/03/2025,04/03/2025,Rent,1000.00,,9000.00\n",
      "Transaction Date,Value Date,Particulars,Withdrawals,Deposits,Balance\n"
      "02/03/2025,04/03/2025,Rent,1000.00,,9000.00\n",
      // Both on one day: whichever is taken, the line's date is the same.
      "Date,Transaction Date,Particulars,Withdrawals,Deposits,Balance\n"
      "02/03/2025,02/03/2025,Rent,1000.00,,9000.00\n",
  };
  for (const char* csv : told) {
    SCOPED_TRACE(csv);
    const Rows rows = parse_csv(csv).value();
    const auto mapping = guess_mapping(rows);
    ASSERT_TRUE(mapping.has_value());
    EXPECT_TRUE(mapping->date_choices.empty());
    const ReaderResult read =
        rows_to_statement(rows, *mapping, Currency{}, "generic.table").value();
    ASSERT_EQ(read.lines.size(), 1U);
    EXPECT_EQ(read.lines[0].date, "2025-03-02");
    const auto layout = read_by_pack(rows);
    ASSERT_TRUE(layout.has_value());
    EXPECT_TRUE(layout->second.line_date_settled);
    EXPECT_EQ(layout->second.lines[0].date, "2025-03-02");
  }
}

// Each reader of a table with debit and credit columns: the pack's layouts, the
// guessed mapping and the cash book; the signed amounts of its lines.
std::vector<std::pair<std::string, std::vector<std::int64_t>>> signed_by_each_reader(
    const Rows& rows) {
  const auto amounts = [](const auto& items) {
    std::vector<std::int64_t> out;
    for (const auto& item : items) out.push_back(item.amount);
    return out;
  };
  std::vector<std::pair<std::string, std::vector<std::int64_t>>> read;
  if (const auto by_pack = read_by_pack(rows))
    read.emplace_back(by_pack->first, amounts(by_pack->second.lines));
  read.emplace_back("the guess", amounts(read_by_guess(rows).lines));
  const auto sheet = guess_sheet_mapping(rows);
  EXPECT_TRUE(sheet.has_value());
  if (sheet) {
    const CashBook book = read_cash_book({CashBookTab{"Cash", rows}}, *sheet, Currency{}).value();
    read.emplace_back("the cash book", amounts(book.rows));
  }
  return read;
}

// The cash book reads debits and credits by its own side; a statement by the bank's,
// and where the balance runs against every one of them (a card's balance, owed, or a
// cash book brought to the statement import), it asks, offering them as the headers
// read, the balance an amount owed.
TEST(LineRules, DebitAndCreditGoTheWayTheirHeadersSayAndABalanceAgainstThemAsks) {
  const struct {
    const char* name;
    const char* csv;
    std::vector<std::int64_t> amounts;
    bool asked;
  } cases[] = {
      {"a cash book: Dr is money in",
       "Date,Particulars,Dr,Cr,Balance\n01/03/2025,Bal b/f,,,1000.00\n"
       "02/03/2025,Sales,500.00,,1500.00\n03/03/2025,Rent,,200.00,1300.00\n",
       {50000, -20000},
       true},
      {"a bank's statement: Dr is money out",
       "Date,Particulars,Dr,Cr,Balance\n02/03/2025,Rent,1000.00,,9000.00\n"
       "03/03/2025,Sale,,500.00,9500.00\n",
       {-100000, 50000},
       false},
      {"a cash book under Debit and Credit, newest first",
       "Date,Details,Debit,Credit,Balance\n03/03/2025,Rent,,200.00,1300.00\n"
       "02/03/2025,Sales,500.00,,1500.00\n",
       {-20000, 50000},
       true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const Rows rows = parse_csv(c.csv).value();
    const auto read = signed_by_each_reader(rows);
    EXPECT_EQ(read.size(), 3U);
    for (const auto& [reader, amounts] : read) {
      const bool book = reader == "the cash book";
      std::vector<std::int64_t> expected = c.amounts;
      if (c.asked && !book) {
        for (std::int64_t& amount : expected) amount = -amount;
      }
      EXPECT_EQ(amounts, expected) << reader;
    }
    const ReaderResult statement = read_by_guess(rows);
    EXPECT_EQ(statement.amount_sign_settled, !c.asked);
    EXPECT_EQ(statement.balance_owed, c.asked);
  }
}

// Without a balance nothing in the file says whose debit it is: a statement reads
// it as a bank's and the cash book as its own, each for the user to confirm.
TEST(LineRules, DebitAndCreditWithoutABalanceAreConfirmed) {
  const Rows rows =
      parse_csv("Date,Particulars,Dr,Cr\n02/03/2025,Sales,500.00,\n03/03/2025,Rent,,200.00\n")
          .value();
  const ReaderResult statement = read_by_guess(rows);
  EXPECT_FALSE(statement.amount_sign_settled);
  ASSERT_EQ(statement.lines.size(), 2U);
  EXPECT_EQ(statement.lines[0].amount, -50000);
  const auto sheet = guess_sheet_mapping(rows);
  ASSERT_TRUE(sheet.has_value());
  EXPECT_TRUE(sheet->sides_untold);
  EXPECT_EQ(sheet->money_in, 2U);

  ColumnMapping answered = *guess_mapping(rows);
  answered.amount_sign = AmountSign::PlusIn;
  const ReaderResult confirmed =
      rows_to_statement(rows, answered, Currency{}, "generic.table").value();
  EXPECT_TRUE(confirmed.amount_sign_settled);

  const Rows named =
      parse_csv("Date,Particulars,Money In,Money Out\n02/03/2025,Sales,500.00,\n").value();
  EXPECT_TRUE(read_by_guess(named).amount_sign_settled);
  EXPECT_FALSE(guess_sheet_mapping(named)->sides_untold);
}

// The sign rule's table, each statement read by the pack's layout that takes it
// (where one does) and by its guessed columns, from its CSV and from the workbook
// LibreOffice saves of it (tests/fixtures/statements/sign-rule/): what the headers
// say of a side against what the running balance does in the order the lines' dates
// run.
struct SignCase {
  const char* file;
  std::vector<std::int64_t> amounts;
  bool settled = true;
  bool owed = false;
  bool breaks = false;  // the balance doesn't add up somewhere
};

const std::string kSignRule = "tests/fixtures/statements/sign-rule/";

// The CSV's rows and the workbook's, each by its name.
std::vector<std::pair<std::string, Rows>> sign_rule_tables(std::string_view name) {
  const std::string csv = repository_file(kSignRule + std::string(name) + ".csv");
  const std::string xlsx = repository_file(kSignRule + std::string(name) + ".xlsx");
  const auto sheets = read_spreadsheet(std::span<const std::uint8_t>(
      reinterpret_cast<const std::uint8_t*>(xlsx.data()), xlsx.size()));
  EXPECT_TRUE(sheets.has_value()) << name;
  std::vector<std::pair<std::string, Rows>> tables;
  tables.emplace_back("csv", parse_csv(csv).value());
  if (sheets) tables.emplace_back("xlsx", sheets->front().rows);
  return tables;
}

void expect_sign(const SignCase& c, const std::string& reader, const ReaderResult& read) {
  SCOPED_TRACE(reader);
  std::vector<std::int64_t> amounts;
  for (const Line& line : read.lines) amounts.push_back(line.amount);
  EXPECT_EQ(amounts, c.amounts) << to_json(read).dump();
  EXPECT_EQ(read.amount_sign_settled, c.settled);
  EXPECT_EQ(read.balance_owed, c.owed);
  const bool breaks = std::ranges::any_of(read.issues, [](const Issue& issue) {
    return issue.message.find("balance doesn't add up") != std::string::npos;
  });
  EXPECT_EQ(breaks, c.breaks) << to_json(read).dump();
}

// A card's purchases raise what is owed on it; the payment lowers it.
const std::vector<std::int64_t> kCardMonth = {-450000, -300000, 1000000, -120000};
const std::vector<std::int64_t> kBankMonth = {-450000, 1000000};

TEST(LineRules, HeadersThatNameASideDecideAndTheBalanceAnswersOnlyWhatTheyLeaveOpen) {
  const SignCase cases[] = {
      // Headers that name a side: read by them, whatever the balance does.
      {"statement-named-agrees", kBankMonth},
      {"statement-named-card-owed", kCardMonth, true, true},
      {"statement-named-loan-owed", kCardMonth, true, true},
      // A balance written before each line, newest first; one that never moves.
      {"statement-named-written-before", {1000000, -450000}, true, false, true},
      {"statement-named-never-moves", {1000000, -450000}, true, false, true},
      // A signed amount: by its signs; a balance against every sign is asked about,
      // the balance's way read.
      {"statement-signed-agrees", kBankMonth},
      {"statement-signed-against", kBankMonth, false},
      // Dr and Cr, beside the amount or inside it, and debit and credit columns: a
      // bank's side; a balance against every line is asked about, offered as the
      // markers read, the balance owed (a card's).
      {"statement-marker-agrees", kBankMonth},
      {"statement-marker-against", kBankMonth, false, true},
      {"statement-marker-no-balance", kBankMonth},
      {"statement-in-cell-agrees", kBankMonth},
      {"statement-in-cell-against", kBankMonth, false, true},
      {"statement-debit-credit-agrees", kBankMonth},
      {"statement-debit-credit-owed", kCardMonth, false, true},
  };
  for (const SignCase& c : cases) {
    SCOPED_TRACE(c.file);
    for (const auto& [kind, rows] : sign_rule_tables(c.file)) {
      SCOPED_TRACE(kind);
      const auto by_pack = read_by_pack(rows);
      if (by_pack && by_pack->second.amount_sign_settled) {
        expect_sign(c, by_pack->first, by_pack->second);
      }
      const auto mapping = guess_mapping(rows);
      ASSERT_TRUE(mapping.has_value());
      expect_sign(c, "the guess",
                  rows_to_statement(rows, *mapping, Currency{}, kGenericTableSource).value());
    }
  }
}

// A balance owed is given as money held, so the statement's own balances still
// chain: what was owed before the first line, and after the last.
TEST(LineRules, ABalanceOwedIsGivenAsMoneyHeld) {
  const Rows rows = parse_csv(
                        "Date,Details,Money Out,Money In,Outstanding Balance\n"
                        "03/03/2025,Naivas Westlands,4500.00,,14500.00\n"
                        "12/03/2025,Payment - thank you,,10000.00,4500.00\n")
                        .value();
  const ReaderResult read = read_by_guess(rows);
  EXPECT_TRUE(read.balance_owed);
  EXPECT_EQ(read.opening_balance, -1000000);
  EXPECT_EQ(read.closing_balance, -450000);
  EXPECT_EQ(read.lines[0].balance, -1450000);
}

// A busy fortnight as a Kenyan layout prints it: lines on two days, two of them
// cheques whose value dates fall two and three days later, and no statement date.
struct Cleared {
  const char* day;
  const char* value_day;
  const char* out;
  const char* in;
  const char* balance;
};

constexpr Cleared kClearing[] = {
    {"17/01/2025", "17/01/2025", "1000.00", "", "9000.00"},
    {"17/01/2025", "20/01/2025", "", "2500.00", "11500.00"},
    {"18/01/2025", "21/01/2025", "", "700.00", "12200.00"},
    {"18/01/2025", "18/01/2025", "200.00", "", "12000.00"},
};

Rows value_dated_rows(const Layout& layout, std::string_view month) {
  Rows rows = layout_head(layout);
  const auto in_month = [&](std::string day) { return day.replace(3, 2, month); };
  for (const Cleared& c : kClearing) {
    const std::string day = in_month(c.day);
    const std::string value_day = in_month(c.value_day);
    rows.push_back(layout_row(layout, {day, value_day, c.out, c.in, c.balance}));
  }
  return rows;
}

void expect_dated_by_the_line(const ReaderResult& read, std::string_view month) {
  std::vector<std::string> dates;
  for (const Line& line : read.lines) dates.push_back(line.date);
  const std::string m(month);
  EXPECT_EQ(dates, (std::vector<std::string>{"2025-" + m + "-17", "2025-" + m + "-17",
                                             "2025-" + m + "-18", "2025-" + m + "-18"}))
      << to_json(read).dump();
  EXPECT_TRUE(read.line_date_settled);
}

// A month of the layout dated by its lines' own dates by the pack's layout (where
// the layout has an id), by the guess, and by the guess remembered for next month.
void expect_dated_by_every_reader(const Layout& layout) {
  SCOPED_TRACE(layout.header);
  const Rows january = value_dated_rows(layout, "01");
  if (*layout.id != '\0') {
    const auto by_pack = read_by_pack(january);
    ASSERT_TRUE(by_pack.has_value());
    EXPECT_EQ(by_pack->first, layout.id);
    expect_dated_by_the_line(by_pack->second, "01");
  }
  const auto mapping = guess_mapping(january);
  ASSERT_TRUE(mapping.has_value());
  EXPECT_TRUE(mapping->date_choices.empty());
  expect_dated_by_the_line(
      rows_to_statement(january, *mapping, Currency{}, kGenericTableSource).value(), "01");
  ColumnMapping remembered = *mapping;
  remembered.date_choices.clear();
  expect_dated_by_the_line(
      rows_to_statement(value_dated_rows(layout, "02"), remembered, Currency{}, kGenericTableSource)
          .value(),
      "02");
}

// Where the line's own date stands, its value date never dates it: not by the
// pack's layout, not by the guess, not by the guess remembered for next month.
TEST(LineRules, AValueDateNeverDatesALineWhereItsOwnDateStands) {
  std::size_t layouts = 0;
  for (const Layout& layout : kKenyanLayouts) {
    if (std::string_view(layout.cells).find('V') == std::string_view::npos) continue;
    ++layouts;
    expect_dated_by_every_reader(layout);
  }
  EXPECT_EQ(layouts, 12U);
}

// However the headers name the other dates (a value, effective or clearing date) and
// however their days fall, they never date a line where a column names the
// transaction or its posting: not by a layout of the pack, not by the guess, not by
// the guess remembered for next month.
TEST(LineRules, NoOtherDateDatesALineWhereTheTransactionsStands) {
  const Layout layouts[] = {
      {"", "TRANSACTION_DATE,VALUE_DATE,DESCRIPTION,DEBIT,CREDIT,BALANCE", "LVTOIB"},
      {"ke.equity", "Transaction Date,Effective Date,Particulars,Money Out,Money In,Balance",
       "LVTOIB"},
      {"", "Txn Date,Clearing Date,Description,Money Out,Money In,Balance", "LVTOIB"},
      {"", "Clearing Date,Txn Date,Description,Money Out,Money In,Balance", "VLTOIB"},
      {"", "Trans,Value Dt,Details,Withdrawals,Deposits,Balance", "LVTOIB"},
      {"", "Posting Date,Settlement Date,Details,Debit,Credit,Balance", "LVTOIB"},
      {"", "Book Date,Effective Date,Narration,Debits,Credits,Balance", "LVTOIB"},
      // The Co-op MSME layout's headers, reordered.
      {"", "Details,Trans,Channel,Value,Reference,Credit,Debit,Book Balance", "TLTVRIOB"},
  };
  for (const Layout& layout : layouts) expect_dated_by_every_reader(layout);
}

// Two date columns whose headers do not say which is the line's, neither moving:
// the user is asked, offered first the one that names the transaction or posting.
// Where a header says, or one column moves, nobody is.
TEST(LineRules, DateColumnsNothingTellsApartAsk) {
  const struct {
    const char* csv;
    std::vector<std::size_t> choices;
    const char* first_date;
  } cases[] = {
      {"Date,Posting Date,Description,Amount\n31/01/2025,15/01/2025,Naivas,-450.00\n"
       "31/01/2025,15/01/2025,Shell,-300.00\n",
       {1, 0},
       "2025-01-15"},
      {"Date,Date Posted,Description,Amount\n31/01/2025,15/01/2025,Naivas,-450.00\n"
       "31/01/2025,15/01/2025,Shell,-300.00\n",
       {1, 0},
       "2025-01-15"},
      {"Date,Txn Date,Description,Amount\n31/01/2025,15/01/2025,Naivas,-450.00\n"
       "31/01/2025,15/01/2025,Shell,-300.00\n",
       {1, 0},
       "2025-01-15"},
      {"Date,Booking Date,Description,Amount\n31/01/2025,15/01/2025,Naivas,-450.00\n"
       "31/01/2025,15/01/2025,Shell,-300.00\n",
       {1, 0},
       "2025-01-15"},
      // A card's posting date follows the day the money moved.
      {"Transaction Date,Posting Date,Description,Amount\n15/01/2025,17/01/2025,Naivas,-450.00\n"
       "15/01/2025,17/01/2025,Shell,-300.00\n",
       {},
       "2025-01-15"},
      // The plain date moves with the lines; the posting date stays.
      {"Date,Posting Date,Description,Amount\n14/01/2025,31/01/2025,Naivas,-450.00\n"
       "15/01/2025,31/01/2025,Shell,-300.00\n16/01/2025,31/01/2025,Java,-20.00\n",
       {},
       "2025-01-14"},
      {"Transaction Dt,Description,Amount\n15/01/2025,Naivas,-450.00\n", {}, "2025-01-15"},
      {"Value Dt,Transaction Dt,Description,Amount\n17/01/2025,15/01/2025,Naivas,-450.00\n",
       {},
       "2025-01-15"},
      // Where no header names the transaction, the other dates are the user's to choose.
      {"Effective Date,Value Date,Description,Amount\n17/01/2025,18/01/2025,Naivas,-450.00\n"
       "17/01/2025,20/01/2025,Shell,-300.00\n18/01/2025,21/01/2025,Java,-20.00\n",
       {0, 1},
       "2025-01-17"},
      {"VALUE DATE,Clearing Date,Description,Amount\n17/01/2025,18/01/2025,Naivas,-450.00\n"
       "17/01/2025,20/01/2025,Shell,-300.00\n",
       {1, 0},
       "2025-01-18"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.csv);
    const Rows rows = parse_csv(c.csv).value();
    const auto mapping = guess_mapping(rows);
    ASSERT_TRUE(mapping.has_value());
    EXPECT_EQ(mapping->date_choices, c.choices);
    const ReaderResult read =
        rows_to_statement(rows, *mapping, Currency{}, kGenericTableSource).value();
    ASSERT_FALSE(read.lines.empty());
    EXPECT_EQ(read.lines[0].date, c.first_date);
  }
}

// A cash book's Dr/Cr marker, in a column of its own or after the amount, by the
// book's own side: Dr is money in. The statement import reads the same sheet the
// bank's way and asks, since its balance runs against every line of that.
TEST(LineRules, ACashBooksDrCrMarkerIsItsOwnSide) {
  const std::vector<std::int64_t> book = {50000, -20000, 35000, -12050};
  for (const char* file : {"cash-marker-column", "cash-in-cell", "cash-marker-no-balance"}) {
    SCOPED_TRACE(file);
    for (const auto& [kind, rows] : sign_rule_tables(file)) {
      SCOPED_TRACE(kind);
      const auto mapping = guess_sheet_mapping(rows);
      ASSERT_TRUE(mapping.has_value());
      const CashBook read =
          read_cash_book({CashBookTab{"Cash", rows}}, *mapping, Currency{}).value();
      std::vector<std::int64_t> amounts;
      for (const CashBookRow& row : read.rows) amounts.push_back(row.amount);
      EXPECT_EQ(amounts, book) << to_json(read).dump();
    }
  }
  // Mapped by hand: the marker column beside its amount, and never without one.
  const Rows rows = sign_rule_tables("cash-marker-column").front().second;
  CashBookMapping by_hand;
  by_hand.date = 0;
  by_hand.description = 1;
  by_hand.amount = 3;
  by_hand.marker = 4;
  const CashBook read = read_cash_book({CashBookTab{"Cash", rows}}, by_hand, Currency{}).value();
  ASSERT_EQ(read.rows.size(), 4U);
  EXPECT_EQ(read.rows[0].amount, 50000);
  EXPECT_EQ(read.rows[3].amount, -12050);
  by_hand.amount.reset();
  EXPECT_FALSE(read_cash_book({CashBookTab{"Cash", rows}}, by_hand, Currency{}).has_value());

  // The statement import reads the same sheet the bank's way, and asks.
  EXPECT_FALSE(read_by_guess_asked(rows).amount_sign_settled);

  // Markers a balance shows are a bank's are offered so, for the user to confirm.
  for (const auto& [kind, bank_way] : sign_rule_tables("cash-marker-bank-way")) {
    SCOPED_TRACE(kind);
    const auto guessed = guess_sheet_mapping(bank_way);
    ASSERT_TRUE(guessed.has_value());
    EXPECT_TRUE(guessed->marker_dr_out);
    EXPECT_TRUE(guessed->sides_untold);
    const CashBook read_so =
        read_cash_book({CashBookTab{"Cash", bank_way}}, *guessed, Currency{}).value();
    std::vector<std::int64_t> amounts;
    for (const CashBookRow& row : read_so.rows) amounts.push_back(row.amount);
    EXPECT_EQ(amounts, book);
  }
  EXPECT_FALSE(guess_sheet_mapping(rows)->sides_untold);
}

// A type column's words name the side outright: money-in words (deposit, receipt,
// paid in, in) and money-out words read alike in a bank's statement and a cash book,
// guessed or mapped by hand, whichever way the book's Dr goes; a cash book's balance
// marked "Dr" is money held.
TEST(LineRules, SideWordsAreSidesAndABooksDrBalanceIsMoneyHeld) {
  const std::pair<const char*, const char*> words[] = {{"Deposit", "Withdrawal"},
                                                       {"Receipt", "Payment"},
                                                       {"In", "Out"},
                                                       {"Paid in", "Paid out"},
                                                       {"DEPOSIT", "WITHDRAWAL"}};
  const std::vector<std::int64_t> expected = {642000, -900000, 15000};
  for (const auto& [in, out] : words) {
    SCOPED_TRACE(in);
    const std::string csv = std::string("Date,Details,Type,Amount,Balance\n") +
                            "02/03/2025,Takings," + in + ",6420.00,18420.00\n" +
                            "03/03/2025,Stock," + out + ",9000.00,9420.00\n" + "04/03/2025,Sale," +
                            in + ",150.00,9570.00\n";
    const Rows rows = parse_csv(csv).value();
    std::vector<std::int64_t> amounts;
    for (const Line& line : read_by_guess(rows).lines) amounts.push_back(line.amount);
    EXPECT_EQ(amounts, expected);
    EXPECT_TRUE(read_by_guess(rows).amount_sign_settled);
    const auto guessed = guess_sheet_mapping(rows);
    ASSERT_TRUE(guessed.has_value());
    CashBookMapping by_hand;
    by_hand.date = 0;
    by_hand.description = 1;
    by_hand.marker = 2;
    by_hand.amount = 3;
    by_hand.balance = 4;
    for (const bool dr_out : {false, true}) {
      SCOPED_TRACE(dr_out);
      by_hand.marker_dr_out = dr_out;
      for (const CashBookMapping& mapping : {*guessed, by_hand}) {
        const auto book_read = read_cash_book({CashBookTab{"Cash", rows}}, mapping, Currency{});
        ASSERT_TRUE(book_read.has_value()) << book_read.error().message << to_json(mapping).dump();
        const CashBook& book = *book_read;
        std::vector<std::int64_t> rows_read;
        for (const CashBookRow& row : book.rows) rows_read.push_back(row.amount);
        EXPECT_EQ(rows_read, expected) << to_json(book).dump();
      }
    }
  }
  // The book's Dr balance is money held, so its opening before the first row is too.
  const Rows dr_balance = parse_csv(
                              "Date,Details,Dr,Cr,Balance\n"
                              "01/03/2025,Balance b/f,,,12000.00 Dr\n"
                              "02/03/2025,Takings,6420.00,,18420.00 Dr\n"
                              "03/03/2025,Stock,,9000.00,9420.00 Dr\n"
                              "04/03/2025,Loan repaid,,10000.00,580.00 Cr\n")
                              .value();
  const auto mapping = guess_sheet_mapping(dr_balance);
  ASSERT_TRUE(mapping.has_value());
  const auto book_read = read_cash_book({CashBookTab{"Cash", dr_balance}}, *mapping, Currency{});
  ASSERT_TRUE(book_read.has_value()) << book_read.error().message;
  const CashBook& book = *book_read;
  std::vector<std::int64_t> amounts;
  for (const CashBookRow& row : book.rows) amounts.push_back(row.amount);
  EXPECT_EQ(amounts, (std::vector<std::int64_t>{642000, -900000, -1000000}))
      << to_json(book).dump();
  EXPECT_EQ(book.opening, 1200000);
  ASSERT_EQ(book.rows.size(), 3U);
  EXPECT_EQ(book.rows[2].balance, -58000);
}

// Questions asked where only the balance speaks, with what the file says offered
// first: a card exported with money-held signs keeps them, its balance owed; a
// cash book's Debit and Credit whose balance runs the bank's way are offered so and
// asked; Dr and Cr with no balance are read the book's way and said to be.
TEST(LineRules, WhatOnlyTheBalanceSaysIsAskedTheFilesOwnWayOfferedFirst) {
  const Rows held_signs = parse_csv(
                              "Date,Details,Amount,Balance\n"
                              "03/03/2025,Naivas Westlands,-4500.00,14500.00\n"
                              "05/03/2025,Shell Waiyaki Way,-3000.50,17500.50\n"
                              "12/03/2025,Payment - thank you,10000.00,7500.50\n"
                              "20/03/2025,Java House,-1200.25,8700.75\n")
                              .value();
  const ReaderResult card = read_by_guess_asked(held_signs);
  EXPECT_FALSE(card.amount_sign_settled);
  EXPECT_EQ(card.amount_sign, AmountSign::PlusIn);
  EXPECT_TRUE(card.balance_owed);
  ASSERT_EQ(card.lines.size(), 4U);
  EXPECT_EQ(card.lines[0].amount, -450000);
  EXPECT_EQ(card.closing_balance, -870075);

  // A balance headed as owed is one however it runs: a card's spending plus against
  // it is asked, turned and its balance owed offered first.
  const Rows spending_plus = parse_csv(
                                 "Date,Details,Amount,Amount Owed\n"
                                 "03/03/2025,Naivas Westlands,4500.00,14500.00\n"
                                 "05/03/2025,Shell Waiyaki Way,3000.50,17500.50\n"
                                 "12/03/2025,Payment - thank you,-10000.00,7500.50\n")
                                 .value();
  const ReaderResult owed = read_by_guess(spending_plus);
  EXPECT_FALSE(owed.amount_sign_settled);
  EXPECT_EQ(owed.amount_sign, AmountSign::PlusOut);
  EXPECT_TRUE(owed.balance_owed);
  ASSERT_EQ(owed.lines.size(), 3U);
  EXPECT_EQ(owed.lines[0].amount, -450000);
  EXPECT_EQ(owed.lines[2].amount, 1000000);
  EXPECT_EQ(owed.closing_balance, -750050);

  const Rows bank_way = parse_csv(
                            "Date,Particulars,Debit,Credit,Balance\n"
                            "02/03/2025,Sales,,500.00,1500.00\n"
                            "03/03/2025,Rent,200.00,,1300.00\n")
                            .value();
  const auto offered = guess_sheet_mapping(bank_way);
  ASSERT_TRUE(offered.has_value());
  EXPECT_TRUE(offered->sides_untold);
  EXPECT_EQ(offered->money_in, 3U);
  const Rows book_way = parse_csv(
                            "Date,Particulars,Debit,Credit,Balance\n"
                            "02/03/2025,Sales,500.00,,1500.00\n"
                            "03/03/2025,Rent,,200.00,1300.00\n")
                            .value();
  EXPECT_FALSE(guess_sheet_mapping(book_way)->sides_untold);

  const Rows no_balance = parse_csv(
                              "Date,Particulars,Amount,Dr/Cr\n02/03/2025,Sales,500.00,Dr\n"
                              "03/03/2025,Rent,200.00,Cr\n")
                              .value();
  const auto said = guess_sheet_mapping(no_balance);
  ASSERT_TRUE(said.has_value());
  EXPECT_TRUE(said->sides_untold);
  const Rows sides_named = parse_csv(
                               "Date,Particulars,Amount,Type\n02/03/2025,Sales,500.00,Deposit\n"
                               "03/03/2025,Rent,200.00,Withdrawal\n")
                               .value();
  EXPECT_FALSE(guess_sheet_mapping(sides_named)->sides_untold);
}

}  // namespace
}  // namespace tavoro::importers
