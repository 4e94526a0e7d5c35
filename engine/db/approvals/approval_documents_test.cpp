// The documents approvals keeps while they wait, through the engine entry: a
// held journal posted once by its approval, a credit note and a stock count
// stored as asked and recorded on approval, and their discards.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <string>

#include "db/approvals/testing/approval_fixture.hpp"
#include "db/purchases/testing/purchase_fixture.hpp"
#include "db/sales/testing/sales_fixture.hpp"
#include "db/stock/testing/stock_fixture.hpp"

namespace tavoro::db {
namespace {

using core::Json;
using test_support::approver;
using test_support::role_step;

// The role name is what the policies' role_step("Finance") is matched against; the list beside it
// holds the permissions.
const core::Actor kFinance = approver("m-fin", "Finance", {"approvals.approve", "money.view"});

class HeldJournalTest : public test_support::ApprovalTest<test_support::PurchaseTest> {
 public:
  void SetUp() override {
    ApprovalTest::SetUp();
    // With a minimum of 0 the 40'000 journal is held. No allowSelf is given here, and the tests
    // decide as kFinance while the default caller makes the journal.
    policy("journal", 0, {role_step("Finance")});
  }

  // The two lines cancel out, so the draft balances: 40'000 on account 6100 and -40'000 on 2000.
  // The held amount is one side of it, 40'000, not the sum of 0.
  Json draft(std::int64_t amount, std::string_view memo = "Rent accrual") {
    return {{"date", "2024-02-05"},
            {"memo", memo},
            {"source", "manual"},
            {"lines",
             {{{"accountId", account("6100")}, {"amount", amount}},
              {{"accountId", account("2000")}, {"amount", -amount}}}}};
  }

  // Gives the count as text: compare it directly for "unchanged", or through std::stoi for "one
  // more".
  std::string entries() { return rows_text("SELECT COUNT(*) AS n FROM entries"); }
};

TEST_F(HeldJournalTest, AHeldJournalIsPostedOnceWhenApproved) {
  const std::string before = entries();
  const Json held = ok("postEntry", {draft(40'000)});
  ASSERT_TRUE(held.contains("id")) << held.dump();
  EXPECT_EQ(held["docKind"], "journal");
  EXPECT_EQ(held["status"], "pending_approval");
  EXPECT_EQ(held["amount"], 40'000);
  // Holding stores the draft only; nothing may reach the ledger before the decision.
  EXPECT_EQ(entries(), before);
  const std::string id = held["id"];

  const auto approved = decide(kFinance, "journal", id, true);
  ASSERT_TRUE(approved) << approved.error().message;
  EXPECT_EQ((*approved)["status"], "approved");
  const Json journal = ok("approvalJournal", {Json(id)});
  // entryId links the held draft to the entry that its approval posted, and the draft itself stays
  // readable afterwards.
  ASSERT_TRUE(journal["entryId"].is_string());
  EXPECT_EQ(journal["draft"]["memo"], "Rent accrual");
  EXPECT_EQ(rows_text("SELECT COUNT(*) AS n FROM approval_journal_postings WHERE doc_id=?", {id}),
            "1");
  EXPECT_EQ(std::stoi(entries()), std::stoi(before) + 1);

  // Decided once: another decision, or the hook again, posts nothing more.
  EXPECT_EQ(code_of(decide(kFinance, "journal", id, true)).substr(0, 8), "CONFLICT");
  EXPECT_EQ(std::stoi(entries()), std::stoi(before) + 1);
  EXPECT_EQ(refusal("discardApprovalJournal", {Json(id)}),
            "INVALID_INPUT: Reverse the recorded journal instead");
  // A posted journal stays in the list, unlike a discarded one, which drops out of it.
  EXPECT_EQ(ok("listApprovalJournals", {}).size(), 1u);
}

TEST_F(HeldJournalTest, CorrectingWithdrawsAndOnlyTheRequesterDiscards) {
  const std::string id = ok("postEntry", {draft(40'000)})["id"];
  // Changing the draft ends the running approval, since that was asked for 40'000. The journal
  // then waits for nobody until it is submitted again.
  const Json corrected = ok("updateApprovalJournal", {Json(id), draft(45'000)});
  EXPECT_EQ(corrected["status"], "withdrawn");
  // Only the source differs from the accepted correction, so the refusal can come from nothing
  // else.
  Json reversal = draft(45'000);
  reversal["source"] = "reversal";
  EXPECT_EQ(refusal("updateApprovalJournal", {Json(id), reversal}),
            "INVALID_INPUT: Choose a manual journal");
  // The amount has to be that of the corrected draft, 45'000; the old 40'000 would no longer match
  // the document.
  const Json again =
      ok("submitForApproval", {Json{{"docKind", "journal"}, {"docId", id}, {"amount", 45'000}}});
  EXPECT_EQ(again["status"], "pending_approval");

  // This member holds money.edit and is still refused: the right to edit money does not extend to
  // discarding a journal somebody else requested.
  const core::Actor bookkeeper = approver("m-bk", "Bookkeeper", {"money.edit", "money.view"});
  EXPECT_EQ(code_of(as(bookkeeper, "discardApprovalJournal", {Json(id)})),
            "APPROVAL_FORBIDDEN: You cannot approve this step.");
  EXPECT_EQ(ok("discardApprovalJournal", {Json(id), Json("Booked twice")}), nullptr);
  // The discarded journal still has a state to read, although the list below no longer shows it.
  EXPECT_EQ(state("journal", id)["status"], "withdrawn");
  EXPECT_EQ(ok("listApprovalJournals", {}), Json::array());
  EXPECT_EQ(refusal("approvalJournal", {Json("no-such")}),
            "INVALID_INPUT: Journal draft not found");
}

class CreditNoteRequestTest : public test_support::ApprovalTest<test_support::SalesTest> {
 public:
  void SetUp() override {
    ApprovalTest::SetUp();
    invoice_id = created(invoice_input({line(5'000, 0, 2)}))["id"];
    // The minimum of 1'000 splits the tests' notes: 500 is issued at once, 4'000 is held.
    policy("credit_note", 1'000, {role_step("Finance")}, {{"allowSelf", true}});
  }

  // One unit without tax, so the note's amount equals unit_price: note(4'000) is held with an
  // amount of 4'000.
  Json note(std::int64_t unit_price) {
    return {{"invoiceId", invoice_id},
            {"date", "2024-02-10"},
            {"reason", "Returned"},
            {"lines",
             {{{"invoiceLine", 0},
               {"description", "Maize flour"},
               {"quantity", 1},
               {"unitPrice", unit_price},
               {"taxRateBps", 0}}}}};
  }

  std::string notes() { return rows_text("SELECT COUNT(*) AS n FROM credit_notes"); }

  // Set in SetUp and read by note(), so a note can be built only after the invoice exists.
  std::string invoice_id;
};

TEST_F(CreditNoteRequestTest, AHeldCreditNoteIsIssuedOnApproval) {
  // Under the minimum: issued at once.
  EXPECT_EQ(ok("issueCreditNote", {note(500)})["number"], "CN-0001");
  const Json held = ok("issueCreditNote", {note(4'000)});
  EXPECT_EQ(held["status"], "pending_approval");
  EXPECT_EQ(held["amount"], 4'000);
  // The held request is not in credit_notes; the one row is the note of 500 issued above.
  EXPECT_EQ(notes(), "1");
  const std::string id = held["id"];
  const Json listed = ok("listCreditNoteRequests", {nullptr});
  ASSERT_EQ(listed.size(), 1u);
  EXPECT_EQ(listed[0]["invoiceNumber"], "INV-0001");
  EXPECT_EQ(listed[0]["reason"], "Returned");
  // Null until approval issues the note, then the id of that note, as checked further down.
  EXPECT_TRUE(listed[0]["resultId"].is_null());

  const auto approved = decide(kFinance, "credit_note", id, true);
  ASSERT_TRUE(approved) << approved.error().message;
  // The decision itself issues the note; no further call is made between it and this count.
  EXPECT_EQ(notes(), "2");
  const Json request = ok("creditNoteRequest", {Json(id)});
  EXPECT_TRUE(request["resultId"].is_string());
  EXPECT_EQ(request["approval"]["status"], "approved");
  // Issued requests are listed only when asked for.
  EXPECT_EQ(ok("listCreditNoteRequests", {nullptr}), Json::array());
  EXPECT_EQ(ok("listCreditNoteRequests", {Json{{"applied", true}}}).size(), 1u);
  EXPECT_EQ(refusal("discardCreditNoteRequest", {Json(id)}),
            "INVALID_INPUT: This was already issued or discarded");
}

TEST_F(CreditNoteRequestTest, ApprovalRunsTheCreditNoteRulesAgainAndDiscardsAreTheRequesters) {
  const std::string first = ok("issueCreditNote", {note(4'000)})["id"];
  // Both requests are accepted, because a held request takes nothing off the invoice yet. The
  // clash shows only when the second is approved.
  const std::string second = ok("issueCreditNote", {note(4'000)})["id"];
  ASSERT_TRUE(decide(kFinance, "credit_note", first, true));
  ok("issueCreditNote", {note(500)});  // less than the second takes off is left now
  const std::string before = notes();
  EXPECT_EQ(code_of(decide(kFinance, "credit_note", second, true)).substr(0, 13), "INVALID_INPUT");
  EXPECT_EQ(notes(), before);
  // The failed approval leaves no half-done result: no note was added and the request still waits,
  // so its requester can discard it below.
  EXPECT_EQ(ok("creditNoteRequest", {Json(second)})["approval"]["status"], "pending_approval");

  // The clerk may edit sales and approve, yet did not make the request, which is what discarding
  // depends on.
  const core::Actor clerk = approver("m-clerk", "Clerk", {"sales.edit", "approvals.approve"});
  EXPECT_EQ(code_of(as(clerk, "discardCreditNoteRequest", {Json(second)})),
            "APPROVAL_FORBIDDEN: You cannot approve this step.");
  EXPECT_EQ(ok("discardCreditNoteRequest", {Json(second), Json("Customer kept the goods")}),
            nullptr);
  // A repeated discard is refused with the same message as an issued request, instead of passing
  // silently.
  EXPECT_EQ(refusal("discardCreditNoteRequest", {Json(second)}),
            "INVALID_INPUT: This was already issued or discarded");
  EXPECT_EQ(refusal("creditNoteRequest", {Json("no-such")}).substr(0, 13), "INVALID_INPUT");
}

class StockCountRequestTest : public test_support::ApprovalTest<test_support::StockTest> {
 public:
  void SetUp() override {
    ApprovalTest::SetUp();
    flour = item("Maize flour");
    // Ten units at 100 each give the value that later counts are weighed by: every missing unit
    // puts 100 at stake.
    ok("recordStockMove", {Json{{"itemId", flour},
                                {"date", "2024-02-01"},
                                {"kind", "purchase"},
                                {"quantity", 10},
                                {"unitCost", 100},
                                {"paidFromAccountId", account("1020")}}});
    // Counts that move less than 200 in value are recorded at once. From here, one missing unit
    // (100) passes and three (300) wait.
    policy("stock_adjustment", 200, {role_step("Storekeeper")}, {{"allowSelf", true}});
  }

  // The quantity is what was found on the shelf, not the change: count(9) with 10 on hand takes
  // out 1.
  Json count(double quantity) {
    return {{"itemId", flour}, {"date", "2024-02-02"}, {"kind", "count"}, {"quantity", quantity}};
  }

  // The %g format drops trailing zeros, so a stored 9.0 reads "9" and can be compared as text.
  std::string on_hand() {
    return rows_text("SELECT printf('%g',quantity) AS q FROM stock_items WHERE id=?", {flour});
  }

  std::string flour;
  core::Actor storekeeper = approver("m-store", "Storekeeper", {"approvals.approve", "stock.view"});
};

TEST_F(StockCountRequestTest, AHeldCountIsRecordedOnApproval) {
  EXPECT_EQ(ok("requestStockMove", {count(9)})["kind"], "adjust_out");  // 100 at stake: at once
  EXPECT_EQ(on_hand(), "9");
  // From 9 down to 6 is 3 units at 100, so 300 is at stake and the count is held.
  const Json held = ok("requestStockMove", {count(6)});
  EXPECT_EQ(held["status"], "pending_approval");
  EXPECT_EQ(held["amount"], 300);
  EXPECT_EQ(on_hand(), "9");
  const std::string id = held["id"];
  const Json waiting = ok("stockAdjustmentRequest", {Json(id)});
  EXPECT_EQ(waiting["itemName"], "Maize flour");
  EXPECT_EQ(waiting["applied"], false);
  // The request keeps the counted quantity as asked, 6, rather than the difference of 3.
  EXPECT_EQ(waiting["input"]["quantity"], 6.0);

  // A failed call becomes a null Json of size 0, so the size check below fails the test instead of
  // an error being read as rows.
  const Json rows = as(storekeeper, "approvalInboxRows", {nullptr}).value_or(Json());
  ASSERT_EQ(rows.size(), 1u);
  EXPECT_EQ(rows[0]["title"], "Stock adjustment Maize flour");

  ASSERT_TRUE(decide(storekeeper, "stock_adjustment", id, true));
  EXPECT_EQ(on_hand(), "6");
  const Json done = ok("stockAdjustmentRequest", {Json(id)});
  EXPECT_EQ(done["applied"], true);
  EXPECT_TRUE(done["moveId"].is_string());
  // The id in this query is the item's, not the request's. Applied requests are left out unless
  // asked for, as with credit notes.
  EXPECT_EQ(ok("listStockAdjustmentRequests", {Json{{"id", flour}}}), Json::array());
  EXPECT_EQ(ok("listStockAdjustmentRequests", {Json{{"id", flour}, {"applied", true}}}).size(), 1u);

  // Five units fewer than the 6 on hand, worth 500, so this count is held and can be discarded.
  // The later decision then finds nothing waiting, and the stock stays at 6.
  const std::string discarded = ok("requestStockMove", {count(1)})["id"];
  EXPECT_EQ(ok("discardStockAdjustmentRequest", {Json(discarded)}), nullptr);
  EXPECT_EQ(code_of(decide(storekeeper, "stock_adjustment", discarded, true)).substr(0, 8),
            "CONFLICT");
  EXPECT_EQ(on_hand(), "6");
}

}  // namespace
}  // namespace tavoro::db
