// Kenya's tax workings: turnover tax, the monthly VAT return, monthly rental
// income tax and a yearly income tax estimate, each worked out from a chart,
// dated entries and a period, with the law of the dated row it used and the
// KRA due date. Reads no book and keeps no state, so the engine and the
// browser run the same rules.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "core/error.hpp"
#include "core/money.hpp"
#include "core/tax_working.hpp"

namespace tavoro::pack_ke {

inline constexpr std::string_view kUnknownKenyanWorking = "Unknown Kenyan tax working";

// Turnover tax and monthly rental income: a band of turnover or rent a flat
// rate applies to.
struct KeBandedRate {
  std::string start_date;
  std::string law;
  core::Amount lower = 0;
  core::Amount upper = 0;
  std::uint32_t rate_bps = 0;
  bool verified = false;
};
using KeTotRate = KeBandedRate;
using KeMriRate = KeBandedRate;

struct KeIncomeTaxBands {
  std::string start_date;
  std::string law;
  std::vector<core::TaxBand> bands;
  core::Amount personal_relief = 0;  // yearly
  bool verified = false;
};

std::vector<KeTotRate> ke_tot_rates();
std::vector<KeMriRate> ke_mri_rates();
std::vector<KeIncomeTaxBands> ke_income_tax_bands();

// The workings in the order the pack offers them.
std::span<const core::TaxWorkingKind> ke_tax_workings();

// One working by id ("ke.tot", "ke.vat", "ke.mri", "ke.income-tax"). Every
// refusal is OUT_OF_COVERAGE with the pack's message.
core::Result<core::TaxWorkingResult> ke_tax_working(std::string_view id,
                                                    const core::TaxWorkingInput& input);

// The 20th of the month after the period's month; before July 2021 moved back
// over weekends and Kenyan public holidays.
core::Result<std::string> ke_due_date(std::string_view period_end);

// "KSh 1,234.50", "-KSh 1,234.50": the book's money as every Kenyan screen shows it,
// so a working's sentences read like the amounts beside them.
core::Result<std::string> format_ksh(core::Amount amount);

enum class KeVatSide : std::uint8_t { Input, Output };

// The side of a VAT-tagged account: input and withheld VAT on the input side,
// output VAT on the output side; none for any other tag.
std::optional<KeVatSide> ke_vat_side(const core::WorkingAccount& account);

// The next account from `at` whose tag is a Kenyan VAT tag, or `end`.
std::vector<core::WorkingAccount>::const_iterator match_ke_vat_tag(
    std::vector<core::WorkingAccount>::const_iterator at,
    std::vector<core::WorkingAccount>::const_iterator end);

}  // namespace tavoro::pack_ke
