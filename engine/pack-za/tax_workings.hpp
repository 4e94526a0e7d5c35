// South Africa's tax workings: the VAT201 return, the yearly turnover tax of
// micro businesses and a provisional tax estimate with the first IRP6 payment,
// each from a chart, dated entries and a period. Reads no book and keeps no
// state. Every South African row is still unverified, so every result says so.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "core/error.hpp"
#include "core/money.hpp"
#include "core/tax_working.hpp"

namespace tavoro::pack_za {

inline constexpr std::string_view kUnknownSouthAfricanWorking = "Unknown South African tax working";

struct ZaTurnoverTaxRate {
  std::string start_date;
  std::string law;
  std::vector<core::TaxBand> bands;
  core::Amount ceiling = 0;
  bool verified = false;
};

struct ZaIndividualTaxRate {
  std::string start_date;
  std::string law;
  std::vector<core::TaxBand> bands;
  core::Amount primary_rebate = 0;
  bool verified = false;
};

std::vector<ZaTurnoverTaxRate> za_turnover_tax_rates();
std::vector<ZaIndividualTaxRate> za_individual_tax_rates();

// The workings in the order the pack offers them.
std::span<const core::TaxWorkingKind> za_tax_workings();

// One working by id ("za.vat201", "za.turnover-tax", "za.provisional"). Every
// refusal is OUT_OF_COVERAGE with the pack's message.
core::Result<core::TaxWorkingResult> za_tax_working(std::string_view id,
                                                    const core::TaxWorkingInput& input);

// The warning of a projected figure.
std::string_view za_projection_warning(bool books_started_inside);

// The last day of the month after the period's month, moved back over
// weekends and South African public holidays.
core::Result<std::string> za_vat201_due_date(std::string_view period_end);

}  // namespace tavoro::pack_za
