// Two approvers deciding the same step at the same moment, each on a
// connection of its own to one book file: the decision's checks run inside its
// write, so one decision is recorded and the other finds the step decided.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <string>
#include <thread>
#include <vector>

#include "db/approvals/testing/approval_fixture.hpp"
#include "db/entry/testing/shared_file_fixture.hpp"
#include "db/purchases/testing/purchase_fixture.hpp"

namespace tavoro::db {
namespace {

using core::Json;

class ApprovalRaceTest : public test_support::SharedFileTest {};

TEST_F(ApprovalRaceTest, TwoApproversOfOneStepMakeOneDecision) {
  auto first = open("a-");
  ASSERT_TRUE(first) << first.error().message;
  ok(*first, "setupCompany", test_support::json_args(test_support::kPurchaseSetup));
  // Approvals must be on before the entry is posted; with the module off no policy would hold it
  // and there would be nothing to decide.
  ASSERT_TRUE(sql_execute(first->connection,
                          "INSERT INTO modules(id,enabled,changed_at) VALUES('approvals',1,?)",
                          {std::string(test_support::kFixedNow)}));
  ok(*first, "saveApprovalPolicy",
     {Json{{"docKind", "journal"},
           {"minAmount", 0},
           {"steps", {test_support::role_step("Finance")}}}});
  // Descending order puts 6100 first, so row 0 is the rent account and row 1 the payables.
  const auto accounts = query_all_rows(first->connection,
                                       "SELECT id FROM accounts WHERE code IN ('6100','2000') "
                                       "ORDER BY code DESC");
  ASSERT_TRUE(accounts && accounts->size() == 2);
  const std::string rent = std::get<std::string>(accounts->at(0).at("id"));
  const std::string payables = std::get<std::string>(accounts->at(1).at("id"));
  const Json draft = {{"date", "2024-02-05"},
                      {"memo", "Rent"},
                      {"source", "manual"},
                      {"lines",
                       {{{"accountId", rent}, {"amount", 70'000}},
                        {{"accountId", payables}, {"amount", -70'000}}}}};
  // The 70'000 debit exceeds the policy's minimum of 0, so the entry is held, and this id is what
  // both approvers decide on.
  const std::string id = ok(*first, "postEntry", {draft})["id"];

  auto second = open("b-");
  ASSERT_TRUE(second) << second.error().message;
  // Set only after posting, so neither approver is the requester. Both have the Finance role the
  // step names and the approve grant, so either could decide alone and only the race can refuse
  // one.
  first->session_actor = test_support::approver("m-1", "Finance", {"approvals.approve"});
  second->session_actor = test_support::approver("m-2", "Finance", {"approvals.approve"});

  // Both slots exist before the threads start. Each thread writes only its own slot and the vector
  // never grows, so no lock is needed, and the replies are read after both joins.
  std::vector<core::Result<Json>> replies(2, core::Result<Json>(Json()));
  const std::vector<Json> args = {Json("journal"), Json(id), Json(true), nullptr};
  std::thread one([&] { replies[0] = dispatch(*first, "decideApproval", args); });
  std::thread two([&] { replies[1] = dispatch(*second, "decideApproval", args); });
  one.join();
  two.join();

  // Which thread wins is left open, so successes are counted. The loser must report CONFLICT; any
  // other error, such as a busy file, fails the test.
  const int decided = (replies[0] ? 1 : 0) + (replies[1] ? 1 : 0);
  EXPECT_EQ(decided, 1);
  for (const auto& reply : replies) {
    if (!reply) {
      EXPECT_EQ(reply.error().code, "CONFLICT") << reply.error().message;
    }
  }
  first->session_actor.reset();
  // One decision row and one posting: the policy's single step makes the winning approval final,
  // and it posts the journal once.
  EXPECT_EQ(test_support::query_int(first->connection, "SELECT COUNT(*) FROM approvals"), 1);
  EXPECT_EQ(
      test_support::query_int(first->connection, "SELECT COUNT(*) FROM approval_journal_postings"),
      1);
}

}  // namespace
}  // namespace tavoro::db
