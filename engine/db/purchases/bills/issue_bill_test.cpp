/*
 * Runs bills through issueBill and its neighbouring methods on a test set of books, then compares
 * the stored rows with literal text. The cases cover the posted entry and its side records, the
 * split by branch, the statuses that may post, the checks repeated at issue and what other readers
 * of the books make of the result. Expected figures follow from VAT at 16% on standard-rated
 * lines.
 */
#include "db/purchases/bills/issue_bill.hpp"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "db/purchases/testing/bill_issue_fixture.hpp"

namespace tavoro::db {
namespace {

using core::Json;
using test_support::BillIssueTest;

class IssueBillTest : public BillIssueTest {};

// Two units at 500 make 1000 and carry 160 of VAT; the exempt 10000 carries none, so the supplier
// is owed 11160. The exempt line gets no VAT line in the entry, yet still has its own row of tax
// detail with a tax of 0.
TEST_F(IssueBillTest, PostsTheBillOnceWithItsVatEvidenceFileAndAuditEvent) {
  Json input = bill_input({bill_line("6200", 500, 2), bill_line("1500", 10'000)});
  input["lines"][1]["taxClass"] = "exempt";
  input["lines"][1]["taxRateBps"] = 0;
  input["supplierNumber"] = "INV-77";
  input["attachmentId"] =
      answered("addAttachment", {{{"mime", "image/png"}, {"bytes", {137, 80, 78, 71}}}})["id"];
  const Json bill = issued(input);
  EXPECT_EQ(bill["status"], "open");
  const std::string entry = bill["entryId"];
  EXPECT_EQ(entry_lines(entry),
            "6200 1000 Printer paper - -; 1500 10000 Printer paper - -; "
            "1300 160 VAT Standard-rated - -; 2000 -11160 - contact -");
  EXPECT_EQ(entry_vat(entry), "purchase standard 1600 1000 160; purchase exempt 0 10000 0");
  EXPECT_EQ(rows_text("SELECT date AS a,memo AS b,source AS c,source_ref AS d FROM entries "
                      "WHERE id=?",
                      {entry}),
            "2024-02-01 Bill BILL-0001 bill BILL-0001");
  EXPECT_EQ(rows_text("SELECT supplier_name AS a,invoice_ref AS b,invoice_date AS c "
                      "FROM purchase_evidence WHERE entry_id=?",
                      {entry}),
            "Mombasa Stationers INV-77 2024-02-01");
  EXPECT_EQ(count("SELECT COUNT(*) FROM attachments WHERE entry_id IS NOT NULL"), 1);
  EXPECT_EQ(rows_text("SELECT json_extract(detail,'$.number') AS a,"
                      "json_type(detail,'$.overrideNote') AS b FROM audit_log "
                      "WHERE action='bill.issue'"),
            "BILL-0001 null");

  // Issuing again answers the bill as it is.
  EXPECT_EQ(answered("issueBill", {bill["id"]}), bill);
  // The count stays at one, which shows that the second call posted nothing.
  EXPECT_EQ(count("SELECT COUNT(*) FROM entries"), 1);
  // Its lines are permanent now.
  const auto changed = sql_execute(db(), "UPDATE bill_lines SET net=1 WHERE bill_id=?",
                                   {bill["id"].get<std::string>()});
  // The update goes straight to the table, past the bill methods, so the refusal has to come from
  // the database layer.
  ASSERT_FALSE(changed);
  EXPECT_EQ(changed.error().code, "RECORD_KEPT");
}

// Branch B is created first, while branch A has the first bill line. Expense and VAT lines keep
// the bill's order, but payables come out B before A: 2000 + 320 = 2320, then 1000 + 160 = 1160.
TEST_F(IssueBillTest, ExpenseLinesOfTwoBranchesOweTheSupplierPerBranchInKeyOrder) {
  const std::string b = branch("B");
  const std::string a = branch("A");
  Json on_a = bill_line("6200", 1'000);
  on_a["dims"] = {{"branchId", a}, {"departmentId", nullptr}, {"projectId", nullptr}};
  Json on_b = bill_line("6100", 2'000);
  on_b["dims"] = {{"branchId", b}, {"departmentId", nullptr}, {"projectId", nullptr}};
  const Json bill = issued(bill_input({on_a, on_b}));
  EXPECT_EQ(entry_lines(bill["entryId"].get<std::string>()),
            "6200 1000 Printer paper - A; 6100 2000 Printer paper - B; "
            "1300 160 VAT Standard-rated - A; 1300 320 VAT Standard-rated - B; "
            "2000 -2320 - contact B; 2000 -1160 - contact A");
}

TEST_F(IssueBillTest, OnlyDraftAndApprovedBillsPost) {
  // The answer holds the new status when the bill posts and the error message when it is refused,
  // so one comparison serves both outcomes.
  struct Case {
    const char* stored;
    const char* answer;
  };
  const std::vector<Case> cases = {
      {"approved", "open"},
      {"pending_approval", "This bill is awaiting approval or is void"},
      {"void", "This bill is awaiting approval or is void"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.stored);
    const std::string id = drafted(bill_input({bill_line("6200", 1'000)}));
    // The status is written directly, which puts the bill in each state without going through an
    // approval or a void.
    ASSERT_TRUE(
        sql_execute(db(), "UPDATE bills SET status=? WHERE id=?", {std::string(c.stored), id}));
    const auto reply = method("issueBill", {Json(id)});
    EXPECT_EQ(reply ? (*reply)["status"].get<std::string>() : reply.error().message, c.answer);
  }
  EXPECT_EQ(refusal("issueBill", {Json("no-such-bill")}), "Bill not found");
  // The bill is unknown here too, but the field error wins: the options are parsed before the bill
  // is looked up.
  EXPECT_EQ(refusal("issueBill", {Json("no-such-bill"), Json{{"note", "x"}}}), core::kCheckFields);
}

TEST_F(IssueBillTest, IssueChecksWhatMayHaveChangedSinceTheDraftAndKeepsTheNote) {
  const std::string archived = drafted(bill_input({bill_line("6100", 1'000)}));
  // The account was in use when the draft was saved, so only a fresh check at issue can catch the
  // change.
  ASSERT_TRUE(sql_execute(db(), "UPDATE accounts SET archived=1 WHERE code='6100'"));
  EXPECT_EQ(refusal("issueBill", {Json(archived)}), "This account is archived");

  // An election on a line the draft no longer has.
  const std::string shortened =
      drafted(bill_input({bill_line("6200", 1'000), bill_line("6200", 2'000)}));
  answered("setBillWithholding",
           {{{"billId", shortened},
             {"elections", {{{"code", "professional_resident"}, {"lineIndex", 1}}}}}});
  // Line indexes count from zero, so index 1 is the second line, which this rewrite removes. The
  // update itself is accepted and the stale election surfaces at issue.
  answered("updateDraftBill", {Json(shortened), bill_input({bill_line("6200", 1'000)})});
  EXPECT_EQ(refusal("issueBill", {Json(shortened)}),
            "Update the withholding election after changing bill lines");

  // The note is held to its size with or without warnings, and kept.
  const std::string noted = drafted(bill_input({bill_line("6200", 1'000)}));
  // Tests both sides of the limit: 4097 bytes are refused and 4096 are kept whole. This bill
  // raises no matching warning, so the size rule is seen to hold without one.
  EXPECT_EQ(refusal("issueBill", {Json(noted), {{"overrideNote", std::string(4'097, 'n')}}}),
            core::kTextTooLong);
  const Json bill =
      answered("issueBill", {Json(noted), {{"overrideNote", std::string(4'096, 'n')}}});
  EXPECT_EQ(bill["overrideNote"], std::string(4'096, 'n'));
  // The single entry is that of the noted bill; the two refused drafts left none behind.
  EXPECT_EQ(count("SELECT COUNT(*) FROM entries"), 1);
}

// Two bills for one supplier, net 1000 and 3000, come to 4640 with VAT. Had the payables been
// counted a second time outside the bill ledger, the aged total would not stop at that figure.
TEST_F(IssueBillTest, PurchaseEntriesBelongToTheirBillInTheBooksReaders) {
  const Json plain = issued(bill_input({bill_line("6200", 1'000)}));
  Json referenced_input = bill_input({bill_line("6200", 3'000)});
  referenced_input["supplierNumber"] = "INV-9";
  issued(referenced_input);

  // The journal sends the user to the bill.
  EXPECT_EQ(refusal("reverseEntry", {plain["entryId"], nullptr}),
            "Use the bill, payment or goods receipt to reverse this entry");
  // A bill owes through the bill ledger once, not again as payables outside
  // bills.
  const Json aged = answered("agedPayables", {{{"asAt", "2024-02-29"}}});
  ASSERT_EQ(aged["suppliers"].size(), 1U);
  EXPECT_EQ(aged["suppliers"][0]["days1To30"], 4'640);
  EXPECT_EQ(aged["outstanding"], 4'640);
  EXPECT_EQ(aged["credit"], 0);
  // Only the bill without the supplier's invoice number lacks a receipt.
  const Json summary = answered("practiceSummary", {{{"periodEnd", "2024-02-29"}}});
  // The second bill has INV-9 as its invoice reference and is not counted, although neither bill
  // has a file attached.
  EXPECT_EQ(summary["bank"]["missingReceipts"], 1);
  const Json purchases = answered(
      "metricPurchases",
      {{{"measure", "spend"}, {"period", {{"from", "2024-02-01"}, {"to", "2024-02-29"}}}}});
  // Spend is measured net of VAT: 1000 + 3000, not the 4640 owed.
  EXPECT_EQ(purchases["total"]["value_minor"], 4'000);
}

}  // namespace
}  // namespace tavoro::db
