/*
 * Checks the dated tables through the public lookups: which row is in effect on a date, which
 * choices each pack offers, and how ties between rows are settled. The first two tests read the
 * built-in tables, so changing a rate there means changing the expected numbers here, while the
 * last one brings its own rows.
 */
#include "core/vat_rates.hpp"

#include <gtest/gtest.h>

namespace tavoro::core {
namespace {

// The dates for "ke" are the last day of one row and the first day of the next, which shows that a
// row counts from its start date itself.
TEST(VatRates, TheRowInEffectOnEachSideOfAChange) {
  struct Case {
    std::string_view pack;
    std::string_view date;
    std::uint32_t rate;
  };
  for (const Case& c : {Case{"ke", "2020-03-31", 1600}, Case{"ke", "2020-04-01", 1400},
                        Case{"ke", "2020-12-31", 1400}, Case{"ke", "2021-01-01", 1600},
                        Case{"za", "2018-04-01", 1500}, Case{"za", "2030-01-01", 1500},
                        Case{"ng", "2020-02-01", 750}}) {
    const auto rate = standard_vat_rate_on(c.pack, c.date);
    ASSERT_TRUE(rate) << c.pack << c.date;
    EXPECT_EQ(*rate, c.rate) << c.pack << c.date;
  }
  // The day before each first row, and a pack without a table, give the same message. The pair
  // deduces const char* from its literals, which + can append to a std::string.
  for (const auto& [pack, date] : {std::pair{"ke", "2013-09-01"}, std::pair{"ng", "2020-01-31"},
                                   std::pair{"us", "2024-01-01"}}) {
    const auto rate = standard_vat_rate_on(pack, date);
    ASSERT_FALSE(rate);
    EXPECT_EQ(rate.error().message, std::string("No value in effect on ") + date);
  }
  // The rate is the same in both "za" rows, so only the threshold shows that the 2026 row was
  // chosen.
  const auto za = row_in_effect(za_vat_rates(), "2026-04-01");
  ASSERT_TRUE(za);
  EXPECT_EQ(za->compulsory_threshold, 230'000'000);
}

TEST(VatRates, ThePackOffersItsStandardRateAndKenyaItsReducedOne) {
  using C = VatRateChoice;
  EXPECT_EQ(vat_rate_choices("ke", "2020-06-30").value(),
            (std::vector<C>{{TaxClass::Standard, 1400}, {TaxClass::Reduced, 800}}));
  EXPECT_EQ(vat_rate_choices("za", "2024-06-30").value(),
            (std::vector<C>{{TaxClass::Standard, 1500}}));
  EXPECT_EQ(vat_rate_choices("ng", "2024-06-30").value(),
            (std::vector<C>{{TaxClass::Standard, 750}}));
  for (const auto& [pack, date] : {std::pair{"ke", "2013-09-01"}, std::pair{"us", "2024-01-01"}}) {
    const auto choices = vat_rate_choices(pack, date);
    ASSERT_FALSE(choices);
    EXPECT_EQ(choices.error().message, std::string("No value in effect on ") + date);
  }
}

// The rows are out of order on purpose. "first" and "third" tie on their start and the later one
// wins, but "third" must not replace "second" in 2021 merely because it comes last.
TEST(VatRates, OfTwoRowsWithOneStartTheLaterWins) {
  const std::vector<NgVatRate> rows{{"2020-01-01", "first", 100, true},
                                    {"2021-01-01", "second", 200, true},
                                    {"2020-01-01", "third", 300, true}};
  EXPECT_EQ(row_in_effect(rows, "2020-06-01")->law, "third");
  EXPECT_EQ(row_in_effect(rows, "2021-06-01")->law, "second");
}

}  // namespace
}  // namespace tavoro::core
