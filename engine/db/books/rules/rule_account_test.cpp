/*
 * Checks which account journal_role_accounts_ke gives for a rule and a line amount. The tax
 * amounts are handed in as an already worked-out pick, so the choice is tested without filling a
 * ledger.
 */
#include "db/books/rules/rule_account.hpp"

#include <gtest/gtest.h>

#include "db/base/testing/books_fixture.hpp"

namespace tavoro::db {
namespace {

using test_support::BooksTest;

// The priority of 20 and the empty match play no part: resolving looks at the rule's id and
// target.
CategoryRule rule_to(std::string id, RuleTarget target) {
  return CategoryRule{std::move(id), 20, {}, std::move(target), std::nullopt, std::nullopt};
}

// With worked_out set, work_out returns at once and these amounts stand. An absent amount leaves
// the candidate empty; 0 fills it, yet it still does not count.
KraTaxPick owed(std::optional<core::Amount> paye, std::optional<core::Amount> vat) {
  KraTaxPick pick;
  pick.worked_out = true;
  if (paye) pick.paye = TaxCandidate{"paye", *paye};
  if (vat) pick.vat = TaxCandidate{"vat", *vat};
  return pick;
}

class RuleAccountTest : public BooksTest {
 protected:
  std::string resolve(const CategoryRule& rule, core::Amount amount, KraTaxPick pick) {
    const auto account = journal_role_accounts_ke(*ctx, rule, amount, pick);
    if (!account) return "error: " + account.error().message;
    return account->value_or("none");
  }
};

TEST_F(RuleAccountTest, TaxPaymentPicksTheTaxItFits) {
  const CategoryRule kra = rule_to("ke.kra", AccountIdTarget{"kra"});
  const struct {
    std::optional<core::Amount> paye;
    std::optional<core::Amount> vat;
    core::Amount line;
    std::string_view account;
  } cases[] = {
      {30'000, 45'000, -30'000, "paye"},  // exact PAYE
      {30'000, 45'000, -45'000, "vat"},   // exact VAT
      {30'000, 45'000, -20'000, "paye"},  // both cover it: PAYE first
      {30'000, 45'000, -40'000, "vat"},   // only VAT covers it
      {30'000, 45'000, -50'000, "kra"},   // neither covers it, both owed
      {0, 45'000, -10'000, "vat"},
      {0, 45'000, -50'000, "vat"},  // the only tax owed
      {std::nullopt, 45'000, -45'000, "vat"},
      {std::nullopt, -5'000, -5'000, "kra"},  // VAT refundable counts as nothing owed
      {std::nullopt, std::nullopt, -5'000, "kra"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(resolve(kra, c.line, owed(c.paye, c.vat)), c.account) << c.line;
  }
}

TEST_F(RuleAccountTest, OtherRulesNameTheirOwnAccount) {
  // The owed 100 would fit exactly, but an id other than ke.kra returns before the pick is read.
  EXPECT_EQ(resolve(rule_to("ke.kplc", AccountIdTarget{"a-1"}), -100, owed(100, 100)), "a-1");
  // A target by code gives none even for ke.kra, as the target is checked before the id.
  EXPECT_EQ(resolve(rule_to("ke.kra", AccountCodeTarget{"2300"}), -100, owed(100, 100)), "none");
}

}  // namespace
}  // namespace tavoro::db
