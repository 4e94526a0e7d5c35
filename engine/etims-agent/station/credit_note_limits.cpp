#include "etims-agent/station/credit_note_limits.hpp"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <map>

#include "core/result.hpp"
#include "etims-agent/documents/fiscal_document.hpp"
#include "etims-agent/records/records.hpp"
#include "etims-agent/records/sale_bodies.hpp"

namespace tavoro::etims {
namespace {

struct ItemFigures {
  double quantity = 0;
  std::int64_t amount_cents = 0;
  std::int64_t price_cents = 0;  // the highest of the item's lines
};

// KRA's amounts are shillings with at most two decimals.
std::int64_t cents_of(double shillings) {
  return std::llround(shillings * 100);
}

// Quantities travel as doubles; a sum a rounding step above the original is
// not more of the item.
bool more_than(double credited, double sold) {
  return credited - sold > 1e-9 * std::max(1.0, std::fabs(sold));
}

// The unit price the line is sent to KRA with, in whole cents as KRA reads it
// back: an exact line total's, spread over its quantity, or the price given.
std::int64_t unit_price_cents(const Line& line, const LineAmounts& amounts) {
  if (line.line_total) return std::llround(static_cast<double>(amounts.gross) / line.quantity);
  return line.unit_price;
}

std::unexpected<EtimsAgentError> above_original(std::size_t line_number) {
  std::string text(kCreditAboveOriginal);
  text.replace(text.find("{}"), 2, std::to_string(line_number));
  return std::unexpected(EtimsAgentError::invalid_input(std::move(text)));
}

}  // namespace

AgentStatus check_credit_within_original(std::span<const Line> lines,
                                         std::span<const std::string> item_codes,
                                         std::string_view original_sale_body) {
  auto original = read_record_text<TrnsSalesSaveReq>(original_sale_body);
  if (!original) return std::unexpected(EtimsAgentError::storage_error());
  std::map<std::string, ItemFigures, std::less<>> sold;
  for (const TrnsSalesSaveItem& item : original->item_list) {
    ItemFigures& figures = sold[item.item_cd];
    figures.quantity += item.qty;
    figures.amount_cents =
        TAVORO_TRY(add_document_amount(figures.amount_cents, cents_of(item.tot_amt)));
    figures.price_cents = std::max(figures.price_cents, cents_of(item.prc));
  }
  std::map<std::string, ItemFigures, std::less<>> credited;
  for (std::size_t i = 0; i < lines.size() && i < item_codes.size(); ++i) {
    const auto found = sold.find(item_codes[i]);
    if (found == sold.end()) return above_original(i + 1);
    const LineAmounts amounts = TAVORO_TRY(check_line_total_and_vat(lines[i]));
    ItemFigures& figures = credited[item_codes[i]];
    figures.quantity += lines[i].quantity;
    figures.amount_cents = TAVORO_TRY(add_document_amount(figures.amount_cents, amounts.net));
    if (unit_price_cents(lines[i], amounts) > found->second.price_cents ||
        more_than(figures.quantity, found->second.quantity) ||
        figures.amount_cents > found->second.amount_cents) {
      return above_original(i + 1);
    }
  }
  return {};
}

}  // namespace tavoro::etims
