/*
 * Checks purchase evidence from the outside, with tables of inputs and expected answers: how PINs
 * and invoice numbers read, which evidence check fails first, how a buyer-initiated invoice ages,
 * how much more income tax disallowed expenses bring, and the exact text of two messages. The
 * cases are independent and share nothing but the constant tax bands. Amounts are in cents and
 * dates are YYYY-MM-DD text. Results that can be refused are tested for success before they are
 * read in the loops.
 */
#include "pack-ke/purchase_evidence.hpp"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <vector>

namespace tavoro::pack_ke {
namespace {

// A PIN that reads is A or P, nine digits and a closing letter, 11 characters once spaces are
// dropped and case is ignored. The cases miss by one thing each: first letter, length, last
// character, or a two-byte accented letter at the end.
TEST(PurchaseEvidence, PinsAndInvoiceNumbersReadAsKraWritesThem) {
  const std::vector<std::pair<std::string, bool>> pins = {
      {"P051234567X", true},         {"A123456789B", true},
      {" p051 234 567x ", true},     {"p051234567x", true},
      {"B051234567X", false},        {"P05123456X", false},
      {"P0512345678X", false},       {"P0512345679", false},
      {"P05123456AX", false},        {"", false},
      {"P051234567\xC3\x89", false},
  };
  for (const auto& [pin, valid] : pins) EXPECT_EQ(is_kra_pin(pin), valid) << pin;
  // The bytes C2 A0 are a no-break space, which must go like the tab and the plain spaces. The
  // literal is split there because a hex escape would otherwise swallow the digits 567 that
  // follow.
  EXPECT_EQ(normalise_kra_pin(" p051\t234\xC2\xA0"
                              "567x "),
            "P051234567X");

  // 1 + 39 = 40 characters, the longest number that reads; the table also tries it with one more.
  // At the short end six characters pass and five fail, and slashes and hyphens may stand anywhere
  // but first.
  const std::string longest = "K" + std::string(39, '9');
  const std::vector<std::pair<std::string, bool>> invoices = {
      {"KRA/2026-0001", true}, {"a12345", true},       {"0/-/-/", true},  {longest, true},
      {"a1234", false},        {longest + "9", false}, {"/12345", false}, {"-12345", false},
      {"INV 12345", false},    {"INV_12345", false},   {"", false},
  };
  for (const auto& [number, valid] : invoices) {
    EXPECT_EQ(is_etims_invoice_number(number), valid) << number;
  }
}

TEST(PurchaseEvidence, TheFirstFailingCheckIsReported) {
  struct Case {
    EvidencePurchase purchase;
    // The word for the check that stops the purchase. The order pinned is exempt, missing-invoice,
    // missing-pin, invalid-pin, invalid-invoice, ok. A true last field in the purchase gives
    // missing-invoice even beside a reference that reads, such as KRA/0001.
    std::string_view check;
  };
  // Each case also breaks every check after its own.
  const Case cases[] = {
      {{"6100", "bad", "bad", true}, "exempt"},
      {{" 6950 ", std::nullopt, std::nullopt, false}, "exempt"},
      {{"5000", "bad", "KRA/0001", true}, "missing-invoice"},
      {{"5000", "bad", "  ", false}, "missing-invoice"},
      {{"5000", std::nullopt, std::nullopt, false}, "missing-invoice"},
      {{"5000", " ", "bad", false}, "missing-pin"},
      {{"5000", "P12", "bad", false}, "invalid-pin"},
      {{"5000", "p051 234 567x", "bad", false}, "invalid-invoice"},
      {{"5000", "P051234567X", " KRA/0001 ", false}, "ok"},
      {{"", "P051234567X", "KRA/0001", false}, "ok"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(evidence_check_word(check_purchase_evidence(c.purchase)), c.check)
        << c.purchase.account_code << " " << c.purchase.invoice_ref.value_or("-");
  }

  // The book's own list replaces the defaults.
  const std::vector<std::string_view> codes = {"7000"};
  // 7000 is exempt once the book lists it, while 6100, exempt by default, then needs an invoice.
  // An empty list exempts nothing and does not fall back to the defaults.
  const EvidencePurchase fuel{"7000", std::nullopt, std::nullopt, false};
  EXPECT_EQ(check_purchase_evidence(fuel, codes), EvidenceCheck::Exempt);
  const EvidencePurchase rent{"6100", std::nullopt, std::nullopt, false};
  EXPECT_EQ(check_purchase_evidence(rent, codes), EvidenceCheck::MissingInvoice);
  EXPECT_EQ(check_purchase_evidence(rent, {}), EvidenceCheck::MissingInvoice);
}

TEST(PurchaseEvidence, BuyerInitiatedInvoiceWindow) {
  struct Case {
    std::string today;
    std::optional<std::string> approved;
    std::optional<std::string> rejected;
    BiiStatus status;
  };
  // Days left are 30 less the days since this date, held between 0 and 30: 20 March is day 19 and
  // leaves 11. With both an approval and a rejection the later one decides, and on the same day
  // the rejection wins. An answered invoice goes on counting, so day 9 still shows 21.
  const std::string raised = "2026-03-01";
  const Case cases[] = {
      {"2026-03-01", {}, {}, {BiiState::Pending, 30}},
      {"2026-03-20", {}, {}, {BiiState::Pending, 11}},  // day 19
      {"2026-03-21", {}, {}, {BiiState::Remind, 10}},   // day 20
      {"2026-03-31", {}, {}, {BiiState::Remind, 0}},    // day 30, the last day
      {"2026-04-01", {}, {}, {BiiState::Expired, 0}},   // day 31
      {"2026-02-27", {}, {}, {BiiState::Pending, 30}},  // a raise dated after today
      {"2026-03-10", "2026-03-05", {}, {BiiState::Approved, 21}},
      {"2026-05-01", "2026-03-25", {}, {BiiState::Approved, 0}},
      {"2026-03-10", {}, "2026-03-06", {BiiState::Rejected, 21}},
      {"2026-03-10", "2026-03-05", "2026-03-06", {BiiState::Rejected, 21}},
      {"2026-03-10", "2026-03-07", "2026-03-06", {BiiState::Approved, 21}},
      {"2026-03-10", "2026-03-06", "2026-03-06", {BiiState::Rejected, 21}},
  };
  for (const Case& c : cases) {
    const auto status = bii_status({raised, c.approved, c.rejected}, c.today);
    // Stops the test here, since the lines below read through the result.
    ASSERT_TRUE(status) << c.today;
    EXPECT_EQ(bii_state_word(status->state), bii_state_word(c.status.state)) << c.today;
    EXPECT_EQ(status->days_left, c.status.days_left) << c.today;
  }
  EXPECT_EQ(bii_status({"2026-02-30", {}, {}}, "2026-03-01").error().message,
            "Enter a valid date in YYYY-MM-DD format");
  // An unreadable approval date or an empty today is refused as well, not treated as absent.
  EXPECT_EQ(bii_status({raised, "soon", {}}, "2026-03-01").error().code, "INVALID_INPUT");
  EXPECT_EQ(bii_status({raised, {}, {}}, "").error().code, "INVALID_INPUT");
}

// The resident bands from 2023-07-01, in cents.
constexpr core::TaxBand kBands[] = {{28'800'000, 1000},
                                    {38'800'000, 2500},
                                    {600'000'000, 3000},
                                    {960'000'000, 3250},
                                    {std::nullopt, 3500}};
// The relief, 28,800 shillings, is exactly 10% of the first 288,000, so a yearly profit up to that
// limit owes nothing.
const ResidentBands kResident{kBands, 2'880'000};

TEST(PurchaseEvidence, DisallowedExpensesEstimateTheExtraIncomeTax) {
  struct Case {
    // In order: profit so far, period start, period end, the day the books started, and the
    // disallowed amount. The answer is the tax on profit plus the disallowed amount, less the tax
    // on profit alone, each after relief.
    DisallowedTaxInput input;
    core::Amount extra;
  };
  const Case cases[] = {
      // A full year is not projected: 100,000 more in the 30% band.
      {{100'000'000, "2025-01-01", "2025-12-31", std::nullopt, 10'000'000}, 3'000'000},
      // 181 days to 30 June: 1,008,287.29 and 1,109,116.02 projected, 30,248.62
      // more tax.
      {{50'000'000, "2025-01-01", "2025-06-30", std::nullopt, 5'000'000}, 3'024'900},
      // Books started 1 July: 184 days, 991,847.83 and 1,091,032.61 projected.
      {{50'000'000, "2025-01-01", "2025-12-31", "2025-07-01", 5'000'000}, 2'975'500},
      // A loss that the disallowed amount does not lift past relief adds nothing.
      {{-10'000'000, "2025-01-01", "2025-12-31", std::nullopt, 5'000'000}, 0},
      // 288,000 pays exactly the relief of 28,800; 300,000 pays 3,000 more at 25%.
      {{28'800'000, "2025-01-01", "2025-12-31", std::nullopt, 1'200'000}, 300'000},
      {{100'000'000, "2025-01-01", "2025-12-31", std::nullopt, 0}, 0},
      // Rounded to whole shillings: 33 cents stay 0, 50 cents round up.
      {{100'000'000, "2025-01-01", "2025-12-31", std::nullopt, 111}, 0},
      {{100'000'000, "2025-01-01", "2025-12-31", std::nullopt, 167}, 100},
      // Without a start nothing is projected.
      {{100'000'000, std::nullopt, "2025-03-31", std::nullopt, 10'000'000}, 3'000'000},
  };
  for (const Case& c : cases) {
    const auto extra = disallowed_tax_estimate(c.input, kResident);
    ASSERT_TRUE(extra) << c.input.profit_to_date << " " << extra.error().message;
    EXPECT_EQ(*extra, c.extra) << c.input.profit_to_date << " " << c.input.to;
  }
  DisallowedTaxInput bad{100, "2025-01-01", "2025-12-31", std::nullopt, -1};
  EXPECT_EQ(disallowed_tax_estimate(bad, kResident).error().message, "Enter a non-negative amount");
  // The largest amount allowed, on top of 100 cents of profit, passes the safe range, so the
  // estimate must refuse it.
  bad.disallowed = core::kMaxSafeAmount;
  EXPECT_EQ(disallowed_tax_estimate(bad, kResident).error().message, core::kUnsafeAmount);
}

TEST(PurchaseEvidence, WhatsAppMessagesByteForByte) {
  // Padding around the supplier's name is trimmed, the PIN is shown in its normal form and the day
  // has no leading zero.
  EXPECT_EQ(supplier_ask_message(
                {"  Juma Hardware ", "Wanjiku's Kiosk", 123'450, "2026-03-05", " p051234567x "})
                .value(),
            "Hello Juma Hardware, this is Wanjiku's Kiosk.\n"
            "Please send me the eTIMS invoice for my purchase of KSh 1,234.50 on 5 Mar 2026, with "
            "my KRA PIN P051234567X on it.\n"
            "KRA only accepts expenses backed by an eTIMS invoice. Thank you!");
  // A blank name becomes "there", and a blank PIN drops the whole phrase about it instead of
  // leaving a gap.
  EXPECT_EQ(supplier_ask_message({" \t", "Kiosk", 5, "2026-12-25", "  "}).value(),
            "Hello there, this is Kiosk.\n"
            "Please send me the eTIMS invoice for my purchase of KSh 0.05 on 25 Dec 2026.\n"
            "KRA only accepts expenses backed by an eTIMS invoice. Thank you!");
  EXPECT_EQ(seller_reminder_message({"", "Kiosk", 150'000'000, "2026-01-09"}).value(),
            "Hello there, this is Kiosk.\n"
            "You will get an SMS from KRA about my purchase of KSh 1,500,000.00 on 9 Jan 2026 (a "
            "\"buyer-initiated invoice\").\n"
            "Please approve it by following the SMS (or dial *222#). It costs you nothing and it "
            "helps me keep my records right.\n"
            "If it isn't approved within 30 days, KRA cancels it. Thank you!");
  EXPECT_EQ(seller_reminder_message({"Mama", "Kiosk", 1, "9 Jan"}).error().code, "INVALID_INPUT");
  // One cent over the largest amount is refused, so no message goes out with a figure beyond the
  // safe range.
  EXPECT_EQ(supplier_ask_message({"Juma", "Kiosk", core::kMaxSafeAmount + 1, "2026-01-09", {}})
                .error()
                .message,
            core::kUnsafeAmount);
}

}  // namespace
}  // namespace tavoro::pack_ke
