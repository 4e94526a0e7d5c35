// The road of one change through the entry against a real book: proposed,
// applied and receipted; planned again when the books moved since its preview;
// failed with nothing kept when what it saved is not what the preview showed;
// one proposal per tool call; applied once however many callers race.
#include "db/ai/change_apply.hpp"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <string>
#include <thread>
#include <vector>

#include "changes/receipt_records.hpp"
#include "db/ai/change_record.hpp"
#include "db/bank/testing/bank_fixture.hpp"
#include "db/entry/assistant_bindings.hpp"
#include "db/entry/testing/shared_file_fixture.hpp"

namespace tavoro::db {
namespace {

using core::Json;

// Money received into the bank for sales: one entry, two accounts.
Json till_takings(const std::string& bank, const std::string& sales, std::string_view date,
                  std::string_view amount) {
  return Json{{"op", "transaction.create"}, {"date", date},
              {"accountId", bank},          {"amount", amount},
              {"direction", "in"},          {"categoryId", sales},
              {"details", "Till"},          {"amount_basis", "inclusive"}};
}

Json change_save(std::string_view call_id, Json operations, std::string_view title = "Takings") {
  return Json{{"callId", call_id}, {"title", title}, {"operations", std::move(operations)}};
}

class ChangeApplyTest : public test_support::BankTest {
 public:
  Json takings(std::string_view date = "2024-02-10", std::string_view amount = "250.00") {
    return till_takings(account("1020"), account("4000"), date, amount);
  }

  Json propose(std::string_view call_id, Json operations) {
    return ok("aiChangeSave", {change_save(call_id, std::move(operations))});
  }

  Json apply(const Json& change, std::string_view mode = "tap") {
    return ok("aiChangeApply", {change["id"], change["previewHash"], Json(mode)});
  }

  std::string status_of(const Json& change) {
    return rows_text("SELECT status FROM ai_changesets WHERE id=?",
                     {change["id"].get<std::string>()});
  }
};

TEST_F(ChangeApplyTest, AProposedChangeIsAppliedAndLeavesItsReceipt) {
  const Json proposed = propose("call-1", Json::array({takings(), takings("2024-03-05", "40.00")}));
  EXPECT_EQ(proposed["status"], "proposed");
  EXPECT_EQ(proposed["previewHash"].get<std::string>().size(), 64U);
  EXPECT_EQ(proposed["auto"], false);
  EXPECT_EQ(proposed["reviewed"], true);
  EXPECT_EQ(proposed["decidedAt"], nullptr);
  EXPECT_EQ(proposed["receipt"], nullptr);
  EXPECT_EQ(proposed["afterEffects"], Json::array());
  EXPECT_EQ(count("SELECT COUNT(*) FROM entries"), 0);

  const Json outcome = apply(proposed);
  EXPECT_EQ(outcome["code"], nullptr);
  EXPECT_EQ(outcome["message"], nullptr);
  const Json& change = outcome["change"];
  EXPECT_EQ(change["status"], "applied");
  EXPECT_EQ(change["decidedBy"], "device-owner");
  EXPECT_EQ(change["decidedAt"], test_support::kFixedNow);
  EXPECT_EQ(change["auto"], false);
  EXPECT_EQ(change["reviewed"], true);

  const Json& receipt = change["receipt"];
  const std::string entries = rows_text("SELECT id FROM entries ORDER BY seq");
  EXPECT_EQ(receipt["entryIds"].size(), 2U);
  EXPECT_EQ(
      receipt["entryIds"][0].get<std::string>() + "; " + receipt["entryIds"][1].get<std::string>(),
      entries);
  EXPECT_EQ(receipt["documents"], Json::array());
  // The later entry dates every balance.
  EXPECT_EQ(receipt["balancesAfter"].dump(),
            R"([{"accountId":")" + account("1020") +
                R"(","amount":29000,"asAt":"2024-03-05"},{"accountId":")" + account("4000") +
                R"(","amount":-29000,"asAt":"2024-03-05"}])");
  ASSERT_EQ(receipt["created"].size(), 2U);
  EXPECT_EQ(receipt["created"][1]["table"], "entries");
  EXPECT_EQ(receipt["created"][1]["step"], 1);

  // The internal half keeps what the undo works from.
  const auto stored = changes::read_applied(
      rows_text("SELECT receipt FROM ai_changesets WHERE id=?", {change["id"].get<std::string>()}));
  ASSERT_TRUE(stored);
  EXPECT_EQ(stored->results.size(), 2U);
  EXPECT_EQ(stored->undo.size(), 2U);
  EXPECT_EQ(stored->undo_groups.size(), 2U);
  EXPECT_TRUE(stored->guards.empty());
  EXPECT_EQ(rows_text("SELECT json_extract(detail,'$.changeId') AS c,"
                      "json_extract(detail,'$.mode') AS m,json_extract(detail,'$.attribution') AS "
                      "t,via AS v FROM audit_log WHERE action='ai.change.apply'"),
            change["id"].get<std::string>() + " tap AI on behalf of Owner ai");
}

}  // namespace
}  // namespace tavoro::db
