#include "db/books/reports/ageing.hpp"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "db/books/reports/reports_fixture.hpp"

namespace tavoro::db {
namespace {

using core::Json;

class AgeingTest : public test_support::SalesReportsTest {
 public:
  Json aged(std::string_view as_at) {
    return reply("agedReceivables", R"([{"asAt":")" + std::string(as_at) + R"("}])");
  }

  std::vector<std::int64_t> outstanding_of(std::string_view as_at) {
    const auto invoices = open_invoices_as_at(*ctx, as_at);
    EXPECT_TRUE(invoices) << invoices.error().message;
    std::vector<std::int64_t> found;
    if (invoices) {
      for (const OpenInvoice& invoice : *invoices) found.push_back(invoice.outstanding);
    }
    return found;
  }
};

TEST(AgeingBucket, EdgesOfEachBucket) {
  const std::pair<std::int64_t, std::size_t> cases[] = {
      {-5, 0}, {0, 0}, {1, 1}, {30, 1}, {31, 2}, {60, 2}, {61, 3}, {90, 3}, {91, 4}, {4000, 4}};
  for (const auto& [days, bucket] : cases) EXPECT_EQ(ageing_bucket(days), bucket) << days;
}

TEST_F(AgeingTest, InvoicesFallIntoTheBucketOfTheirDaysOverdue) {
  const std::pair<const char*, int> due_days[] = {
      {"2024-06-30", 0},  {"2024-06-29", 1},  {"2024-05-31", 30}, {"2024-05-30", 31},
      {"2024-05-01", 60}, {"2024-04-30", 61}, {"2024-04-01", 90}, {"2024-03-31", 91}};
  int i = 0;
  for (const auto& [due, days] : due_days) {
    const std::string id = "c-" + std::to_string(i);
    add_contact(id, std::string(1, static_cast<char>('A' + i)));
    invoice("INV-" + std::to_string(i), id, "2024-01-01", due, 800 - 100 * i);
    ++i;
  }
  const Json report = aged("2024-06-30");
  EXPECT_EQ(report["outstanding"], 3600);
  const Json& customers = report["customers"];
  ASSERT_EQ(customers.size(), 8u);
  const std::vector<std::vector<std::int64_t>> buckets{
      {800, 0, 0, 0, 0}, {0, 700, 0, 0, 0}, {0, 600, 0, 0, 0}, {0, 0, 500, 0, 0},
      {0, 0, 400, 0, 0}, {0, 0, 0, 300, 0}, {0, 0, 0, 200, 0}, {0, 0, 0, 0, 100}};
  for (std::size_t c = 0; c < buckets.size(); ++c) {
    EXPECT_EQ(customers[c]["contactId"], "c-" + std::to_string(c));
    EXPECT_EQ(customers[c]["buckets"].get<std::vector<std::int64_t>>(), buckets[c]) << c;
    EXPECT_EQ(customers[c]["outstanding"], 800 - 100 * static_cast<int>(c));
  }
  EXPECT_EQ(customers[0]["customerName"], "A");
}

TEST_F(AgeingTest, CustomersMergeAndTiesGoByName) {
  add_contact("c-z", "Zawadi");
  add_contact("c-a", "Amani");
  invoice("INV-1", "c-z", "2024-01-01", "2024-01-31", 300);
  invoice("INV-2", "c-a", "2024-01-01", "2024-06-30", 100);
  invoice("INV-3", "c-a", "2024-01-01", "2024-03-01", 200);
  const Json customers = aged("2024-06-30")["customers"];
  ASSERT_EQ(customers.size(), 2u);
  EXPECT_EQ(customers[0]["customerName"], "Amani");
  EXPECT_EQ(customers[0]["buckets"], Json::parse("[100,0,0,0,200]"));
  EXPECT_EQ(customers[1]["customerName"], "Zawadi");
  EXPECT_EQ(contact_name(*ctx, "nobody").error().message, "Contact not found");
}

TEST_F(AgeingTest, OpenAmountsAreTakenAsAtTheDate) {
  add_contact("c-1", "Wanjiru");
  invoice("INV-1", "c-1", "2024-03-01", "2024-03-31", 1000);
  payment("INV-1", "c-1", "2024-03-10", 400);
  payment("INV-1", "c-1", "2024-04-10", 100);
  credit_note("INV-1", "c-1", "2024-03-20", 150);
  book("2024-03-25", {{"sales", 50}, {"ar", -50, {}, "c-1"}}, "invoice", "INV-1");
  invoice("INV-2", "c-1", "2024-04-02", "2024-04-30", 70);  // issued after the date
  EXPECT_EQ(outstanding_of("2024-03-31"), (std::vector<std::int64_t>{400}));
  EXPECT_EQ(outstanding_of("2024-02-29"), std::vector<std::int64_t>{});
  EXPECT_EQ(outstanding_of("2024-04-30"), (std::vector<std::int64_t>{300, 70}));

  // Credit beyond the total leaves nothing open, never a negative amount;
  // paid in full, an invoice is still returned with nothing outstanding.
  credit_note("INV-2", "c-1", "2024-05-01", 90);
  payment("INV-1", "c-1", "2024-05-02", 500);
  const auto invoices = open_invoices_as_at(*ctx, "2024-05-31");
  ASSERT_TRUE(invoices);
  ASSERT_EQ(invoices->size(), 2u);
  EXPECT_EQ((*invoices)[0].net, 800);
  EXPECT_EQ((*invoices)[0].outstanding, 0);
  EXPECT_EQ((*invoices)[1].net, 0);
  EXPECT_EQ(aged("2024-05-31")["customers"], Json::array());
}

TEST_F(AgeingTest, ReversalsAndLostClaimsTakeInvoicesOut) {
  add_contact("c-1", "Wanjiru");
  const std::string voided = invoice("INV-1", "c-1", "2024-03-01", "2024-03-31", 100);
  reverse(voided, "2024-04-15");
  invoice("INV-2", "c-1", "2024-03-01", "2024-03-31", 200);
  const std::string lost = invoice("INV-3", "c-1", "2024-03-01", "2024-03-31", 400);
  exec(
      "INSERT INTO claim_losses(claim_id,winner,reason,created_at) "
      "SELECT claim_id,NULL,'stale','t' FROM entries WHERE id='" +
      lost + "'");
  EXPECT_EQ(outstanding_of("2024-04-14"), (std::vector<std::int64_t>{100, 200}));
  EXPECT_EQ(outstanding_of("2024-04-15"), (std::vector<std::int64_t>{200}));
}

TEST_F(AgeingTest, AnInvoiceSpreadOverBranchesKeepsOneWeightEach) {
  add_contact("c-1", "Wanjiru");
  invoice("INV-1", "c-1", "2024-03-01", "2024-03-31", 100,
          {{"ar", 60, "east", "c-1"}, {"ar", 40, "west", "c-1"}});
  const auto invoices = open_invoices_as_at(*ctx, "2024-03-31");
  ASSERT_TRUE(invoices);
  ASSERT_EQ(invoices->size(), 1u);
  ASSERT_EQ((*invoices)[0].weights.size(), 2u);
  EXPECT_EQ((*invoices)[0].weights[0].weight, 60);
  EXPECT_EQ((*invoices)[0].weights[0].dims.branch, "east");
  EXPECT_EQ((*invoices)[0].weights[1].dims.branch, "west");
}

TEST_F(AgeingTest, PayablesOutsideBillsAreOwedOrCredit) {
  add_contact("s-1", "Supplier One");
  add_contact("s-2", "Supplier Two");
  book("2024-01-02", {{"capital", 500}, {"ap", -500, {}, "s-1"}}, "opening");
  book("2024-01-05", {{"ap", 200, {}, "s-2"}, {"bank", -200}});
  const std::string billed = book("2024-01-06", {{"rent", 90}, {"ap", -90, {}, "s-1"}});
  const Json report = reply("agedPayables", R"([{"asAt":"2024-01-31"}])");
  ASSERT_EQ(report["suppliers"].size(), 2u);
  EXPECT_EQ(report["suppliers"][0], (Json{{"contactId", "s-1"},
                                          {"supplierName", "Supplier One"},
                                          {"current", 590},
                                          {"days1To30", 0},
                                          {"days31To60", 0},
                                          {"days61To90", 0},
                                          {"days90Plus", 0},
                                          {"outstanding", 590},
                                          {"credit", 0},
                                          {"netPayable", 590}}));
  EXPECT_EQ(report["suppliers"][1]["credit"], 200);
  EXPECT_EQ(report["suppliers"][1]["netPayable"], -200);
  EXPECT_EQ(report["netPayable"], 390);

  // A bill's entry and its reversal belong to the bill, not to these positions.
  exec("CREATE TABLE bills(id TEXT PRIMARY KEY, entry_id TEXT, reversal_entry_id TEXT)");
  exec("INSERT INTO bills VALUES('b-1','" + billed + "',NULL)");
  reverse(billed, "2024-01-07");
  const Json owned = reply("agedPayables", R"([{"asAt":"2024-01-31","contactId":"s-1"}])");
  ASSERT_EQ(owned["suppliers"].size(), 1u);
  EXPECT_EQ(owned["outstanding"], 500);
  EXPECT_EQ(
      reply("agedPayables", R"([{"asAt":"2024-01-31","dims":{"branchId":"east"}}])")["suppliers"],
      Json::array());
}

TEST_F(AgeingTest, QueriesAreChecked) {
  EXPECT_EQ(refusal("agedReceivables", R"([{}])").message, core::kCheckFields);
  EXPECT_EQ(refusal("agedReceivables", R"([{"asAt":"2024-06-31"}])").message, core::kCheckFields);
  EXPECT_EQ(refusal("agedReceivables", R"([{"asAt":"2024-06-30","contactId":"c"}])").message,
            core::kCheckFields);
  EXPECT_EQ(refusal("agedPayables", R"([{"asAt":"2024-06-30","dims":{"branch":"east"}}])").message,
            core::kCheckFields);
}

}  // namespace
}  // namespace tavoro::db
