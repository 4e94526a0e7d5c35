// A fiscal credit note held for approval, through the engine entry: nothing
// reaches the eTIMS outbox until the last step approves; then it is queued once
// under the request's own outbox id and dated the approval day, unless the
// books are closed on that day.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <string>

#include "db/approvals/testing/approval_fixture.hpp"
#include "db/tax/outbox/testing/outbox_fixture.hpp"

namespace tavoro::db {
namespace {

using core::Json;
using test_support::approver;
using test_support::role_step;

// Holds a credit note against a signed sale, has a Finance approver decide it, then reads both the
// request and the outbox. SetUp prepares the invoice, its signed sale and a one-step policy with
// no minimum; held() sends the request and returns the id that the decision and later reads use.
class FiscalCreditNoteApprovalTest : public test_support::ApprovalTest<test_support::OutboxTest> {
 public:
  void SetUp() override {
    ApprovalTest::SetUp();
    invoice_id = invoice();
    signed_sale(invoice_id, "S-1");
    policy("credit_note", 0, {role_step("Finance")}, {{"allowSelf", true}});
  }

  std::string held(std::string_view ref) {
    const Json reply =
        ok("etimsRequestCreditNote",
           {credit_input(invoice_id, ref, "S-1", 100, 16,
                         {{"date", "2024-02-05"}, {"reason", "Damaged in transit"}})});
    EXPECT_EQ(reply["status"], "pending_approval") << reply.dump();
    return reply["id"];
  }

  std::string queued_credit_notes() {
    return column("SELECT COUNT(*) FROM etims_outbox WHERE kind='credit_note'");
  }

  std::string invoice_id;
  core::Actor finance = approver("m-fin", "Finance", {"approvals.approve"});
};

TEST_F(FiscalCreditNoteApprovalTest, ApprovalQueuesItOnceDatedTheApprovalDay) {
  const std::string id = held("CN-1");
  EXPECT_EQ(queued_credit_notes(), "0");
  const Json request = ok("creditNoteRequest", {Json(id)});
  EXPECT_EQ(request["fiscal"], true);
  EXPECT_EQ(request["date"], "2024-02-05");
  EXPECT_EQ(request["reason"], "Damaged in transit");
  // The 100 and 16 passed to credit_input add up to this total.
  EXPECT_EQ(request["total"], 116);

  ASSERT_TRUE(decide(finance, "credit_note", id, true));
  EXPECT_EQ(queued_credit_notes(), "1");
  // The outbox id is built from the request's id, so the row can be found without searching.
  const std::string outbox_id = "credit_note_request|" + id;
  // The request was dated 2024-02-05; the queued payload carries the fixture's today instead.
  EXPECT_EQ(column("SELECT json_extract(payload_json,'$.date') FROM etims_outbox WHERE id=?",
                   {outbox_id}),
            "2024-03-01");
  EXPECT_EQ(ok("creditNoteRequest", {Json(id)})["resultId"], outbox_id);
}

TEST_F(FiscalCreditNoteApprovalTest, ClosedBooksOnTheApprovalDayRefuseIt) {
  const std::string id = held("CN-2");
  // Locked only after the request is held, so that the decision alone meets the closed books. The
  // lock includes its own date: today equals it and is refused.
  ok("setLockDate", {Json("2024-03-01")});
  EXPECT_EQ(code_of(decide(finance, "credit_note", id, true)),
            "PERIOD_LOCKED: The books are closed up to 2024-03-01, and this credit note would be "
            "issued today (2024-03-01). Reopen them, then approve it");
  EXPECT_EQ(queued_credit_notes(), "0");
  // The refusal leaves the request pending, so it can be approved once the books are reopened.
  EXPECT_EQ(ok("creditNoteRequest", {Json(id)})["approval"]["status"], "pending_approval");
}

}  // namespace
}  // namespace tavoro::db
