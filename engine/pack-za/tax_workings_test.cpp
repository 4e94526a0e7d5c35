/*
 * Runs small hand-made books through za_tax_working and compares titles, lines, warnings and due
 * dates with figures worked out by hand. A case builds a TaxWorkingInput from accounts and
 * postings, passes it to working() and checks the result; the refusal cases skip that helper and
 * read the error directly. The cases sit on the edges that decide an outcome: a threshold and one
 * cent past it, equal input and output tax, a part year that has to be projected, and a half cent
 * that has to be rounded.
 */
#include "pack-za/tax_workings.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/testing/tax_working_fixture.hpp"

// A namespace of its own keeps the helpers apart from other tests in a unity batch.
namespace tavoro::pack_za::tax_workings_test {
namespace {

using core::AccountType;
using core::Amount;
using core::TaxWorkingInput;
using core::WorkingLine;
using core::test_support::add_account;
using core::test_support::post;
using core::test_support::working_input;

// Amounts count cents, so 500'000 * kRand is R 500,000 and a bare + 1 is one cent more.
constexpr Amount kRand = 100;

WorkingLine line(std::string label, Amount amount) {
  return {std::move(label), amount, std::nullopt, false};
}
// Differs from line() in the last field, which marks the figure as an outcome of the working. The
// equality checks cover it, so a total returned as a plain line fails.
WorkingLine result(std::string label, Amount amount) {
  return {std::move(label), amount, std::nullopt, true};
}

// A failed expectation does not stop the test, so a refusal yields an empty result here instead of
// reading a value that is not there. The error text is evaluated only when the expectation fails.
core::TaxWorkingResult working(std::string_view id, const TaxWorkingInput& input) {
  auto worked = za_tax_working(id, input);
  EXPECT_TRUE(worked) << id << ": " << worked.error().message;
  return worked ? *worked : core::TaxWorkingResult{};
}

// Builds a one-month period ending on `to`: the first eight characters keep the year and month, so
// 2025-02-28 starts on 2025-02-01. Output tax and sales are credits and go in negated; input tax
// is a debit and goes in as it is.
TaxWorkingInput vat_book(std::string_view to, Amount output, Amount input_vat, Amount supplies) {
  TaxWorkingInput input = working_input(to, std::string(to.substr(0, 8)) + "01");
  add_account(input, "vat-out", AccountType::Liability, "za.vat.output");
  add_account(input, "vat-in", AccountType::Asset, "za.vat.input");
  add_account(input, "sales", AccountType::Income, "za.turnover");
  post(input, std::string(to), "vat-out", -output);
  post(input, std::string(to), "vat-in", input_vat);
  post(input, std::string(to), "sales", -supplies);
  return input;
}

TEST(SouthAfricanTaxWorkings, Vat201RefundOrPayableAndTheThreshold) {
  const std::string below =
      "Taxable supplies in the last 12 months are below the compulsory VAT registration "
      "threshold.";
  struct Case {
    const char* to;
    Amount output;
    Amount input;
    Amount supplies;
    WorkingLine outcome;
    std::vector<std::string> warnings;
    const char* due;
  };
  // The outcome is output less input: 1,000 - 1,500 gives a refund, shown as a positive 500, equal
  // amounts count as payable 0, and 1,600 - 1,500 is payable 100. The warning still appears at
  // exactly R 1,000,000 and is gone one cent above it.
  const Case cases[] = {
      {"2025-02-28",
       1'000,
       1'500,
       1'000'000 * kRand,
       result("VAT refundable", 500),
       {below},
       "2025-03-31"},
      {"2025-04-30",
       1'500,
       1'500,
       1'000'000 * kRand + 1,
       result("VAT payable to SARS", 0),
       {},
       "2025-05-30"},
      {"2025-01-31",
       1'600,
       1'500,
       1'000'000 * kRand + 1,
       result("VAT payable to SARS", 100),
       {},
       "2025-02-28"},
      // From April 2026 the compulsory threshold is R 2,300,000.
      {"2026-04-30",
       0,
       0,
       2'300'000 * kRand,
       result("VAT payable to SARS", 0),
       {below},
       "2026-05-29"},
      {"2026-04-30",
       0,
       0,
       2'300'000 * kRand + 1,
       result("VAT payable to SARS", 0),
       {},
       "2026-05-29"},
  };
  for (const Case& c : cases) {
    const auto worked = working("za.vat201", vat_book(c.to, c.output, c.input, c.supplies));
    EXPECT_EQ(worked.title, "VAT201 working");
    EXPECT_EQ(worked.lines,
              (std::vector{line("Output tax", c.output), line("Input tax", c.input), c.outcome}))
        << c.to;
    EXPECT_EQ(worked.warnings, c.warnings) << c.to << " " << c.supplies;
    // A month end on a working day stands: 31 March 2025 is a Monday. 31 May 2025 is a Saturday
    // and moves back one day, 31 May 2026 a Sunday and moves back two.
    EXPECT_EQ(worked.due_date, c.due) << c.to;
    EXPECT_TRUE(worked.uses_unverified_rules);
  }
}

TEST(SouthAfricanTaxWorkings, DueDateSkipsHolidaysAndEaster) {
  const std::pair<const char*, const char*> cases[] = {
      // 31 August 2025 is a Sunday; 30 September a Tuesday.
      {"2025-08-31", "2025-09-30"},
      // 30 June 2024 is a Sunday; the 28th of June the Friday before.
      {"2024-05-31", "2024-06-28"},
      // Easter Sunday 2024 is 31 March: back over Saturday and Good Friday.
      {"2024-02-29", "2024-03-28"},
      {"2025-11-30", "2025-12-31"},
  };
  // A refusal never equals a date, so an error from za_vat201_due_date fails here as well.
  for (const auto& [end, due] : cases) EXPECT_EQ(za_vat201_due_date(end), due) << end;
}

TEST(SouthAfricanTaxWorkings, TurnoverTaxOverAYearOrProjected) {
  struct Case {
    const char* name;
    const char* from;
    const char* to;
    std::optional<std::string> books_start;
    Amount turnover;
    std::vector<WorkingLine> lines;
    std::vector<std::string> warnings;
  };
  // In the first case R 335,000 is untaxed, which leaves R 165,000 at 1%. The second still has its
  // tax worked out past the ceiling, R 20,448.34 in all, with the lost qualification as a warning
  // and not a refusal. In the third the extra cent triggers the warning but adds no whole cent to
  // the R 39,500.
  const Case cases[] = {
      {"R 500,000 over a year pays 1% of R 165,000",
       "2024-03-01",
       "2025-02-28",
       std::nullopt,
       500'000 * kRand,
       {line("Qualifying turnover", 500'000 * kRand),
        result("Turnover tax for the year", 1'650 * kRand)},
       {}},
      {"half a year since the books started, projected past the ceiling",
       "2024-03-01",
       "2025-02-28",
       "2024-09-01",
       600'000 * kRand,
       {line("Qualifying turnover since your books started", 600'000 * kRand),
        // 181 days: R 600,000 x 365 / 181.
        line("Projected turnover for the full year", 120'994'475),
        // 1% of R 165,000, 2% of R 250,000 and 3% of R 459,944.75.
        result("Turnover tax for the year", 1'650 * kRand + 5'000 * kRand + 1'379'834)},
       {std::string(za_projection_warning(true)),
        "Turnover is above R1 million, so the business no longer qualifies for turnover tax."}},
      {"the 2026 row shows its ceiling as 2.3",
       "2026-03-01",
       "2027-02-28",
       std::nullopt,
       2'300'000 * kRand + 1,
       {line("Qualifying turnover", 2'300'000 * kRand + 1),
        result("Turnover tax for the year", 3'500 * kRand + 9'000 * kRand + 27'000 * kRand)},
       {"Turnover is above R2.3 million, so the business no longer qualifies for turnover tax."}},
  };
  for (const Case& c : cases) {
    TaxWorkingInput input = working_input(c.to, c.from);
    input.books_start = c.books_start;
    add_account(input, "sales", AccountType::Income, "za.turnover");
    // Both postings go into each book, while a case's period holds just one of the two dates. The
    // turnover comes out right only if postings outside the period are left out.
    post(input, "2024-10-01", "sales", -c.turnover);
    post(input, "2026-10-01", "sales", -c.turnover);
    const auto worked = working("za.turnover-tax", input);
    EXPECT_EQ(worked.title, "Turnover tax working");
    EXPECT_EQ(worked.lines, c.lines) << c.name;
    EXPECT_EQ(worked.warnings, c.warnings) << c.name;
    EXPECT_EQ(worked.due_date, std::nullopt);
    EXPECT_TRUE(worked.uses_unverified_rules);
  }
}

TEST(SouthAfricanTaxWorkings, ProvisionalTaxGivesTheOddCentToTheFirstPayment) {
  // 18% of R 95,805.61 is R 17,245.01, one rand and a cent over the rebate.
  TaxWorkingInput input = working_input("2026-02-28", "2025-03-01");
  // Unlike the accounts of the other workings, this one carries no "za." code; being an Income
  // account is enough for its postings to count as profit.
  add_account(input, "fees", AccountType::Income);
  post(input, "2025-06-01", "fees", -9'580'561);
  const auto worked = working("za.provisional", input);
  EXPECT_EQ(worked.title, "Provisional tax estimate");
  // Halving 1,001 cents leaves 500.5, so the first payment is 501 and 500 remains for the rest of
  // the year.
  EXPECT_EQ(worked.lines, (std::vector{line("Taxable business profit", 9'580'561),
                                       line("Tax per individual tables", 1'724'501),
                                       line("Less primary rebate", -1'723'500),
                                       result("Estimated annual tax", 1'001),
                                       line("First IRP6 payment (half)", 501)}));
  EXPECT_EQ(worked.warnings,
            std::vector<std::string>{"Estimate only. Ignores other income, medical credits and age "
                                     "rebates."});

  // Below the rebate nothing is due, and the rebate shown is the tax itself.
  TaxWorkingInput small = working_input("2026-02-28", "2025-09-01");
  add_account(small, "fees", AccountType::Income);
  post(small, "2025-10-01", "fees", -1'000'000);
  // 1 September to 28 February is 181 days, so 1,000,000 x 365 / 181 gives 2,016,575. At 18% that
  // is 362,983.5, rounded up to 362,984. The rebate line is capped at this figure, so the estimate
  // stops at zero and does not go negative.
  const auto projected = working("za.provisional", small);
  EXPECT_EQ(projected.lines.at(0), line("Taxable business profit so far", 1'000'000));
  EXPECT_EQ(projected.lines.at(1), line("Projected profit for the full year", 2'016'575));
  EXPECT_EQ(projected.lines.at(3), line("Less primary rebate", -362'984));
  EXPECT_EQ(projected.lines.at(5), line("First IRP6 payment (half)", 0));
  EXPECT_EQ(projected.warnings.front(), za_projection_warning(false));
}

TEST(SouthAfricanTaxWorkings, RefusalsCarryThePacksMessage) {
  struct Case {
    const char* id;
    const char* to;
    const char* message;
  };
  // The first two ids match no working: one is a mere prefix of za.vat201, the other starts with
  // another country's code. The last three are known ids with a period end that has no rate in
  // effect, and the message names that date.
  const Case cases[] = {
      {"za.vat", "2025-03-31", "Unknown South African tax working"},
      {"ke.vat", "2025-03-31", "Unknown South African tax working"},
      {"za.vat201", "2018-03-31", "No value in effect on 2018-03-31"},
      {"za.turnover-tax", "2023-02-28", "No value in effect on 2023-02-28"},
      {"za.provisional", "2025-02-28", "No value in effect on 2025-02-28"},
  };
  for (const Case& c : cases) {
    // Whole errors are compared, so the code and the text must both match.
    EXPECT_EQ(za_tax_working(c.id, working_input(c.to)).error(), core::out_of_coverage(c.message))
        << c.id;
  }
}

}  // namespace
}  // namespace tavoro::pack_za::tax_workings_test
