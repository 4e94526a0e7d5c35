/*
 * Pins how bank lines are matched to rules, how patterns are screened, and how phrases,
 * fingerprints, statement order and the JSON form of a rule come out. Small builders make lines
 * and rules, and match_all and accepts reduce a matching call to positions or a yes or no. Most
 * wrappers record a failure when a call returns an error and hand back an empty value, so the test
 * runs on to its comparison. The size limits share one error, checked in expect_too_large. Tests
 * share no mutable state and can run in any order.
 */
#include "core/bank_rules.hpp"

#include <gtest/gtest.h>

#include <limits>
#include <nlohmann/json.hpp>

namespace tavoro::core {
namespace {

using Matches = std::vector<std::optional<std::size_t>>;

// The defaults describe an outgoing amount of 1,000 from "bank" without a counterparty, so a test
// spells out only what it varies.
RuleLine rule_line(std::string description, Amount amount = -1'000,
                   std::optional<std::string> counterparty = std::nullopt,
                   std::string source = "bank") {
  // The braces fill the members by position, and amount comes last there although it is the second
  // parameter here.
  return {std::move(description), std::move(counterparty), std::move(source), amount};
}

BankRule rule(RuleMatch match, std::int64_t priority = 0) {
  return {std::move(match), priority};
}

// Sets this one condition and leaves the others absent. An empty list still counts as a given
// condition, which no line can meet.
RuleMatch includes(std::vector<std::string> entries) {
  RuleMatch m;
  m.description_includes = std::move(entries);
  return m;
}

// The pattern is not checked here; an unusable one shows only once it reaches the matcher or
// rule_pattern_usable.
RuleMatch regex(std::string pattern) {
  RuleMatch m;
  m.description_regex = std::move(pattern);
  return m;
}

// A failed call is reported with its message and then gives an empty list, which also differs from
// the expected result of any test that passes lines.
Matches match_all(const std::vector<RuleLine>& lines, const std::vector<BankRule>& rules) {
  auto result = match_bank_rules(lines, rules);
  EXPECT_TRUE(result) << (result ? "" : result.error().message);
  return result ? *result : Matches{};
}

// The rule at position 0 matches the text exactly when `match` accepts the line.
bool accepts(const RuleMatch& match, const RuleLine& l) {
  // The braces make a list with one entry, position 0, not a list of length zero. A line the rule
  // rejects gives one empty entry instead, so the comparison is false.
  return match_all({l}, {rule(match)}) == Matches{0};
}

// Taking any result type lets matching, phrase, fingerprint and ordering calls share this check.
// The assertion leaves only this helper, so the calling test continues after a failure.
void expect_too_large(const auto& result) {
  ASSERT_FALSE(result);
  EXPECT_EQ(result.error(), invalid_input(kInputTooLarge));
}

// ---- match_bank_rules -----------------------------------------------------

TEST(MatchBankRules, HigherPriorityWinsThenGivenOrder) {
  // Every text contains the empty string, so these rules accept any line and only priority and
  // position can decide.
  const auto any = includes({""});
  // The answer is the position in the list as given, not the rank after sorting: priority 100
  // stands second, so 1 is expected.
  EXPECT_EQ(match_all({rule_line("x")}, {rule(any, 50), rule(any, 100)}), Matches{1});
  EXPECT_EQ(match_all({rule_line("x")}, {rule(any, 100), rule(any, 50)}), Matches{0});
  EXPECT_EQ(match_all({rule_line("x")}, {rule(any, 7), rule(any, 7), rule(any, 7)}), Matches{0});
  // One entry per line, in line order, none where no rule matches.
  const std::vector<BankRule> rules = {rule(includes({"RENT"}), 1), rule(includes({"KPLC"}), 9)};
  // The second pair of parentheses is needed because the preprocessor would otherwise split the
  // braced list at its commas into extra macro arguments.
  EXPECT_EQ(
      match_all({rule_line("KPLC TOKENS"), rule_line("SALARY"), rule_line("RENT JAN")}, rules),
      (Matches{1, std::nullopt, 0}));
  // Without rules there is still one empty entry for the line; without lines the result is empty
  // whatever the rules are.
  EXPECT_EQ(match_all({rule_line("x")}, {}), Matches{std::nullopt});
  EXPECT_EQ(match_all({}, {rule(any)}), Matches{});
}

// Both bounds are inclusive and look at the size of the amount without its sign, while direction
// looks at the sign alone. Zero is neither in nor out.
TEST(MatchBankRules, DirectionAndAmountBounds) {
  RuleMatch in;
  in.direction = RuleDirection::In;
  RuleMatch out;
  out.direction = RuleDirection::Out;
  RuleMatch at_least;
  at_least.min_abs_amount = 1'000;
  RuleMatch at_most;
  at_most.max_abs_amount = 1'000;
  // The smallest value has no positive counterpart in a signed type, so negating it to get its
  // size would overflow. It must still count as larger than 1,000: it passes the lower bound and
  // fails the upper one.
  constexpr Amount kMin = std::numeric_limits<Amount>::min();
  const struct {
    const RuleMatch* match;
    Amount amount;
    bool matches;
  } cases[] = {
      {&in, 1, true},
      {&in, 0, false},
      {&in, -1, false},
      {&out, -1, true},
      {&out, 0, false},
      {&out, 1, false},
      {&at_least, -1'000, true},
      {&at_least, 1'000, true},
      {&at_least, 999, false},
      {&at_least, -999, false},
      {&at_least, kMin, true},
      {&at_most, -1'000, true},
      {&at_most, 1'001, false},
      {&at_most, kMin, false},
      {&at_most, 0, true},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(accepts(*c.match, rule_line("x", c.amount)), c.matches) << c.amount;
  }
}

TEST(MatchBankRules, IncludesIsCaseSensitiveWhileRegexIgnoresCase) {
  EXPECT_FALSE(accepts(includes({"mpesa"}), rule_line("PAID VIA MPESA")));
  EXPECT_TRUE(accepts(regex("mpesa"), rule_line("PAID VIA MPESA")));
  // One matching entry is enough; "zzz" occurs nowhere in the text.
  EXPECT_TRUE(accepts(includes({"zzz", "MPESA"}), rule_line("PAID VIA MPESA")));
  // Entries and the line text are both collapsed before the substring test.
  EXPECT_TRUE(accepts(includes({"  JOHN \t DOE "}), rule_line("TO\nJOHN   DOE LTD")));
  // An empty entry matches even an empty text, whereas an empty list holds no entry that could
  // match.
  EXPECT_TRUE(accepts(includes({""}), rule_line("")));
  EXPECT_FALSE(accepts(includes({}), rule_line("anything")));
  EXPECT_TRUE(accepts(regex(""), rule_line("anything")));  // an empty pattern is no pattern
}

TEST(MatchBankRules, SourcesMustEqualAnEntryExactly) {
  RuleMatch m;
  m.sources = std::vector<std::string>{"equity_csv", "mpesa_statement"};
  EXPECT_TRUE(accepts(m, rule_line("x", 1, std::nullopt, "mpesa_statement")));
  EXPECT_FALSE(accepts(m, rule_line("x", 1, std::nullopt, "MPESA_statement")));
  EXPECT_FALSE(accepts(m, rule_line("x", 1, std::nullopt, "mpesa")));
  // A list without entries accepts no source, not even an empty one, so it differs from leaving
  // the condition out.
  m.sources = std::vector<std::string>{};
  EXPECT_FALSE(accepts(m, rule_line("x", 1, std::nullopt, "")));
}

// Each rejected line below differs from the accepted one in a single respect: the sign, the
// missing "RENT", the text before the "^" anchor, or the source.
TEST(MatchBankRules, EveryGivenConditionMustHold) {
  RuleMatch m = regex("^acme");
  m.description_includes = std::vector<std::string>{"RENT"};
  m.direction = RuleDirection::Out;
  m.sources = std::vector<std::string>{"bank"};
  EXPECT_TRUE(accepts(m, rule_line("ACME RENT", -5)));
  EXPECT_FALSE(accepts(m, rule_line("ACME RENT", 5)));
  EXPECT_FALSE(accepts(m, rule_line("ACME FEES", -5)));
  EXPECT_FALSE(accepts(m, rule_line("PAID ACME RENT", -5)));
  EXPECT_FALSE(accepts(m, rule_line("ACME RENT", -5, std::nullopt, "till")));
}

TEST(MatchBankRules, CounterpartyIsAddedOnlyWhenTheDescriptionLacksIt) {
  // Already named: the description alone is matched, so "LTD$" still anchors.
  EXPECT_TRUE(accepts(regex("LTD$"), rule_line("PAYMENT ACME LTD", -1, " ACME ")));
  // Not named: a space and the collapsed counterparty follow the description.
  EXPECT_TRUE(accepts(regex("^POS 123 Acme Ltd$"), rule_line(" POS  123 ", -1, "  Acme \n Ltd ")));
  // The text matched is "POS 123 Acme", so an entry may span the join between description and
  // counterparty.
  EXPECT_TRUE(accepts(includes({"123 Acme"}), rule_line("POS 123", -1, "Acme")));
  // Blank counterparty adds nothing; with an empty description no space leads.
  EXPECT_TRUE(accepts(regex("^POS$"), rule_line("POS", -1, " \t ")));
  // The blank description collapses to nothing. A leading space before "Acme" would make the "^"
  // anchor fail.
  EXPECT_TRUE(accepts(regex("^Acme$"), rule_line("  ", -1, "Acme")));
}

// A pattern is refused when a repeated group itself holds a repeat or an alternative, directly or
// through a nested group, when it refers back to a group, when it is too long or compiles too
// large, or when it is malformed. A "?" after a group is allowed because it runs the group at most
// once.
TEST(MatchBankRules, PatternSafetyChecks) {
  const std::string emoji = "\U0001F600";  // two UTF-16 units
  std::string hundred_emoji;
  // A hundred copies make exactly 200 units, the longest usable length, so one more letter gives
  // 201 and is refused.
  for (int i = 0; i < 100; ++i) hundred_emoji += emoji;
  std::string two_hundred_e_acute;
  for (int i = 0; i < 200; ++i) two_hundred_e_acute += "\u00E9";
  const std::pair<std::string, bool> cases[] = {
      {"(a+)+", false},
      {"(x|y)*", false},
      {"(?:a*){2}", false},
      {"((ab))+", false},
      {"(a|b)+?", false},   // "+" follows the group; the lazy "?" changes nothing
      {"(\\d+)*x", false},  // the escaped d is skipped, the "+" still marks
      {"(a)\\1", false},
      {"(?P<n>a)\\k<n>", false},
      {"\\9", false},
      {"(ab)+", true},
      {"(a+)?", true},
      {"(a|b)?", true},
      {"(ab){2}", true},
      {"(?:ab)+", true},    // the "?" that opens a group marks nothing
      {"[(a+)+]", true},    // text inside brackets is skipped
      {"\\(a+\\)+", true},  // escaped parentheses open no group
      {"\\\\0", true},
      {"^(?i:pos) \\d+$", true},
      {std::string(200, 'a'), true},
      {std::string(201, 'a'), false},
      {hundred_emoji, true},
      {hundred_emoji + "a", false},
      {two_hundred_e_acute, true},  // 400 bytes but 200 units
      {"\\pL{1000}", false},        // over the compiled-size limit
      {"a{1000}{1000}", false},
      {"(", false},
  };
  for (const auto& [pattern, usable] : cases) {
    EXPECT_EQ(rule_pattern_usable(pattern), usable) << pattern;
  }
}

// The refused rules have higher priorities than the last one, so they would win if they ran:
// "(a+)+" fits "aaaa", and "(x|y)*" can match nothing at all and so would accept "bbbb". Expecting
// 4 and no match shows that they are skipped without failing the call.
TEST(MatchBankRules, UnusablePatternDisablesOnlyItsOwnRule) {
  const std::vector<BankRule> rules = {rule(regex("(a+)+"), 100), rule(regex("(x|y)*"), 90),
                                       rule(regex("(a)\\1"), 80), rule(regex("\\pL{1000}"), 70),
                                       rule(regex("aa"), 10)};
  EXPECT_EQ(match_all({rule_line("aaaa"), rule_line("bbbb")}, rules), (Matches{4, std::nullopt}));
}

// The bad values lie one past their limits: 100 entries in a list, 4,096 characters in an include,
// 256 in a source, 1,048,576 in a line's text, 10,000 rules and 100,000 lines.
TEST(MatchBankRules, SizeLimitsFailTheWholeCall) {
  const std::string big_text(1'048'577, 'x');
  RuleMatch many_sources;
  many_sources.sources = std::vector<std::string>(101, "bank");
  RuleMatch long_source;
  long_source.sources = std::vector<std::string>{std::string(257, 's')};
  const RuleMatch many_includes = includes(std::vector<std::string>(101, "x"));
  const RuleMatch long_include = includes({std::string(4'097, 'x')});
  for (const RuleMatch& bad : {many_sources, long_source, many_includes, long_include}) {
    // A later bad rule fails the call even when an earlier rule matches every line.
    expect_too_large(match_bank_rules(std::vector{rule_line("x")},
                                      std::vector{rule(includes({""})), rule(bad)}));
  }
  // Line texts are measured even when there are no rules to try them against, and the counterparty
  // is held to the limit as well as the description.
  expect_too_large(match_bank_rules(std::vector{rule_line(big_text)}, std::vector<BankRule>{}));
  expect_too_large(match_bank_rules(std::vector{rule_line("x"), rule_line("x", 1, big_text)},
                                    std::vector<BankRule>{}));
  expect_too_large(match_bank_rules({}, std::vector<BankRule>(10'001)));
  expect_too_large(match_bank_rules(std::vector<RuleLine>(100'001), {}));

  // Everything here sits exactly at its limit. The line's source "bank" is not in the list, so the
  // rule cannot match; the test asks only that the call succeeds.
  RuleMatch at_limits = includes(std::vector<std::string>(100, std::string(4'096, 'x')));
  at_limits.sources = std::vector<std::string>(100, std::string(256, 's'));
  EXPECT_TRUE(match_bank_rules(std::vector{rule_line(std::string(1'048'576, 'x'))},
                               std::vector{rule(at_limits)}));
}

// ---- derive_rule_phrase ---------------------------------------------------

TEST(DeriveRulePhrase, TakesAShortRunOfUsableWords) {
  // In the first case "payment" and "to" are passed over as stop words, "john" starts the phrase,
  // "doe" extends it and "0722" ends it, so "ltd" is never reached. One-letter words are usable,
  // as "a b" shows, but a phrase of a single character is not: "x" gives none. A no-break space
  // separates words and comes out as a plain space.
  const struct {
    std::string_view text;
    std::optional<std::size_t> most_words;
    StopWords stop_words;
    std::optional<std::string> phrase;
  } cases[] = {
      {"payment to john doe 0722 ltd", std::nullopt, StopWords::Skip, "john doe"},
      {"Payment to john", std::nullopt, StopWords::Skip, "Payment to john"},
      {"payment to john doe 0722 ltd", 6, StopWords::Keep, "payment to john doe"},
      {"payment to john doe", 0, StopWords::Keep, std::nullopt},
      {"x", std::nullopt, StopWords::Keep, std::nullopt},
      {"\u00E9", std::nullopt, StopWords::Keep, std::nullopt},  // one character, two bytes
      {"ab", std::nullopt, StopWords::Keep, "ab"},
      {"", std::nullopt, StopWords::Skip, std::nullopt},
      {"0722 4G 2024", std::nullopt, StopWords::Keep, std::nullopt},
      // Every usable word a stop word: the first usable word starts the phrase.
      {"paid via mpesa", std::nullopt, StopWords::Skip, "paid via mpesa"},
      // Stop words are compared after trimming punctuation; "a/c" keeps its slash.
      {"payment: a/c (acme) stores", std::nullopt, StopWords::Skip, "acme) stores"},
      // Only the outer ends of the phrase are trimmed.
      {"  ***ACME*** (Kenya) Ltd!! ", std::nullopt, StopWords::Keep, "ACME*** (Kenya) Ltd"},
      // Unusable words before the start are skipped; after it they end the run.
      {"123 -- acme -- ltd", std::nullopt, StopWords::Keep, "acme"},
      {"Caf\u00E9\u00A0\u00DCr\u00FCn 5", std::nullopt, StopWords::Keep,
       "Caf\u00E9 \u00DCr\u00FCn"},
      {"a b c d e", 2, StopWords::Keep, "a b"},
  };
  for (const auto& c : cases) {
    const auto phrase = derive_rule_phrase(c.text, c.most_words, c.stop_words);
    // The result has two layers. Finding no phrase is a successful call holding an empty optional,
    // so success is checked first and the inner value compared afterwards.
    ASSERT_TRUE(phrase) << c.text;
    EXPECT_EQ(*phrase, c.phrase) << c.text;
  }
}

// The word limit is checked as an argument: 101 fails although the text has a single word.
TEST(DeriveRulePhrase, Limits) {
  expect_too_large(derive_rule_phrase("acme", 101, StopWords::Keep));
  EXPECT_TRUE(derive_rule_phrase("acme", 100, StopWords::Keep));
  expect_too_large(derive_rule_phrase(std::string(1'048'577, 'a'), 3, StopWords::Keep));
  EXPECT_TRUE(derive_rule_phrase(std::string(1'048'576, 'a'), 3, StopWords::Keep));
}

// ---- statement_line_fingerprint -------------------------------------------

ImportLine supermart() {
  // Reference and occurrence stay unset, which gives the key its balance form without a "#"
  // suffix.
  ImportLine l;
  l.source = "bank";
  l.date = "2024-01-05";
  l.description = "POS PURCHASE SUPERMART";
  l.amount = -1'500;
  l.balance = 23'500;
  return l;
}

// An error is recorded with its message and becomes an empty key. Comparing two failed keys would
// then succeed, but the test still fails through the recorded error.
std::string fingerprint(const ImportLine& l) {
  const auto f = statement_line_fingerprint(l);
  EXPECT_TRUE(f) << (f ? "" : f.error().message);
  return f ? *f : std::string{};
}

TEST(StatementLineFingerprint, Examples) {
  ImportLine l = supermart();
  EXPECT_EQ(fingerprint(l), "bank|2024-01-05|-1500|POS PURCHASE SUPERMART|bal:23500");
  l.occurrence = 2;
  EXPECT_EQ(fingerprint(l), "bank|2024-01-05|-1500|POS PURCHASE SUPERMART|bal:23500#2");
  // A reference switches the key to its other form: "ref" and the lower-cased reference follow the
  // source, and the balance part disappears. The occurrence suffix is kept in both forms.
  l.reference = "FT24005ABC";
  EXPECT_EQ(fingerprint(l), "bank|ref|ft24005abc|2024-01-05|-1500|POS PURCHASE SUPERMART#2");
  l.occurrence = std::nullopt;
  EXPECT_EQ(fingerprint(l), "bank|ref|ft24005abc|2024-01-05|-1500|POS PURCHASE SUPERMART");
}

TEST(StatementLineFingerprint, SameKeyAcrossCaseOfReferenceAndWhiteSpace) {
  ImportLine upper = supermart();
  upper.reference = "FT24005ABC";
  ImportLine lower = supermart();
  lower.reference = "ft24005abc";
  lower.balance = 1;  // the balance is not part of a referenced key
  EXPECT_EQ(fingerprint(upper), fingerprint(lower));

  ImportLine spaced = supermart();
  // Runs of white space shrink to one space and the ends are trimmed, so layout differences do not
  // produce a second key.
  spaced.description = "  POS\tPURCHASE \n SUPERMART ";
  EXPECT_EQ(fingerprint(spaced), fingerprint(supermart()));

  // An occurrence of 0 and an empty reference count as absent, giving the same key as a line that
  // never had them.
  ImportLine zero = supermart();
  zero.occurrence = 0;
  ImportLine empty_reference = supermart();
  empty_reference.reference = "";
  EXPECT_EQ(fingerprint(zero), fingerprint(supermart()));
  EXPECT_EQ(fingerprint(empty_reference), fingerprint(supermart()));

  ImportLine cyrillic = supermart();
  // Lower-casing must reach beyond ASCII, here to Cyrillic and accented letters; the hyphen stays
  // as it is.
  cyrillic.reference = "\u0424\u0422-\u00C9";
  EXPECT_EQ(fingerprint(cyrillic),
            "bank|ref|\u0444\u0442-\u00E9|2024-01-05|-1500|POS PURCHASE SUPERMART");
  ImportLine no_balance = supermart();
  // Without a balance the whole "bal:" part is left out, while an amount of zero is still written
  // as 0.
  no_balance.balance = std::nullopt;
  no_balance.amount = 0;
  EXPECT_EQ(fingerprint(no_balance), "bank|2024-01-05|0|POS PURCHASE SUPERMART");
}

TEST(StatementLineFingerprint, Limits) {
  ImportLine l = supermart();
  l.description = std::string(1'048'577, 'x');
  expect_too_large(statement_line_fingerprint(l));
  // Starting again from a fresh line removes the oversized value, so each failure has only one
  // possible cause.
  l = supermart();
  l.source = std::string(257, 's');
  expect_too_large(statement_line_fingerprint(l));
  l = supermart();
  l.reference = std::string(4'097, 'r');
  expect_too_large(statement_line_fingerprint(l));
  l.reference = std::string(4'096, 'r');
  l.source = std::string(256, 's');
  EXPECT_TRUE(statement_line_fingerprint(l));
}

// ---- order_statement_lines ------------------------------------------------

using Order = std::vector<std::size_t>;

// The result lists positions in the input from the oldest line to the newest: {2, 1, 0} means that
// the file's last line comes first.
Order order_of(const std::vector<BalanceLine>& lines) {
  const auto order = order_statement_lines(lines);
  EXPECT_TRUE(order) << (order ? "" : order.error().message);
  return order ? *order : Order{};
}

TEST(OrderStatementLines, BalancesDecideTheOrderWithinADay) {
  // Newest first, two lines sharing a day: only the reverse chains the balances.
  const std::vector<BalanceLine> newest_first = {{1'300, "2024-01-03", 300},
                                                 {1'000, "2024-01-02", -500},
                                                 {1'500, "2024-01-02", 500},
                                                 {1'000, "2024-01-01", 1'000}};
  EXPECT_EQ(order_of(newest_first), (Order{3, 2, 1, 0}));
  // The closing balance belongs to the last line in the derived order, here position 0, not to the
  // last line of the file.
  EXPECT_EQ(*statement_closing_balance(newest_first), 1'300);

  // One day, oldest first: file order chains.
  const std::vector<BalanceLine> same_day = {
      {100, "2024-01-01", 100}, {50, "2024-01-01", -50}, {70, "2024-01-01", 20}};
  EXPECT_EQ(order_of(same_day), (Order{0, 1, 2}));
  EXPECT_EQ(*statement_closing_balance(same_day), 70);

  // One day, newest first: reverse order chains, although the dates tie.
  const std::vector<BalanceLine> same_day_reversed = {same_day[2], same_day[1], same_day[0]};
  EXPECT_EQ(order_of(same_day_reversed), (Order{2, 1, 0}));
  EXPECT_EQ(*statement_closing_balance(same_day_reversed), 70);
}

TEST(OrderStatementLines, WithoutBalancesTheDatesDecide) {
  const std::vector<BalanceLine> ascending = {{std::nullopt, "2024-01-01", 5},
                                              {std::nullopt, "2024-01-02", 6},
                                              {std::nullopt, "2024-01-02", 7}};
  EXPECT_EQ(order_of(ascending), (Order{0, 1, 2}));
  // The star unwraps the call's result; what remains is an empty optional, since no line carries a
  // balance. That is a success, not an error.
  EXPECT_EQ(*statement_closing_balance(ascending), std::nullopt);

  // First date later than the last: equal dates come in reverse file order.
  const std::vector<BalanceLine> descending = {{std::nullopt, "2024-01-03", 1},
                                               {std::nullopt, "2024-01-02", 2},
                                               {std::nullopt, "2024-01-02", 3},
                                               {std::nullopt, "2024-01-01", 4}};
  EXPECT_EQ(order_of(descending), (Order{3, 2, 1, 0}));

  // Out of order but not newest first: a plain stable sort by date.
  const std::vector<BalanceLine> shuffled = {{std::nullopt, "2024-01-01", 1},
                                             {std::nullopt, "2024-01-03", 2},
                                             {std::nullopt, "2024-01-02", 3},
                                             {std::nullopt, "2024-01-02", 4},
                                             {std::nullopt, "2024-01-01", 5}};
  EXPECT_EQ(order_of(shuffled), (Order{0, 4, 2, 3, 1}));

  EXPECT_EQ(order_of({}), Order{});
  EXPECT_EQ(*statement_closing_balance({}), std::nullopt);
}

TEST(OrderStatementLines, OverflowInTheBalanceCheckFails) {
  // Checking file order adds 1 to the largest allowed amount, which leaves the range. The reverse
  // order would chain, as adding 0 changes nothing, yet the call must fail instead of falling back
  // to it.
  const std::vector<BalanceLine> lines = {{kMaxSafeAmount, "2024-01-01", 0},
                                          {kMaxSafeAmount, "2024-01-01", 1}};
  const auto order = order_statement_lines(lines);
  ASSERT_FALSE(order);
  EXPECT_EQ(order.error(), unsafe_amount());
  EXPECT_FALSE(statement_closing_balance(lines));
  expect_too_large(order_statement_lines(std::vector<BalanceLine>(100'001)));
}

// ---- match_json -----------------------------------------------------------

TEST(RuleMatchJson, RoundTripsEveryMember) {
  // Inside the raw string the doubled backslash is a JSON escape, so the pattern read holds a
  // single one.
  const Json stored = core::parse_json(R"({"descriptionIncludes":["KPLC","TOKENS"],)"
                                       R"("descriptionRegex":"^kplc\\s","direction":"out",)"
                                       R"("minAbsAmount":100,"maxAbsAmount":9007199254740991,)"
                                       R"("sources":["equity_csv"]})");
  const auto match = rule_match_from_json(stored);
  ASSERT_TRUE(match);
  EXPECT_EQ(match->description_regex, "^kplc\\s");
  EXPECT_EQ(match->direction, RuleDirection::Out);
  EXPECT_EQ(match->max_abs_amount, kMaxSafeAmount);
  // Comparing the whole value also covers the members not checked above, such as the includes, the
  // minimum amount and the sources.
  EXPECT_EQ(rule_match_to_json(*match), stored);

  // A null member reads as absent and is not written back, so this input returns as an empty
  // object.
  const auto empty = rule_match_from_json(core::parse_json(R"({"direction":null,"sources":null})"));
  ASSERT_TRUE(empty);
  EXPECT_EQ(*empty, RuleMatch{});
  EXPECT_EQ(rule_match_to_json(*empty), Json::object());

  const auto in = rule_match_from_json(core::parse_json(R"({"direction":"in","minAbsAmount":-5})"));
  ASSERT_TRUE(in);
  EXPECT_EQ(in->direction, RuleDirection::In);
  EXPECT_EQ(in->min_abs_amount, -5);
}

TEST(RuleMatchJson, RefusesUnknownMembersAndWrongTypes) {
  // A misspelt member is refused because ignoring it would drop a condition and let the rule match
  // more lines. 1.0 is refused as a floating-point number despite its whole value, and
  // 9007199254740992 is one past kMaxSafeAmount, in either sign.
  const char* cases[] = {
      R"([])",
      R"("mpesa")",
      R"({"descriptionInclude":["x"]})",
      R"({"descriptionIncludes":"x"})",
      R"({"descriptionIncludes":["x",1]})",
      R"({"descriptionRegex":["x"]})",
      R"({"direction":"IN"})",
      R"({"direction":1})",
      R"({"minAbsAmount":1.0})",
      R"({"minAbsAmount":"100"})",
      R"({"maxAbsAmount":9007199254740992})",
      R"({"maxAbsAmount":-9007199254740992})",
      R"({"maxAbsAmount":18446744073709551615})",
      R"({"sources":[null]})",
      R"({"sources":{"a":"b"}})",
  };
  for (const char* text : cases) {
    const Json value = core::parse_json(text);
    // Shows that the text is valid JSON, so the refusal below comes from the rule reader and not
    // from the parser.
    ASSERT_FALSE(value.is_discarded()) << text;
    const auto match = rule_match_from_json(value);
    ASSERT_FALSE(match) << text;
    EXPECT_EQ(match.error().code, "INVALID_INPUT") << text;
  }
}

}  // namespace
}  // namespace tavoro::core
