/*
 * Exercises the sales link functions against books that hold real invoices, from the open invoices
 * as at a date to counts, search, reports and branch access. Most tests start from the same
 * invoice, which the fixture class builds with its lines on two branches, and then read it back
 * either through the C++ functions or through named calls that take their arguments as a JSON
 * array in text. The dates matter throughout: the invoice first counts on 2024-02-01 and falls due
 * on 2024-03-01.
 */
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <string>

#include "db/books/journal/entry_writer.hpp"
#include "db/books/journal/journal_entry.hpp"
#include "db/sales/testing/sales_fixture.hpp"
#include "db/sales_links/sales_links.hpp"

namespace tavoro::db {
namespace {

using test_support::SalesTest;

class InvoiceLinksTest : public SalesTest {
 public:
  // An issued invoice of 1,160 on branch A and 2,000 on branch B.
  core::Json two_branch_invoice() {
    // The first line takes the default tax, which brings 1,000 to 1,160; the second passes a rate
    // of 0 and stays at 2,000. The two together make the 3,160 the tests expect.
    core::Json on_a = line(1'000);
    on_a["dims"] = {{"branch", branch("A")}};
    core::Json on_b = line(2'000, 0);
    on_b["dims"] = {{"branch", branch("B")}};
    core::Json input = invoice_input({on_a, on_b});
    input["dims"] = {{"branch", branch("A")}};
    return created(input);
  }
};

TEST_F(InvoiceLinksTest, OpenInvoicesAsAtCountFromTheIssueDateWithTheirBranchWeights) {
  const core::Json invoice = two_branch_invoice();
  // The day before issue must give an empty list, not an error, since the result is dereferenced
  // without a check.
  EXPECT_TRUE(open_invoices_as_at(books(), "2024-01-31")->empty());
  const auto open = open_invoices_as_at(books(), "2024-02-01");
  ASSERT_TRUE(open) << open.error().message;
  ASSERT_EQ(open->size(), 1u);
  const OpenInvoice& first = open->front();
  EXPECT_EQ(first.invoice_id, invoice["id"]);
  EXPECT_EQ(first.contact_id, invoice["contactId"]);
  EXPECT_EQ(first.due_date, "2024-03-01");
  EXPECT_EQ(first.net, 3'160);
  EXPECT_EQ(first.outstanding, 3'160);
  ASSERT_EQ(first.weights.size(), 2u);
  EXPECT_EQ(first.weights[0].weight, 1'160);
  EXPECT_EQ(first.weights[0].dims.branch, branch("A"));
  // The weights are gross line amounts and add up to the net: 1,160 + 2,000 = 3,160.
  EXPECT_EQ(first.weights[1].weight, 2'000);
}

TEST_F(InvoiceLinksTest, AnInvoiceReversedLaterIsStillOpenBeforeItsReversal) {
  const std::string entry_id = two_branch_invoice()["entryId"];
  const auto entry = get_entry(books(), entry_id);
  ASSERT_TRUE(entry);
  // The reversal carries its own later date, so the invoice stays open through 2024-02-09 and
  // drops out on 2024-02-10 itself.
  auto reversal = core::reversal_entry(*entry, "2024-02-10", std::nullopt);
  ASSERT_TRUE(reversal);
  ASSERT_TRUE(post_entry(books(), std::move(*reversal)));
  EXPECT_EQ(open_invoices_as_at(books(), "2024-02-09")->size(), 1u);
  EXPECT_TRUE(open_invoices_as_at(books(), "2024-02-10")->empty());
}

TEST_F(InvoiceLinksTest, CountsSearchesAndOwnershipReadTheInvoices) {
  const core::Json issued = two_branch_invoice();
  core::Json draft = invoice_input({line(500)});
  draft["draft"] = true;
  draft["customerName"] = "Wanjiku Stores";
  const std::string draft_id = created(draft)["id"];

  // Overdue means due strictly before the given day: on 2024-03-01 the count is 0, a day later it
  // is 1. The draft is in neither count, so unpaid stays at 1.
  const auto on_due_day = invoice_counts(books(), "2024-03-01");
  ASSERT_TRUE(on_due_day);
  EXPECT_EQ(on_due_day->unpaid, 1);
  EXPECT_EQ(on_due_day->overdue, 0);
  EXPECT_EQ(invoice_counts(books(), "2024-03-02")->overdue, 1);

  // A lower-case pattern finds "Wanjiku Stores", so the match ignores case. The draft's total is
  // 500 plus 80 of tax, which is 580.
  const auto hits = search_invoices(books(), "%stores%", "stores", 10);
  ASSERT_TRUE(hits);
  EXPECT_EQ(hits->dump(), R"([{"id":")" + draft_id +
                              R"(","number":"INV-0002","customerName":"Wanjiku Stores",)"
                              R"("total":580,"status":"draft"}])");
  // Two invoices exist by now, so the limit of 1 is what is tested here.
  EXPECT_EQ(search_invoices(books(), "INV-%", "INV-", 1)->size(), 1u);

  EXPECT_TRUE(*entry_of_sales_document(books(), issued["entryId"].get<std::string>()));
  EXPECT_FALSE(*entry_of_sales_document(books(), "no-such-entry"));

  // A reference nobody has used is a success holding no id, not an error.
  EXPECT_EQ(invoice_id_by_external_ref(books(), "abc").value(), std::nullopt);
  core::Json with_ref = invoice_input({line(500)});
  with_ref["externalRef"] = "abc";
  const core::Json made = created(with_ref);
  EXPECT_EQ(invoice_id_by_external_ref(books(), "abc").value(), made["id"].get<std::string>());
}

TEST_F(InvoiceLinksTest, TheBooksReportsReadTheIssuedInvoice) {
  const core::Json invoice = two_branch_invoice();
  const auto counts = call("counts", R"([{"today":"2024-03-02"}])");
  ASSERT_TRUE(counts) << counts.error().message;
  EXPECT_EQ((*counts)["unpaidInvoices"], 1);
  EXPECT_EQ((*counts)["overdueInvoices"], 1);
  // On 2024-03-15 the invoice is 14 days past due, which puts the whole 3,160 in the second of the
  // five buckets.
  const auto aged = call("agedReceivables", R"([{"asAt":"2024-03-15"}])");
  ASSERT_TRUE(aged) << aged.error().message;
  EXPECT_EQ((*aged)["customers"].dump(),
            R"([{"contactId":")" + invoice["contactId"].get<std::string>() +
                R"(","customerName":"Example Traders","buckets":[0,3160,0,0,0],)"
                R"("outstanding":3160}])");
}

TEST_F(InvoiceLinksTest, AMemberOfAnotherBranchCannotReadTheInvoice) {
  const std::string id = two_branch_invoice()["id"];
  // The invoice's own branch, A, decides access. A member of branch B is refused although the line
  // of 2,000 sits on B.
  ctx->session_actor = test_support::member_actor({"sales.view"}, {{branch("B")}});
  const auto refused = call("getInvoice", "[\"" + id + "\"]");
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error().code, "BRANCH_FORBIDDEN");
  // The list leaves out what the member may not see and still succeeds, while asking for the
  // invoice by id fails.
  EXPECT_EQ(*call("listInvoices", "[null]"), core::Json::array());
  ctx->session_actor = test_support::member_actor({"sales.view"}, {{branch("A")}});
  EXPECT_TRUE(call("getInvoice", "[\"" + id + "\"]"));
  EXPECT_EQ(call("listInvoices", "[null]")->size(), 1u);
}

}  // namespace
}  // namespace tavoro::db
