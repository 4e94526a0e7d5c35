/*
 * Checks the shared tax working code with small books whose totals can be added up by hand. The
 * fixture's helpers make an input for a period, add accounts and post dated amounts, debit
 * positive; the totals are then read from that one input. Further tests cover the entry limit, the
 * percentage text, and both JSON directions: what the reader takes, ignores and refuses, and the
 * exact text the writer gives.
 */
#include "core/tax_working.hpp"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <string>

#include "core/testing/tax_working_fixture.hpp"

// A namespace of its own keeps the helpers apart from other tests in a unity batch.
namespace tavoro::core::tax_working_test {
namespace {

using test_support::add_account;
using test_support::post;
using test_support::working_input;

TEST(TaxWorking, TaggedTotalsTakeEachAccountsNaturalSign) {
  // The period's end is given first; its start comes second and may be left out.
  TaxWorkingInput input = working_input("2024-03-31", "2024-03-01");
  add_account(input, "vat-out", AccountType::Liability, "t");
  add_account(input, "vat-in", AccountType::Asset, "t");
  add_account(input, "sales", AccountType::Income);
  add_account(input, "costs", AccountType::Expense);
  post(input, "2024-03-01", "vat-out", -300);  // first day counts
  post(input, "2024-03-31", "vat-in", 50);     // last day counts
  post(input, "2024-02-29", "vat-out", -7);    // before the period
  post(input, "2024-04-01", "vat-out", -9);    // after it
  post(input, "2024-03-10", "sales", -1'000);
  post(input, "2024-03-10", "costs", 400);
  post(input, "2023-04-02", "vat-out", -11);  // the first of the 365 days
  post(input, "2023-04-01", "vat-out", -13);  // one before them
  // The credit of -300 on a liability counts as 300 and the asset's debit as 50. The lines just
  // outside March add nothing.
  EXPECT_EQ(tax_tag_total(input, "t"), 350);
  EXPECT_EQ(tax_tag_total(input, "none"), 0);
  // The 365 days take in two more credits: 350 + 7 + 11 = 368.
  EXPECT_EQ(tax_tag_total_12m(input, "t"), 368);
  EXPECT_EQ(period_profit(input), 600);

  input.period.from.reset();
  // With no start every line up to the end counts: 350 + 7 + 11 + 13 = 381. The -9 in April still
  // stays out.
  EXPECT_EQ(tax_tag_total(input, "t"), 381);

  post(input, "2024-03-11", "sales", -kMaxSafeAmount);
  // The earlier profit of 600 and one more sale of the largest amount go past the range, so the
  // sum is refused rather than wrapped.
  EXPECT_EQ(period_profit(input).error(), unsafe_amount());
}

TEST(TaxWorking, RefusesInputsOverTheLimits) {
  TaxWorkingInput input = working_input("2024-03-31");
  // The entries have no lines, so it is their number alone that is refused.
  input.entries.resize(kMaxWorkingEntries + 1, WorkingEntry{std::nullopt, "2024-03-01", {}, {}});
  add_account(input, "a", AccountType::Asset, "t");
  EXPECT_EQ(tax_tag_total(input, "t").error(), invalid_input(kInputTooLarge));
  input.entries.resize(kMaxWorkingEntries);
  // Exactly the limit passes. The tagged account makes the total walk all the entries instead of
  // returning early.
  EXPECT_TRUE(tax_tag_total(input, "t"));
}

TEST(TaxWorking, PercentTextIsShortest) {
  // 1000 shows that zeros of the whole part stay, and 5 that the zero after the point is written.
  const std::pair<std::uint32_t, const char*> cases[] = {
      {300, "3"}, {150, "1.5"}, {750, "7.5"}, {1000, "10"}, {125, "1.25"}, {5, "0.05"}, {0, "0"}};
  for (const auto& [bps, text] : cases) EXPECT_EQ(percent_text(bps), text) << bps;
}

TEST(TaxWorking, ReadsTheScreensRecordsAndIgnoresTheirOtherMembers) {
  // code and memo are members the reader does not know and must skip. The entry has no source, and
  // the period no start, both of which are allowed.
  const Json value = core::parse_json(R"({
    "accounts": [{"id": "s", "type": "income", "taxTag": "ke.turnover", "code": "4000"},
                 {"id": "c", "type": "asset", "taxTag": null}],
    "entries": [{"id": "e1", "date": "2024-03-02", "memo": "Till",
                 "lines": [{"accountId": "s", "amount": -500, "memo": "x"},
                           {"accountId": "c", "amount": 500}]}],
    "period": {"to": "2024-03-31"},
    "booksStart": "2024-01-01",
    "inputVatLeftOut": [{"name": "Duka", "date": "2024-03-10", "vat": 896552,
                         "reason": "missing-pin"}]
  })");
  const auto input = read_tax_working_input(value);
  ASSERT_TRUE(input) << input.error().message;
  EXPECT_EQ(input->accounts.at(0), (WorkingAccount{"s", AccountType::Income, "ke.turnover"}));
  // A null tag reads the same as no tag.
  EXPECT_EQ(input->accounts.at(1).tax_tag, std::nullopt);
  EXPECT_EQ(input->entries.at(0).lines.at(0), (WorkingEntryLine{"s", -500}));
  EXPECT_EQ(input->period, (Period{std::nullopt, "2024-03-31"}));
  EXPECT_EQ(input->books_start, "2024-01-01");
  EXPECT_EQ(input->input_vat_left_out,
            (std::vector<VatLeftOut>{{"Duka", "2024-03-10", 896'552, "missing-pin"}}));

  // Each text is refused for one reason, such as an unknown account type, a day that does not
  // exist, a fraction where minor units are due, or a missing member. The first differs from the
  // accepted text above in where its extra member stands: at the top level it is refused, not
  // ignored.
  const char* refused[] = {
      R"({"accounts": [], "entries": [], "period": {"to": "2024-03-31"}, "extra": 1})",
      R"({"accounts": [{"id": "a", "type": "cash"}], "entries": [], "period": {"to": "2024-03-31"}})",
      R"({"accounts": [], "entries": [{"date": "2024-02-30", "lines": []}], "period": {"to": "2024-03-31"}})",
      R"({"accounts": [], "entries": [{"date": "2024-02-03", "lines": [{"accountId": "a", "amount": 1.5}]}], "period": {"to": "2024-03-31"}})",
      R"({"accounts": [], "entries": [], "period": {"from": "2024-03-01"}})",
      R"({"accounts": [], "entries": [], "period": {"to": "2024-03-31", "from": "March"}})",
      R"({"entries": [], "period": {"to": "2024-03-31"}})",
      R"({"accounts": [], "entries": [], "period": {"to": "2024-03-31"}, "inputVatLeftOut": {"vat": 5}})",
      R"({"accounts": [], "entries": [], "period": {"to": "2024-03-31"}, "inputVatLeftOut": [{"name": "D", "date": "2024-03-10", "vat": 0.5, "reason": "missing-pin"}]})",
      R"({"accounts": [], "entries": [], "period": {"to": "2024-03-31"}, "inputVatLeftOut": [{"name": "D", "date": "2024-03-10", "vat": 5}]})",
      R"([])",
  };
  for (const char* text : refused) {
    EXPECT_EQ(read_tax_working_input(core::parse_json(text)).error(), fields_error()) << text;
  }
}

TEST(TaxWorking, WritesTheResultInItsKeyOrderLeavingOutWhatIsAbsent) {
  TaxWorkingResult result;
  result.title = "VAT working";
  result.period = {std::nullopt, "2024-03-31"};
  // One line has no amount and the other an amount of zero, which must come out as null and 0.
  result.lines = {{"Rate", std::nullopt, "16%", false}, {"VAT payable", 0, std::nullopt, true}};
  result.warnings = {"Check"};
  // Comparing the whole text fixes the order of the keys and shows that from and dueDate are left
  // out, not written as null.
  EXPECT_EQ(write_tax_working_result(result).dump(),
            R"({"title":"VAT working","period":{"to":"2024-03-31"},"lines":[{"label":"Rate",)"
            R"("amount":null,"note":"16%"},{"label":"VAT payable","amount":0,"emphasis":true}],)"
            R"("warnings":["Check"],"usesUnverifiedRules":false})");
  result.period.from = "2024-03-01";
  result.due_date = "2024-04-20";
  result.uses_unverified_rules = true;
  EXPECT_EQ(write_tax_working_result(result)["period"].dump(),
            R"({"from":"2024-03-01","to":"2024-03-31"})");
  EXPECT_EQ(write_tax_working_result(result)["dueDate"], "2024-04-20");
  // back() is the last member, so dueDate has gone in before usesUnverifiedRules.
  EXPECT_EQ(write_tax_working_result(result).back(), true);
}

}  // namespace
}  // namespace tavoro::core::tax_working_test
