// Cash books and monthly summaries as people make them, read whole: a workbook
// of two monthly tabs and a summary tab saved as .xlsx by LibreOffice, a one-tab
// .xls, a semicolon CSV with a byte-order mark, and a summary of months across
// and categories down (tests/fixtures/cashbooks). The workbooks were written as
// flat ODS and saved with `soffice --headless --convert-to xlsx` (or xls), so
// their rows are as LibreOffice writes them: empty rows left out of the file,
// dates as day numbers with a date format, money as numbers with a
// "#,##0.00;(#,##0.00)" format, and a day number without any format.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <sstream>

#include "core/testing/source_dir.hpp"
#include "importers/cash_book.hpp"
#include "importers/testing/summary_lines.hpp"

namespace tavoro::importers {
namespace {

const Currency kShilling{"KES", 2, "KSh"};

std::vector<std::uint8_t> fixture_bytes(const std::string& name) {
  std::ifstream in(std::string(test_paths::source_dir()) + "/tests/fixtures/cashbooks/" + name,
                   std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// A workbook's sheets, or a CSV file as one tab named after the file.
std::vector<CashBookTab> fixture_tabs(const std::string& name) {
  const std::vector<std::uint8_t> bytes = fixture_bytes(name);
  EXPECT_FALSE(bytes.empty()) << name;
  std::vector<CashBookTab> tabs;
  if (name.ends_with(".csv")) {
    tabs.push_back(
        {name.substr(0, name.size() - 4),
         parse_csv(std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()))
             .value(),
         1});
    return tabs;
  }
  auto sheets = read_spreadsheet(bytes);
  EXPECT_TRUE(sheets) << name;
  if (!sheets) return tabs;
  for (Sheet& sheet : *sheets) {
    tabs.push_back({sheet.name, std::move(sheet.rows), 1, std::move(sheet.row_numbers)});
  }
  return tabs;
}

std::vector<std::string> file_rows(const CashBook& book) {
  std::vector<std::string> out;
  for (const CashBookRow& row : book.rows) {
    out.push_back(row.tab + " " + row.date + " " + row.description + " " +
                  std::to_string(row.amount) + " " + row.category.value_or("-") + " " +
                  (row.balance ? std::to_string(*row.balance) : "-"));
  }
  return out;
}

std::vector<std::string> file_skipped(const CashBook& book) {
  std::vector<std::string> out;
  for (const SkippedRow& row : book.skipped) {
    out.push_back(row.tab + " " + std::to_string(row.row) + " " +
                  std::string(skip_reason_name(row.reason)));
  }
  return out;
}

CashBookMapping file_mapping(std::size_t header, std::size_t date, std::optional<std::size_t> what,
                             std::optional<std::size_t> category) {
  CashBookMapping m;
  m.header_row = header;
  m.date = date;
  m.description = what;
  m.category = category;
  return m;
}

struct CashFileCase {
  std::string file;
  CashBookMapping mapping;
  std::vector<std::string> rows;
  std::vector<std::string> skipped;
  std::optional<std::int64_t> opening;
  std::vector<std::string> other_layout;
};

std::vector<CashFileCase> file_cases() {
  std::vector<CashFileCase> cases;

  // Two monthly tabs of one layout, headers on different rows, and a summary tab. The
  // workbook leaves its empty rows out: Jan's header, on row 4, is its third row held.
  CashBookMapping months = file_mapping(2, 0, 1, 2);
  months.money_in = 3;
  months.money_out = 4;
  months.balance = 5;
  cases.push_back({"two-months.xlsx",
                   months,
                   {"Jan 2025-01-02 Shop takings 1250000 Sales 2750000",
                    "Jan 2025-01-03 Rent for January -800000 Rent 1950000",
                    "Jan 2025-01-06 Airtime -50000 Phone 1900000",
                    "Jan 2025-01-07 Mandazi flour -120000 Stock 1780000",
                    "Feb 2025-02-01 Shop takings 1400000 Sales 3180000",
                    "Feb 2025-02-03 Electricity token -230050 Power 2949950",
                    "Feb 2025-02-10 Owner took cash -500000 - 2449950"},
                   {"Jan 5 opening", "Jan 8 blank", "Jan 11 totals", "Feb 5 heading",
                    "Feb 7 noAmount", "Feb 8 totals"},
                   1500000,
                   {"Summary"}});

  // One signed amount column, "(1,200.00)" shown for money out, a bare day number.
  CashBookMapping poultry = file_mapping(0, 0, 1, 3);
  poultry.amount = 2;
  cases.push_back({"poultry.xls",
                   poultry,
                   {"Sheet1 2025-03-01 Sold eggs 150000 Sales -",
                    "Sheet1 2025-03-02 Chicken feed -120000 Feed -",
                    "Sheet1 2025-03-03 Vet visit -250000 Vet -"},
                   {"Sheet1 5 amount", "Sheet1 6 blank", "Sheet1 7 totals"},
                   std::nullopt,
                   {}});
  // The same with the category deciding: the amounts without their sign.
  CashFileCase by_category = cases.back();
  by_category.mapping.direction = CashDirection::Category;
  by_category.rows[1] = "Sheet1 2025-03-02 Chicken feed 120000 Feed -";
  by_category.rows[2] = "Sheet1 2025-03-03 Vet visit 250000 Vet -";
  cases.push_back(std::move(by_category));

  // A byte-order mark, semicolons, "3/2/2025", "03-Feb-2025" and a day number.
  CashBookMapping csv = file_mapping(0, 0, 1, std::nullopt);
  csv.counterparty = 2;
  csv.amount = 3;
  csv.balance = 4;
  cases.push_back({"semicolons-bom.csv",
                   csv,
                   {"semicolons-bom 2025-02-03 Cash sales 125000 - 625000",
                    "semicolons-bom 2025-02-03 Boda fare -20000 - 605000",
                    "semicolons-bom 2025-02-03 Sugar -120000 - 485000",
                    "semicolons-bom 2025-02-04 Bank deposit -300000 - 185000"},
                   {"semicolons-bom 2 opening", "semicolons-bom 6 blank", "semicolons-bom 8 date",
                    "semicolons-bom 9 amount", "semicolons-bom 10 totals"},
                   500000,
                   {}});
  return cases;
}

TEST(CashBookFiles, EachFileReadsToItsRowsAndItsRowsLeftOut) {
  for (const CashFileCase& c : file_cases()) {
    SCOPED_TRACE(c.file + " " + std::string(cash_direction_name(c.mapping.direction)));
    const std::vector<CashBookTab> tabs = fixture_tabs(c.file);
    const auto book = read_cash_book(tabs, c.mapping, kShilling);
    ASSERT_TRUE(book) << book.error().message;
    EXPECT_EQ(file_rows(*book), c.rows);
    EXPECT_EQ(file_skipped(*book), c.skipped);
    EXPECT_EQ(book->opening, c.opening);
    EXPECT_EQ(book->other_layout, c.other_layout);
  }
}

TEST(CashBookFiles, TheCounterpartyOfTheCsvAndItsGuessedMapping) {
  const std::vector<CashBookTab> tabs = fixture_tabs("semicolons-bom.csv");
  ASSERT_EQ(tabs.size(), 1U);
  const auto guessed = guess_sheet_mapping(tabs[0].rows);
  ASSERT_TRUE(guessed);
  EXPECT_EQ(to_json(*guessed),
            core::Json::parse(R"({"headerRow":0,"date":0,"description":1,"amount":3,
                "direction":"signed","balance":4,"counterparty":2})"));
  const auto book = read_cash_book(tabs, *guessed, kShilling);
  ASSERT_TRUE(book);
  ASSERT_GE(book->rows.size(), 2U);
  EXPECT_EQ(book->rows[1].counterparty, "Otieno");
  EXPECT_FALSE(book->rows[0].counterparty);

  // The workbook's guess is made on its first tab, whose header is on row 4 (its
  // third row held).
  const auto workbook = guess_sheet_mapping(fixture_tabs("two-months.xlsx")[0].rows);
  ASSERT_TRUE(workbook);
  EXPECT_EQ(to_json(*workbook),
            core::Json::parse(R"({"headerRow":2,"date":0,"description":1,"moneyIn":3,
                "moneyOut":4,"balance":5,"category":2})"));
}

TEST(CashBookFiles, SummariesOfMonthsAcrossAndCategoriesDown) {
  const std::vector<CashBookTab> salon = fixture_tabs("salon-summary.xlsx");
  ASSERT_EQ(salon.size(), 1U);
  const auto summary = read_monthly_summary(salon[0].rows, kShilling);
  ASSERT_TRUE(summary);
  EXPECT_EQ(summary->layout, "categoryRows");
  const std::vector<std::string> expected = {
      "2025-01 Hair 4200000 in",      "2025-02 Hair 3900000 in",    "2025-03 Hair 4550000 in",
      "2025-01 Nails 800000 in",      "2025-02 Nails 950000 in",    "2025-03 Nails 700000 in",
      "2025-01 Rent 1500000 out",     "2025-02 Rent 1500000 out",   "2025-03 Rent 1500000 out",
      "2025-01 Products 1200000 out", "2025-03 Products 980075 out"};
  EXPECT_EQ(summary_lines(*summary), expected);
  EXPECT_TRUE(summary->issues.empty());

  // The workbook's summary tab, months written without their year under a title
  // that gives it; its cash book tabs are no summary.
  const std::vector<CashBookTab> workbook = fixture_tabs("two-months.xlsx");
  ASSERT_EQ(workbook.size(), 3U);
  const auto tab = read_monthly_summary(workbook[2].rows, kShilling);
  ASSERT_TRUE(tab);
  EXPECT_EQ(summary_lines(*tab),
            (std::vector<std::string>{"2025-01 Sales 1250000 -", "2025-02 Sales 1400000 -",
                                      "2025-01 Rent -800000 -"}));
  EXPECT_FALSE(read_monthly_summary(workbook[0].rows, kShilling));
  EXPECT_FALSE(read_monthly_summary(workbook[1].rows, kShilling));
  EXPECT_FALSE(read_monthly_summary(fixture_tabs("poultry.xls")[0].rows, kShilling));
  EXPECT_FALSE(read_monthly_summary(fixture_tabs("semicolons-bom.csv")[0].rows, kShilling));
}

}  // namespace
}  // namespace tavoro::importers
