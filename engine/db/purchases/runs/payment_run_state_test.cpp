// A run's state and cash as read from the supplier payments behind its lines:
// undoing a payment moves the run without a write to it.
#include <gtest/gtest.h>

#include <cstdint>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>
#include <vector>

#include "db/base/store.hpp"
#include "db/purchases/payments/supplier_payments.hpp"
#include "db/purchases/testing/run_fixture.hpp"

namespace tavoro::db {
namespace {

using core::Json;

// Payments here go through the real record and undo calls, while run and line statuses are written
// straight by SQL, so a test can reach paid without a confirmation. Reads go through
// getPaymentRun, so what gets checked is the state as a reader sees it, not the stored column.
class RunStateTest : public test_support::RunTest {
 protected:
  // A payment from the bank of the bills' allocations, on the run's date.
  std::string pay(const Json& bills, std::int64_t cash) {
    BillPaymentInput input;
    // The contact comes from the first bill alone, so the array must not be empty and its bills
    // must share one supplier.
    input.contact_id = bills[0]["input"]["contactId"].get<std::string>();
    input.date = "2025-03-31";
    input.money_account_id = account("1020");
    input.amount = cash;
    // Each bill is allocated its full total, so the cash passed in has to be the sum of the
    // totals: 10'000 and 5'000 go with 15'000.
    for (const Json& bill : bills) {
      input.allocations.push_back(
          BillAllocation{bill["id"].get<std::string>(), bill["total"].get<std::int64_t>()});
    }
    const auto payment = record_bill_payment(books(), input);
    EXPECT_TRUE(payment) << payment.error().message;
    // A failed payment gives an empty id after the expectation has been recorded, so the result is
    // not dereferenced without a value.
    return payment ? payment->id : std::string();
  }

  void undo(const std::string& payment_id) {
    const auto undone = undo_bill_payment(books(), payment_id, "2025-04-02");
    EXPECT_TRUE(undone) << undone.error().message;
  }

  // Stands the run paid as a confirmation leaves it: each bill's line paid
  // and settled by the payment.
  void settle(const std::string& run_id, const Json& bill, const std::string& payment_id) {
    // The asserts below need a void function, and a failing one leaves only this helper; the
    // calling test carries on.
    const std::string bill_id = bill["id"].get<std::string>();
    ASSERT_TRUE(sql_execute(db(),
                            "UPDATE payment_run_lines SET status='paid',payment_id=? WHERE "
                            "run_id=? AND bill_id=?",
                            {payment_id, run_id, bill_id}));
    // Run id and bill id joined make the row's key, which stays unique as long as a run holds a
    // bill in one line.
    ASSERT_TRUE(sql_execute(db(),
                            "INSERT INTO payment_run_settlements(id,run_id,bill_id,payment_id) "
                            "VALUES(?,?,?,?)",
                            {run_id + bill_id, run_id, bill_id, payment_id}));
  }

  Json run(const std::string& id) { return answered("getPaymentRun", {Json(id)}); }

  std::vector<std::string> line_states(const Json& read) {
    std::vector<std::string> states;
    for (const Json& line : read["lines"]) states.push_back(line["status"].get<std::string>());
    return states;
  }
};

TEST_F(RunStateTest, UndoingPaymentsReversesTheRunPartlyThenWholly) {
  const std::string acme = supplier("Acme");
  const std::string bee = supplier("Bee Farm");
  const Json rent = open_bill(acme, 10'000);
  const Json paper = open_bill(acme, 5'000);
  const Json honey = open_bill(bee, 20'000);
  // The lines go in as rent, honey, paper, with Bee Farm's bill between Acme's two. Index 1 is
  // therefore the only line that changes when Bee Farm's payment is undone.
  const Json draft = answered(
      "createPaymentRun",
      {run_input({allocation(rent, 10'000), allocation(honey, 20'000), allocation(paper, 5'000)})});
  const std::string id = draft["id"].get<std::string>();
  const std::string acme_paid = pay(Json::array({rent, paper}), 15'000);
  const std::string bee_paid = pay(Json::array({honey}), 20'000);
  // There is no WHERE because this is the only run in the store.
  ASSERT_TRUE(sql_execute(db(), "UPDATE payment_runs SET status='paid'"));
  settle(id, rent, acme_paid);
  settle(id, honey, bee_paid);
  settle(id, paper, acme_paid);

  // paidSuppliers is expected in ascending contact id, not in line order. The ids are not fixed by
  // the test, so the expected order is worked out by comparing them.
  const std::string first = acme < bee ? acme : bee;
  const std::string second = acme < bee ? bee : acme;
  const auto cash_of = [&](const std::string& contact) {
    return contact == acme ? 15'000 : 20'000;
  };
  Json read = run(id);
  EXPECT_EQ(read["status"], "paid");
  // Acme's one payment for two bills counts once.
  EXPECT_EQ(read["cashPaid"], 35'000);
  EXPECT_EQ(read["paidSuppliers"],
            Json::array({{{"contactId", first}, {"cash", cash_of(first)}},
                         {{"contactId", second}, {"cash", cash_of(second)}}}));
  EXPECT_EQ(read["lines"][0]["paymentId"], acme_paid);

  // Taking back the 20'000 leaves 35'000 - 20'000 = 15'000 in cash, and Bee Farm drops out of
  // paidSuppliers instead of staying with zero.
  undo(bee_paid);
  read = run(id);
  EXPECT_EQ(read["status"], "partially_reversed");
  EXPECT_EQ(line_states(read), (std::vector<std::string>{"paid", "reversed", "paid"}));
  EXPECT_EQ(read["cashPaid"], 15'000);
  EXPECT_EQ(read["paidSuppliers"], Json::array({{{"contactId", acme}, {"cash", 15'000}}}));

  // One undo turns two lines, since rent and paper hang on the same payment. With no paid line
  // left the run reads reversed, though its stored status is still paid.
  undo(acme_paid);
  read = run(id);
  EXPECT_EQ(read["status"], "reversed");
  EXPECT_EQ(line_states(read), (std::vector<std::string>{"reversed", "reversed", "reversed"}));
  EXPECT_EQ(read["cashPaid"], 0);
  EXPECT_EQ(read["paidSuppliers"], Json::array());
}

// The stored status and the status read differ on purpose here: a payment that still stands
// outweighs a stored cancellation, and undoing it lets the cancellation show.
TEST_F(RunStateTest, ACancelledRunReadsPaidWhileALineIs) {
  const Json bill = open_bill(supplier("Acme"), 10'000);
  const std::string id = answered("createPaymentRun", {run_input({allocation(bill, 10'000)})})["id"]
                             .get<std::string>();
  const std::string paid = pay(Json::array({bill}), 10'000);
  ASSERT_TRUE(sql_execute(db(), "UPDATE payment_runs SET status='paid'"));
  // A line names its payment even before a settlement row does.
  ASSERT_TRUE(sql_execute(db(), "UPDATE payment_run_lines SET status='paid',payment_id=?", {paid}));
  // The 10'000 is found through the line's payment_id alone, as this test writes no settlement
  // row.
  EXPECT_EQ(run(id)["cashPaid"], 10'000);
  ASSERT_TRUE(sql_execute(db(), "UPDATE payment_runs SET status='cancelled'"));
  EXPECT_EQ(run(id)["status"], "paid");
  undo(paid);
  const Json read = run(id);
  // With its only line reversed the run reads cancelled and not reversed, so the stored
  // cancellation is not lost.
  EXPECT_EQ(read["status"], "cancelled");
  EXPECT_EQ(read["lines"][0]["status"], "reversed");
  EXPECT_EQ(read["cashPaid"], 0);
}

}  // namespace
}  // namespace tavoro::db
