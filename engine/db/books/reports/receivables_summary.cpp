// The receivables summary. Each invoice's open amount is shared over its
// receivable lines' dimensions (largest remainder), so a filter sees the share
// of its own branch. Customer credit is what the receivable ledger holds
// beyond the open invoices, per customer and dimension combination, so an
// unapplied payment is credit while an opening balance owed is not.
#include "db/books/reports/receivables_summary.hpp"

#include <map>
#include <nlohmann/json.hpp>
#include <set>
#include <string>
#include <utility>
#include <variant>
#include <vector>

#include "core/dates.hpp"
#include "core/ordering.hpp"
#include "core/result.hpp"
#include "db/base/store.hpp"
#include "db/books/reports/ageing.hpp"
#include "db/books/reports/report_inputs.hpp"

namespace tavoro::db {
namespace {

struct CustomerDims {
  std::string contact_id;
  core::Dims dims;
};

// The contact is compared first so that all combinations of one customer sit next to each other in
// the map. add_credit walks those runs and would split a customer's balance under another order.
struct CustomerDimsLess {
  bool operator()(const CustomerDims& a, const CustomerDims& b) const {
    if (a.contact_id != b.contact_id) return a.contact_id < b.contact_id;
    return core::dims_less(a.dims, b.dims);
  }
};

using WorkingBalances = std::map<CustomerDims, core::Amount, CustomerDimsLess>;

struct DueDay {
  std::int64_t count = 0;
  core::Amount amount = 0;
};

struct ColumnFigures {
  core::Amount outstanding = 0;
  core::Amount overdue = 0;
};

// The set counts a customer once however many invoices are open. The map keeps due days in date
// order, as ISO dates sort as text. The columns run parallel to the split's dimensions.
struct Summary {
  core::Amount outstanding = 0;
  core::Amount credit = 0;
  std::set<std::string> customers;
  core::Amount overdue = 0;
  std::int64_t overdue_count = 0;
  core::Amount due_soon = 0;
  std::int64_t due_soon_count = 0;
  std::map<std::string, DueDay> due;
  std::vector<ColumnFigures> columns;
};

// Gathers the figures in a fixed order: open invoices and ledger balances go in first, then
// add_credit runs once, then to_json. Crediting before the ledger is subtracted would turn every
// open invoice into credit. With 100 open on invoices and 70 in the ledger, the difference of 30
// is an unapplied payment; an opening balance of 40 without an invoice gives -40 and no credit.
class SummaryBuilder {
 public:
  SummaryBuilder(const ReceivablesSummaryQuery& query, std::string horizon,
                 const DimensionReportOptions& options, std::optional<SplitColumns> split)
      : as_at_(query.as_at),
        horizon_(std::move(horizon)),
        filter_(options.filter.value_or(DimensionFilter{})),
        split_(std::move(split)) {
    // Reads the member because the parameter has been moved from. Sizing the columns here lets
    // add_to_column index them without growing the vector.
    if (split_) summary_.columns.resize(split_->size());
  }

  const std::optional<SplitColumns>& split() const { return split_; }

  core::Status add_invoice(const OpenInvoice& invoice) {
    if (invoice.outstanding == 0) return {};
    // An invoice due on the report date itself is not yet overdue; it falls under due soon.
    const bool overdue = invoice.due_date < as_at_;
    core::Amount inside = 0;
    const std::vector<core::ProRataShare> shares =
        TAVORO_TRY(core::pro_rata_split(invoice.outstanding, invoice.weights));
    for (const core::ProRataShare& share : shares) {
      // Recorded before the filter is applied, because credit is worked out from the customer's
      // whole balance and filtered afterwards.
      TAVORO_TRY(add_to(working_[{invoice.contact_id, share.dims}], share.amount));
      if (!filter_matches(filter_, share.dims)) continue;
      TAVORO_TRY(add_to(inside, share.amount));
      TAVORO_TRY(add_to_column(share.dims, share.amount, overdue));
    }
    // An invoice with no share inside the filter adds nothing to the customers or the counts. One
    // of 100 split 75 and 25 over two branches counts as one invoice of 25 when filtered to the
    // second.
    if (inside == 0) return {};
    TAVORO_TRY(add_to(summary_.outstanding, inside));
    summary_.customers.insert(invoice.contact_id);
    if (overdue) {
      TAVORO_TRY(add_to(summary_.overdue, inside));
      ++summary_.overdue_count;
    } else if (invoice.due_date <= horizon_) {
      // The horizon day is included: as at 2024-03-01 with 7 days, due dates from 2024-03-01 to
      // 2024-03-08 land here. Later ones count as outstanding only and get no due day.
      TAVORO_TRY(add_to(summary_.due_soon, inside));
      ++summary_.due_soon_count;
      DueDay& day = summary_.due[invoice.due_date];
      ++day.count;
      TAVORO_TRY(add_to(day.amount, inside));
    }
    return {};
  }

  // Takes the receivable ledger's balance of a customer and combination.
  core::Status subtract_ledger(CustomerDims key, core::Amount ledger) {
    // Creates a zero balance for a combination that has no open invoice, so a customer with only a
    // payment is still seen: 0 - (-50) leaves 50.
    core::Amount& working = working_[std::move(key)];
    // The subtraction is done in the wider type and then checked, so a result out of range becomes
    // an error instead of wrapping.
    working = TAVORO_TRY(core::safe_amount(core::Wide{working} - ledger));
    return {};
  }

  // Nets each customer over all combinations first, so a surplus in one branch is reduced by what
  // is owed in another. Only the positive combinations then share the net: balances of 60, 20 and
  // -20 hold 60, split 3 to 1 into 45 and 15.
  core::Status add_credit() {
    auto customer = working_.begin();
    while (customer != working_.end()) {
      auto end = customer;
      core::Amount held = 0;
      std::vector<core::ProRataPart> parts;
      for (; end != working_.end() && end->first.contact_id == customer->first.contact_id; ++end) {
        TAVORO_TRY(add_to(held, end->second));
        if (end->second > 0) parts.push_back({end->second, end->first.dims});
      }
      // A positive net needs at least one positive balance, so the parts are not empty here. A net
      // of zero or less means the customer holds no credit.
      if (held > 0) TAVORO_TRY(add_credit_shares(held, parts));
      // The inner loop has moved at least one step, since the first row matches itself, so the
      // walk comes to an end.
      customer = end;
    }
    return {};
  }

  core::Json to_json() const {
    core::Json due = core::Json::array();
    for (const auto& [date, day] : summary_.due) {
      due.push_back(core::Json{{"date", date}, {"count", day.count}, {"amount", day.amount}});
    }
    core::Json columns = core::Json::array();
    // Without a split, byDimension is an empty array rather than null or missing.
    if (split_) {
      for (std::size_t i = 0; i < split_->size(); ++i) {
        const ColumnFigures& figures = summary_.columns[i];
        columns.push_back(dimension_column_json(
            split_->dimensions()[i],
            core::Json{{"outstanding", figures.outstanding}, {"overdue", figures.overdue}}));
      }
    }
    core::Json json = core::Json::object();
    json["asAt"] = as_at_;
    json["outstanding"] = summary_.outstanding;
    json["credit"] = summary_.credit;
    json["customers"] = summary_.customers.size();
    json["overdue"] = summary_.overdue;
    json["overdueCount"] = summary_.overdue_count;
    json["dueSoon"] = summary_.due_soon;
    json["dueSoonCount"] = summary_.due_soon_count;
    json["due"] = std::move(due);
    json["byDimension"] = std::move(columns);
    return json;
  }

 private:
  core::Status add_to_column(const core::Dims& dims, core::Amount amount, bool overdue) {
    if (!split_) return {};
    const std::optional<std::size_t> column = split_->index_of(dims);
    // A share that belongs to no column is left out, so the columns can add up to less than the
    // outstanding total.
    if (!column) return {};
    ColumnFigures& figures = summary_.columns[*column];
    TAVORO_TRY(add_to(figures.outstanding, amount));
    if (overdue) TAVORO_TRY(add_to(figures.overdue, amount));
    return {};
  }

  core::Status add_credit_shares(core::Amount held, const std::vector<core::ProRataPart>& parts) {
    // The split comes before the filter, so each branch sees only its own part of the customer's
    // credit.
    const std::vector<core::ProRataShare> shares = TAVORO_TRY(core::pro_rata_split(held, parts));
    for (const core::ProRataShare& share : shares) {
      if (filter_matches(filter_, share.dims)) TAVORO_TRY(add_to(summary_.credit, share.amount));
    }
    return {};
  }

  std::string as_at_;
  std::string horizon_;
  DimensionFilter filter_;
  std::optional<SplitColumns> split_;
  // Open invoice shares less the ledger balance, per customer and combination: positive leans to
  // credit, negative to debt without an open invoice.
  WorkingBalances working_;
  Summary summary_;
};

// The receivable ledger by customer and combination as at the date. When the
// journal holds nothing dated after it (the usual case of a summary as at
// today) every line counts, so the lines are summed without reading each one's
// entry for its date: about half of the read on a book of 20,000 invoices.
constexpr std::string_view kReceivableLedgerSql =
    "SELECT l.contact_id,l.branch_id,l.department_id,l.project_id,SUM(l.amount) AS signed "
    "FROM entry_lines l JOIN entries e ON e.id=l.entry_id JOIN accounts a ON a.id=l.account_id "
    "WHERE a.role='receivables' AND l.contact_id IS NOT NULL AND e.date<=?1 "
    "GROUP BY l.contact_id,l.branch_id,l.department_id,l.project_id";
// CROSS JOIN makes SQLite read the accounts first and then their lines. The entry date is not
// tested, so this gives the right balance only when no entry is dated after the report date.
constexpr std::string_view kWholeReceivableLedgerSql =
    "SELECT l.contact_id,l.branch_id,l.department_id,l.project_id,SUM(l.amount) AS signed "
    "FROM accounts a CROSS JOIN entry_lines l ON l.account_id=a.id "
    "WHERE a.role='receivables' AND l.contact_id IS NOT NULL "
    "GROUP BY l.contact_id,l.branch_id,l.department_id,l.project_id";

core::Status subtract_receivable_ledger(BooksContext& books, std::string_view as_at,
                                        SummaryBuilder& builder) {
  // Asks only whether a later entry exists, so LIMIT 1 ends the search at the first one. The query
  // selects the constant 1, so an empty value can only mean that no row was found.
  const SqlValue later = TAVORO_TRY(query_scalar(
      books.connection, "SELECT 1 FROM entries WHERE date>?1 LIMIT 1", {std::string(as_at)}));
  const bool whole_journal = std::holds_alternative<std::monostate>(later);
  const auto subtract = [&builder](RowMap&& row) -> core::Result<RowFlow> {
    const std::string_view contact_id = TAVORO_TRY(row_str(row, "contact_id"));
    core::Dims dims = TAVORO_TRY(row_dims(row));
    // The contact id is a view, so it is copied into the key, which outlives the row.
    CustomerDims key{std::string(contact_id), std::move(dims)};
    const std::int64_t signed_sum = TAVORO_TRY(row_int(row, "signed"));
    const core::Amount ledger = TAVORO_TRY(core::safe_amount(signed_sum));
    TAVORO_TRY(builder.subtract_ledger(std::move(key), ledger));
    return RowFlow::Continue;
  };
  if (whole_journal) {
    return query_each_row(books.connection, kWholeReceivableLedgerSql, {}, subtract);
  }
  return query_each_row(books.connection, kReceivableLedgerSql, {std::string(as_at)}, subtract);
}

}  // namespace

core::Result<core::Json> receivables_summary(BooksContext& books,
                                             const ReceivablesSummaryQuery& query,
                                             const DimensionReportOptions& options) {
  if (query.due_within_days > kMaxDueWithinDays) {
    return std::unexpected(core::invalid_input("Choose a due horizon from 0 to 366 days"));
  }
  // The date itself is valid, so the only failure left is leaving the calendar.
  core::Result<std::string> horizon = core::add_days(query.as_at, query.due_within_days);
  if (!horizon) {
    return std::unexpected(core::invalid_input("Date is outside the supported range"));
  }
  // Loaded before the builder is made, because the builder sizes its columns from it.
  std::optional<SplitColumns> split = TAVORO_TRY(load_split_columns(books, options));
  SummaryBuilder builder(query, std::move(*horizon), options, std::move(split));
  // The invoices and the ledger must use the same date. A payment counted on one side alone would
  // show up as false credit or hide real credit.
  const std::vector<OpenInvoice> invoices = TAVORO_TRY(open_invoices_as_at(books, query.as_at));
  for (const OpenInvoice& invoice : invoices) {
    TAVORO_TRY(builder.add_invoice(invoice));
  }
  TAVORO_TRY(subtract_receivable_ledger(books, query.as_at, builder));
  // Runs after both sides are in, as it reads the net balances.
  TAVORO_TRY(builder.add_credit());
  return builder.to_json();
}

}  // namespace tavoro::db
