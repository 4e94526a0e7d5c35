// The person's decisions on stored changes and the activity pages, through the
// entry against a real book.
#include "db/ai/change_activity.hpp"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "db/ai/testing/change_fixture.hpp"

namespace tavoro::db {
namespace {

using core::Json;

class ChangeDecisions : public test_support::ChangeTest {};

// Follows a rejection through a repeat and a later apply, then tries to reject changes in other
// states.
TEST_F(ChangeDecisions, ARejectedChangeCanNoLongerBeApplied) {
  const Json proposed = propose("call-1");
  const Json rejected = ok("aiChangeReject", {proposed["id"]});
  EXPECT_EQ(rejected["status"], "rejected");
  EXPECT_EQ(rejected["decidedAt"], test_support::kFixedNow);
  EXPECT_EQ(rejected["decidedBy"], "device-owner");

  // The clock moves on so that a second decision would show in decidedAt. An equal reply proves
  // that the first one was kept.
  host->now = "2024-03-02T08:00:00.000Z";
  EXPECT_EQ(ok("aiChangeReject", {proposed["id"]}), rejected) << "the first decision stays";
  // The hash is the right one, so the refusal can only come from the change's status.
  EXPECT_EQ(refusal("aiChangeApply", {proposed["id"], proposed["previewHash"], "tap"}),
            "CONFLICT: Only a proposed or stale change can be applied.");
  EXPECT_EQ(count("SELECT COUNT(*) FROM entries"), 0);

  const Json applied = apply(propose("call-2"));
  EXPECT_EQ(refusal("aiChangeReject", {applied["id"]}),
            "CONFLICT: Only a proposed or stale change can be rejected.");
  EXPECT_EQ(status_of(applied), "applied");
  const Json failed = propose("call-3");
  // The status is set directly, which spares the test from provoking a failed verification. A
  // failed change can still be rejected.
  exec("UPDATE ai_changesets SET status='failed' WHERE call_id='call-3'");
  EXPECT_EQ(ok("aiChangeReject", {failed["id"]})["status"], "rejected");
  EXPECT_EQ(refusal("aiChangeReject", {"nope"}), "NOT_FOUND: Change not found.");
}

TEST_F(ChangeDecisions, OnlyThePersonMarksAnAutomaticChangeReviewed) {
  const Json applied = apply(propose("call-1"));
  // The change was applied by a tap, so the columns are set by hand to look like an automatic
  // apply awaiting review.
  exec("UPDATE ai_changesets SET auto=1,reviewed=0");
  ctx->session_actor = test_support::actor_via(core::ActorVia::assistant());
  EXPECT_EQ(refusal("aiChangeReviewed", {applied["id"]}).substr(0, 11), "AI_CEILING:");
  ctx->session_actor.reset();
  // The refused call must leave the stored flag as it was, which the error text alone would not
  // show.
  EXPECT_EQ(rows_text("SELECT reviewed FROM ai_changesets"), "0");

  const Json reviewed = ok("aiChangeReviewed", {applied["id"]});
  // Only the reviewed flag changes; the change stays automatic and applied.
  EXPECT_EQ(reviewed["reviewed"], true);
  EXPECT_EQ(reviewed["auto"], true);
  EXPECT_EQ(reviewed["status"], "applied");
  EXPECT_EQ(refusal("aiChangeReviewed", {"nope"}), "NOT_FOUND: Change not found.");
}

class ChangeActivity : public test_support::ChangeTest {
 public:
  // The ids of a page's rows, and its cursor.
  std::string page_of(const Json& query, std::string_view method = "aiActivity") {
    const Json page = ok(method, {query});
    std::string text;
    for (const Json& row : page["rows"]) text += row["change"]["id"].get<std::string>() + " ";
    // The text reads like "id5 id4 | {cursor}", or ends in "| null" on the last page, so one
    // comparison covers the rows, their order and the cursor.
    return text + "| " + page["next"].dump();
  }
};

// Five changes at two instants; pages of two run newest first and by id
// descending within an instant, across the instants' boundary.
TEST_F(ChangeActivity, PagesRunNewestFirstAcrossTies) {
  std::vector<std::string> ids;
  for (int i = 1; i <= 5; ++i) {
    // Changes 1 and 2 share the early instant, and 3 to 5 the later one. The expected order within
    // an instant relies on later proposals getting higher ids.
    if (i == 3) host->now = "2024-03-01T10:00:00.000Z";
    ids.push_back(propose("call-" + std::to_string(i))["id"]);
  }
  constexpr std::string_view kEarly = test_support::kFixedNow;
  constexpr std::string_view kLate = "2024-03-01T10:00:00.000Z";
  const auto cursor = [](std::string_view at, const std::string& id) {
    return R"({"createdAt":")" + std::string(at) + R"(","id":")" + id + R"("})";
  };
  EXPECT_EQ(page_of({{"limit", 2}}), ids[4] + " " + ids[3] + " | " + cursor(kLate, ids[3]));
  // This page crosses the boundary: the third change is the last of the late instant and the
  // second is the newest of the early one.
  EXPECT_EQ(page_of({{"limit", 2}, {"before", {{"createdAt", kLate}, {"id", ids[3]}}}}),
            ids[2] + " " + ids[1] + " | " + cursor(kEarly, ids[1]));
  // The cursor is given in its list form here. One row is left, so there is no next cursor.
  EXPECT_EQ(page_of({{"limit", 2}, {"before", Json::array({kEarly, ids[1]})}}), ids[0] + " | null");
  EXPECT_EQ(page_of(Json::object()),
            ids[4] + " " + ids[3] + " " + ids[2] + " " + ids[1] + " " + ids[0] + " | null");
  // A null cursor counts as absent, and 200 is the largest size accepted.
  EXPECT_EQ(page_of({{"limit", 200}, {"before", nullptr}}), page_of(Json::object()));

  const std::string sizes = "INVALID_INPUT: Choose a page size from 1 to 200.";
  const std::string length = "INVALID_INPUT: Enter a value within the allowed length.";
  // The sizes just outside each end of the range are refused.
  EXPECT_EQ(refusal("aiActivity", {{{"limit", 0}}}), sizes);
  EXPECT_EQ(refusal("aiActivity", {{{"limit", 201}}}), sizes);
  EXPECT_EQ(refusal("aiActivity", {{{"before", {{"createdAt", " "}, {"id", ids[0]}}}}}), length);
  EXPECT_EQ(refusal("aiActivity", {{{"before", {{"createdAt", kLate}, {"id", ""}}}}}), length);
  // An unknown field is refused even when its value is null. Only the code is compared, not the
  // wording after it.
  EXPECT_EQ(refusal("aiActivity", {{{"after", nullptr}}}).substr(0, 14), "INVALID_INPUT:");
}

TEST_F(ChangeActivity, RowsShowTheirApplyAndTheTeamPageItsMembers) {
  const Json applied = apply(propose("call-1"));
  const Json proposed = propose("call-2");
  propose("call-3");
  // Handing the third change to another user gives the team page a second member without a second
  // session.
  exec("UPDATE ai_changesets SET user_id='m-9' WHERE call_id='call-3'");

  const Json own = ok("aiActivity", {Json::object()})["rows"];
  ASSERT_EQ(own.size(), 2U) << "another person's change is not the person's own";
  EXPECT_EQ(own[0]["change"]["id"], proposed["id"]);
  // The newest of the person's own changes was only proposed, so it has no apply row in the audit
  // log and no receipt.
  EXPECT_EQ(own[0]["attribution"], nullptr);
  EXPECT_EQ(own[0]["receiptId"], nullptr);
  EXPECT_EQ(own[1]["userId"], "device-owner");
  EXPECT_EQ(own[1]["attribution"], "AI on behalf of Owner");
  EXPECT_EQ(own[1]["receiptId"], applied["id"]);
  EXPECT_EQ(own[1]["change"]["receipt"], applied["receipt"]);

  const Json team = ok("aiTeamActivity", {Json::object()});
  ASSERT_EQ(team["rows"].size(), 3U);
  EXPECT_EQ(team["rows"][0]["userId"], "m-9");
  // The change belongs to m-9 but is read by the device owner, so it is not offered for automatic
  // apply.
  EXPECT_EQ(team["rows"][0]["change"]["autoAllowed"], false);
  // The audit log holds no name for m-9, so the id stands in for it.
  EXPECT_EQ(team["members"], core::parse_json(R"([{"userId":"device-owner","name":"Owner"},
                                                  {"userId":"m-9","name":"m-9"}])"));
  EXPECT_EQ(ok("aiTeamActivity", {{{"userId", "m-9"}}})["rows"].size(), 1U);
  EXPECT_EQ(refusal("aiTeamActivity", {{{"userId", ""}}}),
            "INVALID_INPUT: Enter a value within the allowed length.");

  // The entry's own grant check refuses the member first; the body holds too.
  ctx->session_actor = test_support::member_actor({"money.view"});
  EXPECT_NE(refusal("aiTeamActivity", {Json::object()}), "answered");
  const Json args[] = {Json::object()};
  // Calling the body directly passes by the entry's check, so this refusal must come from the
  // method's own permission check.
  const auto refused = ai_team_activity_method(books(), args);
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error().code + ": " + refused.error().message,
            "NO_PERMISSION: Your role cannot perform this action. Tell the user what permission "
            "is needed.");
}

}  // namespace
}  // namespace tavoro::db
