// What the books read of invoices, their payments and credit notes: the open
// invoices as at a date, counts, search hits, branch statements and look-ups by
// externalRef. SQL over the sales tables only, since this sits below the books.
#include <nlohmann/json.hpp>

#include "core/dates.hpp"
#include "core/result.hpp"
#include "db/base/store.hpp"
#include "db/sales_links/sales_links.hpp"

namespace tavoro::db {
namespace {

// An entry `x` still stands at ?1: its sync claim has not lost, and nothing
// dated on or before ?1, nor a sync conflict, has undone it.
#define TAVORO_LIVE_AS_AT(x)                                                  \
  "NOT EXISTS(SELECT 1 FROM claim_losses cl WHERE cl.claim_id=" x             \
  ".claim_id) AND NOT EXISTS(SELECT 1 FROM entry_state st JOIN entries u ON " \
  "u.id=st.reversed_by WHERE st.entry_id=" x ".id AND (u.date<=?1 OR u.source='conflict'))"

// The invoices lead, in id order, each reaching its entry and that entry's lines
// by key; left to itself SQLite led with the receivable lines' account index
// and looked every line's entry and invoice up, a third slower on a book of
// 20,000 invoices.
constexpr std::string_view kOpenInvoicesSql =
    "SELECT i.id,i.contact_id,i.issue_date,i.due_date,i.total,"
    "(SELECT COALESCE(SUM(p.amount),0) FROM invoice_payments p JOIN entries pe ON "
    "pe.id=p.entry_id WHERE p.invoice_id=i.id AND p.date<=?1 AND " TAVORO_LIVE_AS_AT("pe")
    ") AS paid,"
    "(SELECT COALESCE(SUM(n.total),0) FROM credit_notes n JOIN entries ne ON ne.id=n.entry_id "
    "WHERE n.invoice_id=i.id AND n.date<=?1 AND " TAVORO_LIVE_AS_AT("ne")
    ")+(SELECT COALESCE(-SUM(cl2.amount),0) FROM entries ce JOIN entry_lines cl2 ON "
    "cl2.entry_id=ce.id JOIN accounts ca ON ca.id=cl2.account_id WHERE ce.source='invoice' AND "
    "ce.source_ref=i.number AND ce.id<>i.entry_id AND ce.reverses_id IS NULL AND ce.date<=?1 "
    "AND ca.role='receivables' AND cl2.amount<0 AND " TAVORO_LIVE_AS_AT("ce")
    ") AS credited,"
    "l.branch_id,l.department_id,l.project_id,SUM(l.amount) AS weight "
    "FROM invoices i CROSS JOIN entries e ON e.id=i.entry_id CROSS JOIN entry_lines l ON "
    "l.entry_id=e.id "
    "JOIN accounts a ON a.id=l.account_id "
    "WHERE i.entry_id IS NOT NULL AND i.issue_date<=?1 AND e.date<=?1 AND "
    "a.role='receivables' AND l.amount>0 AND " TAVORO_LIVE_AS_AT("e")
    " GROUP BY i.id,l.branch_id,l.department_id,l.project_id "
    "ORDER BY i.id,l.branch_id,l.department_id,l.project_id";

#undef TAVORO_LIVE_AS_AT

// The open invoices' columns, by position in kOpenInvoicesSql.
enum OpenInvoiceColumn : int {
  // The values count from 0 in the order of the SELECT list, so kWeight is 10. A column added to
  // or moved in the query needs the same change here, or the later reads take their neighbour's
  // value.
  kInvoiceId,
  kInvoiceContact,
  kInvoiceIssueDate,
  kInvoiceDueDate,
  kInvoiceTotal,
  // Sums the payments dated up to the day whose entries still stand on it; 0 when there are none.
  kInvoicePaid,
  // Credit notes plus the receivables credits of other entries that name the invoice's number as
  // their source. Those lines are negative, so the query negates their sum: a line of -150 adds
  // 150.
  kInvoiceCredited,
  kWeightBranch,
  kWeightDepartment,
  kWeightProject,
  // The sum of the invoice's positive receivables lines for one combination of branch, department
  // and project.
  kWeight,
};

// A column that fails to read as an integer ends the whole read with that error, so no invoice is
// reported with a made-up amount.
core::Result<core::Amount> open_invoice_amount(const ColumnRow& row, int column) {
  const std::int64_t value = TAVORO_TRY(row.integer(column));
  return core::safe_amount(value);
}

core::Result<std::string> open_invoice_date(const ColumnRow& row, int column) {
  const std::string_view text = TAVORO_TRY(row.text(column));
  return core::parse_iso_date(text);
}

// NULL stays an empty optional, meaning the line has no such tag. The text is copied because the
// part outlives the row it was read from.
core::Result<std::optional<std::string>> open_invoice_tag(const ColumnRow& row, int column) {
  const std::optional<std::string_view> tag = TAVORO_TRY(row.optional_text(column));
  if (!tag) return std::optional<std::string>();
  return std::optional<std::string>(std::string(*tag));
}

// Takes the difference in the wide type and narrows it only once it is known to be positive; 1000
// less 1200 gives 0.
core::Amount floor_at_zero(core::Wide value) {
  return value > 0 ? static_cast<core::Amount>(value) : 0;
}

// The statement must take the reference as its one parameter. Finding no row is an empty result
// and not an error; only a failing query is an error.
core::Result<std::optional<std::string>> sales_record_id_by_reference(BooksContext& books,
                                                                      std::string_view sql,
                                                                      std::string_view reference) {
  const SqlValue id = TAVORO_TRY(query_scalar(books.connection, sql, {std::string(reference)}));
  if (const auto* text = std::get_if<std::string>(&id)) return std::optional<std::string>(*text);
  return std::optional<std::string>();
}

}  // namespace

// The query gives one row per invoice and combination of tags, and these are folded into one
// OpenInvoice each. An invoice with 600 on branch A and 400 on branch B arrives as two rows and
// leaves as one item with two weights. Settled invoices are kept, with 0 outstanding, so callers
// have to expect them.
core::Result<std::vector<OpenInvoice>> open_invoices_as_at(BooksContext& books,
                                                           std::string_view as_at) {
  // Rows are read in place: a map of named columns per row cost a sixth of the
  // read over 20,000 invoices.
  std::vector<OpenInvoice> invoices;
  const auto add = [&invoices](const ColumnRow& row) -> core::Result<RowFlow> {
    const std::string_view id = TAVORO_TRY(row.text(kInvoiceId));
    // Comparing with the last invoice alone is enough because the query orders by invoice id.
    // Without that order an invoice could be added twice, each copy with part of its weights.
    if (invoices.empty() || invoices.back().invoice_id != id) {
      OpenInvoice invoice;
      invoice.invoice_id = id;
      invoice.contact_id = TAVORO_TRY(row.text(kInvoiceContact));
      invoice.issue_date = TAVORO_TRY(open_invoice_date(row, kInvoiceIssueDate));
      invoice.due_date = TAVORO_TRY(open_invoice_date(row, kInvoiceDueDate));
      const core::Amount total = TAVORO_TRY(open_invoice_amount(row, kInvoiceTotal));
      const core::Amount paid = TAVORO_TRY(open_invoice_amount(row, kInvoicePaid));
      const core::Amount credited = TAVORO_TRY(open_invoice_amount(row, kInvoiceCredited));
      // Credits come off first and payments after: a total of 1000 with 150 credited and 400 paid
      // gives a net of 850 and 450 outstanding. If credits exceed the total, net stops at 0 and
      // outstanding is 0 as well.
      invoice.net = floor_at_zero(core::Wide{total} - credited);
      invoice.outstanding = floor_at_zero(core::Wide{invoice.net} - paid);
      invoices.push_back(std::move(invoice));
    }
    core::ProRataPart part;
    part.weight = TAVORO_TRY(open_invoice_amount(row, kWeight));
    part.dims.branch = TAVORO_TRY(open_invoice_tag(row, kWeightBranch));
    part.dims.department = TAVORO_TRY(open_invoice_tag(row, kWeightDepartment));
    part.dims.project = TAVORO_TRY(open_invoice_tag(row, kWeightProject));
    // The block above has already added this row's invoice when it was new, so back() is the right
    // one and the list is not empty.
    invoices.back().weights.push_back(std::move(part));
    return RowFlow::Continue;
  };
  TAVORO_TRY(query_each_column_row(books.connection, kOpenInvoicesSql, {std::string(as_at)}, add));
  return invoices;
}

// An entry counts when it is an invoice's own or its cogs entry, or when it books or reverses a
// payment. Only existence matters, so the query stops at the first match.
core::Result<bool> entry_of_sales_document(BooksContext& books, std::string_view entry_id) {
  const auto row = TAVORO_TRY(query_first_row(
      books.connection,
      "SELECT 1 FROM invoices WHERE entry_id=?1 OR cogs_entry_id=?1 UNION ALL "
      "SELECT 1 FROM invoice_payments WHERE entry_id=?1 OR reversal_entry_id=?1 LIMIT 1",
      {std::string(entry_id)}));
  return row.has_value();
}

// In SQLite a comparison yields 0 or 1, so summing it counts the overdue rows; COALESCE covers the
// NULL that SUM gives over no rows. An invoice due today is not yet overdue. Drafts, paid and void
// invoices fall outside both counts.
core::Result<InvoiceCounts> invoice_counts(BooksContext& books, std::string_view today) {
  const auto row = TAVORO_TRY(query_first_row(
      books.connection,
      "SELECT COUNT(*) AS unpaid,COALESCE(SUM(due_date<?1),0) AS overdue FROM invoices "
      "WHERE status IN ('issued','partially_paid')",
      {std::string(today)}));
  if (!row) return InvoiceCounts{};
  InvoiceCounts counts;
  counts.unpaid = TAVORO_TRY(row_int(*row, "unpaid"));
  counts.overdue = TAVORO_TRY(row_int(*row, "overdue"));
  return counts;
}

// The pattern must arrive with its LIKE wildcards in place and literal ones escaped by a
// backslash. The plain text goes unused, as no column is matched whole. Newest invoices come
// first, so the limit drops the oldest.
core::Result<core::Json> search_invoices(BooksContext& books, std::string_view pattern,
                                         std::string_view, std::int64_t limit) {
  const auto rows = TAVORO_TRY(query_all_rows(
      books.connection,
      "SELECT id,number,customer_name,total,status FROM invoices WHERE number LIKE ?1 ESCAPE "
      "'\\' OR customer_name LIKE ?1 ESCAPE '\\' ORDER BY issue_date DESC,number DESC LIMIT ?2",
      {std::string(pattern), limit}));
  core::Json hits = core::Json::array();
  // One field that does not read fails the whole search; a partial list is not returned.
  for (const RowMap& row : rows) {
    core::Json hit = core::Json::object();
    hit["id"] = TAVORO_TRY(row_str(row, "id"));
    hit["number"] = TAVORO_TRY(row_str(row, "number"));
    hit["customerName"] = TAVORO_TRY(row_str(row, "customer_name"));
    hit["total"] = TAVORO_TRY(row_int(row, "total"));
    hit["status"] = TAVORO_TRY(row_str(row, "status"));
    hits.push_back(std::move(hit));
  }
  return hits;
}

// The caller binds the invoice's id to the single parameter. A row holding NULL means an invoice
// without a branch, while no row means no such invoice.
std::string_view invoice_branch_sql() {
  return "SELECT branch_id FROM invoices WHERE id=?";
}

// A payment's branch is read from the invoice it pays, so the parameter here is the payment's id.
std::string_view invoice_payment_branch_sql() {
  return "SELECT i.branch_id FROM invoice_payments p JOIN invoices i ON i.id=p.invoice_id "
         "WHERE p.id=?";
}

core::Result<std::optional<std::string>> invoice_id_by_external_ref(BooksContext& books,
                                                                    std::string_view reference) {
  return sales_record_id_by_reference(books, "SELECT id FROM invoices WHERE external_ref=?",
                                      reference);
}

core::Result<std::optional<std::string>> credit_note_id_by_external_ref(
    BooksContext& books, std::string_view reference) {
  return sales_record_id_by_reference(books, "SELECT id FROM credit_notes WHERE external_ref=?",
                                      reference);
}

// Matches the payment's own external_ref, not that of its invoice.
core::Result<std::optional<std::string>> invoice_payment_id_by_external_ref(
    BooksContext& books, std::string_view reference) {
  return sales_record_id_by_reference(books, "SELECT id FROM invoice_payments WHERE external_ref=?",
                                      reference);
}

}  // namespace tavoro::db
