/*
 * Turns a prepared invoice into a journal entry with its VAT analysis, and passes its lines on to
 * the stock ledger in the form that ledger reads. The VAT analysis is worked out over the whole
 * invoice for the stored VAT rows and the memos, and again for each group of equal dimensions for
 * the entry's lines. Each group debits receivables with the same net and VAT amounts that it
 * credits, so it balances on its own. Errors return at once, and what was written before them is
 * left to the caller's write to undo.
 */
#include "db/sales/invoices/post_invoice.hpp"

#include <algorithm>
#include <array>
#include <vector>

#include "core/ordering.hpp"
#include "core/result.hpp"
#include "core/sale_line.hpp"
#include "db/books/chart/account.hpp"
#include "db/books/journal/entry_writer.hpp"
#include "db/books/money/vat_lines.hpp"
#include "db/stock/stock.hpp"

namespace tavoro::db {
namespace {

// Indexed by the numeric value of core::TaxClass, so the order must follow that enum and a new
// class needs a label here. The labels end up in the memos of posted entries.
constexpr std::array<std::string_view, 5> kTaxClassLabels{"Standard-rated", "Reduced rate",
                                                          "Zero-rated", "Exempt", "No VAT"};

std::string_view tax_class_label(core::TaxClass tax_class) {
  return kTaxClassLabels[static_cast<std::size_t>(tax_class)];
}

// The lines that share one set of dimensions. Each group becomes one block of the entry.
struct PostingGroup {
  core::Dims dims;
  std::vector<core::ClassedSaleLine> lines;
};

// Lines keep their invoice order inside a group, while the groups themselves are sorted. Lines on
// branch B and then A therefore post A's block first.
std::vector<PostingGroup> group_by_dims(const std::vector<InvoiceLineInput>& lines) {
  std::vector<PostingGroup> groups;
  for (const InvoiceLineInput& line : lines) {
    auto found = std::find_if(groups.begin(), groups.end(),
                              [&line](const PostingGroup& g) { return g.dims == line.dims; });
    if (found == groups.end()) {
      groups.push_back({line.dims, {}});
      // push_back can move the vector's storage and ends the validity of the old end iterator, so
      // found is taken again before it is used.
      found = std::prev(groups.end());
    }
    found->lines.push_back(classed_sale_line(line));
  }
  std::stable_sort(groups.begin(), groups.end(), [](const PostingGroup& a, const PostingGroup& b) {
    return core::dims_less(a.dims, b.dims);
  });
  return groups;
}

// The account of vatOutput, looked up the first time a line needs it: a book
// without one can still issue invoices that carry no VAT.
class VatOutputAccount {
 public:
  core::Result<std::string> id(BooksContext& books) {
    // The id is kept after the first success. A failed lookup leaves it empty and returns the
    // error.
    if (!id_) {
      const Account account = TAVORO_TRY(account_for_role(books, core::AccountRole::VatOutput));
      id_ = account.id;
    }
    return *id_;
  }

 private:
  std::optional<std::string> id_;
};

struct MemoFlags {
  bool revenue = false;  // more than one class has revenue
  bool vat = false;      // two or more classes carry VAT
};

// Takes the analysis of the whole invoice, so a group with a single class still gets its memo when
// another group has a different one. Standard 1,000 with VAT 160 beside zero-rated 500 gives
// revenue true and VAT false: two classes have a net, one has VAT.
MemoFlags memo_flags(const std::vector<core::CheckedVat>& analysis) {
  const auto with_net = std::count_if(analysis.begin(), analysis.end(),
                                      [](const core::CheckedVat& row) { return row.net != 0; });
  const auto with_vat = std::count_if(analysis.begin(), analysis.end(),
                                      [](const core::CheckedVat& row) { return row.vat > 0; });
  return {with_net > 1, with_vat >= 2};
}

}  // namespace

core::Result<JournalEntry> post_invoice(BooksContext& books, std::string_view number,
                                        const PreparedInvoice& invoice) {
  // Both accounts are needed whatever the lines hold, so a book without either refuses the invoice
  // before anything is posted.
  const Account receivables = TAVORO_TRY(account_for_role(books, core::AccountRole::Receivables));
  const Account sales = TAVORO_TRY(account_for_role(books, core::AccountRole::Sales));
  VatOutputAccount vat_output;
  std::vector<core::ClassedSaleLine> all_lines;
  all_lines.reserve(invoice.lines.size());
  for (const InvoiceLineInput& line : invoice.lines) all_lines.push_back(classed_sale_line(line));
  // This analysis covers all groups together and is what insert_entry_vat stores; the rows inside
  // the loop serve the entry's lines.
  const std::vector<core::CheckedVat> analysis = TAVORO_TRY(core::vat_analysis_by_class(all_lines));
  const MemoFlags flags = memo_flags(analysis);

  EntryDraft draft;
  draft.date = invoice.issue_date;
  draft.memo = "Invoice " + std::string(number) + " \xE2\x80\x94 " + invoice.customer_name;
  draft.source = core::EntrySource::Invoice;
  draft.source_ref = std::string(number);
  for (const PostingGroup& group : group_by_dims(invoice.lines)) {
    const std::vector<core::CheckedVat> rows = TAVORO_TRY(core::vat_analysis_by_class(group.lines));
    core::Amount gross = 0;
    for (const core::CheckedVat& row : rows) {
      // The addition is checked, so a sum it refuses ends the function before the entry is posted.
      gross = TAVORO_TRY(core::add_amounts(gross, row.net));
      gross = TAVORO_TRY(core::add_amounts(gross, row.vat));
    }
    // A group that comes to nothing gets no receivables line, just as rows with a zero net or zero
    // VAT get no credit.
    if (gross != 0) {
      draft.lines.push_back({receivables.id, gross, std::nullopt, invoice.contact_id, group.dims});
    }
    // Two passes over the rows put a group's revenue credits ahead of its VAT credits. Debits are
    // positive and credits negative: 1,000 at 16% gives 1,160, then -1,000, then -160.
    for (const core::CheckedVat& row : rows) {
      if (row.net == 0) continue;
      std::optional<std::string> memo;
      if (flags.revenue) memo = std::string(tax_class_label(row.tax_class));
      draft.lines.push_back({sales.id, -row.net, memo, std::nullopt, group.dims});
    }
    for (const core::CheckedVat& row : rows) {
      if (row.vat == 0) continue;
      std::optional<std::string> memo;
      if (flags.vat) memo = "VAT " + std::string(tax_class_label(row.tax_class));
      const std::string account_id = TAVORO_TRY(vat_output.id(books));
      draft.lines.push_back({account_id, -row.vat, memo, std::nullopt, group.dims});
    }
  }
  // Posting comes first because the VAT rows need the id of the entry it returns.
  JournalEntry entry = TAVORO_TRY(post_entry_with_approval(books, std::move(draft)));
  TAVORO_TRY(insert_entry_vat(books, entry.meta.id, VatKind::Sale, analysis));
  return entry;
}

std::vector<InvoiceStockLine> invoice_stock_lines(std::span<const InvoiceLineInput> lines) {
  std::vector<InvoiceStockLine> stock_lines;
  stock_lines.reserve(lines.size());
  for (const InvoiceLineInput& line : lines) {
    InvoiceStockLine stock_line;
    stock_line.dims = line.dims;
    stock_line.item_id = line.item_id;
    stock_line.quantity = line.quantity;
    // A line that says nothing about overselling counts as not confirmed.
    stock_line.confirm_oversell = line.confirm_oversell.value_or(false);
    stock_line.override_note = line.stock_override_note;
    stock_line.unit_cost = line.stock_unit_cost;
    stock_line.batch_id = line.batch_id;
    stock_line.batch_note = line.batch_note;
    stock_lines.push_back(std::move(stock_line));
  }
  return stock_lines;
}

// Takes lines and number as separate arguments instead of a PreparedInvoice, so a caller that
// holds just the invoice's lines can use it.
core::Status post_invoice_stock(BooksContext& books, std::string_view invoice_id,
                                std::string_view number, std::string_view issue_date,
                                std::span<const InvoiceLineInput> lines) {
  return post_invoice_cogs(books, invoice_id, number, issue_date, invoice_stock_lines(lines));
}

}  // namespace tavoro::db
