/*
 * Drives the suggesting and paying commands over real bills, from a draft through issue, payment
 * and undo, and then through the refusals. The long test depends on its order, since each step
 * checks the state the one before left in the bill, the line and the payment. The refusal test
 * adds one line for each rule and finally checks that no failed call left a claim or a changed
 * line behind.
 */
#include "db/bank/matching/bill_matches.hpp"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "db/bank/testing/bank_fixture.hpp"
#include "db/hr_links/hr_access.hpp"

namespace tavoro::db {
namespace {

using core::Json;

class BillMatchTest : public test_support::BankTest {};

// A waiting money-out line alone gives an empty list, not an error.
TEST_F(BillMatchTest, NoBillIsOpenSoNoLineIsSuggested) {
  add_line({.id = "out", .account = "1020", .amount = -5'000, .description = "KPLC"});
  const auto reply = call("suggestBillMatches");
  ASSERT_TRUE(reply) << reply.error().message;
  EXPECT_EQ(*reply, Json::array());
}

TEST_F(BillMatchTest, AnOpenBillIsOfferedToTheLineThatPaysItAndTheLinePaysIt) {
  // Paying looks up the payables account by its role, so the chart needs one before the line can
  // be posted.
  ASSERT_TRUE(call("createAccount",
                   R"([{"code":"2000","name":"Payables","type":"liability","role":"payables"}])"));
  const auto supplier =
      call_with("upsertContact", {Json{{"name", "Kenya Power"}, {"kind", "supplier"}}});
  ASSERT_TRUE(supplier) << supplier.error().message;
  const std::string contact_id = (*supplier)["id"].get<std::string>();
  // One unit at 5,000, exempt from tax, so the bill owes exactly what the line below pays out.
  const Json line = {{"accountId", account("6200")},
                     {"description", "Power for January"},
                     {"quantity", 1},
                     {"unitPrice", 5'000},
                     {"taxClass", "exempt"}};
  const auto bill = call_with("createBill", {Json{{"contactId", contact_id},
                                                  {"supplierNumber", "KPLC-881"},
                                                  {"issueDate", "2024-01-25"},
                                                  {"lines", {line}}}});
  ASSERT_TRUE(bill) << bill.error().message;
  const std::string bill_id = (*bill)["id"].get<std::string>();
  // The description carries both the supplier's number and name, and the amount is the bill's with
  // the sign turned.
  add_line({.id = "out",
            .account = "1020",
            .amount = -5'000,
            .description = "KPLC-881 Kenya Power",
            .reference = "TRF-7"});
  // A draft owes nothing yet.
  EXPECT_EQ(*call("suggestBillMatches"), Json::array());

  // Only the issue changes between the empty suggestion above and the single one below.
  ASSERT_TRUE(call_with("issueBill", {Json(bill_id)}));
  const auto reply = call("suggestBillMatches");
  ASSERT_TRUE(reply) << reply.error().message;
  ASSERT_EQ(reply->size(), 1U);
  EXPECT_EQ((*reply)[0]["billId"], bill_id);
  EXPECT_EQ((*reply)[0]["lineId"], "out");
  EXPECT_EQ((*reply)[0]["owed"], 5'000);
  EXPECT_EQ((*reply)[0]["supplierName"], "Kenya Power");

  const auto paid =
      call_with("payBillFromLine",
                {Json{{"lineId", "out"}, {"contactId", contact_id}, {"billIds", {bill_id}}}});
  ASSERT_TRUE(paid) << paid.error().message;
  const std::string entry_id = (*paid)["id"].get<std::string>();
  // One supplier payment from the line's account, on its date and reference,
  // settling the bill; the line is posted to that payment's entry.
  EXPECT_EQ(rows_text("SELECT p.amount AS a,p.date AS b,p.reference AS c,a.code AS d,"
                      "(SELECT count(*) FROM bill_payments WHERE payment_id=p.id AND bill_id=?) "
                      "AS e FROM supplier_payments p JOIN accounts a ON a.id=p.money_account_id "
                      "WHERE p.entry_id=?",
                      {bill_id, entry_id}),
            "5000 2024-02-01 TRF-7 1020 1");
  EXPECT_EQ(status("out"), "posted");
  const auto read = call_with("getBill", {Json(bill_id)});
  ASSERT_TRUE(read) << read.error().message;
  EXPECT_EQ((*read)["status"], "paid");
  // Neither side is left to pair: the bill is paid and the line is no longer new.
  EXPECT_EQ(*call("suggestBillMatches"), Json::array());

  // Undoing the payment takes the line's match apart and reopens the bill.
  const auto payment_id = query_scalar(db(), "SELECT id FROM supplier_payments");
  ASSERT_TRUE(payment_id && std::holds_alternative<std::string>(*payment_id));
  const auto undone =
      call_with("undoBillPayment", {Json(std::get<std::string>(*payment_id)), Json("2024-02-01")});
  ASSERT_TRUE(undone) << undone.error().message;
  EXPECT_EQ(status("out"), "new");
  EXPECT_EQ((*call_with("getBill", {Json(bill_id)}))["status"], "open");
}

TEST_F(BillMatchTest, PayingFromALineChecksInOrderAndLeavesNothingBehind) {
  // Each line meets a different check: "out" can be paid from, "in" and "zero" are not money out,
  // and "done" is already posted.
  add_line({.id = "out", .account = "1020", .amount = -5'000});
  add_line({.id = "in", .account = "1020", .amount = 5'000});
  add_line({.id = "zero", .account = "1020", .amount = 0});
  add_line({.id = "done", .account = "1020", .amount = -5'000, .status = "posted"});
  const std::string fields(core::kCheckFields);
  struct Case {
    Json input;
    std::string message;
  };
  // The cases follow the order of the checks. The line "done" is named with a bill that doesn't
  // exist and still answers about its status, so the line is judged before the bills. In the last
  // case no bills are named, so the empty allocation passes and the call gets as far as recording
  // the payment, where the unknown supplier stops it.
  const std::vector<Case> cases = {
      {{{"lineId", "out"}}, fields},
      {{{"lineId", "out"}, {"contactId", "s1"}, {"bills", Json::array()}}, fields},
      {{{"lineId", "nope"}, {"contactId", "s1"}}, "Statement line not found"},
      {{{"lineId", "done"}, {"contactId", "s1"}, {"billIds", {"b1"}}},
       "This line has already been dealt with"},
      {{{"lineId", "in"}, {"contactId", "s1"}}, "Only money-out lines can pay a supplier"},
      {{{"lineId", "zero"}, {"contactId", "s1"}}, "Only money-out lines can pay a supplier"},
      {{{"lineId", "out"}, {"contactId", "s1"}, {"billIds", Json::array()}},
       "Choose open bills for this supplier"},
      {{{"lineId", "out"}, {"contactId", "s1"}, {"billIds", {"b1"}}},
       "Choose open bills for this supplier"},
      // Past the line's checks, the supplier payment's own.
      {{{"lineId", "out"}, {"contactId", "s1"}}, "Contact not found"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(error_with("payBillFromLine", {c.input}), c.message) << c.input.dump();
  }
  // This member may edit purchases but lacks `money.edit`. The line named doesn't exist either, so
  // the forbidden answer shows that permission is checked before the line is looked up.
  books().session_actor = test_support::member_actor({"purchases.edit"});
  EXPECT_EQ(error_with("payBillFromLine", {Json{{"lineId", "nope"}, {"contactId", "s1"}}}),
            kHrForbiddenMessage);
  // Clears the limited member so that the checks below don't run under it.
  books().session_actor.reset();

  EXPECT_EQ(status("out"), "new");
  // The last case above claims the line before the payment fails. A count of zero shows that the
  // claim was rolled back with the rest; left behind, it would stay on a line that was never paid
  // from.
  EXPECT_EQ(rows_text("SELECT count(*) AS a FROM claim_docs WHERE doc='stline:out'"), "0");
}

}  // namespace
}  // namespace tavoro::db
