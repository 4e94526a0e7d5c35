// The rules of what a till sale can still give back, and posReturnPreview,
// which shows them to the return dialog without writing anything.
#include <cmath>
#include <nlohmann/json.hpp>

#include "core/arg_record.hpp"
#include "core/etims_band.hpp"
#include "core/result.hpp"
#include "core/sale_line.hpp"
#include "db/base/arg_readers.hpp"
#include "db/base/store.hpp"
#include "db/pos_ops/checkout/till_sales.hpp"
#include "db/pos_ops/returns/return_rules.hpp"
#include "db/sales/credit_notes/credit_notes.hpp"

namespace tavoro::db {

// Reads back what serialize_return_amounts writes, so the names in the two must change together.
// Return lines already stored under the old names would otherwise stop reading.
constexpr auto record_fields(core::RecordTag<PosReturnAmount>) {
  using R = PosReturnAmount;
  return core::fields(core::member<&R::invoice_line, core::as_int<std::uint32_t>>("invoiceLine"),
                      core::member<&R::quantity, as_return_quantity>("quantity"),
                      core::member<&R::net, core::as_amount>("net"),
                      core::member<&R::vat, core::as_amount>("vat"),
                      core::member<&R::total, core::as_amount>("total"),
                      core::member<&R::tax_type, core::as_text>("taxType"));
}

namespace {

constexpr std::size_t kMostReturnLines = 1'000;
// Also keeps milli_of well inside its range: the largest quantity becomes 1,000,000,000,000
// thousandths, which fits easily in 64 bits.
constexpr double kMostReturnQuantity = 1'000'000'000.0;
constexpr std::string_view kChooseWhatComesBack = "Choose what is coming back";

// The lines may be empty. The preview then answers with what can still be returned and totals of
// zero.
struct PosReturnPreviewInput {
  std::string sale_id;
  std::vector<PosReturnLine> lines;
};

constexpr auto record_fields(core::RecordTag<PosReturnPreviewInput>) {
  using R = PosReturnPreviewInput;
  return core::list_fields(
      core::member<&R::sale_id, core::as_identifier>("saleId"),
      core::member<&R::lines, core::as_list<core::as_record<PosReturnLine>>>("lines"));
}

// Whole thousandths for the pricing, so 1.25 becomes 1,250. Rounding matters because the product
// can fall a hair below the whole number, and a plain cast would lose a thousandth.
std::int64_t milli_of(double quantity) {
  return static_cast<std::int64_t>(std::llround(quantity * 1000.0));
}

// The price of the first x units of the line, not of one return. Zero is answered here without
// asking the pricing, which is the usual case for the units returned before a first return.
core::Result<core::SaleLineAmounts> return_amounts_at(const InvoiceLineInput& line, double x) {
  if (x <= 0) return core::SaleLineAmounts{};
  return price_credited_quantity(line, line, milli_of(x));
}

}  // namespace

// Whether the sale is fiscal has to be known first, as it decides where earlier returns are read
// from. The quantities found then serve both the returnable list and the check of the requested
// lines.
core::Result<core::Json> pos_return_preview_body(BooksContext& books, std::string_view,
                                                 std::span<const core::Json> args) {
  const PosReturnPreviewInput input =
      TAVORO_TRY(core::read_checked_record<PosReturnPreviewInput>(argument_at(args, 0)));
  const TillSale sale = TAVORO_TRY(read_till_sale(books, input.sale_id));
  const bool fiscal = TAVORO_TRY(till_sale_on_etims(books, sale.invoice));
  const ReturnedSoFar returned =
      TAVORO_TRY(returned_quantities(books, sale.id, sale.invoice, fiscal));
  core::Json returnable = core::Json::array();
  for (std::size_t k = 0; k < sale.invoice.lines.size(); ++k) {
    const auto found = returned.find(static_cast<std::uint32_t>(k));
    const double back = found == returned.end() ? 0 : found->second;
    const double left = round_milli(sale.invoice.lines[k].quantity - back);
    // One entry for each invoice line, in order, so the position is the invoiceLine a request must
    // name. Five sold with two back leaves 3; a line with more back than sold shows 0.
    returnable.push_back(left < 0 ? 0.0 : left);
  }
  std::vector<PosReturnAmount> amounts;
  // check_return_lines refuses an empty list, so it is skipped when nothing has been chosen yet.
  if (!input.lines.empty()) {
    amounts = TAVORO_TRY(check_return_lines(sale.invoice.lines, returned, input.lines));
  }
  core::Amount subtotal = 0;
  core::Amount tax = 0;
  for (const PosReturnAmount& amount : amounts) {
    subtotal = TAVORO_TRY(core::add_amounts(subtotal, amount.net));
    tax = TAVORO_TRY(core::add_amounts(tax, amount.vat));
  }
  // Agrees with the sum of the line totals, since each of those is its own net plus VAT.
  const core::Amount total = TAVORO_TRY(core::add_amounts(subtotal, tax));
  core::Json out = core::Json::object();
  out["lines"] = serialize_return_amounts(amounts);
  out["returnable"] = std::move(returnable);
  out["subtotal"] = subtotal;
  out["tax"] = tax;
  out["total"] = total;
  out["etims"] = fiscal;
  return out;
}

// Quantities are binary fractions whose sums drift: 0.1 + 0.2 comes out slightly above 0.3.
// Rounding to thousandths before comparing keeps the return of a last remainder from being refused
// over that drift.
double round_milli(double quantity) {
  return std::round(quantity * 1000.0) / 1000.0;
}

std::string quantity_text(double quantity) {
  return core::shortest_decimal_text(round_milli(quantity)).value_or("0");
}

// True once the invoice carries its eTIMS data, and also while its sale has an outbox row in any
// state but FAILED. A sale still waiting to be sent is therefore already treated as fiscal.
core::Result<bool> till_sale_on_etims(BooksContext& books, const Invoice& invoice) {
  if (invoice.etims) return true;
  const SqlValue found =
      TAVORO_TRY(query_scalar(books.connection,
                              "SELECT 1 FROM etims_outbox WHERE invoice_id=? AND kind='sale' AND "
                              "state<>'FAILED'",
                              {invoice.id}));
  // SELECT 1 cannot yield NULL, so an empty value here means that no row matched.
  return !std::holds_alternative<std::monostate>(found);
}

// Sums what came back for each invoice line, from the till's own return rows for a fiscal sale and
// from the invoice's credit notes for any other. A line without an entry has had nothing returned.
// The sums are not rounded here, so callers round them before comparing.
core::Result<ReturnedSoFar> returned_quantities(BooksContext& books, std::string_view sale_id,
                                                const Invoice& invoice, bool fiscal) {
  ReturnedSoFar returned;
  if (fiscal) {
    // A return whose refund was reversed after KRA refused its credit note
    // gave nothing back.
    const std::vector<RowMap> rows = TAVORO_TRY(
        query_all_rows(books.connection,
                       "SELECT lines_json FROM pos_returns r WHERE sale_id=? AND "
                       "NOT EXISTS(SELECT 1 FROM pos_return_reversals v WHERE v.return_id=r.id)",
                       {std::string(sale_id)}));
    for (const RowMap& row : rows) {
      const std::string_view text = TAVORO_TRY(row_str(row, "lines_json"));
      const std::vector<PosReturnAmount> amounts = TAVORO_TRY(read_return_amounts(text));
      for (const PosReturnAmount& amount : amounts) {
        returned[amount.invoice_line] += amount.quantity;
      }
    }
    return returned;
  }
  const std::vector<CreditNote> notes =
      TAVORO_TRY(list_credit_notes(books, invoice.id, std::nullopt));
  for (const CreditNote& note : notes) {
    for (const CreditNoteLine& line : note.lines) returned[line.invoice_line] += line.quantity;
  }
  return returned;
}

// Checks the requested lines in order and prices each one. It either returns an amount for every
// line or refuses the whole request at the first bad one.
core::Result<std::vector<PosReturnAmount>> check_return_lines(
    const std::vector<InvoiceLineInput>& lines, const ReturnedSoFar& returned,
    const std::vector<PosReturnLine>& requested) {
  if (requested.empty() || requested.size() > kMostReturnLines) {
    return std::unexpected(core::invalid_input(kChooseWhatComesBack));
  }
  // A copy that grows with each accepted line, so a line named twice is measured as a whole. With
  // 3 sold and requests of 2 and 2, the first passes and the second is refused because 4 is more
  // than 3.
  ReturnedSoFar working = returned;
  std::vector<PosReturnAmount> amounts;
  for (const PosReturnLine& asked : requested) {
    if (asked.invoice_line >= lines.size()) {
      return std::unexpected(core::invalid_input("That line is not on the receipt"));
    }
    const InvoiceLineInput& line = lines[asked.invoice_line];
    // The finite test is needed because NaN compares false with everything and would slip past
    // both bounds.
    if (!std::isfinite(asked.quantity) || asked.quantity < 0 ||
        asked.quantity > kMostReturnQuantity) {
      return std::unexpected(core::invalid_input("Enter a quantity from zero to 1,000,000,000"));
    }
    const double q = round_milli(asked.quantity);
    // Checked after rounding, so 0.0004, which passes the range check above, is refused here as
    // nothing.
    if (q <= 0) return std::unexpected(core::invalid_input("Return a quantity above zero"));
    const auto found = working.find(asked.invoice_line);
    const double before = round_milli(found == working.end() ? 0 : found->second);
    const double after = round_milli(before + q);
    const double sold = round_milli(line.quantity);
    // With 5 sold, 3 already back and 3 more asked, after is 6 and the message offers the
    // remaining 2.
    if (after > sold) {
      return std::unexpected(core::invalid_input("Only " + quantity_text(line.quantity - before) +
                                                 " of " + line.description +
                                                 " can still be returned"));
    }
    working[asked.invoice_line] = after;
    // The line is worth the price of everything returned so far less the price of what was
    // returned before. If one unit prices at 33 and two at 67, the second unit gives back 34.
    // Partial returns thus add up to the price of the whole quantity, where rounding each one
    // alone could lose or gain a cent.
    const core::SaleLineAmounts at_after = TAVORO_TRY(return_amounts_at(line, after));
    const core::SaleLineAmounts at_before = TAVORO_TRY(return_amounts_at(line, before));
    PosReturnAmount amount;
    amount.invoice_line = asked.invoice_line;
    amount.quantity = q;
    amount.net = TAVORO_TRY(core::add_amounts(at_after.net, -at_before.net));
    amount.vat = TAVORO_TRY(core::add_amounts(at_after.vat, -at_before.vat));
    amount.total = TAVORO_TRY(core::add_amounts(amount.net, amount.vat));
    const core::Result<std::string> band = etims_tax_band(line.tax_rate_bps, line.tax_class);
    // A rate without a band does not stop the return here; the line carries D instead and the
    // error is dropped.
    amount.tax_type = band ? *band : std::string("D");
    amounts.push_back(std::move(amount));
  }
  return amounts;
}

// Calling this directly gives a refusal when no band fits, unlike check_return_lines, which
// replaces it. Note that etims_band_of takes the tax class first and the rate second, the reverse
// of the order here.
core::Result<std::string> etims_tax_band(std::int64_t rate_bps,
                                         std::optional<core::TaxClass> tax_class) {
  const std::optional<std::string_view> band = core::etims_band_of(tax_class, rate_bps);
  if (!band) {
    return std::unexpected(
        core::invalid_input("This sale's VAT rate has no matching eTIMS tax band"));
  }
  return std::string(*band);
}

core::Json serialize_return_amounts(const std::vector<PosReturnAmount>& amounts) {
  core::Json out = core::Json::array();
  for (const PosReturnAmount& amount : amounts) {
    core::Json one = core::Json::object();
    one["invoiceLine"] = amount.invoice_line;
    one["quantity"] = amount.quantity;
    one["net"] = amount.net;
    one["vat"] = amount.vat;
    one["total"] = amount.total;
    // A missing tax type is written as null and the key stays, unlike a tender's reference, which
    // is left out.
    one["taxType"] = amount.tax_type ? core::Json(*amount.tax_type) : core::Json(nullptr);
    out.push_back(std::move(one));
  }
  return out;
}

// One bad line fails the whole text. returned_quantities passes that failure on, because skipping
// the line would make goods already returned look returnable again.
core::Result<std::vector<PosReturnAmount>> read_return_amounts(std::string_view text) {
  const core::Json parsed = core::parse_json(text);
  if (parsed.is_discarded() || !parsed.is_array()) return std::unexpected(core::storage_error());
  std::vector<PosReturnAmount> amounts;
  for (const core::Json& item : parsed) {
    core::Result<PosReturnAmount> amount = core::read_record<PosReturnAmount>(item);
    if (!amount) return std::unexpected(core::storage_error());
    amounts.push_back(std::move(*amount));
  }
  return amounts;
}

}  // namespace tavoro::db
