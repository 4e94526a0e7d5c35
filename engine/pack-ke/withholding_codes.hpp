// Kenya's withholding codes: which tax a payer keeps back from a supplier, at
// what rate, and whether that rate is confirmed. The table is fixed in the
// program and built afresh on each call; elections, settings, the settlement
// computation and the iTax worksheet all look codes up here.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/json.hpp"

namespace tavoro::pack_ke {

enum class WhtKind : std::uint8_t { Vat, Income };

std::string_view wht_kind_word(WhtKind kind);

struct WhtCode {
  std::string id;
  std::string name;
  WhtKind kind = WhtKind::Income;
  bool resident = true;
  std::int32_t rate_bps = 0;
  // False asks the user to confirm the rate before filing.
  bool verified = false;
  std::string source;
  std::string note;

  bool operator==(const WhtCode&) const = default;
};

// The 25 codes: the VAT agents' code first, then a resident and a non-resident
// row for each income category.
std::vector<WhtCode> ke_withholding_codes();

// The first code whose id equals the text exactly (ids are case-sensitive).
std::optional<WhtCode> find_withholding_code(std::string_view id);

// {id, name, kind, resident, rateBps, verified, source, note}.
core::Json serialize_wht_code(const WhtCode& code);

}  // namespace tavoro::pack_ke
