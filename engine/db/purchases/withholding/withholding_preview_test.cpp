/*
 * Runs preview_withholding on bills and certificate sums kept in maps, with no database.
 * PreviewBook wraps the maps in the two lookup functions the computation asks for, and each test
 * fills them, calls preview and checks the figures, warnings or refusal. The lookups read the maps
 * at the time of the call, so a test can change a bill between two previews to play a later
 * payment.
 */
#include "db/purchases/withholding/withholding_preview.hpp"

#include <gtest/gtest.h>

#include <map>

namespace tavoro::db {
namespace {

using Election = BillWithholdingElection;

// Bills and certificates held in tables, as the book would answer them.
struct PreviewBook {
  std::map<std::string, WithholdingBillFacts, std::less<>> bills;
  std::map<std::pair<std::string, std::string>, CertifiedWithholding> certified;

  // The lookups capture this, so they must not outlive the book. A missing bill is an error,
  // whereas a missing certificate entry means nothing is certified yet and reads as zeros.
  WithholdingSources sources() {
    return {
        .bill = [this](std::string_view id) -> core::Result<WithholdingBillFacts> {
          const auto found = bills.find(id);
          if (found == bills.end()) return std::unexpected(core::invalid_input("Bill not found"));
          return found->second;
        },
        .certified = [this](std::string_view bill,
                            std::string_view code) -> core::Result<CertifiedWithholding> {
          const auto found = certified.find({std::string(bill), std::string(code)});
          return found == certified.end() ? CertifiedWithholding{} : found->second;
        },
    };
  }

  // By default the book is a VAT agent with no income codes enabled, so VAT elections raise no
  // settings warning unless a test passes other settings.
  core::Result<WithholdingPreview> preview(std::vector<BillAllocation> settlements,
                                           WithholdingSettings settings = {true, {}}) {
    return preview_withholding(settings, settlements, sources());
  }
};

// 116,000: net 100,000 standard-rated at 16%, nothing paid yet.
WithholdingBillFacts standard_bill(std::vector<Election> elections) {
  return {.total = 116'000,
          .amount_paid = 0,
          .outstanding = 116'000,
          .lines = {{100'000, true}},
          .elections = std::move(elections)};
}

TEST(WithholdingPreview, ASettlementTakesItsShareAndTheLastTruesItUp) {
  PreviewBook book;
  // An election lists its code, line index, amount override and note. With no line it covers the
  // whole bill: 2% of 100'000 is 2'000 for the full 116'000.
  book.bills["b1"] = standard_bill({{"vat", std::nullopt, std::nullopt, std::nullopt}});
  const auto first = book.preview({{"b1", 58'000}});
  ASSERT_TRUE(first) << first.error().message;
  // Half the bill is settled, so half of each total is due: 1'000 of the 2'000 and 50'000 of the
  // 100'000 taxable. Cash is 58'000 - 1'000.
  EXPECT_EQ(*first, (WithholdingPreview{.gross = 58'000,
                                        .cash = 57'000,
                                        .withheld = 1'000,
                                        .deductions = {{"b1", "vat", pack_ke::WhtKind::Vat, 50'000,
                                                        200, 1'000, std::nullopt}},
                                        .warnings = {}}));

  // The first payment's certificate holds its share; the second takes the rest.
  book.bills["b1"].amount_paid = 58'000;
  // Both balances have to move together: outstanding limits the settlement, and amount_paid feeds
  // the share settled so far.
  book.bills["b1"].outstanding = 58'000;
  book.certified[{"b1", "vat"}] = {1'000, 50'000};
  const auto second = book.preview({{"b1", 58'000}});
  ASSERT_TRUE(second);
  // The bill is now fully settled, so 2'000 is due in total and the 1'000 already certified is
  // subtracted.
  EXPECT_EQ(second->withheld, 1'000);
  EXPECT_EQ(second->deductions.at(0).taxable, 50'000);

  // A certificate already above the share leaves nothing, never a negative.
  book.certified[{"b1", "vat"}] = {2'500, 120'000};
  const auto covered = book.preview({{"b1", 58'000}});
  ASSERT_TRUE(covered);
  // 2'500 certified is above the 2'000 due, and 120'000 above the 100'000 taxable. Each is held at
  // 0 on its own, and the deduction is still listed.
  EXPECT_EQ(covered->withheld, 0);
  EXPECT_EQ(covered->deductions.at(0).taxable, 0);
}

TEST(WithholdingPreview, ElectionsOfOneCodeMergeAndCodesComeInIdOrder) {
  PreviewBook book;
  // Settled in full, so the shares equal the whole totals and the figures below show the merging
  // alone. The three vat elections cover a counted line, a line outside the VAT base and an empty
  // line with an override.
  book.bills["b1"] = {.total = 2'320,
                      .amount_paid = 0,
                      .outstanding = 2'320,
                      .lines = {{1'000, true}, {1'000, false}, {0, true}},
                      .elections = {{"vat", 0, std::nullopt, "first"},
                                    {"professional_resident", std::nullopt, 30, "fixed"},
                                    {"vat", 1, std::nullopt, std::nullopt},
                                    {"vat", 2, 5, "second"}}};
  const auto preview =
      book.preview({{"b1", 2'320}}, WithholdingSettings{true, {"professional_resident"}});
  ASSERT_TRUE(preview) << preview.error().message;
  ASSERT_EQ(preview->deductions.size(), 2u);
  // Elected second but listed first, because the codes are ordered by id and not by election.
  const WithholdingDeduction& income = preview->deductions[0];
  EXPECT_EQ(income.code, "professional_resident");
  // An income code counts both 1'000 lines whether or not they bear VAT. The override of 30
  // replaces the amount its rate would give and leaves this base alone.
  EXPECT_EQ(income.taxable, 2'000);
  EXPECT_EQ(income.amount, 30);
  // Line 0 gives 20 at 200 bps; the zero-rated line 1 adds a base of 0; line 2
  // adds its override of 5.
  const WithholdingDeduction& vat = preview->deductions[1];
  EXPECT_EQ(vat.code, "vat");
  EXPECT_EQ(vat.taxable, 1'000);
  EXPECT_EQ(vat.amount, 25);
  // The middle vat election has no note, and it adds no stray separator between the other two.
  EXPECT_EQ(vat.note, "first; second");
  EXPECT_EQ(preview->withheld, 55);
  EXPECT_EQ(preview->cash, 2'265);
  EXPECT_TRUE(preview->warnings.empty());
}

TEST(WithholdingPreview, AZeroRatedBaseStillGivesADeductionOfNothing) {
  PreviewBook book;
  book.bills["b1"] = {.total = 1'000,
                      .amount_paid = 0,
                      .outstanding = 1'000,
                      .lines = {{1'000, false}},
                      .elections = {{"vat", std::nullopt, std::nullopt, std::nullopt}}};
  const auto preview = book.preview({{"b1", 1'000}});
  ASSERT_TRUE(preview);
  // The deduction is kept although it is zero, so a caller can see that the code was elected.
  ASSERT_EQ(preview->deductions.size(), 1u);
  EXPECT_EQ(preview->deductions[0].taxable, 0);
  EXPECT_EQ(preview->deductions[0].amount, 0);
  EXPECT_EQ(preview->cash, 1'000);
}

TEST(WithholdingPreview, WarnsOfCodesTheBookDoesNotApplyAndOfUnconfirmedRates) {
  PreviewBook book;
  book.bills["b1"] =
      standard_bill({{"vat", std::nullopt, std::nullopt, std::nullopt},
                     {"commercial_rent_resident", std::nullopt, std::nullopt, std::nullopt}});
  const auto preview = book.preview({{"b1", 116'000}}, WithholdingSettings{false, {}});
  ASSERT_TRUE(preview);
  // Warnings follow the order of the elections, so VAT comes first here even though
  // commercial_rent_resident sorts before it in the deductions.
  EXPECT_EQ(preview->warnings,
            (std::vector<std::string>{
                "VAT withheld by appointed agents is not enabled in book settings. Review the "
                "election.",
                "Commercial rent (resident) is not enabled in book settings. Review the election.",
                "Confirm the rate for Commercial rent (resident)."}));
  // Codes that are not enabled are still withheld: 2% and 10% of the 100'000 net.
  EXPECT_EQ(preview->withheld, 2'000 + 10'000);

  const auto enabled =
      book.preview({{"b1", 116'000}}, WithholdingSettings{true, {"commercial_rent_resident"}});
  ASSERT_TRUE(enabled);
  // Enabling the code removes the settings warning, but the rate warning stays because it belongs
  // to the code itself.
  EXPECT_EQ(enabled->warnings,
            (std::vector<std::string>{"Confirm the rate for Commercial rent (resident)."}));
}

TEST(WithholdingPreview, Refusals) {
  // One bill, the amount settled on it, and the error code and message expected.
  struct Case {
    std::string_view name;
    WithholdingBillFacts bill;
    core::Amount amount;
    std::string_view code;
    std::string_view message;
  };
  const Election whole_vat{"vat", std::nullopt, std::nullopt, std::nullopt};
  const std::vector<Case> cases = {
      {"nothing settled", standard_bill({whole_vat}), 0, "INVALID_INPUT",
       "Allocate a positive amount up to the bill balance"},
      {"above the balance", standard_bill({whole_vat}), 116'001, "INVALID_INPUT",
       "Allocate a positive amount up to the bill balance"},
      {"line gone", standard_bill({{"vat", 1, std::nullopt, std::nullopt}}), 1'000, "INVALID_INPUT",
       "Update the withholding election after changing bill lines"},
      {"unknown code", standard_bill({{"VAT", std::nullopt, std::nullopt, std::nullopt}}), 1'000,
       "INVALID_INPUT", "Unknown withholding code"},
      {"more than settled", standard_bill({{"vat", std::nullopt, 200'000, "agreed"}}), 40'000,
       "INVALID_INPUT", "Withholding exceeds this bill's settlement"},
      {"an unsafe sum", standard_bill({{"vat", 0, core::kMaxSafeAmount, "x"}, {"vat", 0, 1, "y"}}),
       1'000, "INVALID_AMOUNT", "Amount must be a safe integer of minor units"},
  };
  for (const Case& c : cases) {
    // A new book for each case, so no bill or certificate carries over.
    PreviewBook book;
    book.bills["b1"] = c.bill;
    const auto preview = book.preview({{"b1", c.amount}});
    ASSERT_FALSE(preview) << c.name;
    EXPECT_EQ(preview.error().code, c.code) << c.name;
    EXPECT_EQ(preview.error().message, c.message) << c.name;
  }
  PreviewBook empty;
  EXPECT_EQ(empty.preview({{"missing", 1}}).error().message, "Bill not found");
}

TEST(WithholdingPreview, SettlementsOfSeveralBillsKeepTheirOrder) {
  PreviewBook book;
  book.bills["b2"] = standard_bill({{"vat", std::nullopt, std::nullopt, std::nullopt}});
  book.bills["b1"] = standard_bill({});
  const auto preview = book.preview({{"b2", 116'000}, {"b1", 100}});
  ASSERT_TRUE(preview);
  EXPECT_EQ(preview->gross, 116'100);
  // All of it comes from b2. The bill without elections adds its 100 to gross and gives no
  // deduction.
  EXPECT_EQ(preview->withheld, 2'000);
  ASSERT_EQ(preview->deductions.size(), 1u);
  EXPECT_EQ(preview->deductions[0].bill_id, "b2");

  const auto none = book.preview({});
  ASSERT_TRUE(none);
  // No settlements is not an error: the result is an empty preview with zero sums.
  EXPECT_EQ(*none, WithholdingPreview{});
}

}  // namespace
}  // namespace tavoro::db
