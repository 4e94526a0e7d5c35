// The fixed VAT rate tables of the three packs.
#include "core/vat_rates.hpp"

#include "core/result.hpp"

namespace tavoro::core {
namespace {

// Five million in major units, held as 500'000'000 minor units like the other thresholds.
constexpr Amount kKenyaThreshold = 5'000'000 * 100;

// Works for each pack's row type because it needs only start_date and rate_bps. The row comes back
// by value, so the temporary table passed in may end with the call.
template <class Row>
Result<std::uint32_t> rate_on(const std::vector<Row>& rows, std::string_view date) {
  auto row = row_in_effect(rows, date);
  if (!row) return std::unexpected(std::move(row).error());
  return row->rate_bps;
}

}  // namespace

// Shared by two failures, a date before a table's first row and a pack without a table, so both
// read the same to the caller.
EngineError no_value_in_effect(std::string_view date) {
  return invalid_input("No value in effect on " + std::string(date));
}

// A row has no end date and holds until a later one starts. The return to 16% in 2021 therefore
// needs its own row, or 1400 would stay in effect.
std::vector<KeVatRate> ke_vat_rates() {
  return {
      {"2013-09-02", "VAT Act 2013 s.5 and s.34", kKenyaThreshold, 1600, true},
      {"2020-04-01", "VAT Act 2013 s.5 and s.34 (Legal Notice 35 of 2020)", kKenyaThreshold, 1400,
       true},
      {"2021-01-01", "VAT Act 2013 s.5 and s.34 (Legal Notice 206 of 2020)", kKenyaThreshold, 1600,
       true},
  };
}

// Both rows carry 1500, so the change in 2026 moves only the thresholds, compulsory first and then
// voluntary.
std::vector<ZaVatRate> za_vat_rates() {
  return {
      {"2018-04-01",
       "VAT Act 89 of 1991 s.7 & s.23 (R1m compulsory, R50k voluntary until 31 Mar 2026).",
       100'000'000, 5'000'000, 1500, false},
      {"2026-04-01", "VAT Act 89 of 1991 s.23, Budget 2026 thresholds (SARS Budget 2026 FAQ)",
       230'000'000, 12'000'000, 1500, false},
  };
}

std::vector<NgVatRate> ng_vat_rates() {
  return {{"2020-02-01", "Finance Act 2019", 750, false}};
}

Result<std::uint32_t> ke_vat_rate_on(std::string_view date) {
  return rate_on(ke_vat_rates(), date);
}

Result<std::uint32_t> za_vat_rate_on(std::string_view date) {
  return rate_on(za_vat_rates(), date);
}

Result<std::uint32_t> ng_vat_rate_on(std::string_view date) {
  return rate_on(ng_vat_rates(), date);
}

// Pack ids match exactly, in lower case. Dates are compared as text, so they must be written
// YYYY-MM-DD to sort in calendar order.
Result<std::uint32_t> standard_vat_rate_on(std::string_view pack_id, std::string_view date) {
  if (pack_id == "ke") return ke_vat_rate_on(date);
  if (pack_id == "za") return za_vat_rate_on(date);
  if (pack_id == "ng") return ng_vat_rate_on(date);
  return std::unexpected(no_value_in_effect(date));
}

Result<std::vector<VatRateChoice>> vat_rate_choices(std::string_view pack_id,
                                                    std::string_view date) {
  // An unknown pack or too early a date returns here, so the reduced rate is not offered without a
  // standard one. For "ke" on 2020-06-30 the result is 1400, then 800.
  const std::uint32_t standard = TAVORO_TRY(standard_vat_rate_on(pack_id, date));
  std::vector<VatRateChoice> choices{{TaxClass::Standard, standard}};
  if (pack_id == "ke") choices.push_back({TaxClass::Reduced, kKenyaReducedVatRateBps});
  return choices;
}

}  // namespace tavoro::core
