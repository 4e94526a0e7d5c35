// The book checks on books made through the real domains, not rows put in
// place: a withholding payment whose certificate was not filed, duplicate
// supplier numbers and a Saturday posting each speak, and each falls quiet
// once the book is put right.
#include <gtest/gtest.h>

#include <algorithm>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "db/ai/checks.hpp"
#include "db/entry/assistant_check_bindings.hpp"
#include "db/purchases/testing/withholding_fixture.hpp"

namespace tavoro::db {
namespace {

using core::Json;

// Drives the checks with the entry's own services, so the figures come from the domains and the
// ids are the ones the book hands out.
class ChecksRoadTest : public test_support::WithholdingTest {
 public:
  // The finding ids of the check over February 2024, as the assistant asks it.
  std::vector<std::string> findings(std::string_view check) {
    std::string method;
    for (const AiCheckRow& row : ai_checks()) {
      if (row.read.key == check) method = row.read.method;
    }
    const auto result = run_ai_check(
        *ctx, assistant_check_services(), method,
        ReadPeriod{std::nullopt, std::string("2024-02-01"), std::string("2024-02-29")});
    EXPECT_TRUE(result) << check << ": " << result.error().message;
    std::vector<std::string> ids;
    if (result) {
      for (const CheckFinding& finding : result->findings) ids.push_back(finding.id);
    }
    return ids;
  }

  // Drafts and then issues a bill through the entry, and returns its id so that a test can name it
  // in a finding or void it.
  std::string bill_numbered(std::string_view supplier_name, std::string_view number,
                            std::string_view date) {
    Json input = PurchaseTest::bill_input(supplier(supplier_name), Json::array({line(10'000, 0)}));
    input["issueDate"] = date;
    input["supplierNumber"] = number;
    const std::string id = drafted(input);
    answered("issueBill", {Json(id)});
    return id;
  }
};

using Ids = std::vector<std::string>;

TEST_F(ChecksRoadTest, AWithheldPaymentSpeaksUntilItsCertificateIsFiled) {
  const std::string supplier = contact_with_pin("Mombasa Stationers", "P051234567X");
  const Json payment = paid_with_withholding(supplier, 100'000, "2024-02-05");
  // The payment settles one bill, so the lookup by payment gives the single id that the finding
  // should name ahead of the payment's.
  const std::string bill = rows_text("SELECT bill_id FROM bill_payments WHERE payment_id=?",
                                     {payment["id"].get<std::string>()});
  EXPECT_EQ(findings("wht_missing"),
            Ids{"wht_missing:" + bill + ":" + payment["id"].get<std::string>()})
      << "paying wrote the certificate row, unfiled";
  // No filter is needed: the book holds one certificate, the one that paying the bill wrote.
  const std::string certificate = rows_text("SELECT id FROM withholding_certificates");
  answered("fileWithholdingCertificate", {Json(certificate), Json("WHT-2024-01")});
  EXPECT_EQ(findings("wht_missing"), Ids{});
}

// Spaces round the number and its case are ignored, so " inv-7 " pairs with "INV-7". Another
// supplier's INV-7 and this supplier's INV-8 are there to stay out of the pair.
TEST_F(ChecksRoadTest, BillsOfOneSupplierWithOneNumberArePaired) {
  const std::string first = bill_numbered("Mombasa Stationers", " inv-7 ", "2024-02-02");
  const std::string second = bill_numbered("Mombasa Stationers", "INV-7", "2024-02-03");
  bill_numbered("Kisumu Traders", "INV-7", "2024-02-04");
  bill_numbered("Mombasa Stationers", "INV-8", "2024-02-04");
  // The book makes the ids, so which bill sorts first is not known beforehand; the finding names
  // the lower one first.
  const auto [low, high] = std::minmax(first, second);
  EXPECT_EQ(findings("duplicate_bill"), Ids{"duplicate_bill:" + low + ":" + high});
  // Voiding one bill of the pair leaves a single INV-7 for this supplier, and so no duplicate.
  answered("voidBill", {Json(second), Json("2024-02-06"), Json("Entered twice")});
  EXPECT_EQ(findings("duplicate_bill"), Ids{});
}

TEST_F(ChecksRoadTest, ASaturdayPostingSpeaksAndAFridayOneDoesNot) {
  // Posts a balanced entry, 1,234 to one account and -1,234 to the other, and returns its id. The
  // date is the one thing that differs between the two calls.
  const auto spend = [&](std::string_view date) {
    return answered(
               "postEntry",
               {Json{{"date", date},
                     {"memo", "Stationery"},
                     {"source", "manual"},
                     {"lines",
                      Json::array({Json{{"accountId", account("6100")}, {"amount", 1'234}},
                                   Json{{"accountId", account("1020")}, {"amount", -1'234}}})}},
                Json()})["id"]
        .get<std::string>();
  };
  // 9 February 2024 is a Friday and the 10th a Saturday. The Friday id is dropped because the
  // finding must name the Saturday entry alone.
  spend("2024-02-09");
  const std::string saturday = spend("2024-02-10");
  EXPECT_EQ(findings("weekend_postings"), Ids{"weekend_postings:" + saturday});
}

}  // namespace
}  // namespace tavoro::db
