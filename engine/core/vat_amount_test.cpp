/*
 * Checks check_vat_amount from both sides: one table lists inputs it accepts with the exact net,
 * VAT, rate and class it must return, and the other lists inputs it refuses with the exact
 * message. Amounts are whole minor units and rates are basis points, so 1600 is 16%. Each table
 * runs in one loop, and the amount or message printed on failure tells which row broke.
 */
#include "core/vat_amount.hpp"

#include <gtest/gtest.h>

namespace tavoro::core {
namespace {

// Sets only the class and the fixed VAT. Without a fixed VAT the function must work the VAT out of
// the amount. The other optional members stay empty, and a case that needs one sets it afterwards,
// as Refusals does.
VatIncluded included(TaxClass tax_class, std::optional<Amount> fixed = std::nullopt) {
  return VatIncluded{tax_class, std::nullopt, fixed, std::nullopt};
}

// The amount already contains the VAT, so the share is rate / (10'000 + rate): 11'600 x 1600 /
// 11'600 = 1'600, leaving 10'000. Net is what remains after rounding the VAT, so in every row net
// plus VAT gives back the amount (4 = 3 + 1).
TEST(VatAmount, WorksTheVatOutOfTheAmountOrTakesTheFixedOne) {
  struct Case {
    Amount amount;
    VatIncluded vat;
    std::int64_t rate;
    CheckedVat expected;
  };
  for (const Case& c : {
           Case{11'600,
                included(TaxClass::Standard),
                1600,
                {10'000, 1'600, 1600, TaxClass::Standard}},
           Case{-11'600,
                included(TaxClass::Standard),
                1600,
                {-10'000, -1'600, 1600, TaxClass::Standard}},
           // Half away from zero: 3 x 1600 / 11600 = 0.41 -> 0; 4 -> 0.55 -> 1.
           Case{3, included(TaxClass::Standard), 1600, {3, 0, 1600, TaxClass::Standard}},
           Case{4, included(TaxClass::Standard), 1600, {3, 1, 1600, TaxClass::Standard}},
           Case{11'600,
                included(TaxClass::Standard, 1'500),
                1600,
                {10'100, 1'500, 1600, TaxClass::Standard}},
           // A fixed VAT takes the amount's sign.
           Case{-11'600,
                included(TaxClass::Standard, 1'500),
                1600,
                {-10'100, -1'500, 1600, TaxClass::Standard}},
           Case{5'000, included(TaxClass::Exempt), 0, {5'000, 0, 0, TaxClass::Exempt}},
           Case{5'000, included(TaxClass::ZeroRated, 0), 0, {5'000, 0, 0, TaxClass::ZeroRated}},
       }) {
    const auto checked = check_vat_amount(c.amount, c.vat, c.rate);
    // Leaves the test on a refusal, so the dereference below only sees a value.
    ASSERT_TRUE(checked) << c.amount << " " << checked.error().message;
    EXPECT_EQ(*checked, c.expected) << c.amount;
  }
}

TEST(VatAmount, Refusals) {
  // The rest of this input is acceptable, a fixed 100 out of 5'000 at 16%, so only the length of
  // the reason can cause the refusal.
  VatIncluded long_reason = included(TaxClass::Standard, 100);
  long_reason.override_reason = std::string(1'001, 'r');
  struct Case {
    Amount amount;
    VatIncluded vat;
    std::int64_t rate;
    std::string_view message;
  };
  // Several rows sit right at a limit: 10'001 is the first rate above 100%, a fixed VAT of 1 is
  // refused for a zero-rated amount where 0 passes above, and a VAT equal to the amount is already
  // too much. The last row shows that a negative amount is compared by size, 6'000 against 5'000.
  for (const Case& c : {
           Case{5'000, included(TaxClass::Exempt), 1600,
                "Zero-rated, exempt and non-VAT amounts carry no VAT. Set the rate to 0%"},
           Case{5'000, included(TaxClass::Standard), 0,
                "Enter a VAT rate above 0% and at most 100%"},
           Case{5'000, included(TaxClass::Reduced), 10'001,
                "Enter a VAT rate above 0% and at most 100%"},
           Case{5'000, long_reason, 1600, "This text is too long. Shorten it and try again."},
           Case{5'000, included(TaxClass::ZeroRated, 1), 0,
                "Zero-rated, exempt and non-VAT amounts carry no VAT"},
           Case{5'000, included(TaxClass::Standard, 5'000), 1600,
                "The VAT must be less than the amount it is part of"},
           Case{-5'000, included(TaxClass::Standard, 6'000), 1600,
                "The VAT must be less than the amount it is part of"},
       }) {
    const auto checked = check_vat_amount(c.amount, c.vat, c.rate);
    ASSERT_FALSE(checked) << c.message;
    EXPECT_EQ(checked.error().code, "INVALID_INPUT");
    EXPECT_EQ(checked.error().message, c.message);
  }
}

}  // namespace
}  // namespace tavoro::core
