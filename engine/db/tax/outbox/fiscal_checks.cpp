/*
 * Holds a fiscal document to its invoice and refuses it with an invalid-input error where the two
 * disagree. For a sale, check_fiscal_lines prices each invoice line again and overwrites the
 * matching payload line, so the figures sent by the caller never decide anything. For a credit
 * note, check_etims_credit_note tests money, then date, then the quantity of each item, and
 * returns the first refusal. What was credited before is read fresh from the database on each
 * call, so the answer holds only for the state of the books at that moment.
 */
#include "db/tax/outbox/fiscal_checks.hpp"

#include <cmath>
#include <limits>
#include <map>
#include <nlohmann/json.hpp>
#include <string>

#include "core/dates.hpp"
#include "core/etims_band.hpp"
#include "core/identifier.hpp"
#include "core/result.hpp"
#include "core/sale_line.hpp"
#include "db/base/store.hpp"
#include "db/books/company/lock_in_force.hpp"
#include "db/tax_links/etims_outbox.hpp"

namespace tavoro::db {
namespace {

// At this limit one line is 1,000,000,000,000 thousandths, which both a double and a 64-bit
// integer hold exactly.
constexpr double kMostCreditedQuantity = 1'000'000'000;
constexpr std::string_view kSendInvoiceLines = "Send the invoice lines";
constexpr std::string_view kCreditedItemNotOnInvoice = "A credited item is not on this invoice";
constexpr std::string_view kCreditedLineNeedsQuantity = "Each credited line needs a quantity";

core::Status refuse_fiscal(std::string_view message) {
  return std::unexpected(core::invalid_input(message));
}

std::int64_t credited_thousandths(double quantity) {
  return std::llround(quantity * 1000.0);
}

// SQLite gives a SUM as an integer when every value summed is one and as a real otherwise, so both
// kinds are accepted. Anything else is reported as a storage error, not read as zero.
core::Result<double> fiscal_quantity_of(const SqlValue& value) {
  if (const auto* number = std::get_if<std::int64_t>(&value)) return static_cast<double>(*number);
  if (const auto* number = std::get_if<double>(&value)) return *number;
  return std::unexpected(core::storage_error());
}

core::Status check_credit_note_left(BooksContext& books, const Invoice& invoice,
                                    core::Amount amount,
                                    std::optional<std::string_view> leave_out) {
  // An absent leave_out is bound as NULL, and the IS NULL test is what then keeps the rows:
  // id<>NULL is never true, so without it every note would drop out and the whole invoice would
  // seem free. FAILED notes give their amount back.
  const SqlValue used_value = TAVORO_TRY(
      query_scalar(books.connection,
                   "SELECT COALESCE(SUM(subtotal+tax),0) FROM etims_outbox WHERE invoice_id=?1 AND "
                   "kind='credit_note' AND state<>'FAILED' AND (?2 IS NULL OR id<>?2)",
                   {invoice.id, leave_out ? SqlValue(std::string(*leave_out)) : SqlValue()}));
  const auto* used = std::get_if<std::int64_t>(&used_value);
  if (!used) return std::unexpected(core::storage_error());
  // Worked wide, so that a sum beyond the range cannot wrap into room left.
  const core::Wide left = static_cast<core::Wide>(invoice.total) - *used;
  // Taking exactly what is left passes. With 11,600 invoiced and 8,000 used, 3,600 is accepted and
  // 3,601 refused.
  if (left < amount) {
    return refuse_fiscal("A credit note cannot take off more than is left on the invoice");
  }
  return {};
}

core::Status check_credit_note_date(BooksContext& books, const Invoice& invoice,
                                    const core::Json& payload) {
  // The date is optional: a payload that is no object, or has a missing or null date, passes
  // without the lock date being looked at.
  if (!payload.is_object()) return {};
  const auto found = payload.find("date");
  if (found == payload.end() || found->is_null()) return {};
  if (!found->is_string() || !core::parse_iso_date(found->get<std::string>())) {
    return refuse_fiscal("Enter the credit note date as YYYY-MM-DD");
  }
  const std::string date = found->get<std::string>();
  // Dates written as YYYY-MM-DD sort as text in calendar order, so plain string comparison is
  // enough. The invoice's own day is allowed.
  if (date < invoice.issue_date)
    return refuse_fiscal("A credit note cannot be dated before the invoice");
  return check_lock_date(books, date);
}

// The quantity of each item the payload's lines credit, by item id.
using CreditedItems = std::map<std::string, double>;

// Sums the credited quantity by item, so an item split over several lines is judged on its total.
// A line without an itemId is skipped before its quantity is read, and missing or null lines give
// an empty map.
core::Result<CreditedItems> credited_items(const core::Json& payload) {
  CreditedItems items;
  if (!payload.is_object()) return items;
  const auto lines = payload.find("lines");
  if (lines == payload.end() || lines->is_null()) return items;
  if (!lines->is_array()) {
    // refuse_fiscal always yields an error, so TAVORO_TRY leaves the function here and the loop
    // below sees only an array.
    TAVORO_TRY(refuse_fiscal(kCreditedLineNeedsQuantity));
  }
  for (const core::Json& line : *lines) {
    if (!line.is_object()) continue;
    const auto item = line.find("itemId");
    if (item == line.end() || item->is_null()) continue;
    if (!item->is_string() || !core::check_identifier(item->get<std::string>())) {
      TAVORO_TRY(refuse_fiscal(kCreditedItemNotOnInvoice));
    }
    const auto quantity = line.find("quantity");
    if (quantity == line.end() || !quantity->is_number()) {
      TAVORO_TRY(refuse_fiscal(kCreditedLineNeedsQuantity));
    }
    const double value = quantity->get<double>();
    // NaN compares false with both bounds, so it has to be caught by isfinite. Zero is a valid
    // quantity.
    if (!std::isfinite(value) || value < 0 || value > kMostCreditedQuantity) {
      TAVORO_TRY(refuse_fiscal("Enter a quantity from zero to 1,000,000,000"));
    }
    // A new key starts at zero. Each line is rounded before it is added, so 1.0004 counts as 1,
    // while two lines of 0.6 make 1.2.
    items[item->get<std::string>()] += std::round(value * 1000.0) / 1000.0;
  }
  return items;
}

// The KRA tax band of an invoice line, by its class and, for the VAT-bearing
// classes, by its rate alone.
core::Result<std::string_view> etims_band_of_line(const InvoiceLineInput& line) {
  const std::optional<std::string_view> band =
      core::etims_band_of(line.tax_class, line.tax_rate_bps);
  if (!band) {
    return std::unexpected(
        core::invalid_input("This invoice VAT rate has no matching eTIMS tax band"));
  }
  return *band;
}

// A line's amount with VAT, as KRA takes it: net plus VAT.
core::Result<core::Amount> amount_with_vat(const core::SaleLinePricing& pricing) {
  const core::SaleLineAmounts amounts = TAVORO_TRY(core::compute_sale_line(pricing));
  return core::add_amounts(amounts.net, amounts.vat);
}

// KRA reads a line as quantity × price − discount = total, all with VAT, so the
// discount goes as the line's amount with VAT before it less the amount after.
core::Result<core::Amount> discount_with_vat(core::SaleLinePricing pricing,
                                             core::Amount line_total) {
  if (!pricing.discount || *pricing.discount == 0) return 0;
  // The line is priced a second time without its discount. Five at 1,000 before 16% VAT less 500
  // come to 5,800 before and 5,220 after, so 580 is returned. Pricing is a copy, so the caller
  // keeps its discount.
  pricing.discount.reset();
  const core::Amount before = TAVORO_TRY(amount_with_vat(pricing));
  return core::safe_amount(core::Wide{before} - line_total);
}

}  // namespace

core::Status check_fiscal_lines(const std::vector<InvoiceLineInput>& lines, core::Json& payload) {
  if (!payload.is_object()) return {};
  const auto found = payload.find("lines");
  // Only a missing key means no lines; a null under that key is refused below.
  if (found == payload.end()) return {};
  core::Json& fiscal = *found;
  if (!fiscal.is_array()) return refuse_fiscal(kSendInvoiceLines);
  if (fiscal.size() != lines.size())
    return refuse_fiscal("The fiscal lines must match the invoice");
  // Written into a copy, so a refused line leaves the payload as it came.
  core::Json written = fiscal;
  for (std::size_t k = 0; k < lines.size(); ++k) {
    core::Json& element = written[k];
    // Looking up a text key in a JSON string or number throws, so the element's kind is tested
    // before any field is written.
    if (!element.is_object()) return refuse_fiscal(kSendInvoiceLines);
    const InvoiceLineInput& line = lines[k];
    const core::SaleLinePricing pricing = classed_sale_line(line).pricing;
    const core::SaleLineAmounts amounts = TAVORO_TRY(core::compute_sale_line(pricing));
    const std::string_view band = TAVORO_TRY(etims_band_of_line(line));
    const core::Amount line_total = TAVORO_TRY(core::add_amounts(amounts.net, amounts.vat));
    // Just these five fields are replaced; others in the element, such as a name or item code,
    // stay as sent.
    element["quantity"] = line.quantity;
    element["taxType"] = band;
    element["lineTotal"] = line_total;
    element["lineTax"] = amounts.vat;
    element["discount"] = TAVORO_TRY(discount_with_vat(pricing, line_total));
  }
  // fiscal refers into payload, so this assignment is what changes the caller's document.
  fiscal = std::move(written);
  return {};
}

core::Status check_etims_credit_note(BooksContext& books, const Invoice& invoice,
                                     const core::Json& payload, core::Amount amount,
                                     std::optional<std::string_view> leave_out) {
  TAVORO_TRY(check_credit_note_left(books, invoice, amount, leave_out));
  TAVORO_TRY(check_credit_note_date(books, invoice, payload));
  const CreditedItems items = TAVORO_TRY(credited_items(payload));
  for (const auto& [item_id, credited] : items) {
    double on_invoice = 0;
    for (const InvoiceLineInput& line : invoice.lines) {
      if (line.item_id == item_id) on_invoice += line.quantity;
    }
    // An item may stand on several invoice lines, hence the sum. An item found on no line, or only
    // with quantity zero, is refused alike.
    if (!(on_invoice > 0)) return refuse_fiscal(kCreditedItemNotOnInvoice);
    const double already =
        TAVORO_TRY(etims_credited_quantity(books, invoice.id, item_id, false, leave_out));
    // With 3 on the invoice and 2 credited, 1,000 thousandths are left: a credit of 1 passes and
    // 1.001 does not.
    if (credited_thousandths(on_invoice - already) < credited_thousandths(credited)) {
      return refuse_fiscal("A credited quantity is more than is left to credit on this invoice");
    }
  }
  return {};
}

// Adds two separate sums, the outbox's and the books' own. leave_out goes to the outbox sum alone.
// In the books' sum a quantity that is not a number counts as zero, and booked_only keeps just the
// lines whose restock is true.
core::Result<double> etims_credited_quantity(BooksContext& books, std::string_view invoice_id,
                                             std::string_view item_id, bool booked_only,
                                             std::optional<std::string_view> leave_out) {
  const double fiscal = TAVORO_TRY(
      etims_outbox_credited_quantity(books, invoice_id, item_id, booked_only, leave_out));
  // The books' own credit notes count while their entry is live; a signed
  // credit note is never among them, so nothing is counted twice.
  const SqlValue own = TAVORO_TRY(query_scalar(
      books.connection,
      "SELECT COALESCE(SUM(CASE WHEN json_type(l.value,'$.quantity') IN ('integer','real') AND "
      "(?3=0 OR json_extract(l.value,'$.restock')=1) THEN json_extract(l.value,'$.quantity') "
      "ELSE 0 END),0) FROM credit_notes n,json_each(n.lines_json) l WHERE n.invoice_id=?1 AND "
      "json_extract(l.value,'$.itemId')=?2 AND EXISTS(SELECT 1 FROM entry_state s WHERE "
      "s.entry_id=n.entry_id AND s.live=1)",
      {std::string(invoice_id), std::string(item_id), std::int64_t{booked_only ? 1 : 0}}));
  const double in_books = TAVORO_TRY(fiscal_quantity_of(own));
  return fiscal + in_books;
}

}  // namespace tavoro::db
