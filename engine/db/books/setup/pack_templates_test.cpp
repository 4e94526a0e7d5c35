// Set-up from the country packs the interface ships (apps/web/src/packs), sent
// the way onboarding sends them.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <string>

#include "core/account_role.hpp"
#include "core/bank_rules.hpp"
#include "db/base/testing/pack_fixture.hpp"
#include "db/books/chart/account.hpp"
#include "db/entry/testing/dispatch_fixture.hpp"

namespace tavoro::db {
namespace {

using core::Json;
using test_support::DispatchTest;
using test_support::read_pack;
using test_support::setup_input_of;

class PackTemplatesTest : public DispatchTest {
 protected:
  // A failed ASSERT returns from this helper only, not from the test that called it, so the test's
  // own checks still run after a failed set-up.
  void set_up_from(std::string_view pack_id) {
    const Json pack = read_pack(pack_id);
    ASSERT_TRUE(pack.is_object());
    const auto reply = call("setupCompany", Json::array({setup_input_of(pack)}).dump());
    ASSERT_TRUE(reply) << reply.error().message;
  }
};

TEST_F(PackTemplatesTest, EachPackSetsUpItsChartRulesAndRoles) {
  const struct {
    std::string_view pack;
    // The roles figure counts distinct roles, not accounts holding one. For "ng" it equals the 25
    // accounts, so there each account holds a role of its own; "ke" has 47 accounts but 30 roles.
    std::int64_t accounts, rules, roles;
  } cases[] = {{"ke", 47, 15, 30}, {"za", 37, 5, 26}, {"ng", 25, 0, 25}};
  for (const auto& c : cases) {
    SetUp();  // a fresh book for each pack
    set_up_from(c.pack);
    EXPECT_EQ(count("SELECT COUNT(*) FROM accounts"), c.accounts) << c.pack;
    EXPECT_EQ(count("SELECT COUNT(*) FROM rules"), c.rules) << c.pack;
    EXPECT_EQ(count("SELECT COUNT(*) FROM meta m, json_each(m.value) WHERE "
                    "m.key='accounts.defaultRoles'"),
              c.roles)
        << c.pack;
    // Every shipped pattern is one the matcher runs.
    const auto listed = call("listRules");
    ASSERT_TRUE(listed);
    for (const Json& rule : *listed) {
      // A rule need not have a pattern, so those that match on other members are passed over.
      if (rule["match"].contains("descriptionRegex")) {
        EXPECT_TRUE(core::rule_pattern_usable(rule["match"]["descriptionRegex"].get<std::string>()))
            << rule["id"];
      }
    }
  }
}

TEST_F(PackTemplatesTest, MobileMoneyRoleInKenyaOnly) {
  set_up_from("ke");
  const auto mobile = account_for_role(books(), core::AccountRole::MobileMoney);
  ASSERT_TRUE(mobile) << mobile.error().message;
  EXPECT_EQ(mobile->code, "1010");

  // Set-up is accepted once per book, so the second pack needs a new one.
  SetUp();
  set_up_from("za");
  const auto missing = account_for_role(books(), core::AccountRole::MobileMoney);
  ASSERT_FALSE(missing);
  EXPECT_EQ(missing.error().message, kRoleAccountMissing);
}

TEST_F(PackTemplatesTest, KenyanDefaultRulesCategoriseStatementLines) {
  set_up_from("ke");
  // Account ids are generated during set-up, so both inserts find the account by its code, "1010".
  // The line is written without a status or a suggestion, which leaves those columns at their
  // defaults, and its negative amount means money out.
  exec(
      "INSERT OR IGNORE INTO statements(id,money_account_id,source_file_name,source_hash,"
      "period_start,period_end,currency,imported_at) SELECT 's',id,'s.csv','h','2024-01-01',"
      "'2024-01-01','KES','t' FROM accounts WHERE code='1010';"
      "INSERT INTO statement_lines(id,statement_id,fingerprint,importer,money_account_id,date,"
      "description,amount,imported_at) SELECT 'l1','s','f1','ke.mpesa-statement',id,"
      "'2024-02-01','kplc prepaid',-1500,'2024-02-02T00:00:00Z' FROM accounts WHERE code='1010'");
  const auto applied = call("applyRules");
  ASSERT_TRUE(applied) << applied.error().message;
  // The one line inserted above is the one line that receives a suggestion.
  EXPECT_EQ(*applied, 1);
  // The lower-case description is enough for a pack rule to match, and the suggestion must point
  // to "6200" with the rule recorded as its source.
  EXPECT_EQ(count("SELECT COUNT(*) FROM statement_lines l JOIN accounts a ON "
                  "a.id=l.suggested_account_id WHERE a.code='6200' AND "
                  "l.suggestion_source='rule'"),
            1);
}

}  // namespace
}  // namespace tavoro::db
