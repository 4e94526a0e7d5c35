// Whole small statement tables read by their guessed columns, the way the import
// screen reads a file of an unknown bank: which way each amount goes, which rows are
// balances rather than lines, and which of several dates is the line's.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "importers/cash_book.hpp"
#include "importers/importers.hpp"

namespace tavoro::importers {
namespace {

// One expected line: the date as yyyy-mm-dd, whatever form the file writes it in, and the amount
// in hundredths with money out negative, so 1000.00 paid out is -100000.
struct TableLine {
  std::string date;
  std::int64_t amount = 0;
};

// A file, the lines it reads as, the balances it gives and how many issues it raises.
struct TableCase {
  // The defaults let a case end after its lines, but what is left out is still checked: no opening
  // or closing means the read must give none, and no issue count means it must raise none. A case
  // that expects an issue and no balances therefore passes std::nullopt twice to reach the last
  // argument, as the turnover case does.
  TableCase(const char* name_, const char* csv_, std::vector<TableLine> lines_,
            std::optional<std::int64_t> opening_ = std::nullopt,
            std::optional<std::int64_t> closing_ = std::nullopt, std::size_t issues_ = 0)
      : name(name_),
        csv(csv_),
        lines(std::move(lines_)),
        opening(opening_),
        closing(closing_),
        issues(issues_) {}
  // Both pointers are kept as given and nothing is copied, so the text must outlive the case. The
  // string literals passed here do.
  const char* name;
  const char* csv;
  std::vector<TableLine> lines;
  std::optional<std::int64_t> opening;
  std::optional<std::int64_t> closing;
  std::size_t issues;
};

// Reads CSV text by its guessed columns and hands back a plain result, so that callers need not
// unwrap it. A read that fails is recorded as a failure here and comes back as an empty result;
// callers then stop at their own check of the line count.
ReaderResult read_table_text(const char* csv) {
  ReaderInput input;
  input.is_text = true;
  input.text = csv;
  auto read = generic_parse(input, Currency{}, false);
  // The message after << is built only when the check fails, so error() is not called on a read
  // that succeeded.
  EXPECT_TRUE(read.has_value()) << read.error().message;
  return read ? std::move(*read) : ReaderResult{};
}

// Holds one case to everything it states. It must return void because ASSERT_EQ leaves by a bare
// return; that ends this function only, so a loop calling it goes on to the next case, and the
// trace puts the case's name on each failure.
void expect_read(const TableCase& c) {
  SCOPED_TRACE(c.name);
  const ReaderResult read = read_table_text(c.csv);
  // The counts must agree before the loop, which walks the expected lines and indexes the read
  // ones by the same number: with three expected and two read, the third step would run past the
  // end. The whole read is printed on failure, to show which row was wrongly kept or dropped.
  ASSERT_EQ(read.lines.size(), c.lines.size()) << to_json(read).dump();
  for (std::size_t i = 0; i < c.lines.size(); ++i) {
    EXPECT_EQ(read.lines[i].date, c.lines[i].date) << i;
    EXPECT_EQ(read.lines[i].amount, c.lines[i].amount) << i;
  }
  // Balances are compared as optionals, so a balance read from a file that should give none fails
  // just as a wrong figure does.
  EXPECT_EQ(read.opening_balance, c.opening);
  EXPECT_EQ(read.closing_balance, c.closing);
  EXPECT_EQ(read.issues.size(), c.issues) << to_json(read).dump();
}

// The answer many cases share: 1000.00 out on 1 May, then 500.00 in on 2 May. The files write
// 01/05/2026, so a month-first reading would give 2026-01-05 and fail. The two amounts differ in
// size and sign, so a swapped order or a flipped side shows as well.
const std::vector<TableLine> kRentThenSale = {{"2026-05-01", -100000}, {"2026-05-02", 50000}};
// The answer for the files whose first date column says 31/03/2025 on every row. These dates come
// from the moving column beside it, so taking the wrong column fails on all four lines.
const std::vector<TableLine> kConstantDated = {
    {"2025-03-03", -100000}, {"2025-03-08", 50000}, {"2025-03-14", -20000}, {"2025-03-21", -2000}};

// Amounts without a sign beside a column that says which way they go.
TEST(StatementTables, ADirectionColumnSaysWhichWayEachAmountGoes) {
  // In every case but the last the amounts carry no sign, so the side can come only from the
  // marker. What a blank marker means depends on the marks the column does hold: where only CR is
  // printed, the blank beside Shop 20.00 is money out, -2000; where only DR is printed, the blank
  // beside Sale 500.00 is money in, 50000. In the last case -1000.00 with DR stays -100000: the
  // marker agrees with the sign and must not turn it round a second time.
  const TableCase cases[] = {
      {"D/K", "Date,Description,Amount,D/K\n01/05/2026,Rent,1000.00,D\n02/05/2026,Sale,500.00,K\n",
       kRentThenSale},
      {"DR/CR",
       "Date,Description,Amount,Dr/Cr\n01/05/2026,Rent,1000.00,DR\n"
       "02/05/2026,Sale,500.00,CR\n",
       kRentThenSale},
      {"Debit and Credit under a Type header",
       "Date,Details,Amount,Type\n01/05/2026,Rent,1000.00,Debit\n"
       "02/05/2026,Sale,500.00,Credit\n",
       kRentThenSale},
      {"the sign column before the amount",
       "Date,Description,Sign,Amount\n01/05/2026,Rent,D,1000.00\n02/05/2026,Sale,C,500.00\n",
       kRentThenSale},
      {"credits-only marker under no header, as a card statement prints it",
       "Transaction Date,Description,Amount,\n01/05/2026,Rent,1000.00,\n"
       "02/05/2026,Sale,500.00,CR\n03/05/2026,Shop,20.00,\n",
       {{"2026-05-01", -100000}, {"2026-05-02", 50000}, {"2026-05-03", -2000}}},
      {"credits-only marker headed Cr",
       "Date,Description,Amount,Cr\n01/05/2026,Rent,1000.00,\n02/05/2026,Sale,500.00,CR\n",
       kRentThenSale},
      {"debits-only marker",
       "Date,Description,Amount,Dr/Cr\n01/05/2026,Rent,1000.00,DR\n02/05/2026,Sale,500.00,\n",
       kRentThenSale},
      // A side's word inside a type column's phrase is the side.
      {"a type column of phrases",
       "Date,Details,Amount,Transaction Type\n01/05/2026,Rent,1000.00,ATM Withdrawal\n"
       "02/05/2026,Sale,500.00,Mpesa Deposit\n03/05/2026,Shop,20.00,Funds Transfer Out\n"
       "04/05/2026,Till,30.00,Cash Deposit\n",
       {{"2026-05-01", -100000},
        {"2026-05-02", 50000},
        {"2026-05-03", -2000},
        {"2026-05-04", 3000}}},
      {"a card's purchases and the payment onto it",
       "Transaction Date,Details,Amount,Type\n01/05/2026,Naivas,1000.00,Purchase\n"
       "02/05/2026,Payment - thank you,500.00,Payment\n",
       kRentThenSale},
      {"the marker beside signed amounts is the amount's own sign",
       "Date,Description,Amount,Dr/Cr\n01/05/2026,Rent,-1000.00,DR\n"
       "02/05/2026,Sale,500.00,CR\n",
       kRentThenSale},
  };
  for (const TableCase& c : cases) expect_read(c);
}

// Opening balance, turnover and closing balance rows are checked, never lines.
TEST(StatementTables, BalanceAndSummaryRowsAreCheckedNotImported) {
  // Where no row states the opening balance, the expected one is worked back from the running
  // balance: in the amid-the-lines Turnover Tax case Rent of 1000.00 leaves 9000.00, so 10000.00
  // was held before it. Newest first, the oldest line is the last row: 3500.00 after paying
  // 1500.00 gives 5000.00. Where the balance stands before each line, the first row's figure is
  // itself the opening, and the closing is one step past the last row: 9500.00 less Fuel of 200.00
  // is 9300.00.
  const TableCase cases[] = {
      {"split columns with a running balance",
       "Date,Description,Debit,Credit,Balance\n"
       "01/05/2026,Opening balance,,,10000.00\n"
       "01/05/2026,Rent,1000.00,,9000.00\n"
       "02/05/2026,Sale,,500.00,9500.00\n"
       "31/05/2026,Turnover,1000.00,500.00,\n"
       "31/05/2026,Closing balance,,,9500.00\n",
       kRentThenSale, 1000000, 950000},
      {"brought and carried forward in the amount column",
       "Date,Narrative,Amount\n30/04/2026,Balance b/f,10000.00\n01/05/2026,Rent,-1000.00\n"
       "02/05/2026,Sale,500.00\n31/05/2026,Balance c/f,9500.00\n",
       kRentThenSale, 1000000, 950000},
      {"brought forward and a total row without a date",
       "Date,Description,Money out,Money in\n30/04/2026,Brought forward,,10000.00\n"
       "01/05/2026,Rent,1000.00,\n02/05/2026,Sale,,500.00\nTotal,,1000.00,500.00\n",
       kRentThenSale, 1000000},
      {"a record-type column",
       "Record type,Date,Description,Amount,Balance\n"
       "Opening balance,30/04/2026,Account 0123,10000.00,10000.00\n"
       "Transaction,01/05/2026,Rent,-1000.00,9000.00\n"
       "Transaction,02/05/2026,Sale,500.00,9500.00\n"
       "Closing balance,31/05/2026,Account 0123,9500.00,9500.00\n",
       kRentThenSale, 1000000, 950000},
      {"a closing balance the lines do not reach",
       "Date,Narrative,Amount\n30/04/2026,Opening balance,10000.00\n"
       "01/05/2026,Rent,-1000.00\n02/05/2026,Sale,500.00\n31/05/2026,Closing balance,9400.00\n",
       kRentThenSale, 1000000, 940000, 1},
      {"an opening balance that does not lead into the running balance",
       "Date,Description,Debit,Credit,Balance\n01/05/2026,Opening balance,,,9999.00\n"
       "01/05/2026,Rent,1000.00,,9000.00\n02/05/2026,Sale,,500.00,9500.00\n",
       kRentThenSale, 999900, 950000, 1},
      {"split totals of the debits and the credits that add up",
       "Date,Description,Money out,Money in\n01/05/2026,Rent,600.00,\n01/05/2026,Rent,400.00,\n"
       "02/05/2026,Sale,,500.00\n,Total Debits,1000.00,\n,Total Credits,,500.00\n",
       {{"2026-05-01", -60000}, {"2026-05-01", -40000}, {"2026-05-02", 50000}}},
      {"a turnover the lines do not reach",
       "Date,Description,Debit,Credit\n01/05/2026,Rent,1000.00,\n02/05/2026,Sale,,500.00\n"
       "31/05/2026,Turnover,1000.00,700.00\n",
       kRentThenSale, std::nullopt, std::nullopt, 1},
      {"a line whose payee starts like a summary word is a line",
       "Date,Description,Amount\n01/05/2026,TOTAL ENERGIES FUEL,-1000.00\n"
       "02/05/2026,Balance transfer from savings,500.00\n",
       kRentThenSale},
      // A balance written before each line is money held, oldest or newest first.
      {"a balance before each line",
       "Date,Description,Money Out,Money In,Balance\n01/05/2026,Rent,1000.00,,10000.00\n"
       "02/05/2026,Sale,,500.00,9000.00\n03/05/2026,Fuel,200.00,,9500.00\n",
       {{"2026-05-01", -100000}, {"2026-05-02", 50000}, {"2026-05-03", -20000}},
       1000000,
       930000},
      {"a balance before each line, a day out of order",
       "Date,Description,Money Out,Money In,Balance\n01/05/2026,Rent,1000.00,,10000.00\n"
       "03/05/2026,Sale,,500.00,9000.00\n02/05/2026,Fuel,200.00,,9500.00\n"
       "04/05/2026,Shop,100.00,,9300.00\n",
       {{"2026-05-01", -100000},
        {"2026-05-03", 50000},
        {"2026-05-02", -20000},
        {"2026-05-04", -10000}},
       1000000,
       920000},
      {"a balance before each line, newest first",
       "Date,Description,Withdrawals,Deposits,Balance\n03/05/2026,Fuel,200.00,,9500.00\n"
       "02/05/2026,Sale,,500.00,9000.00\n01/05/2026,Rent,1000.00,,10000.00\n",
       {{"2026-05-03", -20000}, {"2026-05-02", 50000}, {"2026-05-01", -100000}},
       1000000,
       930000},
      // Words never make a summary of a dated line of money amid the others that
      // sums nothing above it.
      {"a Turnover Tax payment amid the lines",
       "TXN DATE,DESCRIPTION,VALUE DATE,MONEY OUT,MONEY IN,LEDGER BALANCE\n"
       "01/05/2026,RENT,01/05/2026,1000.00,,9000.00\n"
       "02/05/2026,TURNOVER TAX PAYMENT PRN 2025,02/05/2026,1500.00,,7500.00\n"
       "02/05/2026,SALE,03/05/2026,,500.00,8000.00\n",
       {{"2026-05-01", -100000}, {"2026-05-02", -150000}, {"2026-05-02", 50000}},
       1000000,
       800000},
      {"a Turnover Tax payment first, without a balance",
       "Date,Details,Amount\n01/05/2026,Turnover Tax May,-1500.00\n"
       "01/05/2026,Rent,-1000.00\n02/05/2026,Sale,500.00\n",
       {{"2026-05-01", -150000}, {"2026-05-01", -100000}, {"2026-05-02", 50000}}},
      // Nor at either end, in date order, where the balance moves by it.
      {"a Turnover Tax payment oldest in a newest-first statement",
       "TXN DATE,DESCRIPTION,VALUE DATE,MONEY OUT,MONEY IN,LEDGER BALANCE\n"
       "24/02/2025,KPLC token,24/02/2025,1250.50,,47249.50\n"
       "11/02/2025,Salary Acme Ltd,11/02/2025,,45000.00,48500.00\n"
       "03/02/2025,TURNOVER TAX PAYMENT PRN 2025,03/02/2025,1500.00,,3500.00\n",
       {{"2025-02-24", -125050}, {"2025-02-11", 4500000}, {"2025-02-03", -150000}},
       500000,
       4724950},
      {"a transfer narrated Balance brought forward after the opening row",
       "Date,Description,Money out,Money in,Balance\n01/05/2026,Opening Balance,,,20000.00\n"
       "01/05/2026,Balance brought forward from old account 0123,,5000.00,25000.00\n"
       "02/05/2026,Rent,1000.00,,24000.00\n",
       {{"2026-05-01", 500000}, {"2026-05-02", -100000}},
       2000000,
       2400000},
      {"a transfer narrated Balance brought forward first, with no opening row",
       "Date,Description,Money out,Money in,Balance\n"
       "01/05/2026,Balance brought forward from old account 0123,,5000.00,25000.00\n"
       "02/05/2026,Rent,1000.00,,24000.00\n03/05/2026,Sale,,500.00,24500.00\n",
       {{"2026-05-01", 500000}, {"2026-05-02", -100000}, {"2026-05-03", 50000}},
       2000000,
       2450000},
      {"a Turnover Tax payment last, without a balance",
       "Date,Details,Money out,Money in\n01/05/2026,Rent,1000.00,\n02/05/2026,Sale,,500.00\n"
       "03/05/2026,Turnover Tax May,1500.00,\n",
       {{"2026-05-01", -100000}, {"2026-05-02", 50000}, {"2026-05-03", -150000}}},
      {"lines narrated Total and Balance amid the others",
       "Date,Description,Money out,Money in,Balance\n"
       "01/05/2026,Rent,1000.00,,9000.00\n02/05/2026,Total,250.00,,8750.00\n"
       "02/05/2026,Balance,,300.00,9050.00\n02/05/2026,Sale,,500.00,9550.00\n",
       {{"2026-05-01", -100000},
        {"2026-05-02", -25000},
        {"2026-05-02", 30000},
        {"2026-05-02", 50000}},
       1000000,
       955000},
      {"a dated total row amid the lines that sums those above it",
       "Date,Description,Money out,Money in\n01/05/2026,Rent,600.00,\n01/05/2026,Rent,400.00,\n"
       "01/05/2026,Total,1000.00,\n02/05/2026,Sale,,500.00\n",
       {{"2026-05-01", -60000}, {"2026-05-01", -40000}, {"2026-05-02", 50000}}},
      // A total of one line is that line again: the same payment twice is money.
      {"a Turnover Tax payment equal to the one line above it",
       "Date,Description,Amount\n01/05/2026,Rent,-1500.00\n"
       "01/05/2026,Turnover Tax,-1500.00\n02/05/2026,Sale,500.00\n",
       {{"2026-05-01", -150000}, {"2026-05-01", -150000}, {"2026-05-02", 50000}}},
  };
  // Three cases expect one issue, each where a stated figure disagrees with the lines: 10000.00 -
  // 1000.00 + 500.00 is 9500.00 and not 9400.00; 9999.00 less 1000.00 is not the 9000.00 printed;
  // and a turnover of 700.00 in stands against 500.00. The lines are still read in full, and a
  // stated balance is reported as the file gives it, not corrected.
  for (const TableCase& c : cases) expect_read(c);
}

// A row naming the opening or closing balance at its own end, its figure in a signed
// amount column and no running balance: a balance or money that moved, the file
// cannot tell. It is read as the balance and asked about; answered, it is read so.
TEST(StatementTables, ABalanceRowsFigureNothingElseHoldsToIsAskedAbout) {
  // The file has an opening row but neither a closing row nor a balance column, so no other figure
  // can confirm that 10000.00 was held and not paid in.
  const char* csv =
      "Date,Narrative,Amount\n30/04/2026,Balance brought forward,10000.00\n"
      "01/05/2026,Rent,-1000.00\n02/05/2026,Sale,500.00\n";
  const Rows rows = parse_csv(csv).value();
  // One guess serves all three reads below, and only balance_rows_are_lines changes between them.
  // It has three states: unset leaves the question open, true makes the rows lines, and false
  // makes them balances.
  ColumnMapping mapping = guess_mapping(rows).value();
  const ReaderResult asked = rows_to_statement(rows, mapping, Currency{}, "generic.table").value();
  // While the question is open the row is already treated as a balance: two lines remain, and its
  // 10000.00 is the opening balance.
  EXPECT_EQ(asked.lines.size(), 2U);
  EXPECT_EQ(asked.opening_balance, 1000000);
  // Rows are numbered from one with the header counted, so the header is 1 and the brought-forward
  // row is 2. The JSON must carry the same number.
  EXPECT_EQ(asked.balance_rows_asked, (std::vector<std::size_t>{2}));
  EXPECT_EQ(to_json(asked)["balanceRowsAsked"], core::Json::parse("[2]"));

  // Answered as money that moved, the row becomes the first line, as it stands first in the file,
  // and its unsigned 10000.00 is money in. The list of rows asked about must then be empty, or the
  // same question would come up again.
  mapping.balance_rows_are_lines = true;
  const ReaderResult as_lines =
      rows_to_statement(rows, mapping, Currency{}, "generic.table").value();
  ASSERT_EQ(as_lines.lines.size(), 3U);
  EXPECT_EQ(as_lines.lines[0].amount, 1000000);
  EXPECT_TRUE(as_lines.balance_rows_asked.empty());
  // False is an answer, not the same as unset: the lines come out as in the open read, but nothing
  // is asked any more.
  mapping.balance_rows_are_lines = false;
  const ReaderResult as_balances =
      rows_to_statement(rows, mapping, Currency{}, "generic.table").value();
  EXPECT_EQ(as_balances.lines.size(), 2U);
  EXPECT_TRUE(as_balances.balance_rows_asked.empty());
  // The answer must survive in the mapping's JSON, where it is a word and not a boolean.
  EXPECT_EQ(to_json(mapping)["balanceRows"], "balances");

  // Where the lines lead from the one to the other, the rows are the balances.
  const Rows agreeing = parse_csv(
                            "Date,Narrative,Amount\n30/04/2026,Balance b/f,10000.00\n"
                            "01/05/2026,Rent,-1000.00\n02/05/2026,Sale,500.00\n"
                            "31/05/2026,Balance c/f,9500.00\n")
                            .value();
  // 10000.00 - 1000.00 + 500.00 is exactly the 9500.00 carried forward, so the two balance rows
  // bear each other out. With no answer set in the mapping, the read must settle the matter by
  // itself and ask nothing.
  const ReaderResult told =
      rows_to_statement(agreeing, guess_mapping(agreeing).value(), Currency{}, "generic.table")
          .value();
  EXPECT_EQ(told.lines.size(), 2U);
  EXPECT_TRUE(told.balance_rows_asked.empty());
}

// A transaction or booking date is the line's date; a value date only when alone.
TEST(StatementTables, TheTransactionDateIsTheLinesDate) {
  // The other date on each row is two days later than the right one, so a read from the wrong
  // column gives 2026-05-03 where 2026-05-01 is expected. The first two cases hold the same
  // columns in opposite orders, so taking the leftmost date would fail one of them and taking the
  // rightmost the other. The last case keeps the rule from going too far: a value date with no
  // rival must still date the lines.
  const TableCase cases[] = {
      {"transaction date before posting date",
       "Transaction Date,Posting Date,Description,Amount\n"
       "01/05/2026,03/05/2026,Rent,-1000.00\n02/05/2026,04/05/2026,Sale,500.00\n",
       kRentThenSale},
      {"posting date before transaction date",
       "Posting Date,Transaction Date,Description,Amount\n"
       "03/05/2026,01/05/2026,Rent,-1000.00\n04/05/2026,02/05/2026,Sale,500.00\n",
       kRentThenSale},
      {"value date before booking date",
       "Value Date,Booking Date,Description,Amount\n"
       "03/05/2026,01/05/2026,Rent,-1000.00\n04/05/2026,02/05/2026,Sale,500.00\n",
       kRentThenSale},
      {"abbreviated value date",
       "Val. Date,Trans. Date,Description,Amount\n"
       "03/05/2026,01/05/2026,Rent,-1000.00\n04/05/2026,02/05/2026,Sale,500.00\n",
       kRentThenSale},
      {"operation date beside posting date",
       "Posting date,Operation date,Description,Amount\n"
       "03/05/2026,01/05/2026,Rent,-1000.00\n04/05/2026,02/05/2026,Sale,500.00\n",
       kRentThenSale},
      {"French operation and value dates",
       "Date valeur,Date op\u00e9ration,Libell\u00e9,Montant\n"
       "03/05/2026,01/05/2026,Rent,-1000.00\n04/05/2026,02/05/2026,Sale,500.00\n",
       kRentThenSale},
      {"a value date alone is the date",
       "Value Date,Description,Amount\n01/05/2026,Rent,-1000.00\n02/05/2026,Sale,500.00\n",
       kRentThenSale},
  };
  for (const TableCase& c : cases) expect_read(c);
}

// A date that names the statement rather than the line (the day it was drawn up,
// its period's first or last day) is never the line's date while a column of the
// lines' own dates stands beside it; alone, it is still the date.
TEST(StatementTables, AStatementsOwnDatesAreNeverTheLinesDate) {
  // A column that repeats one day is not the only sign of a statement's own date: in the midnight
  // case it moves from 31/05 to 01/06 and still must lose to Txn Date, and in the one-line case
  // there is no second row to compare. Day serials count days from 30 December 1899, so 45658 is
  // 2025-01-01 and 45659 the day after. Cases with a Balance column also expect an opening worked
  // back from it, as 9000.00 after paying 1000.00 gives 10000.00.
  const TableCase cases[] = {
      {"the day the statement was drawn up before the transaction date",
       "Statement Date,Transaction Date,Description,Amount\n"
       "31/05/2026,01/05/2026,Rent,-1000.00\n31/05/2026,02/05/2026,Sale,500.00\n",
       kRentThenSale},
      {"drawn up across midnight under a plain Date header",
       "Date,Txn Date,Description,Amount\n31/05/2026,01/05/2026,Rent,-1000.00\n"
       "01/06/2026,02/05/2026,Sale,500.00\n01/06/2026,03/05/2026,Shop,-20.00\n",
       {{"2026-05-01", -100000}, {"2026-05-02", 50000}, {"2026-05-03", -2000}}},
      {"the period's first and last day on every row",
       "From,To,Date,Description,Amount\n01/05/2026,31/05/2026,01/05/2026,Rent,-1000.00\n"
       "01/05/2026,31/05/2026,02/05/2026,Sale,500.00\n",
       kRentThenSale},
      {"the period repeated under date headers",
       "Period Start Date,Period End Date,Value Date,Booking Date,Description,Amount\n"
       "01/05/2026,31/05/2026,03/05/2026,01/05/2026,Rent,-1000.00\n"
       "01/05/2026,31/05/2026,04/05/2026,02/05/2026,Sale,500.00\n",
       kRentThenSale},
      {"one line: nothing tells the dates apart but their headers",
       "Statement Date,Txn Date,Description,Amount\n31/05/2026,01/05/2026,Rent,-1000.00\n",
       {{"2026-05-01", -100000}}},
      {"a statement date alone is the date",
       "Statement Date,Description,Amount\n01/05/2026,Rent,-1000.00\n02/05/2026,Sale,500.00\n",
       kRentThenSale},
      {"Txn Date, Narration and a Dr/Cr column of words",
       "Txn Date,Narration,Amount,Dr/Cr\n01/05/2026,Rent,1000.00,Dr\n"
       "02/05/2026,Sale,500.00,Cr\n",
       kRentThenSale},
      {"Txn Date, Narration and a Dr/Cr column of marked amounts",
       "Txn Date,Narration,Dr/Cr\n01/05/2026,Rent,1000.00 Dr\n02/05/2026,Sale,500.00 Cr\n",
       kRentThenSale},
      // A workbook's dates saved as day numbers in General cells.
      {"day serials under a date header",
       "Date,Description,Amount,Balance\n45658,Rent,-1000.00,9000.00\n45659,Sale,500.00,9500.00\n",
       {{"2025-01-01", -100000}, {"2025-01-02", 50000}},
       1000000,
       950000},
      {"ordinal dates",
       "Date,Description,Amount\n1st May 2026,Rent,-1000.00\n\"May 2nd, 2026\",Sale,500.00\n",
       kRentThenSale},
      // A day that never changes dates nothing, whatever its header; the moving
      // value, entry or clearing date beside it is the line's.
      {"a bare Date the same on every line beside a moving value date",
       "Date,Value Date,Description,Amount,Balance\n31/03/2025,03/03/2025,Rent,-1000.00,9000.00\n"
       "31/03/2025,08/03/2025,Sale,500.00,9500.00\n31/03/2025,14/03/2025,Fuel,-200.00,9300.00\n"
       "31/03/2025,21/03/2025,Shop,-20.00,9280.00\n",
       kConstantDated, 1000000, 928000},
      {"a bare Date the same on every line beside a moving entry date",
       "Date,Entry Date,Description,Amount\n31/03/2025,03/03/2025,Rent,-1000.00\n"
       "31/03/2025,08/03/2025,Sale,500.00\n31/03/2025,14/03/2025,Fuel,-200.00\n"
       "31/03/2025,21/03/2025,Shop,-20.00\n",
       kConstantDated},
      {"a transaction date the same on every line beside a moving clearing date",
       "Transaction Date,Clearing Date,Description,Amount\n31/03/2025,03/03/2025,Rent,-1000.00\n"
       "31/03/2025,08/03/2025,Sale,500.00\n31/03/2025,14/03/2025,Fuel,-200.00\n"
       "31/03/2025,21/03/2025,Shop,-20.00\n",
       kConstantDated},
      // Unless the heading states the period: a statement of one day keeps its
      // transaction date, and the settlement dates past the period are when the
      // money cleared.
      {"a statement of one day: its transaction date beside settlement dates past it",
       "KENYA TRADERS BANK\nStatement Period: 29/12/2024 to 29/12/2024\n"
       "Trans Date,Settlement Date,Narrative,Amount,Balance\n"
       "29/12/2024,29/12/2024,Deposit,500.00,10500.00\n"
       "29/12/2024,31/12/2024,ATM,-200.00,10300.00\n"
       "29/12/2024,29/12/2024,Airtime,-20.00,10280.00\n"
       "29/12/2024,01/01/2025,Shop,-80.00,10200.00\n",
       {{"2024-12-29", 50000},
        {"2024-12-29", -20000},
        {"2024-12-29", -2000},
        {"2024-12-29", -8000}},
       1000000,
       1020000},
  };
  // The last case has the same shape as the three before it, a constant date beside a moving one,
  // yet the opposite answer. Its heading states 29/12/2024 as the whole period, and the settlement
  // dates 31/12/2024 and 01/01/2025 fall outside it, so the constant column is kept. A change to
  // the rule for constant dates has to hold for both groups.
  for (const TableCase& c : cases) expect_read(c);
}

// A bank's known layout reads its marker column and balance rows by the same rules.
TEST(StatementTables, ABankLayoutReadsMarkersAndBalanceRowsAlike) {
  // The layout gives each column a role by a case-blind pattern on its header. Posting Date is
  // named only to be ignored: its dates run two days late on the two lines. There is no balance
  // role, so the balances can come only from the rows that state them.
  const core::Json profile = core::parse_json(R"({
    "id": "test.card", "label": "Test Card",
    "tables": [{"name": "card", "header": [
      {"role": "date", "pattern": {"source": "transaction date", "flags": "i"}},
      {"role": "ignore", "pattern": {"source": "posting date", "flags": "i"}},
      {"role": "description", "pattern": {"source": "details", "flags": "i"}},
      {"role": "amount", "pattern": {"source": "amount", "flags": "i"}},
      {"role": "direction", "pattern": {"source": "cr", "flags": "i"}}]}]})");
  // The table goes in as rows, not as text. It mixes the hard parts: a marker printed for credits
  // only, so the blank beside Rent means money out, and a closing row with no date at all.
  ReaderInput input;
  input.rows = parse_csv(
                   "Transaction Date,Posting Date,Details,Amount,Cr\n"
                   "30/04/2026,30/04/2026,Previous balance,5000.00,CR\n"
                   "01/05/2026,03/05/2026,Rent,1000.00,\n"
                   "02/05/2026,04/05/2026,Sale,500.00,CR\n"
                   ",,Closing balance,4500.00,CR\n")
                   .value();
  const auto read = parse_bank(input, profile, Currency{}, {});
  // This stops the test before read is dereferenced, as a failed read holds no result to look
  // into.
  ASSERT_TRUE(read.has_value()) << read.error().message;
  // Five rows go in and two lines come out: the header names the columns, and the previous and
  // closing balance rows are taken as balances. The count also guards the indexing below.
  ASSERT_EQ(read->lines.size(), 2U) << to_json(*read).dump();
  EXPECT_EQ(read->lines[0].date, "2026-05-01");
  EXPECT_EQ(read->lines[0].amount, -100000);
  EXPECT_EQ(read->lines[1].amount, 50000);
  // The CR beside the balance marks money held, so both balances are positive. They agree with the
  // lines, 5000.00 - 1000.00 + 500.00 = 4500.00, which is why no issue may be raised.
  EXPECT_EQ(read->opening_balance, 500000);
  EXPECT_EQ(read->closing_balance, 450000);
  EXPECT_TRUE(read->issues.empty()) << to_json(*read).dump();
}

// A mark followed by three digits parts thousands in a currency of two decimals
// unless the file's own figures show that mark to be its decimal mark: "1,250" is
// 1.25 in a file of "1.250,50" or "12,5", and 1,250 where the mark is the point or
// nothing says; a ";" file of whole shillings with dot thousands reads at their
// scale. The statement's guess and the cash book alike.
TEST(StatementTables, AFilesDecimalMarkReadsItsAmbiguousAmounts) {
  // The expected amounts are in hundredths, so 125 is 1.25 and 125000 is 1250.00. In the last case
  // the evidence conflicts: 1.250,50 makes the comma the decimal mark and 2.50 makes it the point,
  // so neither settles it and 1,250 falls back to thousands. In the whole-shilling case 18.500
  // paid out is 18500.00, or -1850000.
  const struct {
    const char* name;
    const char* csv;
    // Compared with the last line read, which is the third line where a case has three.
    std::int64_t second;
  } cases[] = {
      {"the comma", "Date;Description;Amount\n01/05/2026;Rent;-1.250,50\n02/05/2026;Sale;1,250\n",
       125},
      {"the comma alone", "Date;Description;Amount\n01/05/2026;Rent;-12,5\n02/05/2026;Sale;1,250\n",
       125},
      {"dot thousands of whole shillings",
       "Datum;Description;Paid In;Paid Out;Saldo\n03/02/2025;Salary Acme Ltd;45.000;;50.000\n"
       "11/02/2025;KPLC token;;1.500;48.500\n20/02/2025;Rent Ngara;;18.500;30.000\n",
       -1850000},
      {"the point",
       "Date,Description,Amount\n01/05/2026,Rent,\"-1,250.50\"\n02/05/2026,Sale,\"1,250\"\n",
       125000},
      {"nothing", "Date;Description;Amount\n01/05/2026;Rent;-1.000\n02/05/2026;Sale;1,250\n",
       125000},
      {"both",
       "Date;Description;Amount\n01/05/2026;Rent;-1.250,50\n02/05/2026;Fee;2.50\n"
       "03/05/2026;Sale;1,250\n",
       125000},
  };
  // Each file is read twice, by the statement reader and by the cash book, which guess their
  // columns through different functions. The same figure is expected of both, so a change to the
  // decimal rule in one path alone shows here.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const ReaderResult read = read_table_text(c.csv);
    // At least two and not exactly two, since the cases have two or three lines. It also keeps
    // back() from being called on an empty list.
    ASSERT_GE(read.lines.size(), 2U);
    EXPECT_EQ(read.lines.back().amount, c.second);
    const Rows rows = parse_csv(c.csv).value();
    const auto sheet = guess_sheet_mapping(rows);
    ASSERT_TRUE(sheet.has_value());
    // The cash book reads a set of tabs, so the rows are wrapped as a single one. value() throws
    // if the read fails, which fails the test at this line.
    const CashBook book = read_cash_book({CashBookTab{"Cash", rows}}, *sheet, Currency{}).value();
    ASSERT_GE(book.rows.size(), 2U);
    EXPECT_EQ(book.rows.back().amount, c.second);
  }
}

// Headers that name nothing still ask the user for the columns.
TEST(StatementTables, UnguessableHeadersAskForTheColumns) {
  // The cells hold readable dates and signed amounts, so only the headers stand in the way: the
  // columns must not be guessed from their contents alone. The guess gives nothing, and the full
  // read must then fail with the mapping error and not return an empty statement.
  ReaderInput input;
  input.is_text = true;
  input.text = "Col1,Col2,Col3\n01/05/2026,x,-1000.00\n02/05/2026,y,500.00\n";
  EXPECT_FALSE(guess_mapping(parse_csv(input.text).value()).has_value());
  const auto read = generic_parse(input, Currency{}, false);
  // Checked first because error() may be read only when the result holds no value.
  ASSERT_FALSE(read.has_value());
  EXPECT_EQ(read.error().message, kInvalidMapping);
}

// Narrations that are words a Dr/Cr marker also uses are still the lines' text.
TEST(StatementTables, NarrationsOfMarkerWordsDescribeTheLines) {
  // Each narration here is a single word that the direction test accepts as a side, so the column
  // could be mistaken for a marker. In the first case nothing else looks like one; in the second a
  // real Dr/Cr column stands beside it and must be the one to set the sides, since those amounts
  // are unsigned.
  const TableCase cases[] = {
      {"deposit and withdrawal",
       "Txn Date,Narration,Amount,Balance\n01/05/2026,Withdrawal,-1000.00,9000.00\n"
       "02/05/2026,Deposit,500.00,9500.00\n",
       kRentThenSale, 1000000, 950000},
      {"beside a Dr/Cr column",
       "Txn Date,Narration,Amount,Dr/Cr\n01/05/2026,Withdrawal,1000.00,Dr\n"
       "02/05/2026,Deposit,500.00,Cr\n",
       kRentThenSale},
  };
  for (const TableCase& c : cases) {
    expect_read(c);
    // expect_read does not look at descriptions, and in the first case the signed amounts could
    // come out right with the narration column misused. The columns are therefore guessed again
    // from the same text and the description checked directly.
    const auto mapping = guess_mapping(parse_csv(c.csv).value());
    ASSERT_TRUE(mapping.has_value());
    // Columns count from zero, so 1 is Narration, just after Txn Date.
    EXPECT_EQ(mapping->description, 1U);
  }
}

}  // namespace
}  // namespace tavoro::importers
