// Claim plans through the entry: the documents ordered without repeats with
// their bases, the refusals, and the reservation the next claimed write takes
// up when it claims the same documents for the same action.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "core/result.hpp"
#include "db/base/sync/claims.hpp"
#include "db/sync/sync.hpp"
#include "db/sync/testing/sync_fixture.hpp"

namespace tavoro::db::test_support {
namespace {

// Sharing is turned on for each test, because a plan is refused without a sharing key.
class ClaimPlanTest : public SyncTest {
 public:
  void SetUp() override {
    SyncTest::SetUp();
    turn_on();
  }

  // A write that claims the documents for the action; the id of its claim.
  std::string claimed_write(std::vector<std::string> docs, std::string_view action) {
    std::string id;
    const auto done = write_transaction(books(), [&](BooksContext& inner) -> Status {
      TAVORO_TRY(claim_documents(inner, docs, action, core::Json::object()));
      // The id is read inside the transaction, while the write's claim is still the current one.
      // If there were none, the helper would return an empty text, and comparisons with a planned
      // id would fail.
      id = current_claim_id(inner).value_or("");
      return {};
    });
    EXPECT_TRUE(done) << done.error().message;
    return id;
  }
};

TEST_F(ClaimPlanTest, ThePlanListsEachDocumentOnceInKeyOrderWithItsBase) {
  const core::Json plan = ok("syncClaimPlan", {{"invoice:b", "invoice:a", "invoice:b"}, "pay"});
  const std::string id = plan["claimId"];
  EXPECT_FALSE(id.empty());
  ASSERT_EQ(plan["claims"].size(), 2u);
  // Comparing the whole text also proves that an ordinary claim has no lock and no earliest date
  // among its fields.
  EXPECT_EQ(
      plan["claims"][0].dump(),
      core::Json({{"claimId", id}, {"key", sync_head_key("c2VjcmV0", "invoice:a")}, {"base", ""}})
          .dump());
  EXPECT_EQ(plan["claims"][1]["key"], sync_head_key("c2VjcmV0", "invoice:b"));
  EXPECT_EQ(plan["pending"], false);
  EXPECT_EQ(count("SELECT count(*) FROM doc_claims"), 0) << "a plan writes nothing";

  const core::Json lock = ok("syncClaimPlan", {{"lock"}, "lock"});
  EXPECT_EQ(lock["claims"][0]["lock"], true);
}

TEST_F(ClaimPlanTest, ADocumentHeldByAPendingClaimIsBasedOnIt) {
  // bill:B2 gets a confirmed head with no pending claim, and bill:B1 gets a pending claim with no
  // confirmed head. One plan over both then shows where each base comes from.
  exec("INSERT INTO sync_heads(key,head) VALUES('" + sync_head_key("c2VjcmV0", "bill:B2") +
       "','claim-h')");
  const std::string held = claimed_write({"bill:B1"}, "pay");
  const core::Json plan = ok("syncClaimPlan", {{"bill:B1", "bill:B2"}, "pay"});
  EXPECT_EQ(plan["claims"][0]["base"], held);
  EXPECT_EQ(plan["claims"][1]["base"], "claim-h");
  // One held document is enough to mark the whole plan as pending. The plan for bill:B2 alone,
  // below, has a base too and is still not pending.
  EXPECT_EQ(plan["pending"], true);
  const core::Json confirmed = ok("syncClaimPlan", {{"bill:B2"}, "pay"});
  EXPECT_EQ(confirmed["pending"], false) << "a confirmed head is no pending claim";
}

TEST_F(ClaimPlanTest, BadPlansAreRefused) {
  std::vector<core::Json> many;
  // This makes 513 documents, one over the limit. One is taken away further down to show that 512
  // are answered.
  for (int i = 0; i < 513; ++i) many.push_back("bill:B" + std::to_string(i));
  constexpr std::string_view kClaim = "INVALID_INPUT: Invalid sync claim";
  struct Case {
    core::Json keys;
    core::Json action;
    std::string_view refusal;
  };
  // Each case breaks one rule. The actions fail on an uppercase letter and on 65 bytes, one over
  // the bound. The documents fail on an unknown kind, on a missing name and on a length of 5 + 296
  // = 301 bytes. The last two fail as arguments, by a number in the list and by a text in place of
  // the list.
  const Case cases[] = {
      {core::Json(many), "pay", kClaim},
      {core::Json::array(), "pay", kClaim},
      {{"bill:B1"}, "Post", kClaim},
      {{"bill:B1"}, std::string(65, 'a'), kClaim},
      {{"bill:B1"}, 5, "INVALID_INPUT: Enter a text value"},
      {{"bill:B1"}, nullptr, "INVALID_INPUT: Enter a text value"},
      {{"cheque:B1"}, "pay", "INVALID_INPUT: Invalid sync document"},
      {{"bill:"}, "pay", "INVALID_INPUT: Invalid sync document"},
      {{"bill:" + std::string(296, 'x')}, "pay", "INVALID_INPUT: Invalid sync document"},
      {{1}, "pay", kSyncFields},
      {"bill:B1", "pay", kSyncFields},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.keys.dump().substr(0, 40) + " " + c.action.dump());
    EXPECT_EQ(refusal("syncClaimPlan", {c.keys, c.action}), c.refusal);
  }
  many.pop_back();
  EXPECT_EQ(refusal("syncClaimPlan", {core::Json(many), "pay"}), "answered");

  ok("syncTurnOff", {});
  // The arguments are well formed, so the missing sharing key is what refuses the plan.
  EXPECT_EQ(refusal("syncClaimPlan", {{"bill:B1"}, "pay"}), "INVALID_INPUT: Sharing is off");
}

TEST_F(ClaimPlanTest, TheNextClaimedWriteTakesThePlannedIdOnlyWhenItFits) {
  const std::string planned = ok("syncClaimPlan", {{"bill:B1"}, "pay"})["claimId"];
  // The write names the document twice and the plan once, and they still match, so repeats do not
  // spoil the fit.
  EXPECT_EQ(claimed_write({"bill:B1", "bill:B1"}, "pay"), planned);
  EXPECT_EQ(rows_text("SELECT id AS a,action AS b,standing AS c FROM doc_claims"),
            planned + " pay pending");

  // Another action gets an id of its own, and the plan is gone either way.
  const std::string unused = ok("syncClaimPlan", {{"bill:B2"}, "pay"})["claimId"];
  EXPECT_NE(claimed_write({"bill:B2"}, "void"), unused);
  // This write asks for the very action that was planned and still gets a new id: a reservation is
  // used up or dropped by the first claimed write after it.
  EXPECT_NE(claimed_write({"bill:B2"}, "pay"), unused);

  // A base that moved between the plan and the write no longer fits.
  const std::string stale = ok("syncClaimPlan", {{"bill:B3"}, "pay"})["claimId"];
  // The plan was made with an empty base. Moving the head to claim-x changes the base the write
  // finds, so the planned claim would build on an outdated state and its id is not used.
  exec("INSERT INTO sync_heads(key,head) VALUES('" + sync_head_key("c2VjcmV0", "bill:B3") +
       "','claim-x')");
  EXPECT_NE(claimed_write({"bill:B3"}, "pay"), stale);
}

}  // namespace
}  // namespace tavoro::db::test_support
