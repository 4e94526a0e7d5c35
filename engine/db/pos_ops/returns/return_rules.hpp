// What can still come back of a till sale and what it refunds: the preview
// shows it and the return applies it again inside its write. Each returned
// part is priced as the line's amount at the quantity returned so far less
// its amount before, so partial returns add up exactly to the whole line.
#pragma once

#include <cstdint>
#include <map>
#include <nlohmann/json.hpp>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "core/arg_record.hpp"
#include "core/error.hpp"
#include "core/json.hpp"
#include "core/money.hpp"
#include "db/base/books_context.hpp"
#include "db/sales/invoices/invoice_record.hpp"

namespace tavoro::db {

inline core::Result<double> as_return_quantity(const core::Json& value) {
  if (!value.is_number()) return std::unexpected(core::fields_error());
  return value.get<double>();
}

struct PosReturnLine {
  std::uint32_t invoice_line = 0;
  double quantity = 0;
};

constexpr auto record_fields(core::RecordTag<PosReturnLine>) {
  using R = PosReturnLine;
  return core::fields(core::member<&R::invoice_line, core::as_int<std::uint32_t>>("invoiceLine"),
                      core::member<&R::quantity, as_return_quantity>("quantity"));
}

struct PosReturnAmount {
  std::uint32_t invoice_line = 0;
  double quantity = 0;
  core::Amount net = 0;
  core::Amount vat = 0;
  core::Amount total = 0;
  std::optional<std::string> tax_type;
};

// Invoice line position to the quantity already taken back.
using ReturnedSoFar = std::map<std::uint32_t, double>;

// Whether the sale goes to KRA: its invoice is signed, or has a sale document
// KRA has not refused.
core::Result<bool> till_sale_on_etims(BooksContext& books, const Invoice& invoice);

// From the sale's standing till returns for a fiscal sale, else from the
// invoice's live credit notes.
core::Result<ReturnedSoFar> returned_quantities(BooksContext& books, std::string_view sale_id,
                                                const Invoice& invoice, bool fiscal);

core::Result<std::vector<PosReturnAmount>> check_return_lines(
    const std::vector<InvoiceLineInput>& lines, const ReturnedSoFar& returned,
    const std::vector<PosReturnLine>& requested);

// The KRA band letter of a rate and class.
core::Result<std::string> etims_tax_band(std::int64_t rate_bps,
                                         std::optional<core::TaxClass> tax_class);

core::Json serialize_return_amounts(const std::vector<PosReturnAmount>& amounts);

// A stored lines_json; anything else is STORAGE_ERROR.
core::Result<std::vector<PosReturnAmount>> read_return_amounts(std::string_view text);

// The shortest decimal text of a quantity rounded to thousandths.
std::string quantity_text(double quantity);

double round_milli(double quantity);

// posReturnPreview.
core::Result<core::Json> pos_return_preview_body(BooksContext& books, std::string_view method,
                                                 std::span<const core::Json> args);

}  // namespace tavoro::db
