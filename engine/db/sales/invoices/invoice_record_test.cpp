/*
 * Exercises the line rules, the stored JSON form, the reading of invoice rows and the signed eTIMS
 * data, all without a database. The line tests start from sale_line, a line that passes every
 * rule, and change what the case is about. The row tests do the same with invoice_row, whose
 * lines_json is produced by the real serializer, so a change to the stored form reaches them too.
 * Messages and error codes are compared exactly, which means rewording one in the engine breaks a
 * test here.
 */
#include "db/sales/invoices/invoice_record.hpp"

#include <gtest/gtest.h>

#include <functional>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

namespace tavoro::db {
namespace {

// With the defaults, one unit at 1,000 and 1,600 basis points (16%) carries 160 of tax and comes
// to 1,160. The totals expected for a thousand lines build on these numbers.
InvoiceLineInput sale_line(std::int64_t unit_price = 1'000, std::int32_t rate_bps = 1'600) {
  InvoiceLineInput line;
  line.description = "Maize flour";
  line.quantity = 1;
  line.unit_price = unit_price;
  line.tax_rate_bps = rate_bps;
  return line;
}

// These repeat the engine's wording in full instead of sharing a constant with it, so the tests
// also pin the text a user sees.
constexpr std::string_view kLinesCount =
    "An invoice needs at least one line, and at most 1,000 lines";
constexpr std::string_view kQuantity = "Each line needs a quantity greater than zero";
constexpr std::string_view kRateAbove = "Enter a VAT rate above 0% and at most 100%";
constexpr std::string_view kNoVat =
    "Zero-rated, exempt and non-VAT amounts carry no VAT. Set the rate to 0%";

// Limits are tested in pairs, the last accepted value beside the first refused one: 4,096 and
// 4,097 bytes of description, 32 and 33 bytes of unit, a billion and a billion and a half unit of
// quantity.
TEST(InvoiceLines, EachRuleRefusesWithItsMessage) {
  struct Case {
    const char* name;
    std::function<void(InvoiceLineInput&)> change;
    std::string_view error;  // empty: accepted
  };
  const std::vector<Case> cases = {
      {"plain line", [](InvoiceLineInput&) {}, ""},
      {"negative stock cost", [](InvoiceLineInput& l) { l.stock_unit_cost = -1; },
       "Enter a cost of zero or more"},
      {"description of spaces", [](InvoiceLineInput& l) { l.description = "   "; },
       "Describe each invoice line"},
      {"description of 4,096 bytes", [](InvoiceLineInput& l) { l.description.assign(4'096, 'x'); },
       ""},
      {"description of 4,097 bytes", [](InvoiceLineInput& l) { l.description.assign(4'097, 'x'); },
       core::kTextTooLong},
      {"unit of 32 bytes", [](InvoiceLineInput& l) { l.unit = std::string(32, 'u'); }, ""},
      {"unit of 33 bytes", [](InvoiceLineInput& l) { l.unit = std::string(33, 'u'); },
       core::kTextTooLong},
      {"quantity of a billion", [](InvoiceLineInput& l) { l.quantity = 1'000'000'000; }, ""},
      {"quantity past a billion", [](InvoiceLineInput& l) { l.quantity = 1'000'000'000.5; },
       kQuantity},
      {"quantity 0", [](InvoiceLineInput& l) { l.quantity = 0; }, kQuantity},
      {"four decimals pass the range, not the pricing",
       [](InvoiceLineInput& l) { l.quantity = 1.2345; }, core::kQuantityPrecision},
      {"negative price", [](InvoiceLineInput& l) { l.unit_price = -1; },
       "Prices must be whole minor units (no fractions of a cent)"},
      {"rate above 100%", [](InvoiceLineInput& l) { l.tax_rate_bps = 10'001; },
       "Tax rate must be between 0% and 100%"},
      {"zero-rated at 1,600", [](InvoiceLineInput& l) { l.tax_class = core::TaxClass::ZeroRated; },
       kNoVat},
      {"standard at 0",
       [](InvoiceLineInput& l) {
         // The rate must be changed along with the class, because the default of 1,600 is a valid
         // one for a standard line.
         l.tax_class = core::TaxClass::Standard;
         l.tax_rate_bps = 0;
       },
       kRateAbove},
      {"no class at 0", [](InvoiceLineInput& l) { l.tax_rate_bps = 0; }, ""},
      {"price 0 makes no total", [](InvoiceLineInput& l) { l.unit_price = 0; },
       "The invoice total must be more than zero"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A fresh line for each case keeps one change from leaking into the next.
    InvoiceLineInput line = sale_line();
    c.change(line);
    const auto totals = check_invoice_lines(std::vector<InvoiceLineInput>{line});
    if (c.error.empty()) {
      EXPECT_TRUE(totals) << totals.error().message;
    } else {
      // This stops the test instead of carrying on, because reading the error of a result that
      // holds a value is undefined.
      ASSERT_FALSE(totals);
      EXPECT_EQ(totals.error().message, c.error);
    }
  }
}

// None and 1,001 lines share one message, and exactly 1,000 is accepted. A thousand default lines
// give 1,000 x 1,000 = 1,000,000 before tax, 1,000 x 160 = 160,000 of tax and 1,160,000 in all.
TEST(InvoiceLines, CountsOneToAThousandAndTotalsTheLines) {
  EXPECT_EQ(check_invoice_lines({}).error().message, kLinesCount);
  EXPECT_EQ(check_invoice_lines(std::vector<InvoiceLineInput>(1'001, sale_line())).error().message,
            kLinesCount);
  const auto thousand = check_invoice_lines(std::vector<InvoiceLineInput>(1'000, sale_line()));
  ASSERT_TRUE(thousand);
  EXPECT_EQ(*thousand, (DocumentTotals{1'000'000, 160'000, 1'160'000}));
}

TEST(InvoiceLines, StoredFormKeepsKeyOrderAndReadsBack) {
  // The keys are deliberately out of stored order, so the dump below shows that the order comes
  // from the serializer and not from the input.
  const core::Json given = core::parse_json(
      R"({"discount":5,"taxClass":"standard","quantity":2.5,"description":"Tea","unitPrice":100,
          "taxRateBps":1600,"unit":"kg","dims":{"branch":"b-1"}})");
  const auto line = as_invoice_line(given);
  ASSERT_TRUE(line);
  const core::Json stored = invoice_line_json(*line);
  EXPECT_EQ(stored.dump(),
            R"({"dims":{"branch":"b-1"},"unit":"kg","description":"Tea","quantity":2.5,)"
            R"("unitPrice":100,"taxRateBps":1600,"taxClass":"standard","discount":5})");
  // Compares every field through the defaulted equality, so a field that is written but not read
  // back, or the reverse, shows up here once the sample sets it.
  EXPECT_EQ(as_invoice_line(stored), line);
  // The quantity is the double 1.0, and the stored text must be "1" without a decimal part.
  EXPECT_EQ(invoice_line_json(sale_line())["quantity"].dump(), "1");
  // A key spelt another way is not the key.
  const core::Json misspelt = core::parse_json(
      R"({"description":"Tea","quantity":1,"unitprice":100,"unitPrice":100,"taxRateBps":0})");
  // The correct unitPrice is present as well, so the refusal is owed to the extra unitprice key
  // and not to a missing price.
  EXPECT_FALSE(as_invoice_line(misspelt));
}

// Builds a complete row in which the optional columns hold an empty SqlValue. Subtotal equals
// total and tax is 0 although the one line would price to 1,160, which works because
// read_invoice_row does not check stored amounts against the lines.
RowMap invoice_row(std::string_view status, std::int64_t total, std::int64_t paid,
                   std::int64_t credited) {
  const core::Json lines = invoice_lines_json(std::vector<InvoiceLineInput>{sale_line()});
  return RowMap{
      {"branch_id", SqlValue()},
      {"department_id", SqlValue()},
      {"project_id", SqlValue()},
      {"id", std::string("inv-1")},
      {"number", std::string("INV-0001")},
      {"contact_id", std::string("c-1")},
      {"customer_name", std::string("Example Traders")},
      {"issue_date", std::string("2025-02-01")},
      {"due_date", std::string("2025-03-01")},
      {"status", std::string(status)},
      {"lines_json", lines.dump()},
      {"subtotal", total},
      {"tax", std::int64_t{0}},
      {"total", total},
      {"amount_paid", paid},
      {"credited", credited},
      {"entry_id", SqlValue()},
      {"void_reason", SqlValue()},
      {"issued_at", SqlValue()},
      {"notes", SqlValue()},
      {"etims_json", SqlValue()},
      {"recurring_id", SqlValue()},
      {"external_ref", SqlValue()},
      {"sales_rep_id", SqlValue()},
  };
}

// Every case has a total of 1,000 and a due date of 2025-03-01. The first two leave 1,000 - 300 -
// 200 = 500 and differ in the day: overdue on the 2nd, not yet on the 1st. The last three are long
// past due with nothing paid and still owe 0, which shows that the status decides before the
// amounts do.
TEST(InvoiceRow, DerivesOutstandingAndOverdueFromStatusAndDay) {
  struct Case {
    const char* status;
    std::int64_t paid;
    std::int64_t credited;
    const char* today;
    std::int64_t outstanding;
    bool overdue;
  };
  const std::vector<Case> cases = {
      {"issued", 300, 200, "2025-03-02", 500, true},
      {"partially_paid", 300, 200, "2025-03-01", 500, false},
      {"issued", 900, 200, "2025-02-01", 0, false},  // floored at 0
      {"paid", 0, 0, "2025-04-01", 0, false},
      {"void", 0, 0, "2025-04-01", 0, false},
      {"draft", 0, 0, "2025-04-01", 0, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.status) + " on " + c.today);
    const auto invoice =
        read_invoice_row(invoice_row(c.status, 1'000, c.paid, c.credited), c.today);
    ASSERT_TRUE(invoice) << invoice.error().message;
    EXPECT_EQ(invoice->outstanding, c.outstanding);
    EXPECT_EQ(invoice->overdue, c.overdue);
  }
}

// Each case spoils one column of a row that otherwise reads, so the failure can only come from
// that column. The oversized total is the one that answers INVALID_AMOUNT, because the amount
// check reports its own error.
TEST(InvoiceRow, ADamagedColumnFailsTheRead) {
  struct Case {
    const char* column;
    SqlValue value;
    const char* code;
  };
  const std::vector<Case> cases = {
      {"status", std::string("sent"), "STORAGE_ERROR"},
      {"lines_json", std::string("[{\"description\":\"x\"}]"), "STORAGE_ERROR"},
      {"etims_json", std::string("{\"invoiceNumber\":\"INV-0001\"}"), "STORAGE_ERROR"},
      {"due_date", std::string("2025-02-30"), "STORAGE_ERROR"},
      {"total", std::int64_t{9'007'199'254'740'992}, "INVALID_AMOUNT"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.column);
    RowMap row = invoice_row("issued", 1'000, 0, 0);
    // Overwrites the good value already under that key, so a column name misspelt in the table
    // would add an unused entry and the read would wrongly succeed.
    row[c.column] = c.value;
    const auto invoice = read_invoice_row(row, "2025-03-01");
    ASSERT_FALSE(invoice);
    EXPECT_EQ(invoice.error().code, c.code);
  }
}

// The unknown "extra" key is tolerated on reading and dropped on writing, unlike an invoice line,
// where an unknown key is refused. The output also has its own key order, with receiptLabel moved
// behind taxSummary. The refusals cover a record holding nothing but its invoice number, a tax
// type of "F" and a receipt label of "XX".
TEST(EtimsSignedData, ReadsWhatKraSentAndRefusesWhatItCannotBe) {
  const auto signed_data = read_etims_signed(
      R"({"invoiceNumber":"INV-0001","etimsUrl":"https://kra/1","extra":1,"receiptLabel":"NS",)"
      R"("taxSummary":[{"taxType":"B","taxable":1000,"tax":160}]})");
  ASSERT_TRUE(signed_data);
  EXPECT_EQ(serialize_etims_signed(*signed_data).dump(),
            R"({"invoiceNumber":"INV-0001","etimsUrl":"https://kra/1",)"
            R"("taxSummary":[{"taxType":"B","taxable":1000,"tax":160}],"receiptLabel":"NS"})");
  EXPECT_FALSE(read_etims_signed(R"({"invoiceNumber":"INV-0001"})"));
  EXPECT_FALSE(read_etims_signed(
      R"({"invoiceNumber":"1","etimsUrl":"u","taxSummary":[{"taxType":"F","taxable":1,"tax":0}]})"));
  EXPECT_FALSE(read_etims_signed(R"({"invoiceNumber":"1","etimsUrl":"u","receiptLabel":"XX"})"));
  // An invoice without signed data serializes to an explicit null, so the etims key of
  // serialize_invoice is present either way.
  EXPECT_EQ(serialize_etims_signed(std::nullopt), nullptr);
}

}  // namespace
}  // namespace tavoro::db
