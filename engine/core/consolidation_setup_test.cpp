/*
 * Runs check_group_setup against small edits of one good setup and compares the exact message that
 * comes back. valid_setup builds the good setup, a case's lambda changes part of it, and
 * message_of turns the result into "ok" or the error text. Because the texts are compared whole,
 * the cases also pin down which check speaks first when a setup breaks several rules. The last
 * test covers the words used for cash flow sections, pair kinds and elimination kinds.
 */
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "core/consolidation.hpp"

namespace tavoro::core {
namespace {

using T = AccountType;
using S = CashFlowSection;

// The cases reach into this setup by position, so the order of entries matters: entities[0] is the
// parent, entities[1] the subsidiary, and accounts[0] the code that the mappings and the pair
// refer to. Reordering or renaming here changes what many cases test.
GroupSetup valid_setup() {
  GroupSetup setup;
  setup.name = "Tavoro Group";
  setup.currency = "KES";
  // The parent has the full 10,000 basis points, the group currency, and no book, capital accounts
  // or earlier earnings. The Entities cases change these one at a time and expect a refusal.
  setup.entities.push_back({"parent", "Parent Ltd", "KES", 10'000, std::nullopt, {}, {}, 0});
  setup.entities.push_back({"sub",
                            "Sub Ltd",
                            "USD",
                            8'000,
                            GroupBook{"device", "book-1"},
                            {"p-inv"},
                            {"s-cap"},
                            200'000});
  setup.accounts = {{"1000", "Cash", T::Asset, S::Cash},
                    {"3000", "Share capital", T::Equity, S::Financing},
                    {"4000", "Sales", T::Income, S::Operating}};
  // Both companies map to the same group code, which is allowed. The accounts of the pair below
  // are left unmapped, and the setup is still accepted.
  setup.mappings = {{"parent", "p-cash", "1000"}, {"sub", "s-cash", "1000"}};
  setup.pairs.push_back(
      {"loan-1", "IC loan", PairKind::Loan, {"parent", {"p-loan"}}, {"sub", {"s-loan"}}, "1000"});
  return setup;
}

// A refusal must carry the INVALID_INPUT code, tested here once on behalf of the cases. EXPECT is
// used because the fatal ASSERT macros do not compile in a function that returns a value.
std::string message_of(const GroupSetup& setup) {
  const auto checked = check_group_setup(setup);
  if (checked) return "ok";
  EXPECT_EQ(checked.error().code, "INVALID_INPUT");
  return checked.error().message;
}

// Counts pieces, not bytes: a two-byte letter repeated 121 times gives 242 bytes.
std::string repeat(std::string_view piece, std::size_t times) {
  std::string out;
  for (std::size_t i = 0; i < times; ++i) out += piece;
  return out;
}

TEST(GroupSetupCheck, AcceptsAValidSetupAndTheParentAlone) {
  EXPECT_EQ(message_of(valid_setup()), "ok");
  GroupSetup alone = valid_setup();
  alone.entities.resize(1);
  // Keeps the parent's mapping, which comes first. A mapping or pair that still named "sub" would
  // be refused as outside the group.
  alone.mappings.resize(1);
  alone.pairs.clear();
  EXPECT_EQ(message_of(alone), "ok");
}

// One edit and the message it must lead to, or "ok" where the edit stays within the rules.
struct SetupCase {
  std::string label;
  std::function<void(GroupSetup&)> change;
  std::string message;
};

// A string_view does not convert to std::string implicitly, hence the explicit conversion in the
// cases that use it.
constexpr std::string_view kSetupTooLarge = "This input is too large. Split it into smaller parts.";

// Every case starts from a new valid_setup, so an edit cannot leak into the next one. A mismatch
// is reported with its label and the loop goes on.
void run_cases(const std::vector<SetupCase>& cases) {
  for (const auto& c : cases) {
    GroupSetup setup = valid_setup();
    c.change(setup);
    EXPECT_EQ(message_of(setup), c.message) << c.label;
  }
}

// Name length is counted in characters after trimming: 120 two-byte letters pass at 240 bytes, 121
// fail, and 120 letters with two spaces on either side pass although the string is 124 long. The
// resized lists are padded with blank entries, so the size message also shows that the limits are
// tested before the entries themselves.
TEST(GroupSetupCheck, NamesCurrenciesAndSizes) {
  run_cases({
      {"blank name", [](auto& s) { s.name = "   "; }, "Enter a group name"},
      {"control in name", [](auto& s) { s.name = "Group\n"; }, "Enter a group name"},
      {"C1 control in name", [](auto& s) { s.name = "Group\xC2\x85"; }, "Enter a group name"},
      {"broken UTF-8", [](auto& s) { s.name = "Group\xC3"; }, "Enter a group name"},
      {"121 characters", [](auto& s) { s.name = repeat("\xC3\xA9", 121); }, "Enter a group name"},
      {"120 characters, 240 bytes", [](auto& s) { s.name = repeat("\xC3\xA9", 120); }, "ok"},
      {"spaces around 120 characters", [](auto& s) { s.name = "  " + repeat("x", 120) + "  "; },
       "ok"},
      {"name checked before currency",
       [](auto& s) {
         // Both fields are wrong here, and the message about the name must win.
         s.name = "";
         s.currency = "";
       },
       "Enter a group name"},
      {"lower-case currency", [](auto& s) { s.currency = "kes"; }, "Choose the group currency"},
      {"no entities", [](auto& s) { s.entities.clear(); }, "Add the parent company"},
      {"2,001 accounts", [](auto& s) { s.accounts.resize(2'001); }, std::string(kSetupTooLarge)},
      {"100,001 mappings", [](auto& s) { s.mappings.resize(100'001); },
       std::string(kSetupTooLarge)},
      {"201 pairs", [](auto& s) { s.pairs.resize(201); }, std::string(kSetupTooLarge)},
  });
}

// Ownership is in basis points, so 1 (0.01%) passes while 0 and 10,001 do not.
TEST(GroupSetupCheck, Entities) {
  run_cases({
      {"repeated id", [](auto& s) { s.entities[1].id = "parent"; },
       "Each company in the group needs its own reference"},
      {"id with a space", [](auto& s) { s.entities[1].id = "sub 1"; },
       "Each company in the group needs its own reference"},
      {"65-byte id", [](auto& s) { s.entities[1].id = repeat("a", 65); },
       "Each company in the group needs its own reference"},
      {"no name", [](auto& s) { s.entities[1].name = ""; }, "Enter each company's name"},
      {"bad currency", [](auto& s) { s.entities[1].currency = "US"; },
       "Choose the currency of Sub Ltd"},
      {"51 investment accounts", [](auto& s) { s.entities[1].investment_account_ids.resize(51); },
       std::string(kSetupTooLarge)},
      {"51 capital accounts", [](auto& s) { s.entities[1].capital_account_ids.resize(51); },
       std::string(kSetupTooLarge)},
      {"parent 9,999", [](auto& s) { s.entities[0].ownership_bps = 9'999; },
       "The parent company is the business holding this setup"},
      {"parent with a book",
       [](auto& s) {
         s.entities[0].book = GroupBook{"device", "x"};
       },
       "The parent company is the business holding this setup"},
      {"parent with capital", [](auto& s) { s.entities[0].capital_account_ids = {"c"}; },
       "The parent company is the business holding this setup"},
      {"parent with earnings", [](auto& s) { s.entities[0].pre_acquisition_earnings = 1; },
       "The parent company is the business holding this setup"},
      {"parent currency", [](auto& s) { s.entities[0].currency = "USD"; },
       "Group figures are in the parent company's currency"},
      {"share 0", [](auto& s) { s.entities[1].ownership_bps = 0; },
       "Enter the share of Sub Ltd the parent owns, above 0% and up to 100%"},
      {"share 10,001", [](auto& s) { s.entities[1].ownership_bps = 10'001; },
       "Enter the share of Sub Ltd the parent owns, above 0% and up to 100%"},
      {"share 1", [](auto& s) { s.entities[1].ownership_bps = 1; }, "ok"},
      {"no book", [](auto& s) { s.entities[1].book.reset(); }, "Choose the books of Sub Ltd"},
      {"unknown mode", [](auto& s) { s.entities[1].book->mode = "usb"; },
       "Choose the books of Sub Ltd"},
      {"bad book id", [](auto& s) { s.entities[1].book->id = ""; }, "Choose the books of Sub Ltd"},
      {"books taken twice",
       [](auto& s) {
         // The copy keeps the subsidiary's book. Its new id avoids the repeated-reference error,
         // and its new name shows that the later of the two companies is the one reported.
         GroupEntity twin = s.entities[1];
         twin.id = "twin";
         twin.name = "Twin Ltd";
         s.entities.push_back(twin);
       },
       "Choose the books of Twin Ltd"},
      {"same id in the cloud",
       [](auto& s) {
         // A book is identified by mode and id together, so "book-1" on the device and "book-1" in
         // the cloud are two books. The twin also keeps the name "Sub Ltd", which may repeat.
         GroupEntity twin = s.entities[1];
         twin.id = "twin";
         twin.book->mode = "cloud";
         s.entities.push_back(twin);
       },
       "ok"},
  });
}

// Accounts are checked before mappings: several cases change accounts[0].code while the mappings
// still name "1000", yet expect the message about the code.
TEST(GroupSetupCheck, GroupAccountsAndMappings) {
  run_cases({
      {"engine code", [](auto& s) { s.accounts[0].code = "~x"; },
       "Each group account needs its own code"},
      {"33 bytes", [](auto& s) { s.accounts[0].code = repeat("1", 33); },
       "Each group account needs its own code"},
      {"32 bytes",
       [](auto& s) {
         // With the account renamed, the mappings and the pair's difference code would name a
         // "1000" that is no longer in the chart, so they have to go for the case to reach "ok".
         s.accounts[0].code = repeat("1", 32);
         s.mappings.clear();
         s.pairs[0].difference_code.reset();
       },
       "ok"},
      {"blank code", [](auto& s) { s.accounts[0].code = " "; },
       "Each group account needs its own code"},
      {"tab in code", [](auto& s) { s.accounts[0].code = "10\t0"; },
       "Each group account needs its own code"},
      {"repeated code", [](auto& s) { s.accounts[1].code = "1000"; },
       "Each group account needs its own code"},
      {"no name", [](auto& s) { s.accounts[1].name = ""; }, "Enter each group account's name"},
      {"income investing", [](auto& s) { s.accounts[2].cash_flow = S::Investing; },
       "Check the cash flow section of group account 4000"},
      {"liability cash",
       [](auto& s) {
         s.accounts.push_back({"2000", "Loan", T::Liability, S::Cash});
       },
       "Check the cash flow section of group account 2000"},
      {"expense financing",
       [](auto& s) {
         s.accounts.push_back({"5000", "Rent", T::Expense, S::Financing});
       },
       "Check the cash flow section of group account 5000"},
      {"equity operating", [](auto& s) { s.accounts[1].cash_flow = S::Operating; }, "ok"},
      {"mapping outside the group", [](auto& s) { s.mappings[0].entity_id = "other"; },
       "A mapping names a company outside the group"},
      {"mapping to a missing code", [](auto& s) { s.mappings[0].group_code = "9999"; },
       "Group account 9999 is not in the group chart"},
      {"mapped twice",
       [](auto& s) {
         // The second mapping has another target code and is still refused, because company and
         // account id together must be unique.
         s.mappings.push_back({"sub", "s-cash", "3000"});
       },
       "An account is mapped twice"},
      {"same account id in another company",
       [](auto& s) {
         // "p-cash" is already mapped for the parent, but the same id under "sub" is a different
         // account.
         s.mappings.push_back({"sub", "p-cash", "1000"});
       },
       "ok"},
  });
}

TEST(GroupSetupCheck, IntercompanyPairs) {
  run_cases({
      {"repeated id", [](auto& s) { s.pairs.push_back(s.pairs[0]); },
       "Each intercompany pair needs its own reference"},
      {"no name", [](auto& s) { s.pairs[0].name = " "; }, "Name each intercompany pair"},
      {"side a outside", [](auto& s) { s.pairs[0].a.entity_id = "x"; },
       "IC loan names a company outside the group"},
      {"side b outside", [](auto& s) { s.pairs[0].b.entity_id = "x"; },
       "IC loan names a company outside the group"},
      {"side a empty before side b outside",
       [](auto& s) {
         // Side a is checked completely before side b, so its empty account list is reported and
         // the unknown company is not.
         s.pairs[0].a.account_ids.clear();
         s.pairs[0].b.entity_id = "x";
       },
       "Choose the accounts on both sides of IC loan"},
      {"51 accounts", [](auto& s) { s.pairs[0].b.account_ids.resize(51); },
       "Choose the accounts on both sides of IC loan"},
      {"one company", [](auto& s) { s.pairs[0].b.entity_id = "parent"; },
       "IC loan needs two different companies"},
      {"dividend paid to the subsidiary",
       [](auto& s) {
         // A dividend pair has a direction: side a receives. Changing the kind alone leaves the
         // parent on side a and is accepted, while the swap puts the subsidiary there.
         s.pairs[0].kind = PairKind::Dividend;
         std::swap(s.pairs[0].a, s.pairs[0].b);
       },
       "In IC loan, the parent company receives the dividend"},
      {"dividend to the parent", [](auto& s) { s.pairs[0].kind = PairKind::Dividend; }, "ok"},
      {"unknown difference code", [](auto& s) { s.pairs[0].difference_code = "~icdiff"; },
       "Group account ~icdiff is not in the group chart"},
  });
}

TEST(GroupWords, RoundTrip) {
  for (const auto section : {S::Cash, S::Operating, S::Investing, S::Financing}) {
    EXPECT_EQ(parse_cash_flow_section(cash_flow_section_word(section)), section);
  }
  for (const auto kind :
       {PairKind::Balances, PairKind::Trading, PairKind::Loan, PairKind::Dividend}) {
    EXPECT_EQ(parse_pair_kind(pair_kind_word(kind)), kind);
  }
  // Parsing is case-sensitive, and an unknown word gives an empty optional instead of a default
  // kind.
  EXPECT_EQ(parse_pair_kind("Loan"), std::nullopt);
  EXPECT_EQ(elimination_kind_word(EliminationKind::NonControlling), "non_controlling");
}

}  // namespace
}  // namespace tavoro::core
