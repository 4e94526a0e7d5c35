// The standard VAT rate of each country pack as a small dated table fixed in the
// program, and the one rule every dated table of the packs is read by: the row
// with the latest start date on or before the asked date.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "core/error.hpp"
#include "core/money.hpp"
#include "core/vat_amount.hpp"

namespace tavoro::core {

struct KeVatRate {
  std::string start_date;
  std::string law;
  Amount registration_threshold = 0;
  std::uint32_t rate_bps = 0;
  bool verified = false;
};

struct ZaVatRate {
  std::string start_date;
  std::string law;
  Amount compulsory_threshold = 0;
  Amount voluntary_threshold = 0;
  std::uint32_t rate_bps = 0;
  bool verified = false;
};

struct NgVatRate {
  std::string start_date;
  std::string law;
  std::uint32_t rate_bps = 0;
  bool verified = false;
};

std::vector<KeVatRate> ke_vat_rates();
std::vector<ZaVatRate> za_vat_rates();
std::vector<NgVatRate> ng_vat_rates();

inline constexpr std::uint64_t kMaxDatedRows = 100'000;

EngineError no_value_in_effect(std::string_view date);

// The qualifying row (start date not after `date`, compared as text) with the
// latest start; of equal starts the later row. None: INVALID_INPUT "No value in
// effect on <date>". More than 100,000 rows: the input-size refusal.
template <class Row>
Result<Row> row_in_effect(const std::vector<Row>& rows, std::string_view date) {
  if (auto sized = check_input_size(rows.size(), kMaxDatedRows); !sized) {
    return std::unexpected(std::move(sized).error());
  }
  const Row* found = nullptr;
  for (const Row& row : rows) {
    if (row.start_date <= date && (found == nullptr || row.start_date >= found->start_date)) {
      found = &row;
    }
  }
  if (found == nullptr) return std::unexpected(no_value_in_effect(date));
  return *found;
}

Result<std::uint32_t> ke_vat_rate_on(std::string_view date);
Result<std::uint32_t> za_vat_rate_on(std::string_view date);
Result<std::uint32_t> ng_vat_rate_on(std::string_view date);

// The standard rate of the pack ("ke", "za", "ng") on the date; another pack is
// INVALID_INPUT "No value in effect on <date>" as there is no table to read.
Result<std::uint32_t> standard_vat_rate_on(std::string_view pack_id, std::string_view date);

// Kenya's reduced rate (petroleum products); the other packs have none.
inline constexpr std::uint32_t kKenyaReducedVatRateBps = 800;

// A VAT class that carries a rate, with the rate it stands for in the pack.
struct VatRateChoice {
  TaxClass tax_class = TaxClass::Standard;
  std::uint32_t rate_bps = 0;

  bool operator==(const VatRateChoice&) const = default;
};

// The rated classes a pack offers on the date, in class order: the standard rate
// of its table, then the reduced rate where the pack has one. Fails as
// standard_vat_rate_on does.
Result<std::vector<VatRateChoice>> vat_rate_choices(std::string_view pack_id,
                                                    std::string_view date);

}  // namespace tavoro::core
