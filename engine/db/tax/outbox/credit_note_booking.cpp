/*
 * Turns a signed credit note into book records inside a write the caller has already opened. The
 * entry point checks date and remaining amount against the invoice, posts a journal entry, then
 * attaches a VAT analysis to that entry's id, updates the invoice and finally takes goods back.
 * The analysis is a small pipeline: lines are summed into one slot per tax class, empty slots are
 * dropped, and net and VAT are scaled to the document's own totals before being negated. An error
 * at one step ends the booking, and the caller's write has to undo what earlier steps wrote.
 */
#include "db/tax/outbox/credit_note_booking.hpp"

#include <array>
#include <cmath>
#include <nlohmann/json.hpp>
#include <optional>
#include <utility>
#include <vector>

#include "core/account_role.hpp"
#include "core/dates.hpp"
#include "core/identifier.hpp"
#include "core/result.hpp"
#include "core/sale_line.hpp"
#include "core/vat_amount.hpp"
#include "db/base/audit.hpp"
#include "db/base/store.hpp"
#include "db/books/chart/account.hpp"
#include "db/books/company/books_today.hpp"
#include "db/books/journal/entry_writer.hpp"
#include "db/books/money/vat_lines.hpp"
#include "db/sales/credit_notes/credit_notes.hpp"
#include "db/sales/invoices/invoice_record.hpp"

namespace tavoro::db {
namespace {

// Written at most once per document by restock_signed_lines, with the document's id and the number
// of lines it could not use.
const AuditAction kAuditEtimsCreditLineSkipped{"etims.credit_line_skipped", kAuditOpen};

using core::TaxClass;

// Slots are found by casting the class to an index, so the TaxClass values must run from 0 without
// gaps and stay in step with kTaxClassWords.
constexpr std::size_t kClassCount = core::kTaxClassWords.size();
using ClassGroups = std::array<std::optional<core::CheckedVat>, kClassCount>;

// The letters A to E name exempt, standard, zero-rated, no VAT and reduced.
constexpr std::array<TaxClass, 5> kClassOfTaxType{
    TaxClass::Exempt, TaxClass::Standard, TaxClass::ZeroRated, TaxClass::NonVat, TaxClass::Reduced};

// A group keeps the rate of its first line and sums the rest into it.
core::Status add_to_group(ClassGroups& groups, TaxClass tax_class, std::int64_t rate_bps,
                          core::Amount net, core::Amount vat) {
  // Later lines of the same class do not change the rate: after a line at 1600, a line of that
  // class at 800 adds its net and VAT but the group still says 1600.
  std::optional<core::CheckedVat>& group = groups[static_cast<std::size_t>(tax_class)];
  if (!group) {
    group = core::CheckedVat{0, 0, rate_bps, tax_class};
  }
  // The sums are checked additions, so a total that leaves the amount range ends the analysis with
  // an error instead of wrapping.
  group->net = TAVORO_TRY(core::add_amounts(group->net, net));
  group->vat = TAVORO_TRY(core::add_amounts(group->vat, vat));
  return {};
}

// The result keeps the order of the class values. scale_member relies on that order when it breaks
// a tie between equal groups.
std::vector<core::CheckedVat> present_groups(const ClassGroups& groups) {
  std::vector<core::CheckedVat> present;
  for (const std::optional<core::CheckedVat>& group : groups) {
    if (group) present.push_back(*group);
  }
  return present;
}

// Recomputes each line's net and VAT from its pricing, since the groups need the split by class
// and not just the invoice's totals. One line that cannot be computed fails the whole analysis.
core::Result<ClassGroups> invoice_groups(const Invoice& invoice) {
  ClassGroups groups{};
  for (const InvoiceLineInput& line : invoice.lines) {
    const core::ClassedSaleLine classed = classed_sale_line(line);
    const core::SaleLineAmounts amounts = TAVORO_TRY(core::compute_sale_line(classed.pricing));
    TAVORO_TRY(add_to_group(groups, core::effective_tax_class(classed), line.tax_rate_bps,
                            amounts.net, amounts.vat));
  }
  return groups;
}

// Zero is accepted. A missing key, a number kept as text, a negative value and a non-finite one
// all give nothing, which makes payload_groups give up on the payload.
std::optional<double> non_negative_number(const core::Json& line, std::string_view key) {
  const auto found = line.find(std::string(key));
  if (found == line.end() || !found->is_number()) return std::nullopt;
  const double value = found->get<double>();
  if (!std::isfinite(value) || value < 0) return std::nullopt;
  return value;
}

// Rates in basis points, so 1600 is 16 percent. They serve when the invoice sold nothing in the
// class; otherwise the invoice's own rate is used.
std::int64_t default_rate_of(TaxClass tax_class) {
  if (tax_class == TaxClass::Standard) return 1'600;
  if (tax_class == TaxClass::Reduced) return 800;
  return 0;
}

// The payload's own analysis; none when a line does not read, so that the
// invoice's is used instead. An amount beyond the safe range is refused.
core::Result<std::optional<ClassGroups>> payload_groups(const ClassGroups& sold,
                                                        const core::Json& payload) {
  if (!payload.is_object()) return std::nullopt;
  const auto lines = payload.find("lines");
  if (lines == payload.end() || !lines->is_array()) return std::nullopt;
  ClassGroups groups{};
  // One unreadable line drops the payload's whole analysis, not just that line, because a partial
  // one would distort the proportions between the classes.
  for (const core::Json& line : *lines) {
    if (!line.is_object()) return std::nullopt;
    const auto type = line.find("taxType");
    if (type == line.end() || !type->is_string()) return std::nullopt;
    const std::optional<EtimsTaxType> tax_type = parse_etims_tax_type(type->get<std::string>());
    const std::optional<double> quantity = non_negative_number(line, "quantity");
    const std::optional<double> unit_price = non_negative_number(line, "unitPrice");
    if (!tax_type || !quantity || !unit_price) return std::nullopt;
    const TaxClass tax_class = kClassOfTaxType[static_cast<std::size_t>(*tax_type)];
    const std::optional<core::CheckedVat>& sold_group = sold[static_cast<std::size_t>(tax_class)];
    const std::int64_t rate = sold_group ? sold_group->rate_bps : default_rate_of(tax_class);
    // The line's gross is rounded to a whole minor unit before VAT is taken out: 3 x 33.5 = 100.5
    // becomes 101.
    const double gross = std::round(*quantity * *unit_price);
    // Two finite factors can still multiply to infinity, which fails this test as well. The check
    // must come before the cast below, since converting a double outside the integer's range is
    // undefined.
    if (!(gross <= static_cast<double>(core::kMaxSafeAmount))) {
      return std::unexpected(core::invalid_amount(core::kUnsafeAmount));
    }
    const core::Amount amount = static_cast<core::Amount>(gross);
    const bool carries_vat = tax_class == TaxClass::Standard || tax_class == TaxClass::Reduced;
    core::Amount vat = 0;
    // The price includes VAT, so tax is taken out of the gross and net is what remains. At 1600 a
    // gross of 1160 splits into VAT 160 and net 1000, and the two add up to the gross whatever the
    // rounding.
    if (carries_vat) vat = TAVORO_TRY(core::inclusive_tax_bps(amount, rate));
    TAVORO_TRY(add_to_group(groups, tax_class, rate, amount - vat, vat));
  }
  // At least one group must have a net. An empty list of lines, or lines that come to zero, gives
  // no proportions to scale by, so the invoice's groups are used.
  for (const std::optional<core::CheckedVat>& group : groups) {
    if (group && group->net != 0) return groups;
  }
  return std::nullopt;
}

// value x part / whole rounded half up; nothing for no whole.
core::Wide scaled_half_up(core::Wide value, core::Wide part, core::Wide whole) {
  // Keeps a zero sum from dividing by zero. scale_member then sees zeros throughout and hands the
  // full target to one group.
  if (whole == 0) return 0;
  // The sign moves to the part, so the divisor below is positive and the rounding has one
  // direction to deal with.
  if (whole < 0) {
    part = -part;
    whole = -whole;
  }
  // Adding half the divisor turns rounding into a floor: 1 x 1 / 2 gives (2 + 2) / 4 = 1.
  const core::Wide twice = 2 * value * part + whole;
  const core::Wide divisor = 2 * whole;
  core::Wide quotient = twice / divisor;
  // C++ division cuts toward zero, so a negative quotient with a remainder needs one step down to
  // be a floor. For -5 x 1 / 3, -7 / 6 is cut to -1 and becomes -2, the rounding of -1.67.
  if (twice % divisor != 0 && twice < 0) --quotient;
  return quotient;
}

// Scales one member of every group to `target`, the rounding remainder going
// to the largest scaled group (of equals, the one whose class comes last).
core::Status scale_member(std::vector<core::CheckedVat>& groups,
                          core::Amount core::CheckedVat::*member, core::Amount target) {
  if (groups.empty()) return {};
  core::Wide sum = 0;
  // The sum is taken before the next loop, which overwrites the values it is made of.
  for (const core::CheckedVat& group : groups) sum += group.*member;
  core::Wide scaled_sum = 0;
  std::size_t largest = 0;
  for (std::size_t k = 0; k < groups.size(); ++k) {
    const core::Wide scaled = scaled_half_up(groups[k].*member, target, sum);
    groups[k].*member = TAVORO_TRY(core::safe_amount(scaled));
    scaled_sum += scaled;
    // Both sides are already scaled here, as largest is never ahead of k. The >= lets a later
    // equal group win.
    if (groups[k].*member >= groups[largest].*member) largest = k;
  }
  // Makes the members add up to the target exactly. Nets 100, 100, 100 scaled to 100 give 33 each,
  // 99 in sum, and the missing 1 goes to the last: 33, 33, 34.
  groups[largest].*member =
      TAVORO_TRY(core::safe_amount(groups[largest].*member + (core::Wide{target} - scaled_sum)));
  return {};
}

// Reads the goods to take back from the payload, independently of the VAT analysis: a payload
// whose lines are useless for VAT may still restock.
core::Status restock_signed_lines(BooksContext& books, const EtimsDoc& doc, const Invoice& invoice,
                                  std::string_view cu_invoice_number, std::string_view date) {
  std::vector<RestockLine> restock;
  std::int64_t skipped = 0;
  const auto lines = doc.payload.is_object() ? doc.payload.find("lines") : doc.payload.end();
  if (doc.payload.is_object() && lines != doc.payload.end() && lines->is_array()) {
    for (const core::Json& line : *lines) {
      if (!line.is_object()) continue;
      const auto item = line.find("itemId");
      // A line that names no item is passed over without being counted. The skipped count is for
      // lines that do name one but have an invalid identifier or no numeric quantity.
      if (item == line.end() || !item->is_string()) continue;
      const auto quantity = line.find("quantity");
      if (!core::check_identifier(item->get<std::string>()) || quantity == line.end() ||
          !quantity->is_number()) {
        ++skipped;
        continue;
      }
      // Goods return to the invoice's branch; the payload is not asked for one.
      restock.push_back({item->get<std::string>(), quantity->get<double>(), invoice.dims.branch});
    }
  }
  if (skipped > 0) {
    TAVORO_TRY(write_audit_log(books, kAuditEtimsCreditLineSkipped,
                               {{"docId", doc.id}, {"lines", skipped}}));
  }
  return restock_credited_lines(books, invoice, date,
                                "Credit note " + std::string(cu_invoice_number), restock, true);
}

// The credit note's analysis before it is negated: the payload's lines by
// class when they all read and carry a net, else the invoice's; then scaled to
// the document's subtotal and tax.
core::Result<std::vector<core::CheckedVat>> etims_credit_note_analysis(const Invoice& invoice,
                                                                       const core::Json& payload,
                                                                       core::Amount subtotal,
                                                                       core::Amount tax) {
  // Comes first because the payload's lines borrow their rates from it, and it is the fallback
  // too. An invoice that cannot be computed therefore fails the booking even when the payload
  // reads well.
  const ClassGroups sold = TAVORO_TRY(invoice_groups(invoice));
  const std::optional<ClassGroups> own = TAVORO_TRY(payload_groups(sold, payload));
  std::vector<core::CheckedVat> groups = present_groups(own ? *own : sold);
  // Net and VAT are scaled separately, so each meets its own total, and their rounding remainders
  // may land in different groups.
  TAVORO_TRY(scale_member(groups, &core::CheckedVat::net, subtotal));
  TAVORO_TRY(scale_member(groups, &core::CheckedVat::vat, tax));
  return groups;
}

}  // namespace

// The parse is a check alone; the text is returned as written, in the form that the booking
// compares with the issue date.
core::Result<std::string> credit_note_signed_date(BooksContext& books, const EtimsDoc& doc) {
  if (doc.payload.is_object()) {
    const auto date = doc.payload.find("date");
    if (date != doc.payload.end() && date->is_string() &&
        core::parse_iso_date(date->get<std::string>())) {
      return date->get<std::string>();
    }
  }
  return books_today(books);
}

core::Status book_etims_credit_note(BooksContext& books, const EtimsDoc& doc,
                                    std::string_view cu_invoice_number, std::string_view date) {
  const Invoice invoice = TAVORO_TRY(get_invoice(books, doc.invoice_id));
  // ISO dates put the year first with fixed widths, so comparing text compares dates. The
  // invoice's own day is allowed.
  if (date < std::string_view(invoice.issue_date)) {
    return std::unexpected(core::invalid_input("A credit note cannot be dated before the invoice"));
  }
  // This is the new running total, stored as it stands further down. With a total of 1160 and 1000
  // already credited, 116 passes at 1116 and 200 is refused at 1200; reaching the total exactly is
  // allowed.
  const core::Amount credited = TAVORO_TRY(core::add_amounts(invoice.credited, doc.total));
  if (credited > invoice.total) {
    return std::unexpected(
        core::invalid_input("A credit note cannot take off more than is left on the invoice"));
  }
  const Account receivables = TAVORO_TRY(account_for_role(books, core::AccountRole::Receivables));
  const Account sales = TAVORO_TRY(account_for_role(books, core::AccountRole::Sales));
  EntryDraft draft;
  draft.date = std::string(date);
  // The VAT return's read (entryVat) finds KRA's document behind the entry by
  // these opening words.
  draft.memo = "Credit note " + std::string(cu_invoice_number) + " for " + invoice.number +
               " \xE2\x80\x94 " + invoice.customer_name;
  // The entry is tied to the invoice by its number. Within the entry, the control unit's number
  // appears in the memo alone.
  draft.source = core::EntrySource::Invoice;
  draft.source_ref = invoice.number;
  // The signs undo a sale: a credit of 100 plus 16 tax posts -116 to receivables, 100 to sales and
  // 16 to output VAT, which sum to zero.
  draft.lines.push_back(
      {receivables.id, -doc.total, std::nullopt, invoice.contact_id, invoice.dims});
  draft.lines.push_back({sales.id, doc.subtotal, std::nullopt, std::nullopt, invoice.dims});
  // The VAT account is looked up just for a taxed document, so an untaxed credit does not depend
  // on that role being set.
  if (doc.tax > 0) {
    const Account vat_output = TAVORO_TRY(account_for_role(books, core::AccountRole::VatOutput));
    draft.lines.push_back({vat_output.id, doc.tax, std::nullopt, std::nullopt, invoice.dims});
  }
  // Must precede the VAT rows, which are stored under the id this entry receives. The draft is
  // moved from and must not be read afterwards.
  const JournalEntry entry = TAVORO_TRY(post_entry_with_approval(books, std::move(draft)));
  std::vector<core::CheckedVat> analysis =
      TAVORO_TRY(etims_credit_note_analysis(invoice, doc.payload, doc.subtotal, doc.tax));
  // The analysis is built with positive amounts; stored as a sale with the signs turned, it
  // reduces the VAT on sales.
  for (core::CheckedVat& group : analysis) {
    group.net = -group.net;
    group.vat = -group.vat;
  }
  TAVORO_TRY(insert_entry_vat(books, entry.meta.id, VatKind::Sale, analysis));
  TAVORO_TRY(sql_execute(
      books.connection, "UPDATE invoices SET credited=?,status=? WHERE id=?",
      {credited, std::string(invoice_status_word(status_after_credit(invoice, credited))),
       invoice.id}));
  // Runs even when no line can be restocked, and its outcome is the outcome of the booking.
  return restock_signed_lines(books, doc, invoice, cu_invoice_number, date);
}

}  // namespace tavoro::db
