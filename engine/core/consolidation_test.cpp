/*
 * Feeds hand-made company books through consolidate_figures and checks the translated lines, the
 * eliminations and the group totals that come out. Group holds the setup and figures; a test adds
 * accounts, adjusts rates or pairs, calls run, and reads the pass through line and group_total.
 * Debits are positive and credits negative throughout, so balanced books and balanced eliminations
 * add up to zero. Amounts are whole minor units, and rates are whole millionths, so 1,200,000
 * means 1.2. Further tests cover translation of a single account, group code descriptions,
 * sections and the JSON form.
 */
#include "core/consolidation.hpp"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <algorithm>
#include <functional>

namespace tavoro::core {
namespace {

using T = AccountType;
using S = CashFlowSection;
using Lines = std::vector<std::pair<std::string, Amount>>;
constexpr auto kCurrent = ConsolidationMode::Current;
constexpr auto kOpening = ConsolidationMode::Opening;

// Keeps the order of the lines, so comparing with a Lines literal tests the order as well as codes
// and amounts.
Lines elimination_lines(const Elimination& elimination) {
  Lines out;
  for (const auto& line : elimination.lines) out.emplace_back(line.code, line.signed_amount);
  return out;
}

// Used on the expected lines of a case, to prove that the table itself balances.
Amount sum_of(const Lines& lines) {
  Amount total = 0;
  for (const auto& line : lines) total += line.second;
  return total;
}

// A parent and a subsidiary owned 80 %, both with rate one unless a test says otherwise.
constexpr std::size_t kParent = 0;
// Index of the subsidiary in both setup.entities and figures; the two lists must stay in the same
// order.
constexpr std::size_t kSub = 1;

// Starts with a chart and two companies whose books hold no accounts. Nothing is computed until
// run, so a test may change setup and figures freely before that.
struct Group {
  Group() {
    setup.name = "Group";
    setup.currency = "KES";
    setup.entities.push_back({"parent", "Parent Ltd", "KES", 10'000, std::nullopt, {}, {}, 0});
    setup.entities.push_back(
        {"sub", "Sub Ltd", "USD", 8'000, GroupBook{"device", "b1"}, {}, {}, 0});
    setup.accounts = {{"1000", "Cash", T::Asset, S::Cash},
                      {"1200", "Intercompany receivable", T::Asset, S::Operating},
                      {"1500", "Investments", T::Asset, S::Investing},
                      {"2000", "Intercompany payable", T::Liability, S::Operating},
                      {"3000", "Share capital", T::Equity, S::Financing},
                      {"3100", "Reserves", T::Equity, S::Financing},
                      {"4000", "Sales", T::Income, S::Operating},
                      {"4100", "Dividend income", T::Income, S::Operating}};
    figures.resize(2);
    figures[kParent].figures = {"parent", "KES", {}, {}, {}};
    figures[kSub].figures = {"sub", "USD", {}, {}, {}};
  }

  // Puts an account into a company's books. A zero balance is left out of the lists, so tests with
  // zeros also cover accounts that have no balance entry, though the account itself is still
  // listed. Without a group code no mapping is made, and the account ends up on an unmapped line.
  void add(std::size_t company, const std::string& id, T type, Amount opening, Amount closing,
           const std::string& group_code = "") {
    EntityFigures& books = figures[company].figures;
    books.accounts.push_back({id, "C-" + id, "Account " + id, type});
    if (opening != 0) books.opening.push_back({id, opening});
    if (closing != 0) books.closing.push_back({id, closing});
    if (!group_code.empty()) setup.mappings.push_back({books.entity_id, id, group_code});
  }

  // Investment against capital 600,000 and pre-acquisition earnings 200,000; the
  // subsidiary earns 100,000 in the period.
  void worked_example(Amount investment) {
    GroupEntity& sub = setup.entities[kSub];
    sub.investment_account_ids = {"p-inv"};
    sub.capital_account_ids = {"s-cap"};
    sub.pre_acquisition_earnings = 200'000;
    // Cash gives up what the investment costs, so the parent's books balance for whatever amount
    // is passed: with 1,000,000 they are 500,000 + 1,000,000 - 1,500,000 = 0.
    add(kParent, "p-cash", T::Asset, 1'500'000 - investment, 1'500'000 - investment, "1000");
    add(kParent, "p-inv", T::Asset, investment, investment, "1500");
    add(kParent, "p-cap", T::Equity, -1'500'000, -1'500'000, "3000");
    add(kSub, "s-cash", T::Asset, 800'000, 900'000, "1000");
    add(kSub, "s-cap", T::Equity, -600'000, -600'000, "3000");
    // The opening 200,000 is income from before the period and equals the pre-acquisition
    // earnings; the movement of 100,000 is the profit of the period. The subsidiary's books
    // balance at both dates: 800,000 - 600,000 - 200,000 and 900,000 - 600,000 - 300,000.
    add(kSub, "s-sales", T::Income, -200'000, -300'000, "4000");
  }

  Result<ConsolidationPass> run(ConsolidationMode mode = kCurrent) {
    return consolidate_figures(setup, figures, mode);
  }

  // Returns an empty line after a failure, since a function with a return value cannot use ASSERT.
  // The caller's own expectations then run on that empty line.
  ConsolidatedLine line(const ConsolidationPass& pass, std::string_view code) {
    const auto built = consolidated_line(pass, setup.accounts, code);
    EXPECT_TRUE(built);
    return built ? *built : ConsolidatedLine{};
  }

  // The group trial balance: every code's signed amount must add up to zero.
  Amount group_total(const ConsolidationPass& pass) {
    const auto lines = consolidated_lines(pass, setup.accounts);
    EXPECT_TRUE(lines);
    Amount total = 0;
    if (lines) {
      for (const auto& l : *lines) total += l.signed_amount;
    }
    return total;
  }

  GroupSetup setup;
  std::vector<CompanyFigures> figures;
};

// In current mode assets and liabilities take the closing balance at the closing rate, while
// income and expenses take the movement at the average rate. Equity splits in two: the opening
// balance at its own rate plus the movement at the average rate. Opening mode ignores the closing
// balance, which is why 999 has no effect, and gives zero for income.
TEST(TranslateAccount, EachModeAndTypeUsesItsRates) {
  // Closing 2.0, average 1.5, opening 1.1, and 0.5 for equity already held at the start. Four
  // different values make a mixed-up rate visible. Equity going from -100 to -300 becomes -100 x
  // 0.5 plus -200 x 1.5, which is -350.
  const TranslationRates rates{2'000'000, 1'500'000, 1'100'000, 500'000};
  struct Case {
    ConsolidationMode mode;
    T type;
    Amount opening;
    Amount closing;
    TranslatedAmount expected;
  };
  const Case cases[] = {
      {kCurrent, T::Asset, 10, 100, {100, 200}},
      {kCurrent, T::Liability, 10, -100, {-100, -200}},
      {kCurrent, T::Equity, -100, -300, {-300, -50 - 300}},
      {kCurrent, T::Income, -100, -300, {-200, -300}},
      {kCurrent, T::Expense, 100, 100, {0, 0}},
      {kOpening, T::Asset, 100, 999, {100, 110}},
      {kOpening, T::Liability, -100, 999, {-100, -110}},
      {kOpening, T::Equity, -100, 999, {-100, -50}},
      {kOpening, T::Income, -100, 999, {0, 0}},
      // Products round half away from zero: 5 x 0.5 and -5 x 0.5.
      {kOpening, T::Equity, 5, 0, {5, 3}},
      {kOpening, T::Equity, -5, 0, {-5, -3}},
  };
  for (const auto& c : cases) {
    const auto t = translate_account(c.type, c.opening, c.closing, rates, c.mode);
    ASSERT_TRUE(t);
    EXPECT_EQ(t->local, c.expected.local) << account_type_word(c.type);
    EXPECT_EQ(t->translated, c.expected.translated) << account_type_word(c.type);
  }
  // The local amount is exactly at the limit; doubling it at the closing rate takes it out of
  // range.
  EXPECT_EQ(translate_account(T::Asset, 0, kMaxSafeAmount, rates, kCurrent).error().code,
            "INVALID_AMOUNT");
  // Both balances are within the limit, but the movement between them is twice as large as
  // allowed.
  EXPECT_EQ(
      translate_account(T::Income, -kMaxSafeAmount, kMaxSafeAmount, {}, kCurrent).error().code,
      "INVALID_AMOUNT");
}

// The parent's 80% of 600,000 + 200,000 is 640,000. Paying 1,000,000 leaves 360,000 of goodwill;
// paying 500,000 leaves -140,000, which reduces the 200,000 on "~rebf" to 60,000. The outside
// shareholders' 20% of 800,000 gives the 160,000 on "~nci" in both cases.
TEST(Consolidation, InvestmentGoodwillOrNegativeGoodwill) {
  struct Case {
    Amount investment;
    Amount difference;
    std::string difference_code;
    Lines lines;
  };
  const Case cases[] = {
      {1'000'000,
       360'000,
       "~goodwill",
       {{"1500", -1'000'000},
        {"3000", 600'000},
        {"~rebf", 200'000},
        {"~goodwill", 360'000},
        {"~nci", -160'000}}},
      // The negative goodwill lands on "~rebf" beside the pre-acquisition earnings.
      {500'000,
       -140'000,
       "~rebf",
       {{"1500", -500'000}, {"3000", 600'000}, {"~rebf", 60'000}, {"~nci", -160'000}}},
  };
  for (const auto& c : cases) {
    Group g;
    g.worked_example(c.investment);
    const auto pass = g.run();
    ASSERT_TRUE(pass) << pass.error().message;
    ASSERT_EQ(pass->eliminations.size(), 2u);
    const Elimination& investment = pass->eliminations[0];
    EXPECT_EQ(investment.id, "investment-sub");
    EXPECT_EQ(investment.name, "Investment in Sub Ltd");
    EXPECT_EQ(investment.kind, EliminationKind::Investment);
    EXPECT_EQ(investment.side_a, c.investment);
    // Side b is the capital plus the pre-acquisition earnings in full, before the 80% is applied,
    // and is a credit.
    EXPECT_EQ(investment.side_b, -800'000);
    EXPECT_EQ(investment.difference, c.difference);
    EXPECT_EQ(investment.difference_code, c.difference_code);
    EXPECT_EQ(elimination_lines(investment), c.lines);
    EXPECT_EQ(sum_of(c.lines), 0);

    // The outside shareholders' 20 % of the period's 100,000 moves to "~nci".
    const Elimination& outside = pass->eliminations[1];
    EXPECT_EQ(outside.id, "nci-sub");
    EXPECT_EQ(outside.name, "Non-controlling share of Sub Ltd");
    EXPECT_EQ(elimination_lines(outside), (Lines{{"~nciprofit", 20'000}, {"~nci", -20'000}}));
    EXPECT_EQ(pass->nci_profit_total, 20'000);
    // 160,000 from the investment elimination plus 20,000 of the period's profit. The amount of an
    // equity line is shown positive although its signed value is a credit.
    EXPECT_EQ(g.line(*pass, "~nci").amount, 180'000);
    EXPECT_EQ(g.line(*pass, "1500").signed_amount, 0);
    EXPECT_EQ(g.group_total(*pass), 0);
  }
}

// With full ownership, 800,000 paid for 800,000 of capital and earnings cancels exactly: no
// goodwill line and no outside share.
TEST(Consolidation, WhollyOwnedHasNoNonControllingElimination) {
  Group g;
  g.setup.entities[kSub].ownership_bps = 10'000;
  g.worked_example(800'000);
  // An account listed twice is still taken out once.
  g.setup.entities[kSub].investment_account_ids = {"p-inv", "p-inv"};
  const auto pass = g.run();
  ASSERT_TRUE(pass);
  ASSERT_EQ(pass->eliminations.size(), 1u);
  EXPECT_EQ(elimination_lines(pass->eliminations[0]),
            (Lines{{"1500", -800'000}, {"3000", 600'000}, {"~rebf", 200'000}}));
  EXPECT_EQ(pass->eliminations[0].difference, 0);
  // The code is filled in even when the difference is zero and no line uses it.
  EXPECT_EQ(pass->eliminations[0].difference_code, "~goodwill");
  EXPECT_FALSE(pass->codes.contains("~nci"));
}

// The reserve is the amount that brings the translated books back to zero. With a closing rate of
// 1.2, cash is 1,080,000 against 900,000 of credits translated at 1.0, so the reserve is a credit
// of 180,000. At equal rates the code must not appear in the pass.
TEST(Consolidation, TranslationReserveOnlyWhenRatesDiffer) {
  struct Case {
    std::int64_t closing_rate;
    Amount reserve;
    Lines outside;
  };
  const Case cases[] = {
      {kRateOne, 0, {{"~nciprofit", 20'000}, {"~nci", -20'000}}},
      // Cash 900,000 at 1.2 is 1,080,000: 180,000 more than the rest of the books,
      // of which the outside shareholders carry 20 %.
      {1'200'000, -180'000, {{"~reserve", 36'000}, {"~nciprofit", 20'000}, {"~nci", -56'000}}},
  };
  for (const auto& c : cases) {
    Group g;
    g.worked_example(1'000'000);
    g.figures[kSub].rates.closing = c.closing_rate;
    const auto pass = g.run();
    ASSERT_TRUE(pass);
    EXPECT_EQ(pass->codes.contains("~reserve"), c.reserve != 0);
    EXPECT_EQ(pass->companies[kSub].translation_difference, c.reserve);
    EXPECT_EQ(pass->translation_total, c.reserve);
    // One fifth is the outside 20%, with the sign turned: a credit reserve of 180,000 is reduced
    // by a debit of 36,000, and "~nci" takes that together with the 20,000 of profit, 56,000 in
    // total.
    EXPECT_EQ(pass->nci_reserve_total, -c.reserve / 5);
    EXPECT_EQ(elimination_lines(pass->eliminations[1]), c.outside);
    EXPECT_EQ(g.group_total(*pass), 0);
    const auto cash = g.line(*pass, "1000");
    // One source for each company with cash, the parent's first, so index 1 is the subsidiary's.
    ASSERT_EQ(cash.sources.size(), 2u);
    EXPECT_EQ(cash.sources[1].rate, c.closing_rate);
    if (c.reserve != 0) {
      const auto reserve = g.line(*pass, "~reserve");
      EXPECT_EQ(reserve.name, "Translation reserve");
      ASSERT_EQ(reserve.sources.size(), 1u);
      EXPECT_EQ(reserve.sources[0].name, "Translation difference");
      EXPECT_EQ(reserve.sources[0].translated, c.reserve);
    }
  }
}

// In the opening position, income from before the period is gathered into one "~rebf" line that
// belongs to no account, hence the empty account code. Keys sort by byte value, which places "~"
// after the letters.
TEST(Consolidation, LinesInKeyOrderWithEarningsBroughtForward) {
  Group g;
  g.worked_example(1'000'000);
  g.figures[kSub].rates.opening = 1'100'000;
  const auto pass = g.run(kOpening);
  ASSERT_TRUE(pass);
  const auto& lines = pass->companies[kSub].lines;
  ASSERT_EQ(lines.size(), 3u);  // no income line in the opening position
  EXPECT_EQ(lines[0].key, "s-cap");
  EXPECT_EQ(lines[1].key, "s-cash");
  EXPECT_EQ(lines[1].translated, 880'000);
  const TranslatedLine& earnings = lines[2];
  EXPECT_TRUE(earnings.brought_forward);
  EXPECT_EQ(earnings.key, "~rebf");
  EXPECT_EQ(earnings.group_code, "~rebf");
  EXPECT_EQ(earnings.account_code, "");
  EXPECT_EQ(earnings.account_name, "Earnings before this period");
  EXPECT_EQ(earnings.local, -200'000);
  EXPECT_EQ(earnings.translated, -220'000);
  EXPECT_EQ(earnings.rate, 1'100'000);
  // Cash 880,000 less capital 600,000 at 1.0 and earnings 220,000 leaves 60,000, which the
  // translation difference offsets as a credit.
  EXPECT_EQ(pass->companies[kSub].translation_difference, -60'000);
}

// Equity that moved in the period has no single rate, so the line shows the translated amount
// divided by the local one. This rate is for display and is rounded to a millionth.
TEST(Consolidation, BlendedEquityRateAndZeroLocal) {
  Group g;
  g.figures[kSub].rates.average = 1'500'000;
  g.add(kSub, "s-res", T::Equity, -600'000, -700'000, "3100");
  g.add(kSub, "s-cash", T::Asset, 600'000, 700'000, "1000");
  // A balance moved back to zero locally still has a translated figure.
  g.add(kSub, "s-swing", T::Equity, -100, 0, "3100");
  g.add(kSub, "s-swing2", T::Asset, 100, 0, "1000");
  const auto pass = g.run();
  ASSERT_TRUE(pass);
  const auto& lines = pass->companies[kSub].lines;
  const auto find = [&](std::string_view key) {
    return *std::find_if(lines.begin(), lines.end(), [&](const auto& l) { return l.key == key; });
  };
  // -600,000 at 1.0 plus -100,000 at 1.5 over -700,000 local.
  EXPECT_EQ(find("s-res").translated, -750'000);
  EXPECT_EQ(find("s-res").rate, 1'071'429);
  EXPECT_EQ(find("s-swing").local, 0);
  // The opening -100 at 1.0 and the movement of 100 at 1.5 give -100 + 150 = 50. The line has to
  // stay, or the translated books would be out by 50; its rate is zero because nothing can be
  // divided by a local amount of zero. The asset "s-swing2" is zero in both currencies and gets no
  // line.
  EXPECT_EQ(find("s-swing").translated, 50);
  EXPECT_EQ(find("s-swing").rate, 0);
  EXPECT_EQ(
      std::count_if(lines.begin(), lines.end(), [](const auto& l) { return l.key == "s-swing2"; }),
      0);
}

// An account without a mapping is kept in the group figures on a line for its type, and the source
// still names the account so that a reader can find it.
TEST(Consolidation, UnmappedAccountsShowOnTheirTypesLine) {
  Group g;
  g.add(kParent, "p-misc", T::Asset, 0, 7);
  g.add(kParent, "p-owed", T::Liability, 0, -7);
  const auto pass = g.run();
  ASSERT_TRUE(pass);
  const auto assets = g.line(*pass, "~unmapped_asset");
  EXPECT_EQ(assets.name, "Unmapped assets");
  EXPECT_EQ(assets.type, T::Asset);
  EXPECT_EQ(assets.signed_amount, 7);
  ASSERT_EQ(assets.sources.size(), 1u);
  EXPECT_EQ(assets.sources[0].account_id, "p-misc");
  EXPECT_EQ(assets.sources[0].code, "C-p-misc");
  EXPECT_EQ(g.line(*pass, "~unmapped_liability").amount, 7);
}

// The difference is side a plus side b: 50,000 - 45,000 = 5,000. Both sides are removed in full,
// although the subsidiary is 80% owned, and the remainder goes to the pair's own account if it has
// one. Otherwise trading uses "~icdiffpl", while balances and loans use "~icdiff".
TEST(Consolidation, IntercompanyPairs) {
  struct Case {
    std::string label;
    PairKind kind;
    Amount payable;
    std::optional<std::string> difference_code;
    Lines lines;
    Amount difference;
    std::string used_code;
  };
  const Case cases[] = {
      {"cancel exactly", PairKind::Balances, -50'000, std::nullopt,
       Lines{{"1200", -50'000}, {"2000", 50'000}}, 0, "~icdiff"},
      {"balances short", PairKind::Balances, -45'000, std::nullopt,
       Lines{{"1200", -50'000}, {"2000", 45'000}, {"~icdiff", 5'000}}, 5'000, "~icdiff"},
      {"loan", PairKind::Loan, -45'000, std::nullopt,
       Lines{{"1200", -50'000}, {"2000", 45'000}, {"~icdiff", 5'000}}, 5'000, "~icdiff"},
      {"trading", PairKind::Trading, -45'000, std::nullopt,
       Lines{{"1200", -50'000}, {"2000", 45'000}, {"~icdiffpl", 5'000}}, 5'000, "~icdiffpl"},
      {"own difference account", PairKind::Trading, -45'000, "3100",
       Lines{{"1200", -50'000}, {"2000", 45'000}, {"3100", 5'000}}, 5'000, "3100"},
  };
  for (const auto& c : cases) {
    Group g;
    g.add(kParent, "p-icr", T::Asset, 0, 50'000, "1200");
    g.add(kParent, "p-cap", T::Equity, 0, -50'000, "3000");
    g.add(kSub, "s-icp", T::Liability, 0, c.payable, "2000");
    // Offsets the payable so that the subsidiary's books balance. There is no profit, capital or
    // investment to eliminate here, which leaves the pair as the single elimination.
    g.add(kSub, "s-cash", T::Asset, 0, -c.payable, "1000");
    g.setup.pairs.push_back(
        {"p1", "IC balance", c.kind, {"parent", {"p-icr"}}, {"sub", {"s-icp"}}, c.difference_code});
    const auto pass = g.run();
    ASSERT_TRUE(pass) << c.label;
    ASSERT_EQ(pass->eliminations.size(), 1u) << c.label;
    const Elimination& pair = pass->eliminations[0];
    EXPECT_EQ(pair.id, "pair-p1");
    EXPECT_EQ(pair.kind, EliminationKind::Intercompany);
    EXPECT_EQ(pair.pair_kind, c.kind);
    EXPECT_EQ(pair.side_a, 50'000);
    EXPECT_EQ(pair.side_b, c.payable);
    EXPECT_EQ(pair.difference, c.difference) << c.label;
    EXPECT_EQ(pair.difference_code, c.used_code) << c.label;
    EXPECT_EQ(elimination_lines(pair), c.lines) << c.label;
    EXPECT_EQ(g.group_total(*pass), 0);
  }
}

// Unlike the pairs above, a dividend uses movements and the ownership share. The subsidiary's
// equity moves by 130,000 - 30,000 = 100,000, of which 80% is 80,000, matching the parent's income
// of 90,000 - 10,000.
TEST(Consolidation, DividendPairWeighsTheSubsidiaryAndTakesTheMovement) {
  Group g;
  // The subsidiary paid 100,000 this period (30,000 earlier); the parent's 80 % is 80,000.
  g.add(kParent, "p-div", T::Income, -10'000, -90'000, "4100");
  g.add(kParent, "p-cash", T::Asset, 10'000, 90'000, "1000");
  g.add(kSub, "s-paid", T::Equity, 30'000, 130'000, "3100");
  g.add(kSub, "s-cash", T::Asset, -30'000, -130'000, "1000");
  g.setup.pairs.push_back(
      {"d1", "Dividend", PairKind::Dividend, {"parent", {"p-div"}}, {"sub", {"s-paid"}}, {}});
  const auto current = g.run();
  ASSERT_TRUE(current);
  const Elimination& pair = current->eliminations.back();
  EXPECT_EQ(pair.side_a, -80'000);
  EXPECT_EQ(pair.side_b, 80'000);
  EXPECT_EQ(pair.difference_code, "~icdiffpl");
  EXPECT_EQ(elimination_lines(pair), (Lines{{"4100", 80'000}, {"3100", -80'000}}));

  // The opening position has no movement yet, so the pair is still listed but has zero sides and
  // no lines.
  const auto opening = g.run(kOpening);
  ASSERT_TRUE(opening);
  const Elimination& none = opening->eliminations.back();
  EXPECT_EQ(none.id, "pair-d1");
  EXPECT_TRUE(none.lines.empty());
  EXPECT_EQ(none.side_a, 0);
  EXPECT_EQ(none.side_b, 0);
}

// Cases share one small group and compare the whole error, code and message.
TEST(Consolidation, RefusesFiguresThatDoNotFit) {
  struct Case {
    std::string label;
    std::function<void(Group&)> change;
    EngineError error;
  };
  // Varies the company on side a and the account on side b. "p-cash" has no balance but is listed
  // in the parent's books, so side a passes when the company is "parent".
  const auto pair = [](std::string a_entity, std::string b_account) {
    return IntercompanyPair{
        "x", "IC x", PairKind::Balances, {a_entity, {"p-cash"}}, {"sub", {b_account}}, {}};
  };
  const Case cases[] = {
      {"no figures for a company",
       [](auto& t) { t.figures.pop_back(); },
       {"INVALID_INPUT", "Open the books of Sub Ltd to include its figures"}},
      {"pair outside the group",
       [&](auto& t) { t.setup.pairs.push_back(pair("ghost", "s-cash")); },
       {"INVALID_INPUT", "IC x names a company outside the group"}},
      {"account outside the chart",
       [&](auto& t) { t.setup.pairs.push_back(pair("parent", "s-none")); },
       {"INVALID_INPUT", "IC x names an account that is not in the books of Sub Ltd"}},
      {"51 figures",
       [](auto& t) { t.figures.resize(51, t.figures[0]); },
       {"INVALID_INPUT", "This input is too large. Split it into smaller parts."}},
      {"translated out of range",
       [](auto& t) { t.figures[kSub].rates.closing = 3'000'000; },
       {"INVALID_AMOUNT", "Amount must be a safe integer of minor units"}},
  };
  for (const auto& c : cases) {
    Group g;
    g.add(kParent, "p-cash", T::Asset, 0, 0, "1000");
    // Half the limit fits at rate one. The last case sets the closing rate to 3.0, which makes it
    // one and a half times the limit.
    g.add(kSub, "s-cash", T::Asset, 0, kMaxSafeAmount / 2, "1000");
    c.change(g);
    const auto pass = g.run();
    ASSERT_FALSE(pass) << c.label;
    EXPECT_EQ(pass.error(), c.error) << c.label;
  }
}

// The chart is used for its own codes and the engine's fixed names for codes starting with "~". A
// code known to neither is named after itself and treated as an operating asset, not reported as
// an error.
TEST(GroupCodes, DescribeChartEngineAndUnknownCodes) {
  const std::vector<GroupAccount> chart{{"1000", "Cash", T::Asset, S::Cash}};
  struct Case {
    std::string code;
    std::string name;
    T type;
    S section;
  };
  const Case cases[] = {
      {"1000", "Cash", T::Asset, S::Cash},
      {"~rebf", "Earnings before this period", T::Equity, S::Financing},
      {"~nciprofit", "Profit for the period, non-controlling share", T::Equity, S::Financing},
      {"~goodwill", "Goodwill", T::Asset, S::Investing},
      {"~icdiffpl", "Intercompany differences", T::Expense, S::Operating},
      {"~unmapped_equity", "Unmapped equity", T::Equity, S::Financing},
      {"~unmapped_expense", "Unmapped expenses", T::Expense, S::Operating},
      {"9999", "9999", T::Asset, S::Operating},
  };
  for (const auto& c : cases) {
    const GroupCodeInfo info = describe_group_code(chart, c.code);
    EXPECT_EQ(info.name, c.name);
    EXPECT_EQ(info.type, c.type) << c.code;
    EXPECT_EQ(info.cash_flow, c.section) << c.code;
  }
}

TEST(Consolidation, LinesSortedAndSectionsSkipZeroLines) {
  Group g;
  g.worked_example(1'000'000);
  const auto pass = g.run();
  ASSERT_TRUE(pass);
  const auto lines = consolidated_lines(*pass, g.setup.accounts);
  ASSERT_TRUE(lines);
  std::vector<std::string> codes;
  for (const auto& l : *lines) codes.push_back(l.code);
  // Sorted by account type first and by code within the type, so "~goodwill" stands with the
  // assets, ahead of "3000". The eliminated "1500" is still in this list at zero; the section
  // leaves it out.
  EXPECT_EQ(codes, (std::vector<std::string>{"1000", "1500", "~goodwill", "3000", "~nci",
                                             "~nciprofit", "~rebf", "4000"}));
  const auto assets = group_section(*lines, T::Asset);
  ASSERT_TRUE(assets);
  ASSERT_EQ(assets->lines.size(), 2u);  // "1500" nets to zero
  // 1,760,000, the same as the equity total of 1,660,000 plus the income of 100,000 checked below.
  EXPECT_EQ(assets->total, 500'000 + 900'000 + 360'000);
  const auto equity = group_section(*lines, T::Equity);
  // Capital 1,500,000; NCI 180,000; the NCI's profit share -20,000; earnings 200,000 - 200,000.
  EXPECT_EQ(equity->total, 1'500'000 + 180'000 - 20'000);
  // The subsidiary's whole profit stays in income. The outside 20,000 is taken off within equity,
  // on "~nciprofit".
  const auto income = group_section(*lines, T::Income);
  EXPECT_EQ(income->total, 100'000);
}

// Comparing the dumped text fixes the order of the keys too. They are not alphabetical, the order
// a plain nlohmann::json object would give, so to_json has to keep them as inserted.
TEST(Consolidation, JsonOfLinesAndEliminations) {
  Group g;
  g.worked_example(1'000'000);
  const auto pass = g.run();
  ASSERT_TRUE(pass);
  // An elimination that does not come from a pair has a null pairKind, and one without a
  // difference account has a null differenceCode rather than an empty string.
  EXPECT_EQ(to_json(pass->eliminations[1]).dump(),
            R"({"id":"nci-sub","kind":"non_controlling","name":"Non-controlling share of Sub Ltd",)"
            R"("pairKind":null,"sideA":0,"sideB":0,"difference":0,"differenceCode":null,)"
            R"("lines":[{"code":"~nciprofit","signed":20000},{"code":"~nci","signed":-20000}]})");
  EXPECT_EQ(to_json(pass->eliminations[0])["differenceCode"], "~goodwill");
  // The signed value is the company amounts plus the eliminations: 1,000,000 - 1,000,000 = 0. The
  // sources still show where the removed amount came from.
  EXPECT_EQ(to_json(g.line(*pass, "1500")).dump(),
            R"({"code":"1500","name":"Investments","type":"asset","cashFlow":"investing",)"
            R"("signed":0,"amount":0,"entities":[{"entityId":"parent","signed":1000000}],)"
            R"("eliminations":-1000000,"sources":[{"entityId":"parent","accountId":"p-inv",)"
            R"("code":"C-p-inv","name":"Account p-inv","local":1000000,"rate":1000000,)"
            R"("signed":1000000}]})");
}

}  // namespace
}  // namespace tavoro::core
