// The lines of a stored KRA supplier invoice as the books read them from KRA's
// record, the invoice's VAT spread over them, and the keys under which the
// books remember what a supplier's line is. The lines view and the acceptance
// read an invoice through these alike.
#pragma once

#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "core/error.hpp"
#include "core/money.hpp"
#include "core/vat_amount.hpp"
#include "db/tax/kra_purchases/kra_purchase_row.hpp"

namespace tavoro::db {

inline constexpr std::size_t kMostKraPurchaseLines = 1'000;
inline constexpr std::string_view kKraRecordNoLines =
    "KRA's record has no lines. Refresh and try again";
inline constexpr std::string_view kKraRecordNoSupplier =
    "KRA's record has no supplier. Refresh and try again";

struct KraPurchaseLine {
  std::string name;
  std::optional<std::string> item_code;
  double quantity = 0;
  core::Amount total = 0;  // VAT included
  core::TaxClass tax_class = core::TaxClass::NonVat;

  bool operator==(const KraPurchaseLine&) const = default;
};

// The line's share of the invoice in the books: its total less its VAT, the
// VAT, and the rate its class stands for.
struct KraLineAmounts {
  core::Amount net = 0;
  core::Amount vat = 0;
  std::int64_t rate_bps = 0;

  bool operator==(const KraLineAmounts&) const = default;
};

// 1600 for standard, 800 for reduced, 0 otherwise: KRA's bands, not the book's
// rate table.
std::int64_t kra_class_rate_bps(core::TaxClass tax_class);

// The lines of `raw` in order (1 to 1,000, else kKraRecordNoLines), each checked
// by check_kra_purchase_line; the first failing line ends the reading.
core::Result<std::vector<KraPurchaseLine>> read_kra_purchase_lines(const EtimsPurchaseRow& row);

// One element of KRA's `lines`; an invoice `tax` above zero makes a line
// without a tax type standard-rated.
core::Result<KraPurchaseLine> check_kra_purchase_line(const core::Json& line,
                                                      std::optional<core::Amount> invoice_tax);

// The VAT inside each line's total at its class's rate, with what the stated
// invoice tax differs by put on the largest standard or reduced line (the later
// of equals) when it keeps that line's VAT from zero to below its total.
core::Result<std::vector<core::Amount>> apportion_kra_purchase_vat(
    std::optional<core::Amount> invoice_tax, std::span<const KraPurchaseLine> lines);

core::Result<std::vector<KraLineAmounts>> purchase_line_amounts(
    std::span<const KraPurchaseLine> lines, std::span<const core::Amount> vat);

// The text's words joined by single spaces, lower-cased: how a stock item is
// found by a line's name.
std::string kra_words_key(std::string_view text);

// "name:" and kra_words_key of the name.
std::string kra_name_key(std::string_view name);

// The supplier's PIN when the row has one, else the name key of its name, else
// INVALID_INPUT kKraRecordNoSupplier.
core::Result<std::string> kra_supplier_key(const EtimsPurchaseRow& row);

// The line's KRA item code, else the name key of its name.
std::string kra_line_code(const KraPurchaseLine& line);

}  // namespace tavoro::db
