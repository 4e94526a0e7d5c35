/*
 * Pins the text the purchase-lines writer produces and the rows the reader makes of such text. Two
 * tests look at the writer alone, one sends awkward cells through writer and reader in turn, and
 * two feed the reader hand-made text for quoting and for the size limits. Refusals are compared as
 * whole errors, code and message together, so a reworded message in the CSV code fails here too.
 */
#include "db/purchases/csv/purchase_lines_csv.hpp"

#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

namespace tavoro::db {
namespace {

using Rows = std::vector<PurchaseCsvRow>;

std::array<std::string, kPurchaseLineColumns> blank_cells() {
  return {};
}

core::EngineError csv_refusal(std::string_view message) {
  return core::EngineError{"INVALID_INPUT", std::string(message)};
}

TEST(PurchaseLinesCsv, WritesGuardedCellsAndLeavesNumbersPlain) {
  auto cells = blank_cells();
  cells[0] = "BILL-0001";
  cells[1] = "-Acme";
  cells[7] = "=SUM(A1)";
  // Columns 8, 9, 12 and 14 are listed in kPurchaseLineNumberColumns, so "-1", "-500" and "-3" go
  // out bare, while "-Acme" in column 1 gets the apostrophe.
  cells[8] = "-1";
  cells[9] = "-500";
  cells[12] = "1600";
  cells[13] = "false";
  cells[14] = "-3";
  cells[15] = "say \"hi\", then";
  cells[16] = "-branch";  // text columns keep the guard even for number-like text
  // Text already in `out` shows that the writer appends and does not start over.
  std::string out = "before\r\n";
  ASSERT_TRUE(write_purchase_lines_csv_row(out, cells));
  EXPECT_EQ(out,
            "before\r\nBILL-0001,'-Acme,,,,,,'=SUM(A1),-1,-500,,,1600,false,-3,"
            "\"say \"\"hi\"\", then\",'-branch,,,,\r\n");
  EXPECT_EQ(purchase_lines_csv_header(),
            "Document,Supplier,SupplierNumber,Date,DueDate,AccountCode,ItemKey,Description,"
            "Quantity,UnitPriceMinor,DiscountMinor,TaxClass,TaxRateBps,PriceIncludesVat,"
            "VatOverrideMinor,OverrideNote,Branch,Department,Project,Notes,AttachmentId\r\n");
}

TEST(PurchaseLinesCsv, RefusedCellLeavesTheTextAsItWas) {
  auto cells = blank_cells();
  // The oversized cell sits in the last column, so the twenty before it are acceptable; a writer
  // that appended cell by cell would leave them behind in `out`.
  cells[20] = std::string(1'048'577, 'a');
  std::string out = "kept";
  EXPECT_EQ(write_purchase_lines_csv_row(out, cells).error(),
            csv_refusal("This input is too large. Split it into smaller parts."));
  EXPECT_EQ(out, "kept");
}

TEST(PurchaseLinesCsv, WrittenRowsReadBackAsTheirCells) {
  auto cells = blank_cells();
  const std::array<std::string, 9> awkward = {"-Acme",      "=SUM(A1)",     "+254 700",
                                              "@home",      "\tindented",   "a,b",
                                              "say \"hi\"", "two\r\nlines", " spaced "};
  std::string text = purchase_lines_csv_header();
  for (const std::string& cell : awkward) {
    cells[1] = cell;
    cells[7] = cell;
    cells[8] = "-1";
    ASSERT_TRUE(write_purchase_lines_csv_row(text, cells));
  }
  const Rows rows = *read_purchase_lines_csv(text);
  // The header comes back as row 0, so awkward[i] is found in row i + 1.
  ASSERT_EQ(rows.size(), awkward.size() + 1);
  for (std::size_t i = 0; i < awkward.size(); ++i) {
    EXPECT_EQ(rows[i + 1][1], awkward[i]);
    EXPECT_EQ(rows[i + 1][7], awkward[i]);
    EXPECT_EQ(rows[i + 1][8], "-1");
    EXPECT_EQ(rows[i + 1].size(), kPurchaseLineColumns);
  }
  EXPECT_EQ(rows[0], PurchaseCsvRow(kPurchaseLineHeadings.begin(), kPurchaseLineHeadings.end()));
}

TEST(PurchaseLinesCsv, ReadsRowsAndRefusesBadQuoting) {
  struct Case {
    std::string_view text;
    Rows rows;
    std::string_view refusal;
  };
  // An empty refusal means the text must parse to `rows`. The byte-order-mark literal is split
  // before "a,b" because a and b are hex digits and would extend the \xBF escape. In the
  // apostrophe cases "'-5" loses its guard, while "'abc" and "''=x" stay whole, since what follows
  // their first apostrophe is not formula-like.
  const Case cases[] = {
      {"", {}, ""},
      {"\xEF\xBB\xBF\xEF\xBB\xBF"
       "a,b",
       {{"a", "b"}},
       ""},
      {"a,b\r\nc,d\ne,f\rg,h\r\n", {{"a", "b"}, {"c", "d"}, {"e", "f"}, {"g", "h"}}, ""},
      {"a\n\n,,,\r\n\"\"\nb", {{"a"}, {"b"}}, ""},  // rows of empty cells are dropped
      {"a,", {{"a", ""}}, ""},
      {"\"a\"\"b\",\"c,\nd\"", {{"a\"b", "c,\nd"}}, ""},
      {"'=SUM(A1),'-5,' -x,'abc,'", {{"=SUM(A1)", "-5", " -x", "'abc", "'"}}, ""},
      {"''=x", {{"''=x"}}, ""},
      {"a\"b", {}, "Check the CSV quotation marks"},
      {"\"a\"b", {}, "Check the CSV quotation marks"},
      {"\"a\" ,b", {}, "Check the CSV quotation marks"},
      {" \"a\"", {}, "Check the CSV quotation marks"},
      {"a,\"b\n", {}, "Close the quoted CSV field"},
  };
  for (const Case& c : cases) {
    const auto read = read_purchase_lines_csv(c.text);
    if (c.refusal.empty()) {
      ASSERT_TRUE(read) << c.text;
      EXPECT_EQ(*read, c.rows) << c.text;
    } else {
      ASSERT_FALSE(read) << c.text;
      EXPECT_EQ(read.error(), csv_refusal(c.refusal)) << c.text;
    }
  }
}

TEST(PurchaseLinesCsv, LimitsCountTheLastCellAndRow) {
  constexpr std::string_view kOverLimit = "The CSV has too many rows, columns or text in a cell";
  const std::string cell(4'096, 'x');
  EXPECT_TRUE(read_purchase_lines_csv(cell));
  EXPECT_EQ(read_purchase_lines_csv(cell + "x").error(), csv_refusal(kOverLimit));
  EXPECT_EQ(read_purchase_lines_csv("\"" + cell + "x\"").error(), csv_refusal(kOverLimit));

  // The leading "a" matters, as a row of nothing but empty cells would be dropped. One more comma
  // opens a 22nd cell.
  const std::string row(20, ',');  // 21 cells
  EXPECT_EQ((*read_purchase_lines_csv("a" + row))[0].size(), 21U);
  EXPECT_EQ(read_purchase_lines_csv("a" + row + ",").error(), csv_refusal(kOverLimit));

  std::string rows;
  // Exactly the limit. The blank lines added below are dropped and do not count, but a last "r"
  // without a line end does.
  for (int i = 0; i < 10'001; ++i) rows += "r\n";
  EXPECT_EQ(read_purchase_lines_csv(rows)->size(), 10'001U);
  EXPECT_EQ(read_purchase_lines_csv(rows + "\n\n").value().size(), 10'001U);
  EXPECT_EQ(read_purchase_lines_csv(rows + "r").error(), csv_refusal(kOverLimit));
}

}  // namespace
}  // namespace tavoro::db
