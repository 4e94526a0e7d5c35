// Certificates read back, filed, totalled and written out as the iTax
// worksheet, every call through the engine entry.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "db/purchases/testing/withholding_fixture.hpp"

namespace tavoro::db {
namespace {

using core::Json;

// Title and header rows, each ended by CRLF as a CSV expects. The tests put this in front of the
// rows they expect, and for a period without certificates it is the whole file.
constexpr std::string_view kTitleAndHeader =
    "\"UNVERIFIED WORKSHEET - not an iTax import file\"\r\n"
    "\"Supplier PIN\",\"Supplier name\",\"Payment date\",\"Income type\",\"Taxable value\","
    "\"Rate (%)\",\"Tax withheld\",\"Certificate number\"\r\n";
// Comes first in every warnings array checked below, with rows or without, because it concerns the
// columns and not a certificate.
constexpr std::string_view kUnverifiedColumns =
    "Unverified iTax columns. Compare with the current return template before filing.";

// Adds the worksheet and certificate lookups shared by the tests below. The helpers go through the
// engine's methods and not its tables, so a test sees a certificate as a caller would.
class WithholdingFilingsTest : public test_support::WithholdingTest {
 public:
  // The query goes in as one object argument holding from, to and kind. Both dates are inclusive,
  // and the kind defaults to income because most tests here withhold income tax.
  Json worksheet(std::string_view from, std::string_view to, std::string_view kind = "income") {
    return answered("withholdingItaxCsv", {{{"from", from}, {"to", to}, {"kind", kind}}});
  }

  Json certificates() { return answered("withholdingCertificates", {}); }

  // The one certificate of the payment's entry.
  Json certificate_of(const Json& payment) {
    // The range-for keeps the temporary list alive for the loop, and returning by value copies the
    // match out before the list is destroyed. Returning a reference here would dangle.
    for (const Json& certificate : certificates()) {
      if (certificate["entryId"] == payment["entryId"]) return certificate;
    }
    // ADD_FAILURE is used because the fatal ASSERT macros need a function that returns void. The
    // test is marked failed and goes on with a null value, so later expectations may fail as well.
    ADD_FAILURE() << "no certificate for " << payment.dump();
    return Json();
  }
};

TEST_F(WithholdingFilingsTest, TheWorksheetWritesACertificateExactly) {
  const std::string acme = contact_with_pin("Acme Ltd", "P051234567X");
  // Amounts are in minor units: 1'000'000 is written as 10000.00, and 5% of it is 50'000, written
  // as 500.00. No code is passed, and the certificate comes back as professional_resident.
  const Json payment = paid_with_withholding(acme, 1'000'000, "2025-03-05");
  const Json certificate = certificate_of(payment);
  EXPECT_EQ(certificate["code"], "professional_resident");
  EXPECT_EQ(certificate["taxable"], 1'000'000);
  EXPECT_EQ(certificate["amount"], 50'000);
  EXPECT_EQ(certificate["status"], "to_file");
  // A certificate raised by paying a bill has no customer invoice behind it, so these fields are
  // present but null.
  EXPECT_EQ(certificate["invoiceId"], nullptr);
  EXPECT_EQ(certificate["paymentReference"], nullptr);

  // A period of that one day holds it.
  const Json file = worksheet("2025-03-05", "2025-03-05");
  // The row is compared byte for byte: cells quoted, the date turned from 2025-03-05 to
  // 05/03/2025, money and rate with two decimals. The certificate number is an empty quoted cell
  // until one is filed.
  EXPECT_EQ(file["csv"].get<std::string>(),
            std::string(kTitleAndHeader) +
                "\"P051234567X\",\"Acme Ltd\",\"05/03/2025\",\"Professional fees (resident)\","
                "\"10000.00\",\"5.00\",\"500.00\",\"\"\r\n");
  EXPECT_EQ(file["count"], 1);
  // The total stays an integer of minor units, although the same sum reads 500.00 in the CSV.
  EXPECT_EQ(file["total"], 50'000);
  EXPECT_EQ(file["warnings"], Json::array({kUnverifiedColumns}));
  EXPECT_EQ(file["layout"],
            Json({{"id", "itax_income"},
                  {"name", "Unverified income withholding worksheet"},
                  {"columns",
                   {"Supplier PIN", "Supplier name", "Payment date", "Income type", "Taxable value",
                    "Rate (%)", "Tax withheld", "Certificate number"}},
                  {"verified", false}}));

  // A day either side leaves it out: two lines, nothing counted.
  for (const auto& [from, to] :
       {std::pair{"2025-03-06", "2025-03-31"}, std::pair{"2025-03-01", "2025-03-04"}}) {
    const Json outside = worksheet(from, to);
    EXPECT_EQ(outside["csv"], kTitleAndHeader) << from;
    EXPECT_EQ(outside["count"], 0) << from;
    EXPECT_EQ(outside["total"], 0) << from;
    EXPECT_EQ(outside["warnings"], Json::array({kUnverifiedColumns})) << from;
  }
  // Income certificates are not VAT ones.
  EXPECT_EQ(worksheet("2025-03-01", "2025-03-31", "vat")["count"], 0);

  // Once filed, the number fills the last cell.
  answered("fileWithholdingCertificate", {certificate["id"], "  WHT-2025-77 "});
  // The number was sent with spaces around it and is written trimmed. Filing changes that one
  // cell; the certificate stays in the worksheet.
  EXPECT_EQ(worksheet("2025-03-01", "2025-03-31")["csv"].get<std::string>(),
            std::string(kTitleAndHeader) +
                "\"P051234567X\",\"Acme Ltd\",\"05/03/2025\",\"Professional fees (resident)\","
                "\"10000.00\",\"5.00\",\"500.00\",\"WHT-2025-77\"\r\n");
}

// A supplier without a PIN is still written, with a warning naming them; a
// name a spreadsheet would run is written as text.
TEST_F(WithholdingFilingsTest, ASupplierWithoutAPinIsWrittenWithAWarning) {
  // Neither supplier has a PIN, and the names start with = and +, which a spreadsheet takes as the
  // start of a formula. Both also contain quotes, so the two kinds of escaping are tested
  // together.
  const std::string formula = contact_with_pin("=HYPERLINK(\"x\")", "");
  const std::string dialled = contact_with_pin("+254 \"Traders\"", "");
  paid_with_withholding(formula, 20'000, "2024-02-10", "contractual_resident");
  // 7.5% of 10'050 is 753.75, which rounds to 754 and is written as 7.54. The first payment is
  // exact: 3% of 20'000 is 600, written as 6.00.
  paid_with_withholding(dialled, 10'050, "2024-02-11", "residential_rent_resident");
  const Json file = worksheet("2024-02-01", "2024-02-29");
  // An apostrophe in front makes the name text, and each inner quote is doubled for CSV. So
  // =HYPERLINK("x") becomes '=HYPERLINK(""x"") inside its cell, and the missing PIN is an empty
  // quoted cell.
  EXPECT_EQ(file["csv"].get<std::string>(),
            std::string(kTitleAndHeader) +
                "\"\",\"'=HYPERLINK(\"\"x\"\")\",\"10/02/2024\",\"Contractual fees (resident)\","
                "\"200.00\",\"3.00\",\"6.00\",\"\"\r\n"
                "\"\",\"'+254 \"\"Traders\"\"\",\"11/02/2024\",\"Residential rent (MRI) "
                "(resident)\",\"100.50\",\"7.50\",\"7.54\",\"\"\r\n");
  // The warnings carry the names as entered, without the apostrophe or the doubled quotes, since
  // those belong to the CSV alone. They follow the column warning in the order of the rows.
  EXPECT_EQ(file["warnings"],
            Json::array({kUnverifiedColumns,
                         "Add the supplier PIN for =HYPERLINK(\"x\") before filing; this "
                         "certificate retains its original facts.",
                         "Add the supplier PIN for +254 \"Traders\" before filing; this "
                         "certificate retains its original facts."}));
  EXPECT_EQ(file["count"], 2);
  EXPECT_EQ(file["total"], 600 + 754);
}

TEST_F(WithholdingFilingsTest, TheWorksheetQueryIsCheckedBeforeAnythingIsRead) {
  // One query and the exact message it must be refused with.
  struct Case {
    Json query;
    std::string error;
  };
  // The cases are a backwards range, two kinds that are not accepted (the match is
  // case-sensitive), a missing field, an extra field and an impossible day. The last range is
  // backwards too, 30 after 29, yet the date message is the one returned, so each date is checked
  // before their order.
  const std::vector<Case> cases = {
      {{{"from", "2024-02-02"}, {"to", "2024-02-01"}, {"kind", "income"}},
       "The start date must precede the end date"},
      {{{"from", "2024-02-01"}, {"to", "2024-02-29"}, {"kind", "customer_vat"}},
       "Choose income or VAT withholding"},
      {{{"from", "2024-02-01"}, {"to", "2024-02-29"}, {"kind", "VAT"}},
       "Choose income or VAT withholding"},
      {{{"from", "2024-02-01"}, {"to", "2024-02-29"}}, std::string(core::kCheckFields)},
      {{{"from", "2024-02-01"}, {"to", "2024-02-29"}, {"kind", "vat"}, {"code", "vat"}},
       std::string(core::kCheckFields)},
      {{{"from", "2024-02-30"}, {"to", "2024-02-29"}, {"kind", "vat"}},
       "Enter a valid date in YYYY-MM-DD format"},
  };
  for (const Case& c : cases) {
    // The query is printed on failure, because the loop alone would not tell which case broke.
    EXPECT_EQ(refusal("withholdingItaxCsv", {c.query}), c.error) << c.query.dump();
  }
  // The array of the three values reads as the object does.
  EXPECT_EQ(answered("withholdingItaxCsv", {Json::array({"2024-02-01", "2024-02-29", "vat"})}),
            worksheet("2024-02-01", "2024-02-29", "vat"));
}

TEST_F(WithholdingFilingsTest, ACertificateNumberIsFiledOnceAndForGood) {
  const std::string acme = contact_with_pin("Acme Ltd", "P051234567X");
  const Json certificate = certificate_of(paid_with_withholding(acme, 100'000, "2024-02-10"));
  const Json id = certificate["id"];

  // A number of nothing but spaces counts as missing, since the spaces are trimmed off.
  EXPECT_EQ(refusal("fileWithholdingCertificate", {id, "   "}),
            "Enter the certificate number from iTax");
  EXPECT_EQ(refusal("fileWithholdingCertificate", {id, std::string(257, '7')}), core::kTextTooLong);
  EXPECT_EQ(refusal("fileWithholdingCertificate", {"no-such-certificate", "WHT-1"}),
            "Certificate not found");
  // The three refusals above must leave no audit row behind. This zero also makes the count of one
  // below meaningful.
  EXPECT_EQ(count("SELECT COUNT(*) FROM audit_log WHERE action='withholding.filed'"), 0);

  EXPECT_EQ(answered("fileWithholdingCertificate", {id, " WHT-1 "}), nullptr);
  // The audit entry holds the trimmed number, the same text the certificate keeps.
  EXPECT_EQ(last_audit_detail("withholding.filed"), Json({{"id", id}, {"number", "WHT-1"}}));
  // The same number again answers null and writes nothing more.
  EXPECT_EQ(answered("fileWithholdingCertificate", {id, "WHT-1"}), nullptr);
  // Still one row after two successful calls, so a caller may safely repeat a filing whose answer
  // was lost.
  EXPECT_EQ(count("SELECT COUNT(*) FROM audit_log WHERE action='withholding.filed'"), 1);
  EXPECT_EQ(refusal("fileWithholdingCertificate", {id, "WHT-2"}),
            "A filed certificate number is permanent; reverse the settlement to correct it");
  // The certificate stands in for the payment here: certificate_of reads nothing but entryId,
  // which both carry.
  const Json filed = certificate_of(certificate);
  EXPECT_EQ(filed["certificateNumber"], "WHT-1");
  EXPECT_EQ(filed["status"], "filed");
}

// Undoing the payment reverses its entry: the certificate keeps its facts and
// its number, reads reversed, and drops out of the report and the worksheet.
TEST_F(WithholdingFilingsTest, AReversedCertificateIsListedButNotReportedOrFiled) {
  const std::string acme = contact_with_pin("Acme Ltd", "P051234567X");
  const Json kept = paid_with_withholding(acme, 100'000, "2024-02-10");
  const Json undone = paid_with_withholding(acme, 40'000, "2024-02-12");
  // Filed before the undo, to show that a filed certificate can still be reversed and that its
  // number survives.
  answered("fileWithholdingCertificate", {certificate_of(undone)["id"], "WHT-9"});
  answered("undoBillPayment", {undone["id"], "2024-02-20"});

  // The lookup still uses the original payment's entryId, so the certificate stays tied to that
  // entry after the reversal.
  const Json reversed = certificate_of(undone);
  EXPECT_EQ(reversed["status"], "reversed");
  EXPECT_EQ(reversed["certificateNumber"], "WHT-9");
  EXPECT_EQ(reversed["amount"], 2'000);

  const Json file = worksheet("2024-02-01", "2024-02-29");
  // One row remains of the two payments in February: the 100'000 one, with 5'000 withheld.
  EXPECT_EQ(file["count"], 1);
  EXPECT_EQ(file["total"], 5'000);
  // If the reversed certificate counted, taxable would be 140'000 and amount 7'000. toFile equals
  // the whole amount because the kept certificate has no number yet.
  EXPECT_EQ(answered("withholdingReport", {}), Json::array({{{"month", "2024-02"},
                                                             {"kind", "income"},
                                                             {"code", "professional_resident"},
                                                             {"taxable", 100'000},
                                                             {"amount", 5'000},
                                                             {"toFile", 5'000}}}));
  // A reversed certificate takes no number, whichever.
  const Json fresh = paid_with_withholding(acme, 60'000, "2024-03-01");
  answered("undoBillPayment", {fresh["id"], "2024-03-02"});
  EXPECT_EQ(refusal("fileWithholdingCertificate", {certificate_of(fresh)["id"], "WHT-10"}),
            "This withholding was reversed");
}

TEST_F(WithholdingFilingsTest, TheReportTotalsSuppliersCertificatesByMonthKindAndCode) {
  const std::string acme = contact_with_pin("Acme Ltd", "P051234567X");
  const std::string bee = contact_with_pin("Bee Farm", "P000000001B");
  const Json first = paid_with_withholding(acme, 100'000, "2024-02-10");
  paid_with_withholding(bee, 50'000, "2024-02-28");
  paid_with_withholding(bee, 30'000, "2024-02-20", "contractual_resident");
  paid_with_withholding(acme, 10'000, "2024-03-01");
  // Filing the first payment takes its 5'000 out of toFile for February but leaves it in that
  // month's amount.
  answered("fileWithholdingCertificate", {certificate_of(first)["id"], "WHT-1"});

  // A customer's VAT certificate is no supplier's withholding.
  const Json invoice = invoice_of(10'000);
  answered("recordCustomerWithholding", {settlement(invoice, 11'400, 10'000)});
  // Four supplier payments and one customer settlement. The list returns both sorts, while the
  // report and the worksheets below take the suppliers' ones.
  EXPECT_EQ(certificates().size(), 5u);

  // Two February payments share a code and merge: 100'000 and 50'000 make 150'000 taxable, 5'000
  // and 2'500 make 7'500 withheld, and toFile is the unfiled 2'500. Rows come by month, then by
  // code, so contractual_resident stands before professional_resident although it was paid later.
  EXPECT_EQ(answered("withholdingReport", {}), Json::array({{{"month", "2024-02"},
                                                             {"kind", "income"},
                                                             {"code", "contractual_resident"},
                                                             {"taxable", 30'000},
                                                             {"amount", 900},
                                                             {"toFile", 900}},
                                                            {{"month", "2024-02"},
                                                             {"kind", "income"},
                                                             {"code", "professional_resident"},
                                                             {"taxable", 150'000},
                                                             {"amount", 7'500},
                                                             {"toFile", 2'500}},
                                                            {{"month", "2024-03"},
                                                             {"kind", "income"},
                                                             {"code", "professional_resident"},
                                                             {"taxable", 10'000},
                                                             {"amount", 500},
                                                             {"toFile", 500}}}));
  // Neither worksheet carries the customer's VAT.
  EXPECT_EQ(worksheet("2024-01-01", "2024-12-31", "vat")["count"], 0);
  // The filed certificate is among the four, since a worksheet keeps filed rows and shows their
  // number.
  EXPECT_EQ(worksheet("2024-01-01", "2024-12-31")["count"], 4);
}

// A stored row that does not read fails the list and every method built on it.
TEST_F(WithholdingFilingsTest, AnUnreadableCertificateFailsTheList) {
  const std::string acme = contact_with_pin("Acme Ltd", "P051234567X");
  const Json payment = paid_with_withholding(acme, 100'000, "2024-02-10");
  // The trigger is dropped first so that the plain updates below can put bad values into a stored
  // certificate.
  exec("DROP TRIGGER withholding_certificates_locked");
  // This is 2^32, one more than an unsigned 32-bit integer can hold. A narrowing read would turn
  // it into 0; the methods must fail instead.
  exec("UPDATE withholding_certificates SET rate_bps=4294967296");
  for (const char* name : {"withholdingCertificates", "withholdingReport"}) {
    const auto reply = method(name, {});
    // The assertion is fatal because error() may be read only from a reply that failed.
    ASSERT_FALSE(reply) << name;
    EXPECT_EQ(reply.error().code, "STORAGE_ERROR") << name;
  }
  // The rate is put back to 500 first, so the impossible date is the one fault left in the row.
  exec("UPDATE withholding_certificates SET rate_bps=500,date='2024-02-30'");
  EXPECT_EQ(refusal("withholdingCertificates", {}), "Enter a valid date in YYYY-MM-DD format");
  // The date is valid again and the amount is now 2^53, one past the largest integer a
  // double-based JSON reader can hold exactly. It is refused as an amount, with a different code
  // from the rate above.
  exec("UPDATE withholding_certificates SET date='2024-02-10',amount=9007199254740992");
  const auto too_large = method("withholdingReport", {});
  ASSERT_FALSE(too_large);
  EXPECT_EQ(too_large.error().code, "INVALID_AMOUNT");
}

}  // namespace
}  // namespace tavoro::db
