// A cash book's rows read by the user's mapping: the rows left out and why, the
// directions of a single amount column, the opening balance, tabs found by their
// header, and the keys a category and a header are known by.
#include "importers/cash_book.hpp"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

namespace tavoro::importers {
namespace {

// Feeds small tabs written in place through read_cash_book and checks the book that comes back:
// the rows kept, the rows left out with their numbers and reasons, the opening balance and the
// tabs passed over. Amounts go in as typed text and come out in cents, since this currency has two
// decimals: "5,000.00" is 500000. The reading tests build their mapping by hand, with columns
// counted from 0, while the last tests check the category key, the header signature and the
// guessed mapping. The tests share only this constant, so their order does not matter.
const Currency kShillings{"KES", 2, "KSh"};

// Fits rows laid out as date, details, category, amount, balance. A test that uses it must keep
// that order, as nothing here looks at the header's words.
CashBookMapping amount_mapping(CashDirection direction = CashDirection::Signed) {
  CashBookMapping m;
  m.header_row = 0;
  m.date = 0;
  m.description = 1;
  m.category = 2;
  m.amount = 3;
  m.direction = direction;
  m.balance = 4;
  return m;
}

// Leaves out the tab and the run's last row, so a run of empty rows shows by its first number
// alone. A test of where a run ends has to read `last` itself.
std::vector<std::pair<std::size_t, std::string>> skipped_of(const CashBook& book) {
  std::vector<std::pair<std::size_t, std::string>> out;
  for (const SkippedRow& row : book.skipped) {
    out.emplace_back(row.row, std::string(skip_reason_name(row.reason)));
  }
  return out;
}

TEST(CashBook, EveryRowLeftOutIsNamedByItsRowAndReason) {
  // The tab starts at sheet row 3, so rows[i] is sheet row 3 + i: the "Total" at index 13 is
  // reported as 16. The mapping's header_row stays 0 because it counts the rows held, not the
  // sheet's numbers.
  const CashBookTab tab{"Jan",
                        {
                            {"Date", "Details", "Category", "Amount", "Balance"},  // row 3
                            {"", "Balance brought forward", "", "", "10,000.00"},  // 4
                            {"02/01/2025", "Takings", "Sales", "5,000.00", "15,000.00"},
                            {"", "", "", "", ""},  // 6
                            {"03/01/2025", "Rent", "Rent", "(1,200.00)", "13,800.00"},
                            {"February 2025", "", "", "", ""},                // 8
                            {"", "Subtotal", "", "3,800.00", ""},             // 9
                            {"35/01/2025", "Airtime", "Phone", "100", ""},    // 10
                            {"05/01/2025", "Fuel", "Transport", "abc1", ""},  // 11
                            {"06/01/2025", "Note: shop closed", "", "", ""},  // 12
                            {"07/01/2025", "Total Energies", "Transport", "-2,500", ""},
                            {" DATE", "Details ", "Category", "Amount", "Balance"},  // 14
                            {"08/01/2025", "Nothing", "", "0.00", ""},               // 15
                            {"Total", "", "", "1,300.00", ""},                       // 16
                            {"", "", "", "", ""},  // trailing blank rows are no rows
                            {},
                        },
                        3};
  const auto book = read_cash_book({tab}, amount_mapping(), kShillings);
  ASSERT_TRUE(book) << book.error().message;
  // The three rows kept are sheet rows 5, 7 and 13.
  ASSERT_EQ(book->rows.size(), 3U);
  EXPECT_EQ(book->rows[0].date, "2025-01-02");
  EXPECT_EQ(book->rows[0].amount, 500000);
  EXPECT_EQ(book->rows[0].balance, 1500000);
  EXPECT_EQ(book->rows[0].category, "Sales");
  EXPECT_EQ(book->rows[0].tab, "Jan");
  // Parentheses mean money out: "(1,200.00)" is -120000, which agrees with the balance going from
  // 15,000.00 to 13,800.00.
  EXPECT_EQ(book->rows[1].amount, -120000);
  EXPECT_EQ(book->rows[2].description, "Total Energies");  // a payee, not a total
  EXPECT_EQ(book->rows[2].amount, -250000);
  // Row 14 is the header again with other case and spacing, and still counts as a heading. Row 15
  // has an amount of zero and is left out just as row 12 is, whose amount cell is empty. Rows 17
  // and 18 must not appear at all.
  const std::vector<std::pair<std::size_t, std::string>> expected = {
      {4, "opening"}, {6, "blank"},     {8, "heading"},  {9, "totals"},    {10, "date"},
      {11, "amount"}, {12, "noAmount"}, {14, "heading"}, {15, "noAmount"}, {16, "totals"}};
  EXPECT_EQ(skipped_of(*book), expected);
  // Taken from the brought-forward row on sheet row 4. It fits the first row kept: 15,000.00 less
  // 5,000.00 is 10,000.00.
  EXPECT_EQ(book->opening, 1000000);
  EXPECT_FALSE(book->sign_from_category);
}

// A row is a total by its figures, never by its words alone: dated rows of money
// narrated "Total" or "Balance" amid the others are rows; a dated total that sums the
// rows above it, or follows the tab's last row, is a total.
TEST(CashBook, RowsNarratedTotalOrBalanceAreRowsUnlessTheyAreTotals) {
  // Row 3 says "Total" but its -1,200.00 is not the 5,000.00 above it, so it is a row. Row 4 is a
  // total, since 5,000.00 - 1,200.00 = 3,800.00. Row 7 matches no sum, as the rows kept come to
  // 4,350.00, and is a total by standing last.
  const CashBookTab tab{"Jan",
                        {
                            {"Date", "Details", "Category", "Amount", "Balance"},
                            {"02/01/2025", "Takings", "Sales", "5,000.00", ""},
                            {"03/01/2025", "Total", "Fuel", "-1,200.00", ""},
                            {"03/01/2025", "Total", "", "3,800.00", ""},
                            {"04/01/2025", "Balance", "Sales", "700.00", ""},
                            {"05/01/2025", "Turnover tax", "Tax", "-150.00", ""},
                            {"31/01/2025", "Total", "", "9,999.00", ""},
                        },
                        1};
  const auto book = read_cash_book({tab}, amount_mapping(), kShillings);
  ASSERT_TRUE(book) << book.error().message;
  std::vector<std::pair<std::string, std::int64_t>> rows;
  for (const CashBookRow& row : book->rows) rows.emplace_back(row.description, row.amount);
  const std::vector<std::pair<std::string, std::int64_t>> expected = {
      {"Takings", 500000}, {"Total", -120000}, {"Balance", 70000}, {"Turnover tax", -15000}};
  EXPECT_EQ(rows, expected);
  // Both totals carry a valid date and an amount, so neither could have been left out for want of
  // one.
  const std::vector<std::pair<std::size_t, std::string>> skipped = {{4, "totals"}, {7, "totals"}};
  EXPECT_EQ(skipped_of(*book), skipped);
}

TEST(CashBook, ASingleAmountColumnTakesTheChosenDirection) {
  // One amount is typed with a minus and one without, so each direction is seen both on a sign
  // that agrees with it and on one that does not.
  const Rows rows = {{"Date", "Details", "Category", "Amount", "Balance"},
                     {"1/2/2025", "Stock", "Purchases", "-300", ""},
                     {"2/2/2025", "Cash sale", "Sales", "450.50", ""}};
  struct Case {
    CashDirection direction;
    std::int64_t first;
    std::int64_t second;
  };
  // Out and In set the sign whatever the cell says: under Out, "450.50" becomes -45050, and "-300"
  // stays -30000 and is not turned into money in. Under In both come out positive.
  const Case cases[] = {{CashDirection::Signed, -30000, 45050},
                        {CashDirection::Out, -30000, -45050},
                        {CashDirection::In, 30000, 45050},
                        {CashDirection::Category, 30000, 45050}};
  for (const Case& c : cases) {
    SCOPED_TRACE(cash_direction_name(c.direction));
    const auto book = read_cash_book({{"Book", rows, 1}}, amount_mapping(c.direction), kShillings);
    ASSERT_TRUE(book) << book.error().message;
    ASSERT_EQ(book->rows.size(), 2U);
    EXPECT_EQ(book->rows[0].amount, c.first);
    EXPECT_EQ(book->rows[1].amount, c.second);
    // In and Category give the same amounts for these rows. This flag is what tells a caller that
    // the signs are still to be decided.
    EXPECT_EQ(book->sign_from_category, c.direction == CashDirection::Category);
  }
}

TEST(CashBook, MoneyInAndOutColumnsAndTheDescriptionsFallback) {
  // No description column is mapped, which is allowed because the category and the counterparty
  // can say what a row was. header_row keeps its default of 0.
  CashBookMapping m;
  m.date = 0;
  m.category = 1;
  m.counterparty = 2;
  m.money_in = 3;
  m.money_out = 4;
  m.reference = 5;
  const Rows rows = {{"Date", "Category", "Paid to", "In", "Out", "Ref"},
                     {"03-Feb-2025", "Sales", "", "1,000", "", "R1"},
                     {"04-Feb-2025", "", "Kamau", "-", "(250.00)", ""},
                     {"05-Feb-2025", "", "", "", "", ""}};
  const auto book = read_cash_book({{"Cash", rows, 1}}, m, kShillings);
  ASSERT_TRUE(book) << book.error().message;
  ASSERT_EQ(book->rows.size(), 2U);
  // Each row's description comes from whichever of the two cells is filled: "Sales" from the
  // category here, "Kamau" from the counterparty in the next row.
  EXPECT_EQ(book->rows[0].description, "Sales");
  EXPECT_EQ(book->rows[0].amount, 100000);
  EXPECT_EQ(book->rows[0].reference, "R1");
  EXPECT_EQ(book->rows[1].description, "Kamau");
  EXPECT_EQ(book->rows[1].counterparty, "Kamau");
  // The "-" in the In cell counts as no amount. "(250.00)" in the Out column is money out once,
  // -25000: the parentheses do not turn it back into money in.
  EXPECT_EQ(book->rows[1].amount, -25000);
  EXPECT_FALSE(book->rows[1].category);
  EXPECT_FALSE(book->rows[1].reference);
  ASSERT_EQ(book->skipped.size(), 1U);
  // The last row has a date, so it is not blank; it is left out because both money cells are
  // empty.
  EXPECT_EQ(book->skipped[0].reason, SkipReason::NoAmount);
}

// The columns a person chose are read as chosen. Where the running balance moves
// against the chosen sides on every row, the book says so, for the import to ask,
// and is still read as mapped. A balance that agrees, or breaks, or is absent,
// asks nothing.
TEST(CashBook, AMappingTheBalanceRunsAgainstIsAskedNotTurned) {
  // The balance shows debit as money in: 1,000 + 500 = 1,500, then 1,500 - 200 = 1,300.
  const Rows ledger = {{"Date", "Particulars", "Debit", "Credit", "Balance"},
                       {"01/03/2025", "Balance b/f", "", "", "1,000.00"},
                       {"02/03/2025", "Cash sales", "500.00", "", "1,500.00"},
                       {"03/03/2025", "Rent", "", "200.00", "1,300.00"}};
  // With no opening row, the one step between two balances is 1500 to 1300, a fall of 200 on the
  // row marked Cr.
  const Rows marked = {{"Date", "Particulars", "Amount", "Dr/Cr", "Balance"},
                       {"02/03/2025", "Cash sales", "500.00", "Dr", "1500.00"},
                       {"03/03/2025", "Rent", "200.00", "Cr", "1300.00"}};
  Rows broken = ledger;
  // The balance now falls by 250 on a row of 200, which fits neither way round, so it no longer
  // runs against the sides on every row.
  broken[3][4] = "1,250.00";
  Rows unbalanced = ledger;
  // Drops the last cell, Balance, from the header as well as the body. The mapping used with these
  // rows must then leave `balance` unset, hence the third argument of `split`.
  for (Row& row : unbalanced) row.pop_back();
  // Takes the column of money in first, then that of money out. Debit is column 2 and credit
  // column 3, so split(2, 3, ...) reads debit as money in and split(3, 2, ...) as money out.
  const auto split = [](std::size_t in, std::size_t out, bool balance) {
    CashBookMapping m;
    m.date = 0;
    m.description = 1;
    m.money_in = in;
    m.money_out = out;
    if (balance) m.balance = 4;
    return m;
  };
  CashBookMapping by_marker;
  by_marker.date = 0;
  by_marker.description = 1;
  by_marker.amount = 2;
  by_marker.marker = 3;
  by_marker.balance = 4;
  CashBookMapping marker_bank_way = by_marker;
  marker_bank_way.marker_dr_out = true;
  // `rows` is a reference, so the tables above must outlive the cases; several cases read the same
  // table under different mappings.
  const struct {
    const char* name;
    const Rows& rows;
    CashBookMapping mapping;
    std::vector<std::int64_t> amounts;
    bool asked;
  } cases[] = {
      {"Debit in, as the balance runs", ledger, split(2, 3, true), {50000, -20000}, false},
      {"Debit out, the balance against it", ledger, split(3, 2, true), {-50000, 20000}, true},
      {"Debit out, a balance that breaks", broken, split(3, 2, true), {-50000, 20000}, false},
      {"Debit out, no balance", unbalanced, split(3, 2, false), {-50000, 20000}, false},
      {"Dr in, as the balance runs", marked, by_marker, {50000, -20000}, false},
      {"Dr out, the balance against it", marked, marker_bank_way, {-50000, 20000}, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const auto book = read_cash_book({{"Cash", c.rows, 1}}, c.mapping, kShillings);
    ASSERT_TRUE(book) << book.error().message;
    std::vector<std::int64_t> amounts;
    for (const CashBookRow& row : book->rows) amounts.push_back(row.amount);
    // The amounts follow the mapping even in the cases that are asked about: debit mapped as out
    // stays -50000 although the balance rises by 500.
    EXPECT_EQ(amounts, c.amounts);
    EXPECT_EQ(book->sides_against_balance, c.asked);
    // The JSON carries this member only when it is true, so a reader must take its absence as
    // nothing to ask.
    EXPECT_EQ(to_json(*book).contains("sidesAgainstBalance"), c.asked);
  }
}

TEST(CashBook, DatesAsPeopleTypeThem) {
  CashBookMapping m;
  m.date = 0;
  m.description = 1;
  m.amount = 2;
  // No date here settles the order of day and month, so "3/2/2025" is read by the default order as
  // 3 February. The descriptions are single letters that name the failing row in the check below.
  const Rows rows = {{"Date", "Details", "Amount"},
                     {"3/2/2025", "a", "1"},
                     {"03-Feb-2025", "b", "1"},
                     {"45691", "c", "1"},  // the spreadsheet's day number of 2025-02-03
                     {"45691.5", "d", "1"},
                     {"2025-02-03", "e", "1"},
                     {"3 February 2025", "f", "1"},
                     {"3rd Feb 2025", "i", "1"},
                     {"3rd February 2025", "j", "1"},
                     {"3rd Feb, 2025", "k", "1"},
                     {"February 3rd, 2025", "l", "1"},
                     {"12345678", "g", "1"},
                     {"999", "h", "1"},
                     {"3th Feb 2025", "m", "1"},
                     {"3 rd Feb 2025", "n", "1"}};
  const auto book = read_cash_book({{"Book", rows, 1}}, m, kShillings);
  ASSERT_TRUE(book) << book.error().message;
  ASSERT_EQ(book->rows.size(), 10U);
  // The fraction in "45691.5" is a time of day and does not move the date.
  for (const CashBookRow& row : book->rows) EXPECT_EQ(row.date, "2025-02-03") << row.description;
  // An ordinal needs its own ending, written on the number.
  ASSERT_EQ(book->skipped.size(), 4U);
  // The rows left out are g, h, m and n: two plain numbers not taken as dates, then a wrong
  // ordinal ending and an ending set apart from its number.
  for (const SkippedRow& row : book->skipped) EXPECT_EQ(row.reason, SkipReason::Date);
  // The second row left out is "999", at index 12 of a tab that starts at 1, hence row 13.
  EXPECT_EQ(book->skipped[1].row, 13U);

  // Day-month dates are read in one order for all the tabs: a 13 in any of
  // them settles it; the options' order wins over the dates.
  const CashBookTab first{"Jan", {{"Date", "Details", "Amount"}, {"3/2/2025", "x", "1"}}, 1};
  const CashBookTab second{"Feb", {{"Date", "Details", "Amount"}, {"2/13/2025", "y", "1"}}, 1};
  // "2/13/2025" can only be month first, and it settles the other tab too: Jan's "3/2/2025"
  // becomes 2 March.
  const auto settled = read_cash_book({first, second}, m, kShillings);
  ASSERT_TRUE(settled);
  ASSERT_EQ(settled->rows.size(), 2U);
  EXPECT_EQ(settled->rows[0].date, "2025-03-02");
  CashBookOptions options;
  options.date_order = DateOrder::DayMonthYear;
  const auto told = read_cash_book({first, second}, m, kShillings, options);
  ASSERT_TRUE(told);
  // With day first imposed, "2/13/2025" would need a thirteenth month, so Feb's row is dropped
  // rather than read the other way. Jan's date turns back into 3 February.
  ASSERT_EQ(told->rows.size(), 1U);
  EXPECT_EQ(told->rows[0].date, "2025-02-03");
}

// Empty rows, whether the file holds them or leaves them out, are one entry however
// many they are, and every row keeps the sheet's number.
TEST(CashBook, EmptyRowsAreOneRunWhetherHeldOrLeftOut) {
  CashBookMapping m;
  m.date = 0;
  m.description = 1;
  m.amount = 2;
  // The last list gives one sheet number for each row held and must rise. Row 2 is missing from
  // the tab, row 4 is held but empty, and rows 5 to 8 and 10 to 1048575 are missing.
  const CashBookTab tab{"Cash",
                        {{"Date", "Details", "Amount"},
                         {"02/01/2025", "Takings", "500"},
                         {"", ""},
                         {"Total", "", "500"},
                         {"31/12/2025", "Rent", "-200"}},
                        1,
                        {1, 3, 4, 9, 1'048'576}};
  const auto book = read_cash_book({tab}, m, kShillings);
  ASSERT_TRUE(book) << book.error().message;
  ASSERT_EQ(book->rows.size(), 2U);
  EXPECT_EQ(book->rows[1].date, "2025-12-31");
  // Writes an entry as first-last and reason; a last of 0 means the row stands alone, as in "2-0
  // blank".
  const auto entry = [](const SkippedRow& row) {
    return std::to_string(row.row) + "-" + std::to_string(row.last) + " " +
           std::string(skip_reason_name(row.reason));
  };
  std::vector<std::string> skipped;
  for (const SkippedRow& row : book->skipped) skipped.push_back(entry(row));
  // The empty row held at 4 and the missing rows 5 to 8 join into one run, "4-8". The total on row
  // 9 ends it, and the gap up to the rent on row 1048576 is a single entry.
  EXPECT_EQ(skipped,
            (std::vector<std::string>{"2-0 blank", "4-8 blank", "9-0 totals", "10-1048575 blank"}));
  EXPECT_EQ(to_json(*book)["skipped"][1],
            core::Json::parse(R"({"row":4,"tab":"Cash","reason":"blank","last":8})"));
}

TEST(CashBook, TabsFindTheirOwnHeaderAndOthersAreNamed) {
  // header_row 1 is an index into Jan, the first tab, which the mapping belongs to when the
  // options name no main tab.
  CashBookMapping m;
  m.header_row = 1;
  m.date = 0;
  m.description = 1;
  m.amount = 2;
  m.balance = 3;
  const CashBookTab jan{"Jan",
                        {{"January cash book"},
                         {"Date", "Details", "Amount", "Balance"},
                         {"2/1/2025", "Sale", "100", "600"}},
                        1};
  const CashBookTab notes{"Notes", {{"Remember to bank the takings"}}, 1};
  // The header is on the third row here, not the second as in Jan, and differs in case and spaces,
  // so it has to be found by its normalised cells rather than by position.
  const CashBookTab feb{"Feb",
                        {{"February"},
                         {""},
                         {"  DATE ", "details", "Amount", "Balance  "},
                         {"", "Balance b/f", "", "600"},
                         {"3/2/2025", "Sale", "50", "650"}},
                        1};
  const auto book = read_cash_book({jan, notes, feb}, m, kShillings);
  ASSERT_TRUE(book) << book.error().message;
  ASSERT_EQ(book->rows.size(), 2U);
  EXPECT_EQ(book->rows[1].tab, "Feb");
  // A tab where the header is not found is no error: the other tabs are read and this one is only
  // named.
  EXPECT_EQ(book->other_layout, std::vector<std::string>{"Notes"});
  // The first tab's opening: its first balance less its amount. Feb's brought
  // forward row is left out, and opens nothing.
  EXPECT_EQ(book->opening, 50000);
  // Jan adds nothing to the list: the title above its header is not reported as a row left out,
  // and neither are the two rows above Feb's header.
  ASSERT_EQ(book->skipped.size(), 1U);
  EXPECT_EQ(book->skipped[0].tab, "Feb");
  EXPECT_EQ(book->skipped[0].row, 4U);
  EXPECT_EQ(book->skipped[0].reason, SkipReason::Opening);

  // The mapping made on Feb, whose header is on its third row.
  CashBookOptions options;
  options.main_tab = "Feb";
  // The index now counts Feb's rows, and Jan's header is the one that has to be searched for,
  // although Jan still comes first in the list.
  m.header_row = 2;
  const auto by_feb = read_cash_book({jan, feb}, m, kShillings, options);
  ASSERT_TRUE(by_feb);
  EXPECT_EQ(by_feb->rows.size(), 2U);
  EXPECT_TRUE(by_feb->other_layout.empty());
  options.main_tab = "Mar";
  // A main tab that is not among the tabs is a failure; the first tab is not used in its place.
  EXPECT_FALSE(read_cash_book({jan, feb}, m, kShillings, options));
}

TEST(CashBook, TheOpeningBalanceBeforeTheFirstRow) {
  CashBookMapping m;
  m.date = 0;
  m.description = 1;
  m.money_in = 2;
  m.money_out = 3;
  m.balance = 4;
  const Rows header = {{"Date", "Details", "In", "Out", "Balance"}};
  // Puts the body under the common header and returns the opening found. A failed read is noted
  // with EXPECT_TRUE, since ASSERT_TRUE can only be used in a function that returns void; the
  // conditional then keeps the failed result from being read.
  const auto opening_of = [&](Rows body) {
    Rows rows = header;
    rows.insert(rows.end(), body.begin(), body.end());
    const auto book = read_cash_book({{"Cash", rows, 1}}, m, kShillings);
    EXPECT_TRUE(book);
    return book ? book->opening : std::nullopt;
  };
  // The opening stands in the In column with no balance beside it, yet it is taken as the opening
  // and not as a receipt of 2,000.
  EXPECT_EQ(opening_of({{"1/1/2025", "Opening balance", "2,000", "", ""},
                        {"2/1/2025", "Sale", "500", "", "2,500"}}),
            200000);
  // "Start" does not name an opening. A first row with a balance and no money serves as one.
  EXPECT_EQ(opening_of(
                {{"1/1/2025", "Start", "", "", "3,000"}, {"2/1/2025", "Sale", "500", "", "3,500"}}),
            300000);
  // With no opening row, the first row's amount is taken off its balance: 1,300 - (-700) = 2,000.
  EXPECT_EQ(opening_of({{"2/1/2025", "Rent", "", "700", "1,300"}}), 200000);
  // Without a balance to work back from, the opening is unset rather than zero.
  EXPECT_EQ(opening_of({{"2/1/2025", "Rent", "", "700", ""}}), std::nullopt);
}

TEST(CashBook, MappingsThePartRefuses) {
  // A header with no rows below it is enough, since the mapping is what is tested; `good` reads
  // this as a book without failing.
  const Rows rows = {{"Date", "Details", "Category", "Amount", "In", "Out"}};
  // Compares the message too, so a read that fails for another reason does not count as a refused
  // mapping.
  const auto refused = [&](CashBookMapping m) {
    const auto book = read_cash_book({{"Book", rows, 1}}, m, kShillings);
    return !book && book.error().message == kInvalidMapping;
  };
  // Each mapping below is a copy of this one with a single rule broken, so a refusal can be put
  // down to that rule.
  CashBookMapping good;
  good.date = 0;
  good.description = 1;
  good.amount = 3;
  EXPECT_FALSE(refused(good));
  // Refused for giving amounts in two ways, one amount column and the pair of money columns.
  CashBookMapping both = good;
  both.money_in = 4;
  both.money_out = 5;
  EXPECT_TRUE(refused(both));
  // Money in without money out is no complete way of giving amounts.
  CashBookMapping half = good;
  half.amount.reset();
  half.money_in = 4;
  EXPECT_TRUE(refused(half));
  CashBookMapping none = good;
  none.amount.reset();
  EXPECT_TRUE(refused(none));
  // Without a description, category or counterparty column nothing says what a row was.
  CashBookMapping what = good;
  what.description.reset();
  EXPECT_TRUE(refused(what));
  // Column 1 is already the description.
  CashBookMapping twice = good;
  twice.category = 1;
  EXPECT_TRUE(refused(twice));
  CashBookMapping decides = good;
  decides.direction = CashDirection::Category;
  EXPECT_TRUE(refused(decides));
  // The same direction is accepted once column 2 holds the category.
  decides.category = 2;
  EXPECT_FALSE(refused(decides));
  // The tab holds one row, so index 1 points past its end.
  CashBookMapping beyond = good;
  beyond.header_row = 1;
  EXPECT_TRUE(refused(beyond));
  // No tabs at all fails as well, even with a valid mapping; only the failure is checked here, not
  // its message.
  EXPECT_FALSE(read_cash_book({}, good, kShillings));
}

TEST(CashBook, CategoryKeysAndHeaderSignatures) {
  // "Rent & Rates" and "RENT/RATES" must give one key, or the two spellings would stand as two
  // groups.
  EXPECT_EQ(category_key("  Rent & Rates "), "rent rates");
  EXPECT_EQ(category_key("RENT/RATES"), "rent rates");
  EXPECT_EQ(category_key("M-Pesa  charges."), "m pesa charges");
  // Lower-casing reaches past ASCII: the accented capital becomes its small letter and is kept as
  // a letter, not turned into a space.
  EXPECT_EQ(category_key("Caf\u00c9 2"), "caf\u00e9 2");
  EXPECT_EQ(category_key(" -- "), "");
  EXPECT_EQ(header_signature({" Date ", "Paid   To", "AMOUNT", "", ""}), "date|paid to|amount");
  // An empty cell between two others keeps its place, because a mapping refers to columns by
  // position; only the empty cells at the end are dropped.
  EXPECT_EQ(header_signature({"Date", "", "Amount"}), "date||amount");
  EXPECT_EQ(header_signature({}), "");
}

TEST(CashBook, AGuessedMappingNamesTheCategoryAndWhoWasPaid) {
  const Rows rows = {{"Kamau shop cash book"},
                     {"Date", "Details", "Paid to", "Category", "Money in", "Money out"},
                     {"02/01/2025", "Shop takings", "", "Sales", "5,000", ""},
                     {"03/01/2025", "January rent", "Otieno", "Rent", "", "1,200"}};
  const auto guessed = guess_sheet_mapping(rows);
  ASSERT_TRUE(guessed);
  // The header is found below the title, at index 1. "Paid to" is taken as the counterparty and
  // not as a money column, and no direction is written since there is no single amount column.
  EXPECT_EQ(to_json(*guessed), core::Json::parse(R"({"headerRow":1,"date":0,"description":1,
      "moneyIn":4,"moneyOut":5,"category":3,"counterparty":2})"));

  const auto by_category = guess_sheet_mapping({{"Date", "Category", "Amount"},
                                                {"02/01/2025", "Shop takings", "5,000"},
                                                {"03/01/2025", "Rent", "-1,200"}});
  ASSERT_TRUE(by_category);
  // With no details column the description stays unset and the category alone says what a row was,
  // which read_cash_book accepts.
  EXPECT_FALSE(by_category->description);
  EXPECT_EQ(by_category->category, 1U);
  EXPECT_EQ(by_category->direction, CashDirection::Signed);
  // Neither a date nor an amount column can be found, so there is no guess at all.
  EXPECT_FALSE(guess_sheet_mapping({{"Name", "Phone"}, {"Kamau", "0722"}}));

  // The commonest cash book headers: receipts are money in and payments money out.
  for (const Row& header : {Row{"Date", "Particulars", "Category", "Receipts", "Payments"},
                            Row{"Date", "Details", "Category", "Cash in", "Cash out"}}) {
    const auto common = guess_sheet_mapping({header,
                                             {"02/01/2025", "Shop takings", "Sales", "5,000", ""},
                                             {"03/01/2025", "January rent", "Rent", "", "1,200"}});
    ASSERT_TRUE(common) << header[1];
    EXPECT_EQ(to_json(*common), core::Json::parse(R"({"headerRow":0,"date":0,"description":1,
        "moneyIn":3,"moneyOut":4,"category":2})"))
        << header[1];
  }
  const auto receipt_number = guess_sheet_mapping(
      {{"Date", "Receipt No.", "Details", "Amount"}, {"02/01/2025", "R-001", "Takings", "5,000"}});
  ASSERT_TRUE(receipt_number);
  // "Receipt No." is read as a reference, although "Receipts" on its own is money in.
  EXPECT_EQ(receipt_number->reference, 1U);

  // Dates saved without their date format are the sheet's day numbers; an amount of
  // five digits beside them stays an amount.
  const auto day_numbers = guess_sheet_mapping({{"Date", "Details", "Amount"},
                                                {"45659", "Shop takings", "12000"},
                                                {"45660", "Rent", "-12000"}});
  ASSERT_TRUE(day_numbers);
  // 45659 is the day number of 2025-01-02. Column 0 is recognised as the date from such plain
  // numbers, while 12000 in column 2 remains the amount.
  EXPECT_EQ(to_json(*day_numbers),
            core::Json::parse(
                R"({"headerRow":0,"date":0,"description":1,"amount":2,"direction":"signed"})"));
}

}  // namespace
}  // namespace tavoro::importers
