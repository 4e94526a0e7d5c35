// A sales document's totals in the core module: the document form prices its
// unsaved lines as each key is typed, with the routines the engine checks, prices
// and sums a saved document's lines with, so the totals shown before a save are
// the totals the save stores and a line the save would refuse is refused in the
// same words.
#include <nlohmann/json.hpp>
#include <optional>

#include "core/arg_record.hpp"
#include "core/enum_words.hpp"
#include "core/result.hpp"
#include "core/sale_line.hpp"
#include "wasm/core_calls.hpp"
#include "wasm/module_args.hpp"

// The pricing fields of a line as the form sends them, declared beside the type
// they fill (the reader finds a record's member list by its namespace).
namespace tavoro::core {

// The quantity as the engine's line reader takes it: any JSON number, its three
// decimals checked by the pricing itself.
static Result<double> read_line_quantity(const Json& value) {
  if (!value.is_number()) return std::unexpected(fields_error());
  return value.get<double>();
}

static Result<bool> read_includes_vat(const Json& value) {
  return as_bool(value);
}

static constexpr auto record_fields(RecordTag<SaleLinePricing>) {
  using L = SaleLinePricing;
  return fields(
      member<&L::quantity, read_line_quantity>("quantity"),
      member<&L::unit_price, as_amount>("unitPrice"), member<&L::discount, as_amount>("discount"),
      member<&L::tax_rate_bps, as_int<std::int32_t>>("taxRateBps"),
      member<&L::price_includes_vat, read_includes_vat>("priceIncludesVat", Presence::Optional));
}

}  // namespace tavoro::core

namespace tavoro::wasm::core_calls {
namespace {

// The line's class when it names one; null and absent alike leave it out.
Result<std::optional<core::TaxClass>> read_tax_class(const Json& line) {
  const Json& value = member(line, "taxClass");
  if (value.is_null()) return std::nullopt;
  return core::as_word<core::TaxClass, core::kTaxClassWords>(value);
}

Result<core::SaleLineAmounts> price_line(const core::ClassedSaleLine& line) {
  TAVORO_TRY(core::check_sale_line_pricing(line));
  return core::compute_sale_line(line.pricing);
}

Json error_json(const core::EngineError& error) {
  Json json = Json::object();
  json["message"] = error.message;
  json["code"] = error.code;
  return json;
}

Json line_json(const core::Result<core::SaleLineAmounts>& amounts) {
  Json json = Json::object();
  if (!amounts) {
    json["error"] = error_json(amounts.error());
    return json;
  }
  json["net"] = amounts->net;
  json["vat"] = amounts->vat;
  return json;
}

Json amount_or_null(const std::optional<core::SaleTotals>& totals,
                    core::Amount core::SaleTotals::*sum) {
  return totals ? Json((*totals).*sum) : Json(nullptr);
}

}  // namespace

// Each line's net and VAT, or the engine's refusal of its pricing fields or of
// the pricing itself; the subtotal, tax and
// total once every line is priced and the sums stay in range, else null with the
// first refusal as the document's error.
Result<Json> sale_totals(const Json& args) {
  const Json* lines = TAVORO_TRY(read_list(arg(args, 0)));
  Json priced = Json::array();
  core::SaleTotalsSum sum;
  std::optional<core::EngineError> first_error;
  for (const Json& item : *lines) {
    core::ClassedSaleLine line;
    line.pricing =
        TAVORO_TRY(core::read_record<core::SaleLinePricing>(item, core::UnknownMembers::Ignored));
    line.tax_class = TAVORO_TRY(read_tax_class(item));
    const auto amounts = price_line(line);
    priced.push_back(line_json(amounts));
    if (!amounts) {
      if (!first_error) first_error = amounts.error();
      continue;
    }
    if (first_error) continue;
    const core::Status added = sum.add(*amounts);
    if (!added) first_error = added.error();
  }
  Json answer = Json::object();
  answer["lines"] = std::move(priced);
  std::optional<core::SaleTotals> totals;
  if (!first_error) {
    auto summed = sum.totals();
    if (summed) {
      totals = *summed;
    } else {
      first_error = summed.error();
    }
  }
  answer["subtotal"] = amount_or_null(totals, &core::SaleTotals::subtotal);
  answer["tax"] = amount_or_null(totals, &core::SaleTotals::tax);
  answer["total"] = amount_or_null(totals, &core::SaleTotals::total);
  answer["error"] = first_error ? error_json(*first_error) : Json(nullptr);
  return answer;
}

}  // namespace tavoro::wasm::core_calls
