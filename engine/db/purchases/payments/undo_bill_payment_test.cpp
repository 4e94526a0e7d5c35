/*
 * Undoes payments and credit uses and checks what comes back: the bill's status, the credit left
 * and the reversing entries. A source payment is made first, credit uses then spend it on bills,
 * and undoing the source must carry through all of those uses or change nothing. Refusals are
 * followed by checks that nothing was reversed where a partial undo could have been left behind.
 */
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "db/purchases/payments/supplier_payments.hpp"
#include "db/purchases/testing/payment_fixture.hpp"

namespace tavoro::db {
namespace {

using core::Json;

class UndoBillPaymentTest : public test_support::PaymentTest {
 public:
  core::Json undo(std::string_view id, std::string_view date) {
    return answered("undoBillPayment", {Json(id), Json(date)});
  }
};

TEST_F(UndoBillPaymentTest, UndoingReopensTheBillOnceOnly) {
  const std::string bill_id = open_bill(Json::array({exempt_line(1'000)}));
  const Json made = paid(payment(1'000, Json::array({allocation(bill_id, 1'000)})));
  const std::string id = made["id"].get<std::string>();
  // The payment is dated 2024-02-10, so this is one day too early; undoing on the same day is
  // accepted below.
  EXPECT_EQ(refusal("undoBillPayment", {Json(id), Json("2024-02-09")}),
            "The undo date cannot precede the payment");
  // A well-formed date that is not in the calendar must be refused just like plain text.
  EXPECT_EQ(refusal("undoBillPayment", {Json(id), Json("2024-02-30")}),
            refusal("undoBillPayment", {Json(id), Json("not a date")}));
  // The comparison above would also hold if both calls had gone through, so this rules that out.
  EXPECT_NE(refusal("undoBillPayment", {Json(id), Json("2024-02-30")}), "answered");
  EXPECT_EQ(refusal("undoBillPayment", {Json("nope"), Json("2024-02-10")}),
            "Supplier payment not found");

  const Json undone = undo(id, "2024-02-10");
  ASSERT_TRUE(undone["reversalEntryId"].is_string());
  EXPECT_EQ(undone["availableCredit"], 0);
  EXPECT_EQ(bill_status(bill_id), "open");
  // The reversal takes the undo date and points back at the payment's entry; the final 1 is that
  // match.
  EXPECT_EQ(
      rows_text("SELECT date AS a,memo AS b,source AS c,reverses_id=? AS d FROM entries "
                "WHERE id=?",
                {made["entryId"].get<std::string>(), undone["reversalEntryId"].get<std::string>()}),
      "2024-02-10 Supplier payment undone reversal 1");
  // A second undo changes nothing and answers the same.
  const std::int64_t entries = count("SELECT count(*) FROM entries");
  // A later date is passed on purpose: the reply must still name the first reversal, because an
  // already reversed entry skips the posting step.
  EXPECT_EQ(undo(id, "2024-02-12"), undone);
  EXPECT_EQ(count("SELECT count(*) FROM entries"), entries);
}

TEST_F(UndoBillPaymentTest, CreditUsesAreUndoneFirstInTheSameWrite) {
  const Json source = paid(payment(1'000));
  const std::string source_id = source["id"].get<std::string>();
  const std::string a = open_bill(Json::array({exempt_line(300)}));
  const std::string b = open_bill(Json::array({exempt_line(200)}));
  const Json use_a =
      answered("applySupplierCredit",
               {credit_use(source_id, "2024-02-10", Json::array({allocation(a, 300)}))});
  const Json use_b =
      answered("applySupplierCredit",
               {credit_use(source_id, "2024-02-11", Json::array({allocation(b, 200)}))});
  // 1000 - 300 - 200 leaves 500.
  EXPECT_EQ(payment_read(source_id)["availableCredit"], 500);

  // A credit use dated after the undo date holds the whole undo back.
  EXPECT_EQ(refusal("undoBillPayment", {Json(source_id), Json("2024-02-10")}),
            "The undo date cannot precede the payment");
  // Uses are undone in the order they were made, so the one dated 2024-02-10 is reversed before
  // the one dated 2024-02-11 refuses. Zero reversals here proves that the first was rolled back
  // with the rest.
  EXPECT_EQ(count("SELECT count(*) FROM entries WHERE source='reversal'"), 0);

  const Json undone = undo(source_id, "2024-02-11");
  // One reversal for the source payment and one for each of its two uses.
  EXPECT_EQ(count("SELECT count(*) FROM entries WHERE source='reversal'"), 3);
  // The nested undos join the outer write, so all three reversals share its claim.
  EXPECT_EQ(count("SELECT count(DISTINCT claim_id) FROM entries WHERE source='reversal'"), 1);
  EXPECT_TRUE(payment_read(use_a["id"].get<std::string>())["reversalEntryId"].is_string());
  EXPECT_TRUE(payment_read(use_b["id"].get<std::string>())["reversalEntryId"].is_string());
  EXPECT_EQ(bill_status(a), "open");
  EXPECT_EQ(bill_status(b), "open");
  // The uses give back their 500, but a reversed payment has no credit to offer.
  EXPECT_EQ(undone["availableCredit"], 0);
}

// Credit goes from 700 back to 1000, and the source payment itself stays unreversed because
// undoing works from a payment to its uses and not the other way.
TEST_F(UndoBillPaymentTest, UndoingACreditUseGivesTheCreditBack) {
  const Json source = paid(payment(1'000));
  const std::string source_id = source["id"].get<std::string>();
  const std::string a = open_bill(Json::array({exempt_line(300)}));
  const Json use =
      answered("applySupplierCredit",
               {credit_use(source_id, "2024-02-10", Json::array({allocation(a, 300)}))});
  undo(use["id"].get<std::string>(), "2024-02-10");
  EXPECT_EQ(payment_read(source_id)["availableCredit"], 1'000);
  EXPECT_EQ(payment_read(source_id)["reversalEntryId"], nullptr);
  EXPECT_EQ(bill_status(a), "open");
}

// The lock covers its own date: an undo on 2024-02-15 is refused and one on the 16th goes through.
// What counts is the date of the reversal, since the payment itself lies inside the locked period.
TEST_F(UndoBillPaymentTest, ALockedPeriodRefusesTheUndo) {
  const Json made = paid(payment(1'000));
  answered("setLockDate", {Json("2024-02-15")});
  const auto refused = method("undoBillPayment", {made["id"], Json("2024-02-15")});
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error().code, "PERIOD_LOCKED");
  EXPECT_EQ(payment_read(made["id"].get<std::string>())["reversalEntryId"], nullptr);
  undo(made["id"].get<std::string>(), "2024-02-16");
}

}  // namespace
}  // namespace tavoro::db
