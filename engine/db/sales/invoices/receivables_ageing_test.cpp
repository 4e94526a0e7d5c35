/*
 * Issues invoices with chosen issue and due dates, asks for the receivables aged at one date, and
 * checks which bucket each amount falls into for its customer.
 */
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <string>

#include "db/sales/testing/sales_fixture.hpp"

namespace tavoro::db {
namespace {

using core::Json;

class ReceivablesAgeingTest : public test_support::SalesTest {
 protected:
  // The zero rate makes the amount owed equal to the price, so the bucket figures can be read
  // straight from the calls below. The invoice is issued on creation.
  void invoice(std::string_view customer, std::int64_t price, std::string_view issued,
               std::string_view due) {
    Json input = invoice_input(Json::array({line(price, 0)}));
    input["customerName"] = customer;
    input["issueDate"] = issued;
    input["dueDate"] = due;
    created(input);
  }
};

// Days past due at 2024-06-30: 0 is current, 29 in 1-30, 76 in 61-90, 151 over
// 90; an invoice issued after the date is not yet owed.
TEST_F(ReceivablesAgeingTest, OpenInvoicesFallIntoTheBucketsOfTheirDaysPastDue) {
  invoice("Amani Stores", 1'000, "2024-06-01", "2024-06-30");
  invoice("Amani Stores", 2'000, "2024-05-01", "2024-06-01");
  invoice("Amani Stores", 3'000, "2024-03-15", "2024-04-15");
  invoice("Baraka Hardware", 4'000, "2024-01-01", "2024-01-31");
  // Its 9,000 must appear nowhere: the sum is 1,000 + 2,000 + 3,000 + 4,000 = 10,000.
  invoice("Baraka Hardware", 9'000, "2024-07-01", "2024-07-31");
  const auto aged = call("agedReceivables", R"([{"asAt":"2024-06-30"}])");
  ASSERT_TRUE(aged) << aged.error().message;
  EXPECT_EQ((*aged)["outstanding"], 10'000);
  std::string buckets;
  // One string holds the names, the buckets and each customer's sum, so the comparison also fixes
  // the order of customers and the number of buckets.
  for (const Json& customer : (*aged)["customers"]) {
    buckets += customer["customerName"].get<std::string>() + " " + customer["buckets"].dump() +
               " " + customer["outstanding"].dump() + "; ";
  }
  EXPECT_EQ(buckets,
            "Amani Stores [1000,2000,0,3000,0] 6000; Baraka Hardware [0,0,0,0,4000] 4000; ");
}

}  // namespace
}  // namespace tavoro::db
