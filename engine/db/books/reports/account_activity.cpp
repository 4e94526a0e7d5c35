// Account activity: the opening balance from the period sums (from the lines
// when a contact narrows it, since the stored totals carry no contact), then the
// period's lines, summed by one statement and paged by another whose running
// sum is taken over every line before the page is cut.
#include "db/books/reports/account_activity.hpp"

#include <nlohmann/json.hpp>
#include <utility>
#include <vector>

#include "core/dates.hpp"
#include "core/money.hpp"
#include "core/result.hpp"
#include "db/base/store.hpp"
#include "db/books/chart/account.hpp"
#include "db/books/reports/period_sums.hpp"
#include "db/books/reports/report_inputs.hpp"

namespace tavoro::db {
namespace {

// One query drives the totals, the opening balance and the page, so all three see the same lines.
// Only split changes between the total and the dimension columns.
struct ActivityQuery {
  std::string account_id;
  std::optional<std::string> contact_id;
  std::string from;
  std::string to;
  std::uint32_t limit = kDefaultActivityLines;
  std::uint32_t offset = 0;
  DimensionFilter filter;
  std::optional<SplitColumn> split;
};

std::unexpected<core::EngineError> activity_refused(std::string_view message) {
  return std::unexpected(core::invalid_input(message));
}

core::Result<core::Amount> opening_balance(BooksContext& books, const ActivityQuery& query) {
  if (!query.contact_id) {
    // Dates are compared as text. A period that starts at the earliest report date has nothing
    // before it, and no day before is looked up.
    if (query.from <= kEarliestReportDate) return core::Amount{0};
    // The opening stops the day before the period starts, so no day is counted twice: from
    // 2024-03-01 it runs up to 2024-02-29.
    const std::string before = TAVORO_TRY(core::day_before(query.from));
    const PeriodCut cut = cut_period({std::string(kEarliestReportDate), before});
    return account_movement(books, cut, query.account_id, query.filter, query.split);
  }
  std::vector<SqlValue> params{SqlValue(query.account_id), SqlValue(query.from)};
  // The contact must be added before dims_where_clause is called, since the statement names it as
  // ?3 and the clause may add parameters of its own after it.
  params.emplace_back(*query.contact_id);
  const std::string where = dims_where_clause(query.filter, "l", params, query.split);
  return stored_sum(books,
                    "SELECT coalesce(SUM(l.amount),0) FROM entry_lines l "
                    "JOIN entries e ON e.id=l.entry_id "
                    "WHERE l.account_id=?1 AND e.date<?2 AND l.contact_id=?3 AND " +
                        where,
                    params);
}

// The period's lines of the query: FROM and WHERE, with their parameters.
std::string period_lines(const ActivityQuery& query, std::vector<SqlValue>& params) {
  // Replaces whatever params held. The first three positions are fixed by the text below, and
  // later parameters take their number from the size of the list.
  params = {SqlValue(query.account_id), SqlValue(query.from), SqlValue(query.to)};
  std::string sql =
      " FROM entry_lines l JOIN entries e ON e.id=l.entry_id "
      "WHERE l.account_id=?1 AND e.date>=?2 AND e.date<=?3 AND " +
      dims_where_clause(query.filter, "l", params, query.split);
  if (query.contact_id) {
    // The dimension clause has added its parameters by now, so the contact's number is only known
    // after the push.
    params.emplace_back(*query.contact_id);
    sql += " AND l.contact_id=?" + std::to_string(params.size());
  }
  return sql;
}

// Credit is held as a positive size, so net is debit minus credit: lines of 500 and -200 give
// debit 500, credit 200 and net 300.
struct ActivitySummary {
  std::int64_t count = 0;
  core::Amount net = 0;
  core::Amount debit = 0;
  core::Amount credit = 0;
};

core::Result<ActivitySummary> summarise(BooksContext& books, const ActivityQuery& query) {
  std::vector<SqlValue> params;
  const std::string lines = period_lines(query, params);
  // A SUM over no lines is null, hence the coalesce to 0. An aggregate without grouping yields a
  // row even for an empty period, so a missing row below is treated as a storage error.
  const std::optional<RowMap> row = TAVORO_TRY(
      query_first_row(books.connection,
                      "SELECT COUNT(*) AS count,coalesce(SUM(l.amount),0) AS net,"
                      "coalesce(SUM(CASE WHEN l.amount>0 THEN l.amount END),0) AS debit,"
                      "coalesce(-SUM(CASE WHEN l.amount<0 THEN l.amount END),0) AS credit" +
                          lines,
                      params));
  if (!row) return std::unexpected(core::storage_error());
  ActivitySummary summary;
  summary.count = TAVORO_TRY(row_int(*row, "count"));
  const std::int64_t net = TAVORO_TRY(row_int(*row, "net"));
  summary.net = TAVORO_TRY(core::safe_amount(net));
  const std::int64_t debit = TAVORO_TRY(row_int(*row, "debit"));
  summary.debit = TAVORO_TRY(core::safe_amount(debit));
  const std::int64_t credit = TAVORO_TRY(row_int(*row, "credit"));
  summary.credit = TAVORO_TRY(core::safe_amount(credit));
  return summary;
}

// The row's running sum starts from zero at the period's first line, and the opening is added
// here. With an opening of 1'000 and lines of 500 and -200 the balances are 1'500 and 1'300.
core::Result<core::Json> activity_row(const RowMap& row, core::Amount opening) {
  core::Dims dims = TAVORO_TRY(row_dims(row));
  const std::int64_t running_sum = TAVORO_TRY(row_int(row, "running"));
  const core::Amount running = TAVORO_TRY(core::safe_amount(running_sum));
  core::Json json = core::Json::object();
  json["entryId"] = TAVORO_TRY(row_str(row, "entry_id"));
  json["lineNo"] = TAVORO_TRY(row_int(row, "line_no"));
  json["date"] = TAVORO_TRY(row_str(row, "date"));
  json["memo"] = TAVORO_TRY(row_str(row, "memo"));
  const std::optional<std::string> contact = TAVORO_TRY(row_text(row, "contact_id"));
  json["contactId"] = contact ? core::Json(*contact) : core::Json(nullptr);
  json["dims"] = core::serialize_dims(dims);
  const std::int64_t amount = TAVORO_TRY(row_int(row, "amount"));
  json["amount"] = TAVORO_TRY(core::safe_amount(amount));
  json["runningBalance"] = TAVORO_TRY(core::add_amounts(opening, running));
  return json;
}

core::Result<core::Json> page_rows(BooksContext& books, const ActivityQuery& query,
                                   core::Amount opening) {
  std::vector<SqlValue> params;
  const std::string lines = period_lines(query, params);
  // Limit and offset are added after period_lines has finished, so the numbers it gave out stay
  // valid; each placeholder is read off the size right after its push.
  params.emplace_back(std::int64_t{query.limit});
  const std::string limit = "?" + std::to_string(params.size());
  params.emplace_back(std::int64_t{query.offset});
  const std::string offset = "?" + std::to_string(params.size());
  core::Json rows = core::Json::array();
  const auto add = [&rows, opening](RowMap&& row) -> core::Result<RowFlow> {
    core::Json line = TAVORO_TRY(activity_row(row, opening));
    rows.push_back(std::move(line));
    return RowFlow::Continue;
  };
  // The window and the page must sort alike, or the running sums would not follow the lines shown.
  // Entry sequence and line number settle the order within a day, so pages join up without gaps or
  // repeats. A line without a memo shows its entry's.
  TAVORO_TRY(query_each_row(
      books.connection,
      "SELECT e.id AS entry_id,l.line_no,e.date,coalesce(l.memo,e.memo) AS memo,l.contact_id,"
      "l.branch_id,l.department_id,l.project_id,l.amount,"
      "SUM(l.amount) OVER (ORDER BY e.date,e.seq,l.line_no ROWS UNBOUNDED PRECEDING) AS running" +
          lines + " ORDER BY e.date,e.seq,l.line_no LIMIT " + limit + " OFFSET " + offset,
      params, add));
  return rows;
}

core::Result<core::Json> account_activity(BooksContext& books, const ActivityQuery& query) {
  const core::Amount opening = TAVORO_TRY(opening_balance(books, query));
  const ActivitySummary summary = TAVORO_TRY(summarise(books, query));
  core::Json json = core::Json::object();
  json["opening"] = opening;
  // Closing comes from the whole period's net, not from the rows, so every page reports the same
  // balance and an offset past the end still gives full totals.
  json["closing"] = TAVORO_TRY(core::add_amounts(opening, summary.net));
  json["debit"] = summary.debit;
  json["credit"] = summary.credit;
  json["count"] = summary.count;
  json["rows"] = TAVORO_TRY(page_rows(books, query, opening));
  return json;
}

}  // namespace

core::Result<core::Json> account_activity_report(BooksContext& books,
                                                 const AccountActivityInput& input,
                                                 const DimensionReportOptions& options) {
  // Called only for its refusals; the account itself is not used. It stays ahead of the limit and
  // date checks to keep the order of errors.
  TAVORO_TRY(get_active_account(books, input.account_id));
  // A missing limit passes as 0 and becomes the default of 100 below. An explicit 0 passes too and
  // gives totals with no rows.
  if (input.limit.value_or(0) > kMaxActivityLines) {
    return activity_refused("Show at most 1,000 account lines at a time");
  }
  ActivityQuery query{.account_id = input.account_id,
                      .contact_id = input.contact_id,
                      .from = input.from.value_or(std::string(kEarliestReportDate)),
                      .to = input.to,
                      .limit = input.limit.value_or(kDefaultActivityLines),
                      .offset = input.offset.value_or(0),
                      .filter = options.filter.value_or(DimensionFilter{}),
                      .split = std::nullopt};
  // Equal dates are allowed and make a period of one day.
  if (query.from > query.to)
    return activity_refused("The report end must be on or after its start");
  // Computed while split is still empty, so the total covers all lines the filter lets through.
  core::Json total = TAVORO_TRY(account_activity(books, query));
  core::Json columns = core::Json::array();
  if (options.by_dimension) {
    const auto dimensions = TAVORO_TRY(dimension_columns(books, *options.by_dimension));
    for (const std::optional<Dimension>& dimension : dimensions) {
      // A column without a dimension is passed on as a split with no id.
      query.split = SplitColumn{*options.by_dimension,
                                dimension ? std::optional(dimension->id) : std::nullopt};
      // Each column is a full run with its own opening, totals and running balance. Limit and
      // offset apply to its own lines, so the same page of two columns can hold different entries.
      core::Json activity = TAVORO_TRY(account_activity(books, query));
      columns.push_back(dimension_column_json(dimension, std::move(activity)));
    }
  }
  return dimension_report_json(std::move(total), std::move(columns));
}

}  // namespace tavoro::db
