// The figures come from the journal and the invoice, payment and quote rows,
// never from a document's status: an invoice counts by its entry, a payment by
// its money lines.
#include "db/sales/invoices/sales_summary.hpp"

#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "core/arg_record.hpp"
#include "core/result.hpp"
#include "core/sale_line.hpp"
#include "db/base/query_records.hpp"
#include "db/base/store.hpp"
#include "db/books/money/dimension_report.hpp"
#include "db/books/reports/report_inputs.hpp"
#include "db/sales/invoices/invoice_record.hpp"
#include "db/sales_links/sales_links.hpp"

namespace tavoro::db {
namespace {

// Decides how open quotes are counted: without a named dimension one SQL sum is enough, otherwise
// the lines of each quote have to be read.
bool filter_names_any(const DimensionFilter& filter) {
  return filter.branch_id || filter.department_id || filter.project_id;
}

// The period's invoices net of the credits given by its end, each shared over
// its receivable lines' dimensions.
core::Result<core::Amount> invoiced_in(BooksContext& books, const SalesSummaryQuery& period,
                                       const DimensionFilter& filter) {
  // The balances are taken at the end of the period and include earlier invoices, which the check
  // on issue_date then drops. Dates written YYYY-MM-DD compare correctly as text.
  const std::vector<OpenInvoice> invoices = TAVORO_TRY(open_invoices_as_at(books, period.to));
  core::Amount invoiced = 0;
  for (const OpenInvoice& invoice : invoices) {
    if (invoice.issue_date < period.from) continue;
    // The split is made over all dimensions before the filter is applied, so reports for different
    // branches draw on the same shares. An invoice with 2,000 on A and 1,160 on B, and no credits,
    // adds 1,160 under a filter on B.
    const std::vector<core::ProRataShare> shares =
        TAVORO_TRY(core::pro_rata_split(invoice.net, invoice.weights));
    for (const core::ProRataShare& share : shares) {
      if (filter_matches(filter, share.dims)) TAVORO_TRY(add_to(invoiced, share.amount));
    }
  }
  return invoiced;
}

// The money lines of invoice payments and of their reversals dated in the
// period, so a payment reversed within it adds nothing. A payment whose claim
// lost never happened; one reversed by a conflict entry was undone by sync.
constexpr std::string_view kCollectedSql =
    "SELECT COALESCE(SUM(l.amount),0) AS collected FROM entries e "
    "JOIN entry_lines l ON l.entry_id=e.id JOIN accounts a ON a.id=l.account_id "
    "WHERE e.date>=?1 AND e.date<=?2 AND a.role IN ('cash','bank','mobileMoney') "
    "AND (EXISTS(SELECT 1 FROM invoice_payments p WHERE p.entry_id=e.id) "
    "OR EXISTS(SELECT 1 FROM invoice_payments p WHERE p.reversal_entry_id=e.id)) "
    "AND NOT EXISTS(SELECT 1 FROM claim_losses cl WHERE cl.claim_id=e.claim_id) "
    "AND NOT EXISTS(SELECT 1 FROM entries u WHERE u.reverses_id=e.id AND u.source='conflict') "
    "AND ";

core::Result<core::Amount> collected_in(BooksContext& books, const SalesSummaryQuery& period,
                                        const DimensionFilter& filter) {
  // The two dates must come first, since the SQL refers to them as ?1 and ?2. The SQL text ends in
  // AND, so the clause appended to it has to be a complete condition even when the filter names
  // nothing.
  std::vector<SqlValue> params{period.from, period.to};
  const std::string sql = std::string(kCollectedSql) + dims_where_clause(filter, "l", params);
  const SqlValue sum = TAVORO_TRY(query_scalar(books.connection, sql, params));
  // A period without payments gives the integer 0 through COALESCE, so any other type of value is
  // treated as a storage error.
  const auto* whole = std::get_if<std::int64_t>(&sum);
  if (whole == nullptr) return std::unexpected(core::storage_error());
  return core::safe_amount(*whole);
}

struct OpenQuotes {
  std::int64_t count = 0;
  core::Amount value = 0;
};

// Both ends are inclusive: a quote issued on the given day counts, and so does one that expires on
// it. ?1 stands for that day in both places, so one parameter is bound.
constexpr std::string_view kOpenQuotesWhere =
    " FROM quotes WHERE status IN ('draft','sent') AND invoice_id IS NULL AND issue_date<=?1 "
    "AND expiry_date>=?1";

// The column text goes into the SQL as it stands, so it should be a literal, as in both calls
// below.
std::string open_quotes_sql(std::string_view columns) {
  std::string sql = "SELECT ";
  sql += columns;
  sql += kOpenQuotesWhere;
  return sql;
}

// A line's kinds that it leaves unset are the quote's.
core::Dims line_dims(const core::Dims& line, const core::Dims& quote) {
  // Each kind is settled separately: a line that names just a project, on a quote for branch A,
  // counts under both that project and branch A.
  return core::Dims{.branch = line.branch ? line.branch : quote.branch,
                    .department = line.department ? line.department : quote.department,
                    .project = line.project ? line.project : quote.project};
}

// The share of one quote inside the filter: its lines there, priced with VAT;
// none when no line is.
core::Result<std::optional<core::Amount>> quote_share(const RowMap& row,
                                                      const DimensionFilter& filter) {
  const std::string_view lines_text = TAVORO_TRY(row_str(row, "lines_json"));
  const std::vector<InvoiceLineInput> lines = TAVORO_TRY(read_invoice_lines(lines_text));
  const core::Dims quote = TAVORO_TRY(row_dims(row));
  // An empty share means that no line matched, which differs from matching lines worth 0: those
  // still count as an open quote.
  std::optional<core::Amount> share;
  for (const InvoiceLineInput& line : lines) {
    if (!filter_matches(filter, line_dims(line.dims, quote))) continue;
    // The quote's stored total covers all its lines, so the matching ones have to be priced again
    // here.
    const core::SaleLineAmounts priced =
        TAVORO_TRY(core::compute_sale_line(classed_sale_line(line).pricing));
    // The first matching line starts the sum at 0; later ones put the running sum back and add to
    // it.
    core::Amount& sum = share.emplace(share.value_or(0));
    TAVORO_TRY(add_to(sum, priced.net));
    TAVORO_TRY(add_to(sum, priced.vat));
  }
  return share;
}

core::Result<OpenQuotes> open_quotes_at(BooksContext& books, std::string_view to,
                                        const DimensionFilter& filter) {
  OpenQuotes open;
  if (!filter_names_any(filter)) {
    const std::optional<RowMap> row = TAVORO_TRY(query_first_row(
        books.connection, open_quotes_sql("COUNT(*) AS n,COALESCE(SUM(total),0) AS value"),
        {std::string(to)}));
    // An aggregate query returns a row even when no quote matches, so a missing row is an error
    // and not a count of zero.
    if (!row) return std::unexpected(core::storage_error());
    open.count = TAVORO_TRY(row_int(*row, "n"));
    const std::int64_t value = TAVORO_TRY(row_int(*row, "value"));
    open.value = TAVORO_TRY(core::safe_amount(value));
    return open;
  }
  // A quote counts once however many of its lines match. With untaxed lines of 1,000 on A and 500
  // on B, a filter on B adds 1 to the count and 500 to the value.
  TAVORO_TRY(query_each_row(
      books.connection, open_quotes_sql("lines_json,branch_id,department_id,project_id"),
      {std::string(to)}, [&](RowMap&& row) -> core::Result<RowFlow> {
        const std::optional<core::Amount> share = TAVORO_TRY(quote_share(row, filter));
        if (share) {
          ++open.count;
          TAVORO_TRY(add_to(open.value, *share));
        }
        return RowFlow::Continue;
      }));
  return open;
}

// Reads the period and then the options, and works out the three figures under the same filter.
// Any failure ends the command, so there is no partial summary.
core::Result<core::Json> sales_summary_command(BooksContext& books, std::string_view,
                                               std::span<const core::Json> args) {
  const SalesSummaryQuery period =
      TAVORO_TRY(core::read_checked_record<SalesSummaryQuery>(argument_at(args, 0)));
  const DimensionReportOptions options =
      TAVORO_TRY(parse_dimension_report_options(argument_at(args, 1)));
  // A period of a single day is allowed; just an end before the start is refused.
  if (period.to < period.from) {
    return std::unexpected(core::invalid_input("Choose an end date on or after the start date"));
  }
  const DimensionFilter filter = options.filter.value_or(DimensionFilter{});
  const core::Amount invoiced = TAVORO_TRY(invoiced_in(books, period, filter));
  const core::Amount collected = TAVORO_TRY(collected_in(books, period, filter));
  // Open quotes are a position at the end date, so the start of the period has no effect on them.
  const OpenQuotes quotes = TAVORO_TRY(open_quotes_at(books, period.to, filter));
  core::Json summary = core::Json::object();
  summary["invoiced"] = invoiced;
  summary["collected"] = collected;
  summary["quotesOpen"] = quotes.count;
  summary["quotesOpenValue"] = quotes.value;
  return summary;
}

}  // namespace

BindingTable sales_summary_bindings() {
  // Static storage keeps the table in place after the function returns.
  static constexpr MethodBinding kBindings[] = {{"salesSummary", sales_summary_command}};
  return kBindings;
}

}  // namespace tavoro::db
