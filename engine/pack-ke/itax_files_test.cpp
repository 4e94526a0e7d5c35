/*
 * Pins the text the tax file builders produce, byte for byte: column headers, date and amount
 * forms, the split of sales into two sections, and the guard against spreadsheet formulas. Most
 * tests feed rows, often made by `sale`, to a builder and compare the result with literals that
 * include the quotes and CRLF ends. The boolean passed to the row builders decides whether the
 * header line is written. Failures come back as errors in the result, and the tests check either
 * their code or their exact message. The worksheet builder takes one struct instead of rows and is
 * tested last.
 */
#include "pack-ke/itax_files.hpp"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

namespace tavoro::pack_ke {
namespace {

// The literals use the raw string delimiter c because a heading such as "Taxable Value (Ksh)" ends
// in a bracket and a quote, which would close a plain raw string early. The CRLF sits in an
// ordinary literal, since a raw one would keep the backslashes.
const std::string kSalesHeader =
    R"c("PIN of Purchaser","Name of Purchaser","ETR Serial Number","Invoice Date",)c"
    R"c("Invoice Number","Description of Goods/Services","Taxable Value (Ksh)",)c"
    R"c("Amount of VAT (Ksh) (Taxable Value*16%)","Relevant Invoice Number",)c"
    R"c("Relevant Invoice Date")c"
    "\r\n";

// The VAT heading here has spaces around the asterisk and the sales heading has none. The
// comparison is by byte, so the two must not be made alike.
const std::string kPurchasesHeader =
    R"c("Type of Purchase","PIN of Supplier","Name of Supplier","Invoice Date",)c"
    R"c("Invoice Number","Description of Goods/Services","Custom Entry Number",)c"
    R"c("Taxable Value (Ksh)","Amount of VAT (Ksh) (Taxable Value * 16%)",)c"
    R"c("Relevant Invoice Number","Relevant Invoice Date")c"
    "\r\n";

const std::string kEtimsHeader =
    R"c("PIN of Supplier","Name of Supplier","Invoice Date","Invoice Number",)c"
    R"c("Description of Goods/Services","Amount (Ksh)")c"
    "\r\n";

// The VAT is worked out from the rate, so a row's figures agree: 250,000 cents at 800 basis points
// gives 20,000, shown as 200.00. The rate is also stored on the row, because the section is chosen
// by it. `value()` throws if the rate cannot be applied, which ends the test at once.
VatSaleRow sale(std::string name, std::int64_t rate_bps, core::Amount taxable) {
  VatSaleRow row;
  row.customer_pin = "P051234567X";
  row.customer_name = std::move(name);
  row.invoice_date = "2026-03-05";
  row.invoice_number = "INV-7";
  row.taxable = taxable;
  row.vat = core::apply_rate_bps(taxable, rate_bps).value();
  row.rate_bps = rate_bps;
  return row;
}

TEST(ItaxFiles, HeadersAreKrasTemplatesByteForByte) {
  // No rows is a valid input: both sections still come out, holding just the header.
  const auto sales = build_vat_sales_files({}, true);
  ASSERT_TRUE(sales) << sales.error().message;
  EXPECT_EQ(sales->section_b, kSalesHeader);
  EXPECT_EQ(sales->section_d, kSalesHeader);
  EXPECT_EQ(sales->count_b + sales->count_d, 0u);
  EXPECT_EQ(build_vat_purchases_file({}, true).value(), kPurchasesHeader);
  EXPECT_EQ(build_etims_purchases_list({}, true).value(), kEtimsHeader);
  // The column counts are checked apart from the text, through the functions that return the
  // headings as lists.
  EXPECT_EQ(vat_sales_header().size(), 10u);
  EXPECT_EQ(vat_purchases_header().size(), 11u);
  EXPECT_EQ(etims_purchases_header().size(), 6u);

  // Without the header a file is its rows alone.
  EXPECT_EQ(build_vat_purchases_file({}, false).value(), "");
  // The slash in the invoice number and the 5 cents show that text passes through as it is, while
  // the date and the amount are rewritten.
  const EtimsPurchaseRow row{"A123456789B", "Mama Mboga", "2026-01-31", "KRA/0001", "Greens", 5};
  EXPECT_EQ(build_etims_purchases_list({&row, 1}, false).value(),
            R"c("A123456789B","Mama Mboga","31/01/2026","KRA/0001","Greens","0.05")c"
            "\r\n");
}

TEST(ItaxFiles, SalesAtEightPercentGoToSectionDAndTheRestToB) {
  // The four rates show that 800 alone picks section D. The zero rate and the unusual 1400 both
  // land in B, so B is the fallback and not a section for 1600.
  const std::vector<VatSaleRow> rows = {
      sale("Acme Ltd", 1600, 1'000'000),
      sale("Fuel Co", 800, 250'000),
      sale("Zero Ltd", 0, 10'000),
      sale("Other Rate", 1400, 100),
  };
  const VatSalesFiles files = build_vat_sales_files(rows, true).value();
  EXPECT_EQ(files.count_b, 3u);
  EXPECT_EQ(files.count_d, 1u);
  // Rows keep their input order within a section even though the 800 row stood between them. The
  // empty cells are the serial number, the description and the two relevant invoice columns, which
  // `sale` leaves unset; they are written as quoted blanks so that later columns stay in place.
  EXPECT_EQ(
      files.section_b,
      kSalesHeader +
          R"c("P051234567X","Acme Ltd","","05/03/2026","INV-7","","10000.00","1600.00","","")c"
          "\r\n"
          R"c("P051234567X","Zero Ltd","","05/03/2026","INV-7","","100.00","0.00","","")c"
          "\r\n"
          R"c("P051234567X","Other Rate","","05/03/2026","INV-7","","1.00","0.14","","")c"
          "\r\n");
  EXPECT_EQ(files.section_d,
            kSalesHeader +
                R"c("P051234567X","Fuel Co","","05/03/2026","INV-7","","2500.00","200.00","","")c"
                "\r\n");
}

TEST(ItaxFiles, DatesAndAmountsTakeItaxForms) {
  // A leap day has to pass, and the year 0100 has to keep its leading zero.
  const std::vector<std::pair<std::string, std::string>> dates = {
      {"2026-03-05", "05/03/2026"}, {"2024-02-29", "29/02/2024"}, {"0100-12-31", "31/12/0100"}};
  for (const auto& [iso, shown] : dates) EXPECT_EQ(itax_date(iso).value(), shown) << iso;
  // The refused dates are a day that does not exist, a date in another form, a valid date with a
  // trailing space and an empty string. The trailing space shows that input is not trimmed first.
  for (const std::string bad : {"2026-02-30", "5/3/2026", "2026-03-05 ", ""}) {
    EXPECT_EQ(itax_date(bad).error().code, "INVALID_INPUT") << bad;
  }

  // Amounts are in cents. The pair 5 and -5 matters most: the whole part is zero, so the sign has
  // to be kept apart from it to give -0.05.
  const std::vector<std::pair<core::Amount, std::string>> amounts = {
      {5, "0.05"},     {-5, "-0.05"},
      {0, "0.00"},     {123456789, "1234567.89"},
      {-100, "-1.00"}, {core::kMaxSafeAmount, "90071992547409.91"}};
  for (const auto& [minor, shown] : amounts) EXPECT_EQ(itax_amount(minor).value(), shown) << minor;
  // The largest amount still writes and one cent more is refused, which fixes the limit as
  // inclusive.
  EXPECT_EQ(itax_amount(core::kMaxSafeAmount + 1).error().message, core::kUnsafeAmount);

  // A credit note's negative amounts stay numbers in the file; its relevant
  // invoice date takes the same form.
  VatPurchaseRow credit;
  credit.type_of_purchase = "Local";
  credit.supplier_pin = "P051234567X";
  credit.supplier_name = "Acme Ltd";
  credit.invoice_date = "2026-03-09";
  credit.invoice_number = "CN-1";
  credit.taxable = -10'000;
  credit.vat = -1'600;
  credit.relevant_invoice_number = "INV-7";
  credit.relevant_invoice_date = "2026-03-01";
  // Neither the description nor the customs entry number was set, hence the two blanks after CN-1.
  // The amounts -10,000 and -1,600 become -100.00 and -16.00 with no apostrophe before the minus
  // sign.
  EXPECT_EQ(
      build_vat_purchases_file({&credit, 1}, false).value(),
      R"c("Local","P051234567X","Acme Ltd","09/03/2026","CN-1","","","-100.00","-16.00","INV-7","01/03/2026")c"
      "\r\n");
}

TEST(ItaxFiles, NamesThatLookLikeFormulasOpenAsText) {
  // The rows cover a leading equals sign, minus sign, tab and at sign. The last has rate 800, so
  // the guard is seen in both sections.
  const std::vector<VatSaleRow> rows = {sale("=HYPERLINK(\"http://x\")", 1600, 100),
                                        sale("-2+3", 1600, 100), sale("\tTabbed", 1600, 100),
                                        sale("@SUM(A1)", 800, 100)};
  const VatSalesFiles files = build_vat_sales_files(rows, false).value();
  // Two rules meet in this cell: the apostrophe goes inside the opening quote, and the name's own
  // quotes are doubled.
  EXPECT_NE(files.section_b.find(R"c("'=HYPERLINK(""http://x"")")c"), std::string::npos);
  EXPECT_NE(files.section_b.find(R"c("'-2+3")c"), std::string::npos);
  // This is an ordinary literal because the tab must be a real one; in a raw string it would be a
  // backslash and a letter.
  EXPECT_NE(files.section_b.find("\"'\tTabbed\""), std::string::npos);
  EXPECT_NE(files.section_d.find(R"c("'@SUM(A1)")c"), std::string::npos);

  // An amount cell is left alone only because it is a number; the description
  // beside it, typed by a user, is guarded.
  const EtimsPurchaseRow row{"P051234567X", "Acme", "2026-03-05", "X12345", "-1", -1};
  EXPECT_EQ(build_etims_purchases_list({&row, 1}, false).value(),
            R"c("P051234567X","Acme","05/03/2026","X12345","'-1","-0.01")c"
            "\r\n");
}

TEST(ItaxFiles, TheFirstRowThatDoesNotWriteEndsTheFile) {
  // The first row is good, so the errors below show that one bad row fails the whole result and no
  // partial file is returned.
  std::vector<VatSaleRow> rows = {sale("Good", 1600, 100), sale("Bad date", 1600, 100)};
  rows[1].invoice_date = "2026-13-01";
  EXPECT_EQ(build_vat_sales_files(rows, true).error().message,
            "Enter a valid date in YYYY-MM-DD format");
  // Each fault is mended before the next is set, so the error checked can come from one cause
  // alone.
  rows[1].invoice_date = "2026-03-01";
  // The date is already in the form the file shows, yet it is refused: input dates must be
  // YYYY-MM-DD.
  rows[1].relevant_invoice_date = "01/03/2026";
  EXPECT_EQ(build_vat_sales_files(rows, true).error().code, "INVALID_INPUT");
  rows[1].relevant_invoice_date.reset();
  rows[1].vat = core::kMaxSafeAmount + 1;
  EXPECT_EQ(build_vat_sales_files(rows, true).error().message, core::kUnsafeAmount);

  // One row past the limit. The rows are blank, and the error expected is about the size of the
  // input, not about what the rows hold.
  const std::vector<EtimsPurchaseRow> many(kMaxItaxFileRows + 1);
  EXPECT_EQ(build_etims_purchases_list(many, true).error().message, core::kInputTooLarge);
}

TEST(ItaxFiles, WorksheetKeepsItsFixedTextsInOrder) {
  // The lines cover an amount without a note, a note without an amount, and a negative amount, so
  // each optional cell is seen blank once. The note opens with an equals sign to show that free
  // text here is guarded too.
  const Worksheet sheet{
      .title = "Turnover Tax working",
      .from = "2026-03-01",
      .to = "2026-03-31",
      .business = "Wanjiku's Kiosk",
      .pin = "A123456789B",
      .where_on_itax = "Returns > File Return > Turnover Tax",
      .summary = {"Gross sales 10,000.00, TOT 150.00."},
      .lines = {{"Gross turnover for the period", 1'000'000, std::nullopt},
                {"TOT rate", std::nullopt, "1.5% (Income Tax Act s.12C)"},
                {"Credit", -5, std::nullopt}},
      .notes = {"=cmd|' /C calc'!A0"},
  };
  // The summary is a single cell, as its commas are inside quotes. Blank lines set off the fixed
  // statement, the item table and the notes, and the missing amount of the rate line is written as
  // a quoted blank.
  EXPECT_EQ(build_tax_worksheet(sheet).value(),
            "\"Turnover Tax working\"\r\n"
            "\"Period\",\"01/03/2026 to 31/03/2026\"\r\n"
            "\"Business\",\"Wanjiku's Kiosk\"\r\n"
            "\"KRA PIN\",\"A123456789B\"\r\n"
            "\"Where on iTax\",\"Returns > File Return > Turnover Tax\"\r\n"
            "\"Gross sales 10,000.00, TOT 150.00.\"\r\n"
            "\r\n"
            "\"Worksheet prepared by Tavoro from your books. Not KRA's template: type these "
            "figures into iTax. They are estimates to check before you file. Tavoro does not "
            "file returns.\"\r\n"
            "\r\n"
            "\"Item\",\"Amount (KES)\",\"Note\"\r\n"
            "\"Gross turnover for the period\",\"10000.00\",\"\"\r\n"
            "\"TOT rate\",\"\",\"1.5% (Income Tax Act s.12C)\"\r\n"
            "\"Credit\",\"-0.05\",\"\"\r\n"
            "\r\n"
            "\"Notes\"\r\n"
            "\"'=cmd|' /C calc'!A0\"\r\n");

  // Starts from the full sheet and empties the optional parts. With no start date the period reads
  // "up to" the end date.
  Worksheet open_ended = sheet;
  open_ended.from.reset();
  open_ended.summary.clear();
  open_ended.lines.clear();
  open_ended.notes.clear();
  const std::string text = build_tax_worksheet(open_ended).value();
  EXPECT_NE(text.find("\"Period\",\"up to 31/03/2026\"\r\n"), std::string::npos);
  // The table heading and the Notes heading stay even when nothing follows them.
  EXPECT_TRUE(text.ends_with("\"Item\",\"Amount (KES)\",\"Note\"\r\n\r\n\"Notes\"\r\n"));

  // The end date is still checked when the start is absent.
  open_ended.to = "31/03/2026";
  EXPECT_EQ(build_tax_worksheet(open_ended).error().code, "INVALID_INPUT");
}

}  // namespace
}  // namespace tavoro::pack_ke
