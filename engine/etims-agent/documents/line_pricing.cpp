// Line pricing: a line either gives its exact total and VAT, which are checked
// against its band within a cent (a discount it names is already off that
// total), or is priced from quantity and unit price with its discount. VAT inside a VAT-inclusive
// amount is rounded half up and worked in 128 bits, so no total of a checked line can overflow it.
#include <algorithm>
#include <cmath>
#include <limits>
#include <string>

#include "core/result.hpp"
#include "etims-agent/documents/fiscal_document.hpp"

namespace tavoro::etims {
namespace {

constexpr std::string_view kCheckExactLine = "Check the exact line total and VAT.";
constexpr std::string_view kVatOffBand = "The line VAT does not match its KRA tax band.";
constexpr std::string_view kSendBoth = "Send both the exact line total and VAT.";
constexpr std::string_view kAmountTooLarge = "An item amount is too large.";
constexpr std::string_view kTotalTooLarge = "The document total is too large.";
constexpr double kMaxPricedAmount = 1e18;
constexpr std::int64_t kVatTolerance = 1;  // cents, either way

std::unexpected<EtimsAgentError> refuse_pricing(std::string_view message) {
  return std::unexpected(EtimsAgentError::invalid_input(std::string(message)));
}

bool carries_vat(EtimsTaxType type) {
  return type == EtimsTaxType::B || type == EtimsTaxType::E;
}

// round_half_up(total × rate / (100 + rate)) for a total of at least 0.
std::int64_t vat_inside(std::int64_t total, std::int64_t rate) {
  using u128 = unsigned __int128;
  const u128 base = static_cast<u128>(100 + rate);
  const u128 doubled = 2 * static_cast<u128>(total) * static_cast<u128>(rate) + base;
  return static_cast<std::int64_t>(doubled / (2 * base));
}

AgentResult<LineAmounts> exact_line(const Line& line, EtimsTaxType type) {
  const std::int64_t total = *line.line_total;
  const std::int64_t tax = *line.line_tax;
  if (total < 0 || total > kMaxExactLineTotalCents || tax < 0 || tax > total ||
      (tax != 0 && !carries_vat(type))) {
    return refuse_pricing(kCheckExactLine);
  }
  const std::int64_t expected = vat_inside(total, tax_type_rate_percent(type));
  if (tax < expected - kVatTolerance || tax > expected + kVatTolerance)
    return refuse_pricing(kVatOffBand);
  // The discount is already off the total; it is carried so that KRA reads
  // quantity × price − discount = total, the price being the one before it.
  const std::int64_t discount = line.discount.value_or(0);
  if (discount < 0 || discount > kMaxExactLineTotalCents - total)
    return refuse_pricing(kCheckExactLine);
  return LineAmounts{total + discount, discount, total, tax, total - tax};
}

AgentResult<LineAmounts> priced_line(const Line& line, EtimsTaxType type) {
  const double amount = static_cast<double>(line.unit_price) * line.quantity;
  if (!std::isfinite(amount) || amount < 0 || amount >= kMaxPricedAmount) {
    return refuse_pricing(kAmountTooLarge);
  }
  LineAmounts amounts;
  amounts.gross = static_cast<std::int64_t>(std::floor(amount + 0.5));
  amounts.discount = std::clamp<std::int64_t>(line.discount.value_or(0), 0, amounts.gross);
  amounts.net = amounts.gross - amounts.discount;
  amounts.tax = carries_vat(type) && amounts.net > 0
                    ? vat_inside(amounts.net, tax_type_rate_percent(type))
                    : 0;
  amounts.taxable = amounts.net - amounts.tax;
  return amounts;
}

}  // namespace

AgentResult<LineAmounts> check_line_total_and_vat(const Line& line) {
  const EtimsTaxType type = TAVORO_TRY(parse_kra_tax_type(line.tax_type));
  if (line.line_total && line.line_tax) return exact_line(line, type);
  if (line.line_total || line.line_tax) return refuse_pricing(kSendBoth);
  return priced_line(line, type);
}

AgentResult<std::int64_t> add_document_amount(std::int64_t a, std::int64_t b) {
  std::int64_t sum = 0;
  if (__builtin_add_overflow(a, b, &sum)) return refuse_pricing(kTotalTooLarge);
  return sum;
}

AgentResult<DocumentTotals> document_band_totals(std::span<const Line> lines) {
  DocumentTotals totals;
  for (const Line& line : lines) {
    const LineAmounts amounts = TAVORO_TRY(check_line_total_and_vat(line));
    BandTotals& band = totals.bands[static_cast<std::size_t>(*parse_etims_tax_type(line.tax_type))];
    band.taxable = TAVORO_TRY(add_document_amount(band.taxable, amounts.taxable));
    band.tax = TAVORO_TRY(add_document_amount(band.tax, amounts.tax));
    totals.taxable = TAVORO_TRY(add_document_amount(totals.taxable, amounts.taxable));
    totals.tax = TAVORO_TRY(add_document_amount(totals.tax, amounts.tax));
    totals.amount = TAVORO_TRY(add_document_amount(totals.amount, amounts.net));
  }
  return totals;
}

}  // namespace tavoro::etims
