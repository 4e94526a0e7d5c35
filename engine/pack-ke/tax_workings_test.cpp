/*
 * Runs the four workings on small books built in memory and compares titles, lines, warnings, due
 * dates and refusals with exact expected values. The builders at the top make a chart, post dated
 * amounts to it and hand it to ke_tax_working through a helper that reports a refusal as a test
 * failure. Income and output VAT are posted as negative amounts and come out positive in the
 * lines. Many cases sit on the edge of a band, a date or a limit, so a change from "less than" to
 * "at most" shows up here.
 */
#include "pack-ke/tax_workings.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/testing/tax_working_fixture.hpp"

// A namespace of its own keeps the helpers apart from other tests in a unity batch.
namespace tavoro::pack_ke::tax_workings_test {
namespace {

using core::AccountType;
using core::Amount;
using core::EngineError;
using core::TaxWorkingInput;
using core::WorkingLine;
using core::test_support::add_account;
using core::test_support::post;
using core::test_support::working_input;

// Postings are in cents; this keeps the expected figures readable in shillings.
constexpr Amount kShilling = 100;
const std::string kTotLaw = "Income Tax Act s.12C and Third Schedule para 9";

// These three build the expected lines. A plain line has an amount, a result line has the closing
// flag set, and a rate line has a note in place of an amount, so a line of the wrong kind fails
// even when its label matches.
WorkingLine line(std::string label, Amount amount) {
  return {std::move(label), amount, std::nullopt, false};
}
WorkingLine result(std::string label, Amount amount) {
  return {std::move(label), amount, std::nullopt, true};
}
WorkingLine rate(std::string label, std::string note) {
  return {std::move(label), std::nullopt, std::move(note), false};
}

// Reports a refusal with its message and then returns an empty result, so the comparisons that
// follow fail in the ordinary way instead of reading a value that isn't there.
core::TaxWorkingResult working(std::string_view id, const TaxWorkingInput& input) {
  auto worked = ke_tax_working(id, input);
  EXPECT_TRUE(worked) << id << ": " << worked.error().message;
  return worked ? *worked : core::TaxWorkingResult{};
}

// Puts one sale in December 2023 and one on the period's last day. The first is before the start
// the tests pass but within the twelve months of a period ending in March 2024, so the two totals
// can be set apart.
TaxWorkingInput turnover_book(std::string_view to, std::optional<std::string> from,
                              Amount period_turnover, Amount earlier_turnover) {
  TaxWorkingInput input = working_input(to, std::move(from));
  add_account(input, "sales", AccountType::Income, "ke.turnover");
  add_account(input, "other", AccountType::Income);
  post(input, "2023-12-15", "sales", -earlier_turnover);
  post(input, std::string(to), "sales", -period_turnover);
  // Income with no tag. If it were counted as turnover, the totals and warnings below would be off
  // by 9,999.99 shillings.
  post(input, std::string(to), "other", -999'999);
  return input;
}

TEST(KenyanTaxWorkings, TurnoverTaxTakesTheRowInEffectOnThePeriodEnd) {
  struct Case {
    const char* to;
    const char* from;
    Amount turnover;
    std::string note;
    Amount payable;
    const char* due;
  };
  // The first two cases end on either side of 22 March 2024 with the same turnover: 200,000
  // shillings owes 3,000 at 1.5% and 6,000 at 3%. In the third, 100 cents at 1.5% is 1.5 cents and
  // becomes 2.
  const Case cases[] = {
      {"2024-03-31", "2024-03-01", 200'000 * kShilling,
       "1.5% (" + kTotLaw + " (Affordable Housing Act 2024, in force 22 Mar 2024))",
       3'000 * kShilling, "2024-04-20"},
      {"2024-03-21", "2024-03-01", 200'000 * kShilling, "3% (" + kTotLaw + " (Finance Act 2023))",
       6'000 * kShilling, "2024-04-20"},
      // Half a cent of tax rounds away from zero.
      {"2024-03-31", "2024-03-01", 100,
       "1.5% (" + kTotLaw + " (Affordable Housing Act 2024, in force 22 Mar 2024))", 2,
       "2024-04-20"},
  };
  for (const Case& c : cases) {
    const auto worked = working("ke.tot", turnover_book(c.to, c.from, c.turnover, 0));
    EXPECT_EQ(worked.title, "Turnover Tax working");
    EXPECT_EQ(worked.lines,
              (std::vector{line("Gross turnover for the period", c.turnover),
                           rate("TOT rate", c.note), result("TOT payable", c.payable)}))
        << c.to;
    EXPECT_EQ(worked.due_date, c.due);
    EXPECT_FALSE(worked.uses_unverified_rules);
  }
}

TEST(KenyanTaxWorkings, TurnoverWarningsFollowTheLastTwelveMonths) {
  const std::string below_band = "Last 12 months' turnover (KSh 999,999.99) is below the TOT band.";
  const std::string vat_threshold =
      "Turnover has reached the VAT registration threshold (KSh 5,000,000.00). Check whether "
      "you must register for VAT.";
  struct Case {
    Amount in_period;
    Amount earlier;  // 2023-12-15, inside the 365 days ending 2024-03-31
    std::vector<std::string> warnings;
  };
  // The totals sit on the edges: exactly 5,000,000 shillings brings the VAT warning, one cent less
  // brings nothing, and 999,999.99 is below the band. The last case passes both the band and the
  // threshold, and the order of its two warnings is pinned too.
  const Case cases[] = {
      {100 * kShilling, 5'000'000 * kShilling - 100 * kShilling, {vat_threshold}},
      {100 * kShilling, 5'000'000 * kShilling - 100 * kShilling - 1, {}},
      {100 * kShilling, 1'000'000 * kShilling - 100 * kShilling - 1, {below_band}},
      {100 * kShilling,
       25'000'000 * kShilling,
       {"Last 12 months' turnover (KSh 25,000,100.00) is above the TOT band. TOT may no longer "
        "apply.",
        vat_threshold}},
  };
  for (const Case& c : cases) {
    const auto worked =
        working("ke.tot", turnover_book("2024-03-31", "2024-03-01", c.in_period, c.earlier));
    EXPECT_EQ(worked.warnings, c.warnings) << c.earlier;
  }
  // The twelve months are the 365 days ending on the period's end (2024 has a
  // 29 February).
  TaxWorkingInput input = turnover_book("2024-12-15", "2024-12-01", 0, 0);
  // This day is just outside the window. If it were counted, the total would be 6,000,000
  // shillings and the VAT warning would appear.
  post(input, "2023-12-16", "sales", -5'000'000 * kShilling);
  // The first day inside. It brings the total to exactly 1,000,000 shillings, and without it the
  // warning for turnover below the band would appear. An empty list therefore proves both ends of
  // the count.
  post(input, "2023-12-17", "sales", -1'000'000 * kShilling);
  EXPECT_EQ(working("ke.tot", input).warnings, std::vector<std::string>{});
}

// The period ends on 31 March 2024, and the start is left to the caller, since it decides whether
// older postings are a credit or part of the period.
TaxWorkingInput vat_book(std::optional<std::string> from) {
  TaxWorkingInput input = working_input("2024-03-31", std::move(from));
  add_account(input, "vat-in", AccountType::Asset, "ke.vat.input");
  add_account(input, "vat-wht", AccountType::Asset, "ke.vat.withheld");
  add_account(input, "vat-out", AccountType::Liability, "ke.vat.output");
  return input;
}

TEST(KenyanTaxWorkings, VatCreditIsCarriedMonthByMonthAndNeverBelowZero) {
  struct Posting {
    const char* date;
    const char* account;
    // Signed as posted: positive on the input and withheld accounts, negative on the output
    // account.
    Amount amount;
  };
  struct Case {
    const char* name;
    std::optional<std::string> from;
    std::vector<Posting> postings;
    std::vector<WorkingLine> lines;
  };
  // In the first case January's 100 is used up by February's 150 and the floor leaves 0, so no
  // credit line appears. In the second, January's 150 is already settled, February's 100 is
  // carried, and March's 40 leaves 60. In the third, 100 less 20, 50 and 30 comes to 0, which
  // reads as payable. In the last, January falls inside the period, so 300 less 100 is 200.
  const Case cases[] = {
      {"credit of 100 then output of 150 carries nothing",
       "2024-03-01",
       {{"2024-01-10", "vat-in", 100}, {"2024-02-10", "vat-out", -150}},
       {line("Output VAT (on sales)", 0), line("Input VAT (on purchases)", 0),
        line("VAT withheld by customers", 0), result("VAT payable", 0)}},
      {"output of 150 then credit of 100 carries 100",
       "2024-03-01",
       {{"2024-01-10", "vat-out", -150},
        {"2024-02-10", "vat-in", 100},
        {"2024-03-05", "vat-out", -40}},
       {line("Output VAT (on sales)", 40), line("Input VAT (on purchases)", 0),
        line("VAT withheld by customers", 0), line("VAT credit brought forward", 100),
        result("VAT credit carried forward", 60)}},
      {"withheld VAT counts on the input side",
       "2024-03-01",
       {{"2024-02-10", "vat-wht", 30},
        {"2024-03-05", "vat-out", -100},
        {"2024-03-06", "vat-in", 20},
        {"2024-03-07", "vat-wht", 50}},
       {line("Output VAT (on sales)", 100), line("Input VAT (on purchases)", 20),
        line("VAT withheld by customers", 50), line("VAT credit brought forward", 30),
        result("VAT payable", 0)}},
      {"a period without a start brings nothing forward",
       std::nullopt,
       {{"2024-01-10", "vat-in", 100}, {"2024-03-05", "vat-out", -300}},
       {line("Output VAT (on sales)", 300), line("Input VAT (on purchases)", 100),
        line("VAT withheld by customers", 0), result("VAT payable", 200)}},
  };
  for (const Case& c : cases) {
    TaxWorkingInput input = vat_book(c.from);
    for (const Posting& p : c.postings) post(input, p.date, p.account, p.amount);
    const auto worked = working("ke.vat", input);
    EXPECT_EQ(worked.title, "VAT working");
    EXPECT_EQ(worked.lines, c.lines) << c.name;
    EXPECT_EQ(worked.warnings,
              std::vector<std::string>{
                  "Input VAT is only claimable when the purchase is backed by a valid eTIMS "
                  "invoice. Check the eTIMS evidence report."});
    // The postings have no bearing on the due date, so it is the same for each case.
    EXPECT_EQ(worked.due_date, "2024-04-20");
  }
}

// The working claims what the Section F file claims: purchase VAT the caller left out
// of the file for want of eTIMS evidence is taken off input VAT, with the total it
// would add and what each purchase lacks, and a month whose input then exceeds
// output still reads as a credit to carry forward.
TEST(KenyanTaxWorkings, VatClaimsOnlyTheInputVatThePurchasesFileClaims) {
  using LeftOut = core::VatLeftOut;
  struct Case {
    const char* name;
    std::optional<std::vector<LeftOut>> left_out;
    std::vector<WorkingLine> lines;
  };
  // The book is the same each time and the list alone changes the result. Input of 2,096,552 less
  // output of 244,000 leaves a credit of 1,852,552. With 896,552 left out the credit is 956,000.
  // With 2,000,000 left out just 96,552 can be claimed, and 147,448 becomes payable. The three
  // purchases also cover the other reasons and the plural wording.
  const Case cases[] = {
      {"everything claimable",
       std::nullopt,
       {line("Output VAT (on sales)", 244'000), line("Input VAT (on purchases)", 2'096'552),
        line("VAT withheld by customers", 0), result("VAT credit carried forward", 1'852'552)}},
      {"one purchase left out, still a credit",
       std::vector<LeftOut>{{"Stock from the market", "2024-03-10", 896'552, "missing-invoice"}},
       {line("Output VAT (on sales)", 244'000), line("Input VAT (on purchases)", 1'200'000),
        rate("Input VAT left out",
             "1 purchase left out: no eTIMS invoice or supplier PIN yet. It would add KSh "
             "8,965.52 of input VAT."),
        rate("Stock from the market, 10 Mar 2024", "KSh 8,965.52 VAT: no eTIMS invoice number yet"),
        line("VAT withheld by customers", 0), result("VAT credit carried forward", 956'000)}},
      {"three left out turn the credit into VAT payable",
       std::vector<LeftOut>{{"Duka", "2024-03-02", 1'000'000, "missing-pin"},
                            {"Jua Kali", "2024-03-03", 500'000, "invalid-pin"},
                            {"Mama Njeri", "2024-03-04", 500'000, "invalid-invoice"}},
       {line("Output VAT (on sales)", 244'000), line("Input VAT (on purchases)", 96'552),
        rate("Input VAT left out",
             "3 purchases left out: no eTIMS invoice or supplier PIN yet. They would add KSh "
             "20,000.00 of input VAT."),
        rate("Duka, 2 Mar 2024", "KSh 10,000.00 VAT: no supplier PIN yet"),
        rate("Jua Kali, 3 Mar 2024", "KSh 5,000.00 VAT: the supplier PIN is not a KRA PIN"),
        rate("Mama Njeri, 4 Mar 2024", "KSh 5,000.00 VAT: the eTIMS invoice number does not read"),
        line("VAT withheld by customers", 0), result("VAT payable", 147'448)}},
  };
  // The input VAT booked includes the purchases left out, as it would in a real book, so the
  // working has to take them off itself.
  const auto book = [](std::optional<std::vector<LeftOut>> left_out) {
    TaxWorkingInput input = vat_book("2024-03-01");
    post(input, "2024-03-05", "vat-out", -244'000);
    post(input, "2024-03-06", "vat-in", 2'096'552);
    input.input_vat_left_out = std::move(left_out);
    return input;
  };
  for (const Case& c : cases)
    EXPECT_EQ(working("ke.vat", book(c.left_out)).lines, c.lines) << c.name;
  // A purchase the file would claim is never among those it leaves out.
  EXPECT_EQ(
      ke_tax_working("ke.vat", book(std::vector<LeftOut>{{"Duka", "2024-03-02", 1, "ok"}})).error(),
      core::out_of_coverage(core::kCheckFields));
}

// An earlier month brings forward only the credit its own return claimed: the
// purchases its file left out are not listed again, nor are those of later months.
TEST(KenyanTaxWorkings, AnEarlierMonthsCreditCountsOnlyTheInputVatItsReturnClaimed) {
  // February's input is 100,000 cents with 60,000 left out, so 40,000 comes forward and 150,000
  // less 40,000 is payable. The April purchase is dated after the period and must change neither
  // the lines nor the credit.
  TaxWorkingInput input = vat_book("2024-03-01");
  post(input, "2024-02-10", "vat-in", 100'000);
  post(input, "2024-03-05", "vat-out", -150'000);
  input.input_vat_left_out = std::vector<core::VatLeftOut>{
      {"Duka", "2024-02-12", 60'000, "missing-pin"}, {"Later", "2024-04-02", 5'000, "missing-pin"}};
  EXPECT_EQ(working("ke.vat", input).lines,
            (std::vector<WorkingLine>{
                line("Output VAT (on sales)", 150'000), line("Input VAT (on purchases)", 0),
                line("VAT withheld by customers", 0), line("VAT credit brought forward", 40'000),
                result("VAT payable", 110'000)}));
}

TEST(KenyanTaxWorkings, RentalIncomeWarningsAtTheBandsEdges) {
  const std::string record_rent =
      "Record rent in the month you receive it, including part payments and payments from "
      "relatives' phones.";
  struct Case {
    Amount last_year;
    std::vector<std::string> warnings;
  };
  // The lower limit itself warns and one cent more doesn't; the upper limit is silent and one cent
  // more warns. A year that comes to nothing gives no threshold warning, though the total is below
  // the limit.
  const Case cases[] = {
      {288'000 * kShilling,
       {record_rent,
        "Rent over the last 12 months (KSh 288,000.00) is below the MRI threshold. You may not "
        "owe this tax; confirm with KRA."}},
      {288'000 * kShilling + 1, {record_rent}},
      {15'000'000 * kShilling, {record_rent}},
      {15'000'000 * kShilling + 1,
       {record_rent,
        "Rent over the last 12 months (KSh 15,000,000.01) is above the MRI band, so it is taxed "
        "under normal income tax instead."}},
      {0, {record_rent}},
  };
  for (const Case& c : cases) {
    TaxWorkingInput input = working_input("2024-06-30", "2024-06-01");
    add_account(input, "rent", AccountType::Income, "ke.rental");
    post(input, "2024-06-05", "rent", -20'000 * kShilling);
    // Tops the June rent up to the year's total from an earlier month. For a total of 0 the amount
    // turns positive and cancels the June rent over the year, while June on its own still shows
    // 20,000 shillings.
    post(input, "2024-01-05", "rent", -(c.last_year - 20'000 * kShilling));
    const auto worked = working("ke.mri", input);
    EXPECT_EQ(worked.warnings, c.warnings) << c.last_year;
    // The lines are the same whatever the warnings say: 7.5% of 20,000 shillings is 1,500, even
    // when the year's rent is outside the band.
    EXPECT_EQ(worked.lines,
              (std::vector{line("Residential rent received", 20'000 * kShilling),
                           rate("MRI rate",
                                "7.5% of gross rent (Income Tax Act s.6A and Third Schedule "
                                "para 10 (Finance Act 2023))"),
                           result("MRI payable", 1'500 * kShilling)}));
    EXPECT_EQ(worked.due_date, "2024-07-20");
  }
}

TEST(KenyanTaxWorkings, IncomeTaxProjectsAPartYear) {
  const std::string estimate_only =
      "Estimate only. Expenses without eTIMS invoices may be disallowed, which would increase "
      "taxable profit.";
  const std::string instalment =
      "Instalment tax may apply. Confirm your obligations with a tax adviser.";
  // 365,000 shillings: 28,800 on the first band, 19,250 on the second, less
  // the 28,800 relief.
  const std::vector<WorkingLine> taxed = {
      line("Tax on profit (resident bands)", 48'050 * kShilling),
      line("Less personal relief", -28'800 * kShilling),
      result("Estimated income tax", 19'250 * kShilling)};
  struct Case {
    const char* name;
    const char* from;
    std::optional<std::string> books_start;
    Amount profit;
    std::vector<WorkingLine> head;
    std::vector<std::string> warnings;
  };
  // The first case covers 365 days, and books started before the period change nothing. In the
  // other two, 184 days run from 1 July to 31 December, and 184,000 × 365 / 184 is 365,000. They
  // differ in where the shorter stretch comes from, the start of the books or the start of the
  // period, and that picks the label and the warning.
  const Case cases[] = {
      {"365 days are not projected",
       "2025-01-01",
       "2024-06-01",
       365'000 * kShilling,
       {line("Net business profit", 365'000 * kShilling)},
       {estimate_only, instalment}},
      {"184 days since the books started",
       "2025-01-01",
       "2025-07-01",
       184'000 * kShilling,
       {line("Net business profit since your books started", 184'000 * kShilling),
        line("Projected profit for the full year", 365'000 * kShilling)},
       {"Projected to a full year from the pace since your books started. The estimate firms "
        "up as the year goes on.",
        estimate_only, instalment}},
      {"184 days of the year so far",
       "2025-07-01",
       std::nullopt,
       184'000 * kShilling,
       {line("Net business profit so far", 184'000 * kShilling),
        line("Projected profit for the full year", 365'000 * kShilling)},
       {"Year to date, projected to a full year at the same pace. The estimate firms up as the "
        "year goes on.",
        estimate_only, instalment}},
  };
  for (const Case& c : cases) {
    TaxWorkingInput input = working_input("2025-12-31", c.from);
    input.books_start = c.books_start;
    add_account(input, "sales", AccountType::Income);
    add_account(input, "costs", AccountType::Expense);
    add_account(input, "bank", AccountType::Asset);
    // Sales are posted 1,000 shillings too high and the costs bring them back, which shows that
    // expenses are taken off.
    post(input, "2025-07-10", "sales", -(c.profit + 1'000 * kShilling));
    post(input, "2025-08-10", "costs", 1'000 * kShilling);
    // A posting to an asset account, which must stay out of profit.
    post(input, "2025-08-10", "bank", 77'777);
    const auto worked = working("ke.income-tax", input);
    // The lines that depend on the case come first, followed by the shared tax lines.
    std::vector<WorkingLine> lines = c.head;
    lines.insert(lines.end(), taxed.begin(), taxed.end());
    EXPECT_EQ(worked.title, "Income tax estimate");
    EXPECT_EQ(worked.lines, lines) << c.name;
    EXPECT_EQ(worked.warnings, c.warnings) << c.name;
    // The estimate gives no due date, unlike the three monthly workings.
    EXPECT_EQ(worked.due_date, std::nullopt);
  }
}

TEST(KenyanTaxWorkings, IncomeTaxLeavesOutRentTaxedUnderMri) {
  TaxWorkingInput input = working_input("2025-12-31", "2025-01-01");
  add_account(input, "rent", AccountType::Income, "ke.rental");
  // 400,000 shillings lies in the MRI band, between 288,000 and 15,000,000. The rent is also the
  // book's whole income, so taking it out leaves a profit of exactly 0 and no tax.
  post(input, "2025-03-01", "rent", -400'000 * kShilling);
  const auto worked = working("ke.income-tax", input);
  // The excluded rent is shown as a negative amount ahead of the profit, which already has it
  // taken off.
  EXPECT_EQ(worked.lines.at(0),
            line("Residential rent excluded (taxed under MRI)", -400'000 * kShilling));
  EXPECT_EQ(worked.lines.at(1), line("Net business profit", 0));
  EXPECT_EQ(worked.lines.back(), result("Estimated income tax", 0));
}

TEST(KenyanTaxWorkings, DueDatesMoveBackOnlyBeforeJuly2021) {
  // 20 November 2021 was a Saturday and stands, as it falls after the change. 20 June 2020 and 20
  // October 2018 were Saturdays before it and move back to the 19th, while 20 May 2019 was a
  // Monday and stays. December's period is due in the next year.
  const std::pair<const char*, const char*> cases[] = {
      {"2024-08-31", "2024-09-20"}, {"2021-10-31", "2021-11-20"}, {"2020-05-31", "2020-06-19"},
      {"2018-09-30", "2018-10-19"}, {"2019-04-30", "2019-05-20"}, {"2024-12-31", "2025-01-20"},
  };
  for (const auto& [end, due] : cases) {
    EXPECT_EQ(ke_due_date(end), due) << end;
  }
  // Called directly, the function returns its own error, not the pack's OUT_OF_COVERAGE.
  EXPECT_EQ(ke_due_date("20x4-08-31").error(), core::invalid_input("Invalid year"));
}

TEST(KenyanTaxWorkings, RefusalsCarryThePacksMessage) {
  struct Case {
    const char* id;
    const char* to;
    std::string message;
  };
  // The turnover, rental and income tax cases end on the day before the first row of their table,
  // so a row that started a day too early would be noticed. An id from another country is refused
  // in the same words as an unknown Kenyan one.
  const Case cases[] = {
      {"ke.paye", "2024-03-31", "Unknown Kenyan tax working"},
      {"za.vat201", "2024-03-31", "Unknown Kenyan tax working"},
      {"ke.tot", "2019-12-31", "No value in effect on 2019-12-31"},
      {"ke.mri", "2020-12-31", "No value in effect on 2020-12-31"},
      {"ke.income-tax", "2020-12-31", "No value in effect on 2020-12-31"},
      {"ke.vat", "2013-09-01", "No value in effect on 2013-09-01"},
  };
  for (const Case& c : cases) {
    // The inputs hold no accounts, and the refusal still names the date, since the row is looked
    // up before totals are taken.
    EXPECT_EQ(ke_tax_working(c.id, working_input(c.to)).error(), core::out_of_coverage(c.message))
        << c.id;
  }
  TaxWorkingInput input = vat_book("2024-03-01");
  // This alone is the largest amount allowed. The extra cent on the next day takes the total out
  // of range, and the working must refuse it instead of returning a wrong sum.
  post(input, "2024-03-02", "vat-out", -core::kMaxSafeAmount);
  post(input, "2024-03-03", "vat-out", -1);
  EXPECT_EQ(ke_tax_working("ke.vat", input).error(), core::out_of_coverage(core::kUnsafeAmount));
}

TEST(KenyanTaxWorkings, FormatsShillingsForWarnings) {
  // The sign goes before the currency, and an amount under a shilling keeps its leading zero.
  EXPECT_EQ(format_ksh(-123'450), "-KSh 1,234.50");
  EXPECT_EQ(format_ksh(500'000'000), "KSh 5,000,000.00");
  EXPECT_EQ(format_ksh(5), "KSh 0.05");
}

TEST(KenyanTaxWorkings, VatTagsAreMatchedInChartOrder) {
  TaxWorkingInput input = vat_book(std::nullopt);
  add_account(input, "sales", AccountType::Income, "ke.turnover");
  // Puts an untagged account first, so the search has to step over it. The turnover account at the
  // end has a tag that isn't for VAT, so the last search must run to the end without a match.
  input.accounts.insert(input.accounts.begin(), {"cash", AccountType::Asset, std::nullopt});
  std::vector<std::string> matched;
  const auto end = input.accounts.cend();
  // Each new search starts one past the last match; starting on the match itself would find the
  // same account again and never finish.
  for (auto at = match_ke_vat_tag(input.accounts.cbegin(), end); at != end;
       at = match_ke_vat_tag(std::next(at), end)) {
    matched.push_back(at->id);
  }
  EXPECT_EQ(matched, (std::vector<std::string>{"vat-in", "vat-wht", "vat-out"}));
}

}  // namespace
}  // namespace tavoro::pack_ke::tax_workings_test
