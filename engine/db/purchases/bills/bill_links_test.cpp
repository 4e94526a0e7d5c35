// The readers below the books that meet bills: global search, the head's
// branch step, files kept as a bill's scan, references, and open bills for
// statement lines.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "db/books/journal/reversal.hpp"
#include "db/purchases/bill_payments.hpp"
#include "db/purchases/testing/purchase_fixture.hpp"
#include "db/purchases_links/purchase_documents.hpp"

namespace tavoro::db {
namespace {

using test_support::PurchaseTest;

class BillLinksTest : public PurchaseTest {};

// The statuses are reached through payments and journal entries, since no step writes a status
// word. Bills made with 0 as the second argument of line total exactly their price, so 1,000
// against 1,000 reads paid and 400 against 1,000 reads partially paid.
TEST_F(BillLinksTest, SearchShowsTheStatusABillReadsAs) {
  const std::string acme = contact("Acme Ltd");
  const auto make = [&](std::string_view issued, std::optional<std::string_view> number) {
    core::Json input = bill_input(acme, {line(1'000, 0)});
    input["issueDate"] = issued;
    if (number) input["supplierNumber"] = *number;
    return created(input);
  };
  const core::Json draft = make("2024-02-01", std::nullopt);
  const core::Json paid = make("2024-02-02", "INV-9");
  const core::Json partly = make("2024-02-03", std::nullopt);
  const core::Json voided = make("2024-02-04", std::nullopt);
  stand_bill_payment(paid, 1'000, "p-1");  // paid before it was posted: still a draft
  EXPECT_EQ(bill(paid["id"].get<std::string>())["status"], "draft");
  stand_bill_posted(paid);
  stand_bill_posted(partly);
  stand_bill_payment(partly, 400, "p-2");
  // Reversing the journal entry is all that turns this bill void; the bill itself is not touched
  // again.
  ASSERT_TRUE(reverse_entry(books(), stand_bill_posted(voided), std::nullopt));
  const auto found = call("searchAll", R"(["acme"])");
  ASSERT_TRUE(found) << found.error().message;
  std::string text;
  for (const core::Json& hit : (*found)["bills"]) {
    // The dash appears only when the hit has no supplierNumber key, because value() would throw on
    // a null there. A hit for a bill without that number must therefore leave the key out.
    text += hit["number"].get<std::string>() + " " + hit["status"].get<std::string>() + " " +
            hit["supplierName"].get<std::string>() + " " + hit.value("supplierNumber", "-") + "; ";
  }
  // One string checks the fields, the number of hits and their order at once: the latest bill
  // comes first.
  EXPECT_EQ(text,
            "BILL-0004 void Acme Ltd -; BILL-0003 partially_paid Acme Ltd -; "
            "BILL-0002 paid Acme Ltd INV-9; BILL-0001 draft Acme Ltd -; ");
  // The supplier's own number finds its bill too.
  EXPECT_EQ((*call("searchAll", R"(["inv-9"])"))["bills"].size(), 1U);
  // Every hit agrees with the bill reader.
  for (const core::Json& hit : (*found)["bills"]) {
    EXPECT_EQ(hit["status"], bill(hit["id"].get<std::string>())["status"]);
  }
}

TEST_F(BillLinksTest, ABranchMemberReachesOnlyTheBillsAndScansOfTheirBranches) {
  const std::string acme = contact("Acme Ltd");
  const std::string town = branch("TOWN");
  const std::string mall = branch("MALL");
  // The scan is filed under MALL while the bill that names it belongs to TOWN, so the two branches
  // disagree on purpose.
  exec(
      "INSERT INTO attachments(id,mime,bytes,created_at,branch_id) VALUES"
      "('scan-1','image/png',x'00','2024-02-01T00:00:00Z','" +
      mall + "')");
  core::Json input = bill_input(acme, {line(1'000)});
  input["dims"] = {{"branchId", town}};
  input["attachmentId"] = "scan-1";
  input["externalRef"] = "acme-7";
  const core::Json in_town = created(input);
  const std::string id = in_town["id"].get<std::string>();
  EXPECT_EQ(*bill_id_by_external_ref(books(), "acme-7"), id);
  // An unknown reference is a successful answer holding nothing, not an error.
  EXPECT_EQ(*bill_id_by_external_ref(books(), "acme-8"), std::nullopt);
  EXPECT_EQ(*attachment_bill_branches(books(), "scan-1"),
            std::vector<std::optional<std::string>>{town});

  // The actor changes only after the bill exists. This member holds both permissions, so what
  // refuses the calls below is the branch and not a missing right.
  books().session_actor =
      test_support::member_actor({"purchases.view", "money.edit"}, std::vector{mall});
  const auto refused = call("getBill", "[\"" + id + "\"]");
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error().code, "BRANCH_FORBIDDEN");
  // The file lies in the member's branch, but it is the scan of a bill of another.
  const auto deleted = call("deleteAttachment", R"(["scan-1"])");
  ASSERT_FALSE(deleted);
  EXPECT_EQ(deleted.error().code, "BRANCH_FORBIDDEN");
  EXPECT_EQ(count("SELECT COUNT(*) FROM attachments"), 1);

  // With the same permissions and only the branch changed, the bill opens.
  books().session_actor =
      test_support::member_actor({"purchases.view", "money.edit"}, std::vector{town});
  EXPECT_TRUE(call("getBill", "[\"" + id + "\"]"));
}

TEST_F(BillLinksTest, OpenBillsAreThePostedOnesStillOwed) {
  const std::string acme = contact("Acme Ltd", "supplier", 30);
  const auto make = [&](std::int64_t price) { return created(bill_input(acme, {line(price, 0)})); };
  // It still takes BILL-0001, which is why the open bill below is BILL-0002.
  make(100);  // a draft is not owed yet
  const core::Json partly = make(5'000);
  const core::Json settled = make(700);
  const core::Json voided = make(900);
  stand_bill_posted(partly);
  stand_bill_payment(partly, 2'000, "p-1");
  stand_bill_posted(settled);
  stand_bill_payment(settled, 700, "p-2");
  ASSERT_TRUE(reverse_entry(books(), stand_bill_posted(voided), std::nullopt));
  const auto open = list_open_bills(books());
  ASSERT_TRUE(open) << open.error().message;
  // Of the four bills one remains: the draft has no entry, the settled one owes 700 - 700 = 0, and
  // the voided one's entry is reversed.
  ASSERT_EQ(open->size(), 1U);
  const OpenBill& bill = open->front();
  EXPECT_EQ(bill.id, partly["id"]);
  EXPECT_EQ(bill.number, "BILL-0002");
  EXPECT_EQ(bill.contact_id, acme);
  // The supplier's terms are 30 days, and 2024-03-02 is 30 days after 2024-02-01 because that
  // February has 29.
  EXPECT_EQ(bill.due_date, "2024-03-02");
  EXPECT_EQ(bill.owed, 3'000);
}

}  // namespace
}  // namespace tavoro::db
