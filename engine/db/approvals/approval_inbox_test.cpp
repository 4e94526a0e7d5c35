// The approvals inbox through the engine entry: only what the caller may
// decide now, oldest waiting first, titled per kind; a bounded list; rows of
// kinds without a title source of their own, and journals without a memo,
// listed rather than failing the whole inbox.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <string>

#include "db/approvals/approvals.hpp"
#include "db/approvals/testing/approval_fixture.hpp"
#include "db/purchases/testing/purchase_fixture.hpp"

namespace tavoro::db {
namespace {

using core::Json;
using test_support::approver;
using test_support::role_step;

// A document kind of its own for the rows without a title source: every id
// describes an open document of the member "m-req".
core::Result<ApprovalDocument> describe_fixed(BooksContext&, std::string_view) {
  return ApprovalDocument{"m-req", "fixed", std::nullopt, 0, true};
}
core::Status apply_nothing(BooksContext&, std::string_view, ApprovalStatus) {
  return {};
}

class ApprovalInboxTest : public test_support::ApprovalTest<test_support::PurchaseTest> {
 public:
  void SetUp() override {
    ApprovalTest::SetUp();
    policy("journal", 0, {role_step("Finance"), role_step("Director")});
  }

  std::string held_journal(std::string_view memo, std::int64_t amount = 1'000) {
    const Json draft = {{"date", "2024-02-05"},
                        {"memo", memo},
                        {"source", "manual"},
                        {"lines",
                         {{{"accountId", account("6100")}, {"amount", amount}},
                          {{"accountId", account("2000")}, {"amount", -amount}}}}};
    return ok("postEntry", {draft})["id"];
  }

  Json inbox(const core::Actor& actor, Json query = nullptr) {
    const auto rows = as(actor, "approvalInboxRows", {std::move(query)});
    EXPECT_TRUE(rows) << rows.error().message;
    return rows ? *rows : Json();
  }

  // An inbox row as its document's own state reads: the inbox names each row
  // by its submission's key, as the assistant's list of approvals does.
  static Json state_of_row(Json row) {
    EXPECT_EQ(row["id"], approval_submission_key(row["docKind"].get<std::string>(),
                                                 row["docId"].get<std::string>()));
    row.erase("id");
    return row;
  }

  static std::string titles(const Json& rows) {
    std::string out;
    for (const Json& row : rows) out += (out.empty() ? "" : "; ") + row["title"].get<std::string>();
    return out;
  }

  core::Actor finance = approver("m-fin", "Finance", {"approvals.approve"});
  core::Actor director = approver("m-dir", "Director", {"approvals.approve"});
};

TEST_F(ApprovalInboxTest, ListsWhatTheCallerDecidesOldestFirstWithinTheLimit) {
  host->now = "2024-03-01T09:00:00.000Z";
  const std::string older = held_journal("Rent");
  host->now = "2024-03-01T10:00:00.000Z";
  const std::string newer = held_journal("Power");
  host->now = "2024-03-01T11:00:00.000Z";

  EXPECT_EQ(titles(inbox(finance)), "Journal Rent; Journal Power");
  EXPECT_EQ(inbox(director), Json::array());
  const Json one = inbox(finance, {{"limit", 1}});
  ASSERT_EQ(one.size(), 1u);
  EXPECT_EQ(one[0]["docId"], older);
  EXPECT_EQ(one[0]["step"], 1);
  EXPECT_EQ(one[0]["steps"], 2);
  EXPECT_EQ(one[0]["requesterName"], "Owner");
  EXPECT_EQ(inbox(finance, {{"limit", 0}}), Json::array());
  EXPECT_EQ(code_of(as(finance, "approvalInboxRows", {Json{{"limit", 201}}})),
            "INVALID_INPUT: Choose at most 200 approval rows");

  // The second step waits since the first step's approval, not the submission.
  host->now = "2024-03-01T12:00:00.000Z";
  ASSERT_TRUE(decide(finance, "journal", older, true));
  const Json waiting = inbox(director);
  ASSERT_EQ(waiting.size(), 1u);
  EXPECT_EQ(waiting[0]["waitingSince"], "2024-03-01T12:00:00.000Z");
  EXPECT_EQ(waiting[0]["step"], 2);
  EXPECT_EQ(titles(inbox(finance)), "Journal Power");

  // A decision whose sync claim lost on another device counts nowhere: the
  // journal waits for its first step again.
  exec("UPDATE doc_claims SET standing='lost' WHERE id=(SELECT claim_id FROM approvals)");
  EXPECT_EQ(state("journal", older)["step"], 0);
  EXPECT_EQ(titles(inbox(finance)), "Journal Rent; Journal Power");
  EXPECT_EQ(inbox(director), Json::array());
  const Json history = ok("approvalHistory", {Json("journal"), Json(older)});
  ASSERT_EQ(history.size(), 1u);
  EXPECT_EQ(history[0]["standing"], "lost");
  const auto states = as(finance, "approvalInbox", {});
  ASSERT_TRUE(states) << states.error().message;
  ASSERT_EQ(states->size(), 2u);
  EXPECT_EQ((*states)[0]["docId"], older);

  // Withdrawn submissions are never listed.
  ok("discardApprovalJournal", {Json(newer)});
  EXPECT_EQ(titles(inbox(finance)), "Journal Rent");
}

TEST_F(ApprovalInboxTest, TheWholeListDescribesEachHeldJournalAsItsOwnStateDoes) {
  const std::string rent = held_journal("Rent", 1'000);
  const std::string power = held_journal("Power", 2'500);
  const std::string fuel = held_journal("Fuel", 300);
  // A draft changed after it was submitted no longer matches its fingerprint.
  exec(
      "UPDATE approval_journals SET draft_json=json_set(draft_json,'$.date','2024-02-06') "
      "WHERE id='" +
      power + "'");
  ok("discardApprovalJournal", {Json(fuel)});
  const auto listed = as(finance, "approvalInbox", {});
  ASSERT_TRUE(listed) << listed.error().message;
  std::string ids;
  for (const Json& row : *listed) {
    ids += row["docId"].get<std::string>() + " ";
    const auto own = as(finance, "approvalState", {row["docKind"], row["docId"]});
    ASSERT_TRUE(own) << own.error().message;
    EXPECT_EQ(state_of_row(row), *own);
  }
  EXPECT_EQ(ids.find(fuel), std::string::npos);
  EXPECT_NE(ids.find(rent), std::string::npos);
  // A stored draft without its lines fails the whole list, as it fails its state.
  exec("UPDATE approval_journals SET draft_json='{}' WHERE id='" + rent + "'");
  EXPECT_FALSE(as(finance, "approvalInbox", {}));
  EXPECT_FALSE(as(finance, "approvalState", {Json("journal"), Json(rent)}));
}

TEST_F(ApprovalInboxTest, TheWholeListWeighsEachDocumentsDecisionsAsItsOwnStateDoes) {
  const std::string halfway = held_journal("Rent");
  const std::string rejected = held_journal("Power");
  const std::string reclaimed = held_journal("Fuel");
  const std::string resubmitted = held_journal("Water");
  const std::string untouched = held_journal("Phone");
  ASSERT_TRUE(decide(finance, "journal", halfway, true, "Checked"));
  ASSERT_TRUE(decide(finance, "journal", rejected, false, "Wrong account"));
  ASSERT_TRUE(decide(finance, "journal", reclaimed, true));
  ASSERT_TRUE(decide(finance, "journal", resubmitted, true));
  exec(
      "UPDATE doc_claims SET standing='lost' WHERE id=(SELECT claim_id FROM approvals WHERE "
      "doc_id='" +
      reclaimed + "')");
  // A later submission of the same document counts none of the earlier one's decisions.
  exec("UPDATE approval_submissions SET submission_id='again' WHERE doc_id='" + resubmitted + "'");

  const auto listed_ids = [&](const core::Actor& actor) {
    const auto listed = as(actor, "approvalInbox", {});
    EXPECT_TRUE(listed) << listed.error().message;
    std::string ids;
    for (const Json& row : listed.value_or(Json::array())) {
      ids += row["docId"].get<std::string>() + " ";
      const auto own = as(actor, "approvalState", {row["docKind"], row["docId"]});
      EXPECT_TRUE(own) << own.error().message;
      EXPECT_EQ(state_of_row(row), own.value_or(Json()));
    }
    return ids;
  };
  EXPECT_EQ(listed_ids(finance), reclaimed + " " + resubmitted + " " + untouched + " ");
  EXPECT_EQ(listed_ids(director), halfway + " ");
  const Json second = as(director, "approvalInbox", {}).value_or(Json::array());
  ASSERT_EQ(second.size(), 1u);
  EXPECT_EQ(second[0]["step"], 1);
  EXPECT_EQ(second[0]["note"], "Checked");

  // A decision of the earlier submission that cannot be read fails the whole
  // list, as it fails the document's own state.
  exec("UPDATE approvals SET note=x'00' WHERE doc_id='" + resubmitted + "'");
  EXPECT_FALSE(as(finance, "approvalInbox", {}));
  EXPECT_FALSE(as(finance, "approvalState", {Json("journal"), Json(resubmitted)}));
}

TEST_F(ApprovalInboxTest, KindsWithoutATitleSourceAndJournalsWithoutAMemoAreListed) {
  const std::string blank = held_journal("Fuel");
  exec("UPDATE approval_journals SET draft_json=json_set(draft_json,'$.memo',json('null'))");
  register_approval_hook("extension_activation", ApprovalHook{describe_fixed, apply_nothing});
  register_approval_hook("x.tasks", ApprovalHook{describe_fixed, apply_nothing});
  exec(
      "INSERT INTO approval_policies(id,doc_kind,min_amount,branch_id,steps,allow_self,active) "
      "VALUES('tasks','x.tasks',0,NULL,'[{\"kind\":\"role\",\"id\":\"Finance\"}]',0,1)");
  ok("submitForApproval",
     {Json{{"docKind", "extension_activation"}, {"docId", "ext-1"}, {"amount", 0}}});
  const auto record = as(approver("m-req", "Clerk", {}), "submitForApproval",
                         {Json{{"docKind", "x.tasks"}, {"docId", "rec-1"}, {"amount", 0}}});
  ASSERT_TRUE(record) << record.error().message;

  // The owner decides every activation; the finance role the journal and the record.
  EXPECT_EQ(titles(inbox(finance)), "Journal; Record");
  const auto owner_rows = as(std::nullopt, "approvalInboxRows", {nullptr});
  ASSERT_TRUE(owner_rows) << owner_rows.error().message;
  std::string owner_titles = titles(*owner_rows);
  EXPECT_NE(owner_titles.find("Feature to switch on"), std::string::npos) << owner_titles;
  EXPECT_EQ(state("journal", blank)["status"], "pending_approval");
}

}  // namespace
}  // namespace tavoro::db
