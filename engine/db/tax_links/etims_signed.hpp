// KRA's signature data kept on a signed invoice (etims_json) and its JSON form
// under the invoice's `etims` key.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/error.hpp"
#include "core/json.hpp"
#include "core/money.hpp"

namespace tavoro::db {

enum class EtimsTaxType : std::uint8_t { A, B, C, D, E };
inline constexpr std::array<std::string_view, 5> kEtimsTaxTypeWords{"A", "B", "C", "D", "E"};

enum class EtimsReceiptLabel : std::uint8_t { NormalSale, NormalCredit };
inline constexpr std::array<std::string_view, 2> kEtimsReceiptLabelWords{"NS", "NC"};

std::optional<EtimsTaxType> parse_etims_tax_type(std::string_view letter);

struct TaxSummary {
  EtimsTaxType tax_type = EtimsTaxType::A;
  core::Amount taxable = 0;
  core::Amount tax = 0;

  bool operator==(const TaxSummary&) const = default;
};

struct EtimsSigned {
  std::string invoice_number;
  std::string etims_url;
  std::optional<std::string> receipt_number;
  std::optional<std::string> serial_number;
  std::optional<std::string> receipt_signature;
  std::optional<std::string> internal_data;
  std::optional<std::vector<TaxSummary>> tax_summary;
  std::optional<std::string> total_receipt_number;
  std::optional<std::string> cu_date_time;
  std::optional<EtimsReceiptLabel> receipt_label;
  std::optional<std::string> tis_receipt_number;
  std::optional<std::string> original_invoice_number;
  std::optional<std::string> signed_at;

  bool operator==(const EtimsSigned&) const = default;
};

// The stored text as the record; members it does not know are dropped. Text
// that does not read (a required key missing, a tax type or label outside its
// words) is a storage error.
core::Result<EtimsSigned> read_etims_signed(std::string_view text);

// The record as a member of an argument (the signing side's report): members
// it does not know are dropped, anything else that does not read is
// INVALID_INPUT core::kCheckFields.
core::Result<EtimsSigned> as_etims_signed(const core::Json& value);

// The record in key order, optional keys only when present; null for none.
core::Json serialize_etims_signed(const std::optional<EtimsSigned>& signed_data);

}  // namespace tavoro::db
