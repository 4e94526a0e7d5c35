/*
 * Turns a request to credit an invoice into a stored credit note and its effects on the books. The
 * create path returns the note already made with the same external reference, or prepares and
 * inserts a new one. Preparing checks the request against the invoice and its earlier notes and
 * prices the lines; inserting takes a number, posts the journal entry, restocks goods, stores the
 * row and updates the invoice. Those writes belong in one write transaction, so that a failing
 * step undoes the others. The issue path first makes a trial note and rolls it back, to learn
 * whether an approval policy holds it.
 */
#include "db/sales/credit_notes/credit_notes.hpp"

#include <algorithm>
#include <cmath>
#include <map>
#include <nlohmann/json.hpp>
#include <utility>

#include "core/account_role.hpp"
#include "core/result.hpp"
#include "db/approvals/credit_note_requests.hpp"
#include "db/approvals/document_dims.hpp"
#include "db/approvals/journal_approvals.hpp"
#include "db/base/audit.hpp"
#include "db/base/external_ref.hpp"
#include "db/base/store.hpp"
#include "db/base/text_util.hpp"
#include "db/base/write_transaction.hpp"
#include "db/books/chart/account.hpp"
#include "db/books/company/lock_in_force.hpp"
#include "db/books/journal/entry_writer.hpp"
#include "db/books/money/vat_lines.hpp"
#include "db/pos/pos.hpp"
#include "db/sales/documents/document_ids.hpp"
#include "db/sales/external_refs/external_ref_digest.hpp"
#include "db/sales/invoices/create_invoice.hpp"
#include "db/stock/stock.hpp"
#include "db/tax_links/tax_links.hpp"

namespace tavoro::db {
namespace {

const AuditAction kAuditInvoiceCreditNote{"invoice.credit_note", kAuditOpen};

// Counted in bytes, not characters, and on the reason as given, before white space is trimmed.
constexpr std::size_t kMostCreditReasonBytes = 4'096;
constexpr double kMostStockQuantity = 1'000'000'000;
constexpr std::string_view kCreditedLineNotOnInvoice = "A credited line is not on this invoice";
constexpr std::string_view kCreditedQuantityTooMuch =
    "A credited quantity is more than is left to credit on this invoice";

constexpr SalesNumbering kCreditNoteNumbering{"CN", "credit_note_seq",
                                              "SELECT 1 FROM credit_notes WHERE number=?"};

// The quantity of each item a note takes back, by item id.
using CreditedItems = std::map<std::string, double>;

// The result is always an error, so wrapping the call in TAVORO_TRY ends the calling function,
// whatever Result type that function returns.
core::Status refuse_credit_note(std::string_view message) {
  return std::unexpected(core::invalid_input(message));
}

// A quantity in thousandths, rounded: how quantities are compared.
std::int64_t credit_milli(double quantity) {
  // Sums of doubles drift, so 0.1 + 0.2 is not equal to 0.3, but both come out here as 300 and
  // compare equal.
  return std::llround(quantity * 1000.0);
}

// Same step of a thousandth as credit_milli, but kept as a double for sums that stay in units:
// 1.2346 becomes 1.235.
double round_stock_quantity(double quantity) {
  return std::round(quantity * 1000.0) / 1000.0;
}

bool is_open_or_paid(InvoiceStatus status) {
  return status == InvoiceStatus::Issued || status == InvoiceStatus::PartiallyPaid ||
         status == InvoiceStatus::Paid;
}

template <class T>
std::optional<T> first_of(const std::optional<T>& a, const std::optional<T>& b) {
  return a ? a : b;
}

// The fallback works for each dimension on its own, not for the set as a whole: a line that names
// only a branch still takes its project from the fallback.
core::Dims dims_over(const core::Dims& own, const core::Dims& fallback) {
  return core::Dims{first_of(own.branch, fallback.branch),
                    first_of(own.department, fallback.department),
                    first_of(own.project, fallback.project)};
}

core::Status check_till_sale(BooksContext& books, const Invoice& invoice) {
  // The till's own return was approved there with a manager's PIN.
  if (till_return_active(books)) return {};
  const bool pins = TAVORO_TRY(any_active_staff_pin(books));
  // Books with no active staff PIN skip the till look-up, and the note may go ahead here.
  if (!pins) return {};
  const bool till_sale = TAVORO_TRY(invoice_of_till_sale(books, invoice.id));
  if (till_sale) {
    return refuse_credit_note(
        "Undo a till sale with a return at the till, where a manager's PIN approves it");
  }
  return {};
}

// An invoice counts as on eTIMS when it carries etims_json or has a sale in the outbox in a state
// other than FAILED. A sale that is still waiting therefore blocks the note too, while a failed
// one alone does not.
core::Status check_not_on_etims(BooksContext& books, const Invoice& invoice) {
  const auto found = TAVORO_TRY(query_first_row(
      books.connection,
      "SELECT 1 FROM invoices WHERE id=?1 AND etims_json IS NOT NULL UNION ALL "
      "SELECT 1 FROM etims_outbox WHERE invoice_id=?1 AND kind='sale' AND state<>'FAILED' "
      "LIMIT 1",
      {invoice.id}));
  if (found)
    return refuse_credit_note("This invoice is on eTIMS. Send the credit note to KRA instead");
  return {};
}

// line_amounts runs parallel to the credited lines, one entry for each in the same order, while
// analysis has one row for each tax class. The subtotal and tax are summed from the analysis rows,
// so the three always agree.
struct CreditPricing {
  std::vector<core::SaleLineAmounts> line_amounts;
  std::vector<core::CheckedVat> analysis;
  core::Amount subtotal = 0;
  core::Amount tax = 0;
  core::Amount total = 0;
};

// Lines at the sold price are priced by difference from what earlier notes (and
// earlier lines of this one) already took at that price, so that the pieces of
// one invoice line add up to it exactly.
core::Result<CreditPricing> price_credit_lines(const Invoice& invoice,
                                               const std::vector<CreditNoteLine>& lines,
                                               const std::vector<InvoiceLineInput>& sale_lines,
                                               const std::vector<CreditNote>& earlier) {
  // Thousandths already credited at the sold price, by invoice line. Quantities credited at a
  // lower price stay out, because they took no part in the running split of the sold amount.
  std::vector<std::int64_t> at_sold_price(invoice.lines.size(), 0);
  for (const CreditNote& note : earlier) {
    for (const CreditNoteLine& line : note.lines) {
      if (line.invoice_line >= invoice.lines.size()) continue;
      if (line.unit_price != invoice.lines[line.invoice_line].unit_price) continue;
      at_sold_price[line.invoice_line] += credit_milli(line.quantity);
    }
  }
  CreditPricing pricing;
  std::map<core::TaxClass, core::CheckedVat> groups;
  for (std::size_t k = 0; k < lines.size(); ++k) {
    const CreditNoteLine& line = lines[k];
    // The index is not checked here: map_credited_line must have accepted each line first, as
    // prepare_credit_note sees to.
    const InvoiceLineInput& sold = invoice.lines[line.invoice_line];
    const InvoiceLineInput& sale = sale_lines[k];
    core::SaleLineAmounts amounts;
    if (line.unit_price != sold.unit_price) {
      // A line at another price is priced on its own. The mapped line carries no discount, so none
      // of the sold line's discount is given back on it.
      amounts = TAVORO_TRY(core::compute_sale_line(classed_sale_line(sale).pricing));
    } else {
      const std::int64_t prior = at_sold_price[line.invoice_line];
      const std::int64_t quantity = TAVORO_TRY(core::quantity_milli(line.quantity));
      const std::int64_t next = prior + quantity;
      // Both totals are rounded from zero and then subtracted, so rounding cannot pile up. A
      // discount of 100 on a quantity of 3, credited one at a time, has running shares of 33, 67
      // and 100, which gives the pieces 33, 34 and 33.
      const core::SaleLineAmounts before = TAVORO_TRY(price_credited_quantity(sold, sale, prior));
      const core::SaleLineAmounts after = TAVORO_TRY(price_credited_quantity(sold, sale, next));
      amounts.net = TAVORO_TRY(core::add_amounts(after.net, -before.net));
      amounts.vat = TAVORO_TRY(core::add_amounts(after.vat, -before.vat));
      // Moves the starting point on, so a later line of this same note that credits the same
      // invoice line begins where this one ended.
      at_sold_price[line.invoice_line] = next;
    }
    pricing.line_amounts.push_back(amounts);
    const core::TaxClass tax_class = core::effective_tax_class(classed_sale_line(sale));
    core::CheckedVat& group = groups[tax_class];
    group.tax_class = tax_class;
    group.net = TAVORO_TRY(core::add_amounts(group.net, amounts.net));
    group.vat = TAVORO_TRY(core::add_amounts(group.vat, amounts.vat));
    // The lines of one tax class share a row, which shows the highest rate among them.
    group.rate_bps = std::max<std::int64_t>(group.rate_bps, sale.tax_rate_bps);
  }
  for (const auto& [tax_class, group] : groups) {
    pricing.analysis.push_back(group);
    pricing.subtotal = TAVORO_TRY(core::add_amounts(pricing.subtotal, group.net));
    pricing.tax = TAVORO_TRY(core::add_amounts(pricing.tax, group.vat));
  }
  pricing.total = TAVORO_TRY(core::add_amounts(pricing.subtotal, pricing.tax));
  return pricing;
}

// Each line against the line it credits, in input order, into its stored form;
// the quantity of each item the note takes back, by item id.
core::Result<CreditedItems> check_credit_lines(const Invoice& invoice, const CreditNoteInput& input,
                                               const std::vector<CreditNote>& earlier,
                                               std::vector<CreditNoteLine>& stored) {
  // Counts the earlier quantities at whatever price they were credited, unlike the tally in
  // price_credit_lines, because the limit here is on how much was sold.
  std::vector<std::int64_t> credited(invoice.lines.size(), 0);
  for (const CreditNote& note : earlier) {
    for (const CreditNoteLine& line : note.lines) {
      if (line.invoice_line < credited.size()) {
        credited[line.invoice_line] += credit_milli(line.quantity);
      }
    }
  }
  CreditedItems items;
  for (const CreditNoteLine& line : input.lines) {
    if (line.invoice_line >= invoice.lines.size())
      TAVORO_TRY(refuse_credit_note(kCreditedLineNotOnInvoice));
    const InvoiceLineInput& sold = invoice.lines[line.invoice_line];
    if (line.item_id != sold.item_id) TAVORO_TRY(refuse_credit_note(kCreditedLineNotOnInvoice));
    // The rate must match the invoice line exactly. map_credited_line copies the rate from the
    // request, so this is the check that ties it to the sale.
    if (static_cast<std::int64_t>(line.tax_rate_bps) != sold.tax_rate_bps) {
      TAVORO_TRY(refuse_credit_note("A credited line keeps the VAT rate it was sold at"));
    }
    // A lower price is allowed, which lets a note take off part of the price without crediting the
    // full amount.
    if (line.unit_price > sold.unit_price) {
      TAVORO_TRY(refuse_credit_note("A credited line cannot be priced above what it was sold for"));
    }
    // Added before the comparison, so lines of one note count against each other: two lines of 3
    // against a sold quantity of 5 reach 6000 on the second, which is over 5000 and refused.
    credited[line.invoice_line] += credit_milli(line.quantity);
    if (credited[line.invoice_line] > credit_milli(sold.quantity)) {
      TAVORO_TRY(refuse_credit_note(kCreditedQuantityTooMuch));
    }
    CreditNoteLine kept = line;
    if (line.item_id) {
      if (!std::isfinite(line.quantity) || line.quantity < 0 ||
          line.quantity > kMostStockQuantity) {
        TAVORO_TRY(refuse_credit_note("Enter a quantity from zero to 1,000,000,000"));
      }
      double& quantity = items[*line.item_id];
      quantity = round_stock_quantity(quantity + round_stock_quantity(line.quantity));
      // Goods go back into stock unless the request says otherwise. The choice is stored as an
      // explicit value, since later restocks read an absent flag as not returned; lines without an
      // item have the flag cleared.
      kept.restock = line.restock.value_or(true);
    } else {
      kept.restock.reset();
    }
    // Nearest wins for each dimension: the credited line, then the note, then the sold line, then
    // the invoice.
    kept.dims = dims_over(line.dims, dims_over(input.dims, dims_over(sold.dims, invoice.dims)));
    stored.push_back(std::move(kept));
  }
  return items;
}

// A second limit, by item over the whole invoice, because the outbox reports credited quantities
// by item and the check by line cannot see them. With an item sold as 2 and 3 on two lines, 1
// credited through the outbox and 2 by earlier notes, 2 are left and a note for 3 is refused.
core::Status check_credited_items(BooksContext& books, const Invoice& invoice,
                                  const CreditedItems& items,
                                  const std::vector<CreditNote>& earlier) {
  for (const auto& [item_id, quantity] : items) {
    double sold = 0;
    for (const InvoiceLineInput& line : invoice.lines) {
      if (line.item_id == item_id) sold += line.quantity;
    }
    if (!(sold > 0)) TAVORO_TRY(refuse_credit_note("A credited item is not on this invoice"));
    double already =
        TAVORO_TRY(etims_outbox_credited_quantity(books, invoice.id, item_id, true, std::nullopt));
    for (const CreditNote& note : earlier) {
      for (const CreditNoteLine& line : note.lines) {
        if (line.item_id == item_id) already += line.quantity;
      }
    }
    if (credit_milli(sold - already) < credit_milli(quantity)) {
      TAVORO_TRY(refuse_credit_note(kCreditedQuantityTooMuch));
    }
  }
  return {};
}

// The account of vatOutput, looked up when a line first carries VAT: a note
// without VAT needs none.
class CreditVatAccount {
 public:
  // The account is kept after the first successful look-up, so one instance serves all lines of a
  // note with a single read.
  core::Result<std::string> id(BooksContext& books) {
    if (!id_) {
      const Account account = TAVORO_TRY(account_for_role(books, core::AccountRole::VatOutput));
      id_ = account.id;
    }
    return *id_;
  }

 private:
  std::optional<std::string> id_;
};

// Posts the sale in reverse. Each credited line balances by itself: a net of 1000 with VAT of 160
// gives -1160 on receivables, 1000 on sales and 160 on output VAT. The entry goes through
// post_entry_with_approval, and its id is then needed to store the VAT rows.
core::Result<JournalEntry> post_credit_note(BooksContext& books, const PreparedCreditNote& note,
                                            std::string_view number) {
  const Account receivables = TAVORO_TRY(account_for_role(books, core::AccountRole::Receivables));
  const Account sales = TAVORO_TRY(account_for_role(books, core::AccountRole::Sales));
  CreditVatAccount vat_output;
  EntryDraft draft;
  draft.date = note.date;
  draft.memo = "Credit note " + std::string(number) + " for " + note.invoice.number +
               " \xE2\x80\x94 " + note.invoice.customer_name;
  draft.source = core::EntrySource::Invoice;
  draft.source_ref = std::string(number);
  for (std::size_t k = 0; k < note.lines.size(); ++k) {
    const CreditNoteLine& line = note.lines[k];
    const core::SaleLineAmounts& amounts = note.line_amounts[k];
    const core::Amount gross = TAVORO_TRY(core::add_amounts(amounts.net, amounts.vat));
    // Zero amounts get no journal line. The gross is tested apart from its two parts, so a line
    // that rounds to nothing adds nothing to the entry.
    if (gross != 0) {
      draft.lines.push_back(
          {receivables.id, -gross, line.description, note.invoice.contact_id, line.dims});
    }
    if (amounts.net != 0) {
      draft.lines.push_back({sales.id, amounts.net, line.description, std::nullopt, line.dims});
    }
    if (amounts.vat != 0) {
      const std::string account_id = TAVORO_TRY(vat_output.id(books));
      draft.lines.push_back({account_id, amounts.vat, line.description, std::nullopt, line.dims});
    }
  }
  JournalEntry entry = TAVORO_TRY(post_entry_with_approval(books, std::move(draft)));
  // The VAT rows are stored under the sale kind, so their signs are turned to count against the
  // sales. A copy is turned because the note itself keeps positive figures.
  std::vector<core::CheckedVat> reversed = note.analysis;
  for (core::CheckedVat& row : reversed) {
    row.net = -row.net;
    row.vat = -row.vat;
  }
  TAVORO_TRY(insert_entry_vat(books, entry.meta.id, VatKind::Sale, reversed));
  return entry;
}

core::Result<std::optional<std::string>> credit_note_with_ref(BooksContext& books,
                                                              std::string_view reference) {
  const auto row = TAVORO_TRY(query_first_row(books.connection,
                                              "SELECT id FROM credit_notes WHERE external_ref=?",
                                              {std::string(reference)}));
  if (!row) return std::nullopt;
  const std::string_view id = TAVORO_TRY(row_str(*row, "id"));
  return std::string(id);
}

// What the digest is kept of: the note as read, so the object and array forms
// of one note, or an optional member given as null, are not told apart.
core::Json credit_note_digest_argument(const CreditNoteInput& input) {
  core::Json read = {{"dims", core::serialize_dims(input.dims)},
                     {"invoiceId", input.invoice_id},
                     {"date", input.date},
                     {"reason", input.reason},
                     {"lines", credit_note_lines_json(input.lines)}};
  if (input.external_ref) read["externalRef"] = *input.external_ref;
  return read;
}

// Callers pass an id they have just written or looked up, so a missing note is reported as a
// storage error and not as bad input.
core::Result<CreditNote> stored_credit_note(BooksContext& books, std::string_view id) {
  std::optional<CreditNote> note = TAVORO_TRY(find_credit_note(books, id));
  if (!note) return std::unexpected(core::storage_error());
  return std::move(*note);
}

// Never stores a request for approval: when a policy holds the note, the approval_required error
// from find_credit_note_by_ref reaches the caller.
core::Result<core::Json> create_credit_note_command(BooksContext& books, std::string_view,
                                                    std::span<const core::Json> args) {
  CreditNoteInput input = TAVORO_TRY(read_credit_note_input(argument_at(args, 0)));
  const CreditNote note = TAVORO_TRY(find_credit_note_by_ref(books, std::move(input)));
  return serialize_credit_note(note);
}

// The credit note as it would be issued, every rule applied, nothing kept.
core::Result<CreditNote> preview_credit_note(BooksContext& books, const CreditNoteInput& input) {
  std::optional<CreditNote> preview;
  // Returning this error is what makes write_transaction drop the trial note. It is compared
  // afterwards to tell the planned rollback from a real failure, whose own error is passed on.
  const core::EngineError undo = core::internal_error("trial write");
  const core::Status undone = write_transaction(books, [&](BooksContext& inner) -> core::Status {
    preview = TAVORO_TRY(create_credit_note(inner, input));
    return std::unexpected(undo);
  });
  if (preview && !undone && undone.error() == undo) return std::move(*preview);
  return std::unexpected(undone ? undo : undone.error());
}

// Issues the credit note, or stores it as asked for approval when a credit
// note policy holds its total.
core::Result<core::Json> issue_credit_note_command(BooksContext& books, std::string_view,
                                                   std::span<const core::Json> args) {
  const core::Json& argument = argument_at(args, 0);
  CreditNoteInput input = TAVORO_TRY(read_credit_note_input(argument));
  // The policy look-up needs the total and the resolved branch, and both are known only once the
  // note has been priced and checked. A request that breaks a rule therefore fails here and is
  // never held for approval.
  const CreditNote preview = TAVORO_TRY(preview_credit_note(books, input));
  const std::optional<ApprovalPolicyRef> policy =
      TAVORO_TRY(find_approval_policy(books, "credit_note", preview.total, preview.dims.branch));
  if (!policy) {
    const CreditNote note = TAVORO_TRY(find_credit_note_by_ref(books, std::move(input)));
    return serialize_credit_note(note);
  }
  core::Json held;
  TAVORO_TRY(write_transaction(books, [&](BooksContext& inner) -> core::Status {
    // The request keeps the argument as it was received, not the trial note, whose number and id
    // were rolled back.
    held = TAVORO_TRY(store_credit_note_request(inner, false, input.invoice_id, argument,
                                                preview.total, preview.dims.branch));
    return {};
  }));
  return held;
}

core::Result<core::Json> list_credit_notes_command(BooksContext& books, std::string_view,
                                                   std::span<const core::Json> args) {
  const CreditNoteFilter filter = TAVORO_TRY(read_credit_note_filter(argument_at(args, 0)));
  // The views point into `filter`, which must stay alive until the list has been read.
  const auto optional_view = [](const std::optional<std::string>& text) {
    return text ? std::optional<std::string_view>(*text) : std::nullopt;
  };
  const std::vector<CreditNote> notes = TAVORO_TRY(
      list_credit_notes(books, optional_view(filter.invoice_id), optional_view(filter.contact_id)));
  core::Json list = core::Json::array();
  for (const CreditNote& note : notes) list.push_back(serialize_credit_note(note));
  return list;
}

}  // namespace

// `credited` is the invoice's running total over its notes, not the amount of one note. With a
// total of 1000 and 600 paid, 400 credited gives Paid and 300 gives PartiallyPaid, which is also
// the result when nothing was paid. Other statuses come back unchanged, so a paid invoice stays
// paid. The sum is made in the wide type so that it cannot overflow the amount.
InvoiceStatus status_after_credit(const Invoice& invoice, core::Amount credited) {
  if (invoice.status != InvoiceStatus::Issued && invoice.status != InvoiceStatus::PartiallyPaid) {
    return invoice.status;
  }
  const core::Wide settled = core::Wide{credited} + invoice.amount_paid;
  return settled >= invoice.total ? InvoiceStatus::Paid : InvoiceStatus::PartiallyPaid;
}

// Builds the sale line that pricing works on. Item, text, quantity, price and rate come from the
// request; the tax class and whether the price includes VAT come from the sold line, so a request
// cannot change them. The discount is left out and is worked out by quantity in
// price_credited_quantity.
core::Result<InvoiceLineInput> map_credited_line(const CreditNoteLine& line,
                                                 const std::vector<InvoiceLineInput>& sold) {
  if (line.invoice_line >= sold.size()) {
    return std::unexpected(core::invalid_input(kCreditedLineNotOnInvoice));
  }
  const InvoiceLineInput& sold_line = sold[line.invoice_line];
  InvoiceLineInput sale;
  sale.item_id = line.item_id;
  sale.description = line.description;
  sale.quantity = line.quantity;
  sale.unit_price = line.unit_price;
  // Capped before the cast, so that a huge unsigned rate cannot turn into a negative one.
  sale.tax_rate_bps = static_cast<std::int32_t>(std::min<std::uint32_t>(
      line.tax_rate_bps, static_cast<std::uint32_t>(std::numeric_limits<std::int32_t>::max())));
  sale.tax_class = core::effective_tax_class(classed_sale_line(sold_line));
  sale.price_includes_vat = sold_line.price_includes_vat;
  return sale;
}

// The part of the line's discount that belongs to the first `quantity_milli` thousandths, rounded
// half up. For a discount of 100 on 3 units, 1000 gives (200000 + 3000) / 6000 = 33 and 2000 gives
// 403000 / 6000 = 67. The share never exceeds the discount, and it is the whole discount when the
// sold quantity rounds to zero.
core::Amount credited_discount_share(const InvoiceLineInput& sold, std::int64_t quantity_milli) {
  const core::Amount discount = sold.discount.value_or(0);
  if (discount <= 0 || quantity_milli <= 0) return 0;
  const std::int64_t sold_milli = credit_milli(sold.quantity);
  if (sold_milli <= 0) return discount;
  // Twice the discount times the quantity can pass 64 bits, so the product is made in 128.
  const __int128 numerator = static_cast<__int128>(discount) * quantity_milli * 2 + sold_milli;
  const __int128 share = numerator / (static_cast<__int128>(sold_milli) * 2);
  return share >= discount ? discount : static_cast<core::Amount>(share);
}

core::Result<core::SaleLineAmounts> price_credited_quantity(const InvoiceLineInput& sold,
                                                            const InvoiceLineInput& sale_line,
                                                            std::int64_t quantity_milli) {
  // The first piece of a line asks for the price of zero units as its starting point, and gets
  // zero net and VAT.
  if (quantity_milli <= 0) return core::SaleLineAmounts{};
  core::SaleLinePricing pricing = classed_sale_line(sale_line).pricing;
  pricing.quantity = static_cast<double>(quantity_milli) / 1000.0;
  // The discount comes from the sold line in proportion to the quantity; any on the mapped line is
  // ignored.
  pricing.discount.reset();
  if (sold.discount) pricing.discount = credited_discount_share(sold, quantity_milli);
  return core::compute_sale_line(pricing);
}

// Checks and prices the request without inserting the note. The order matters: mapping the lines
// proves their indexes before price_credit_lines uses them, and the invoice must be loaded before
// the checks that depend on its status, date and lines.
core::Result<PreparedCreditNote> prepare_credit_note(BooksContext& books,
                                                     const CreditNoteInput& input) {
  if (input.reason.size() > kMostCreditReasonBytes)
    TAVORO_TRY(refuse_credit_note(core::kTextTooLong));
  const std::string_view reason = trim_white_space(input.reason);
  if (reason.empty()) TAVORO_TRY(refuse_credit_note("Give a reason for the credit note"));
  PreparedCreditNote note;
  note.invoice = TAVORO_TRY(get_invoice(books, input.invoice_id));
  const Invoice& invoice = note.invoice;
  TAVORO_TRY(check_till_sale(books, invoice));
  if (!is_open_or_paid(invoice.status)) {
    TAVORO_TRY(refuse_credit_note(
        "Only an issued invoice can be credited. Edit or cancel a draft instead"));
  }
  TAVORO_TRY(check_not_on_etims(books, invoice));
  if (input.date < invoice.issue_date) {
    TAVORO_TRY(refuse_credit_note("A credit note cannot be dated before the invoice"));
  }
  TAVORO_TRY(check_lock_date(books, input.date));
  std::vector<InvoiceLineInput> sale_lines;
  sale_lines.reserve(input.lines.size());
  for (const CreditNoteLine& line : input.lines) {
    InvoiceLineInput sale = TAVORO_TRY(map_credited_line(line, invoice.lines));
    sale_lines.push_back(std::move(sale));
  }
  TAVORO_TRY(check_invoice_lines(sale_lines));
  const std::vector<CreditNote> earlier = TAVORO_TRY(list_credit_notes(books, invoice.id, {}));
  CreditPricing pricing = TAVORO_TRY(price_credit_lines(invoice, input.lines, sale_lines, earlier));
  // What is left is the total less earlier credits; payments do not lower it, so a fully paid
  // invoice can still be credited. It is floored at zero.
  const core::Wide left = std::max<core::Wide>(0, core::Wide{invoice.total} - invoice.credited);
  if (pricing.total > left) {
    TAVORO_TRY(
        refuse_credit_note("A credit note cannot take off more than is left on the invoice"));
  }
  // Pieces priced by difference can round to nothing once the line is spent.
  if (pricing.total < 1)
    TAVORO_TRY(refuse_credit_note("A credit note must take off more than zero"));
  const CreditedItems items = TAVORO_TRY(check_credit_lines(invoice, input, earlier, note.lines));
  TAVORO_TRY(check_credited_items(books, invoice, items, earlier));
  note.dims = TAVORO_TRY(resolve_document_dimensions(books, dims_over(input.dims, invoice.dims)));
  note.date = input.date;
  note.reason = std::string(reason);
  note.line_amounts = std::move(pricing.line_amounts);
  note.analysis = std::move(pricing.analysis);
  note.subtotal = pricing.subtotal;
  note.tax = pricing.tax;
  note.total = pricing.total;
  note.external_ref = input.external_ref;
  return note;
}

// Must run inside a write transaction, as it makes several writes that only make sense together.
// The number is taken first because the journal memo, the stock memo and the row all carry it.
core::Result<CreditNote> insert_credit_note(BooksContext& books, const PreparedCreditNote& note) {
  const Invoice& invoice = note.invoice;
  const std::string number = TAVORO_TRY(next_sales_number(books, kCreditNoteNumbering));
  const JournalEntry entry = TAVORO_TRY(post_credit_note(books, note, number));
  std::vector<RestockLine> restock;
  for (const CreditNoteLine& line : note.lines) {
    if (!line.item_id || !line.restock.value_or(false)) continue;
    restock.push_back({*line.item_id, line.quantity, first_of(line.dims.branch, note.dims.branch)});
  }
  // Comes before the row is inserted: restocking reads the invoice's stored notes to see what is
  // already back, and this note's own lines would otherwise count as returned.
  TAVORO_TRY(
      restock_credited_lines(books, invoice, note.date, "Credit note " + number, restock, false));
  const std::string id = TAVORO_TRY(new_document_id(books, "creditNote", note.external_ref));
  const std::string created_at = TAVORO_TRY(clock_now_text(books));
  const std::string lines = TAVORO_TRY(compact_json_text(credit_note_lines_json(note.lines)));
  TAVORO_TRY(sql_execute(
      books.connection,
      "INSERT INTO credit_notes(external_ref,branch_id,department_id,project_id,id,number,"
      "invoice_id,contact_id,date,reason,lines_json,subtotal,tax,total,entry_id,created_at) "
      "VALUES(?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?)",
      {sql_optional_text(note.external_ref), sql_optional_text(note.dims.branch),
       sql_optional_text(note.dims.department), sql_optional_text(note.dims.project), id, number,
       invoice.id, invoice.contact_id, note.date, note.reason, lines, note.subtotal, note.tax,
       note.total, entry.meta.id, created_at}));
  // The new running total also decides the status, so both columns are written in one statement.
  const core::Amount credited = TAVORO_TRY(core::add_amounts(invoice.credited, note.total));
  TAVORO_TRY(sql_execute(
      books.connection, "UPDATE invoices SET credited=?,status=? WHERE id=?",
      {credited, std::string(invoice_status_word(status_after_credit(invoice, credited))),
       invoice.id}));
  const core::Json detail = {{"number", number},
                             {"invoice", invoice.number},
                             {"total", note.total},
                             {"reason", note.reason}};
  TAVORO_TRY(write_audit_log(books, kAuditInvoiceCreditNote, detail));
  return stored_credit_note(books, id);
}

core::Result<CreditNote> create_credit_note(BooksContext& books, const CreditNoteInput& input) {
  const PreparedCreditNote prepared = TAVORO_TRY(prepare_credit_note(books, input));
  std::string id;
  const WriteBody body = [&](BooksContext& inner) -> core::Status {
    const CreditNote note = TAVORO_TRY(insert_credit_note(inner, prepared));
    id = note.id;
    return {};
  };
  TAVORO_TRY(write_transaction(books, body));
  // Read again once the transaction has ended, so the caller gets the note as stored.
  return stored_credit_note(books, id);
}

// Makes a note at most once for each external reference. A repeat with the same argument returns
// the first note, and a different argument under the same reference fails the digest check.
// Without a reference each call makes a new note.
core::Result<CreditNote> find_credit_note_by_ref(BooksContext& books, CreditNoteInput input) {
  input.external_ref = TAVORO_TRY(parse_external_ref(
      input.external_ref ? std::optional<std::string_view>(*input.external_ref) : std::nullopt));
  std::string digest;
  // Taken after the reference is parsed, so the digest covers the parsed form and not the text as
  // typed.
  if (input.external_ref) digest = TAVORO_TRY(argument_digest(credit_note_digest_argument(input)));
  // The first note made with the reference, when the same argument made it.
  const auto first = [&](BooksContext& inner) -> core::Result<std::optional<std::string>> {
    if (!input.external_ref) return std::nullopt;
    const std::optional<std::string> id =
        TAVORO_TRY(credit_note_with_ref(inner, *input.external_ref));
    if (id) {
      TAVORO_TRY(check_external_ref_digest(inner, "creditNote", *input.external_ref, digest,
                                           kCreditNoteRefTaken));
    }
    return id;
  };
  const std::optional<std::string> made = TAVORO_TRY(first(books));
  if (made) return stored_credit_note(books, *made);
  std::string id;
  const WriteBody body = [&](BooksContext& inner) -> core::Status {
    // Another writer may have made it since the look-up above.
    const std::optional<std::string> since = TAVORO_TRY(first(inner));
    if (since) {
      id = *since;
      return {};
    }
    const CreditNote note = TAVORO_TRY(create_credit_note(inner, input));
    // Asked only now because the total and branch come from the finished note; the error returned
    // below rolls that note back.
    const std::optional<ApprovalPolicyRef> policy =
        TAVORO_TRY(find_approval_policy(inner, "credit_note", note.total, note.dims.branch));
    // Such notes go through the approval road; this one must leave nothing.
    if (policy) return std::unexpected(core::approval_required());
    if (input.external_ref) {
      // Kept in the same transaction as the note, so a later call that finds the reference also
      // has a digest to compare with.
      TAVORO_TRY(keep_external_ref_digest(inner, "creditNote", *input.external_ref, digest));
    }
    id = note.id;
    return {};
  };
  TAVORO_TRY(write_transaction(books, body));
  return stored_credit_note(books, id);
}

BindingTable credit_note_bindings() {
  // Static storage keeps the array alive after the function returns the table made from it.
  static constexpr MethodBinding kBindings[] = {
      {"listCreditNotes", list_credit_notes_command},
      {"createCreditNote", create_credit_note_command},
      {"issueCreditNote", issue_credit_note_command},
  };
  return kBindings;
}

}  // namespace tavoro::db
