// Period balances from the period sums: without a filter or split one row per
// account; otherwise each account's combination rows streamed in account order
// and summed per column here, which spares the database a sort of every row by
// account and column.
#include "db/books/reports/account_balances.hpp"

#include <nlohmann/json.hpp>
#include <utility>

#include "core/identifier.hpp"
#include "core/result.hpp"
#include "db/base/named_rows.hpp"
#include "db/books/reports/period_sums.hpp"

namespace tavoro::db {
namespace {

// A filter with no member set counts as no filter. The choice between the per-account and the
// by-dimension source rests on this test, so a new filter member has to be added here, or a read
// narrowed by it alone would go to the per-account source and ignore it.
bool names_any(const DimensionFilter& filter) {
  return filter.branch_id || filter.department_id || filter.project_id;
}

// The check comes before the copy, so an id that does not pass fails the whole report and never
// reaches its output.
core::Result<std::string> account_id_of(std::string_view text) {
  TAVORO_TRY(core::check_identifier(text));
  return std::string(text);
}

// One row per account of the chart, kept when it moved: the few look-ups of
// the account level beat the combinations when no filter or split needs them.
core::Result<std::vector<DimensionalBalance>> unsplit_balances(
    BooksContext& books, const PeriodCut& cut, const std::optional<std::vector<std::string>>& ids) {
  // Shared by both builders below: the sum adds its values first and the id list after it, in the
  // order the two parts take in the statement.
  std::vector<SqlValue> params;
  std::string sql = "SELECT a.id," + account_sum_sql(cut, "a.id", params) + " FROM accounts a";
  if (ids) TAVORO_TRY(where_id_in(sql, params, "a.id", *ids));
  sql += " ORDER BY a.id";
  std::vector<DimensionalBalance> accounts;
  RowCursor rows = TAVORO_TRY(RowCursor::open(books.connection, sql, params));
  for (;;) {
    const bool has_row = TAVORO_TRY(rows.next());
    if (!has_row) break;
    const ColumnRow& row = rows.row();
    const std::int64_t sum = TAVORO_TRY(row.integer(1));
    // Covers accounts without any movement and those whose debits and credits cancel, such as 90
    // and -90.
    if (sum == 0) continue;
    const std::string_view id = TAVORO_TRY(row.text(0));
    std::string account_id = TAVORO_TRY(account_id_of(id));
    // A sum can fit 64 bits and still lie outside the safe range, so it is checked again after the
    // read.
    const core::Amount amount = TAVORO_TRY(core::safe_amount(sum));
    accounts.push_back({std::move(account_id), amount, {}});
  }
  return accounts;
}

// One account's sums while its rows stream past.
struct AccountSums {
  // An owned copy, because it is compared with the ids of later rows, after the cursor has moved
  // on.
  std::string account_id;
  // Running sums are not checked while rows arrive; only finish_account holds them to the safe
  // range.
  std::vector<core::Wide> columns;
  core::Wide outside_columns = 0;  // rows of a dimension that no column lists

  // Must run before an account's first amount is added, since it sizes the columns and clears what
  // the previous account left.
  void start(std::string_view id, std::size_t column_count) {
    account_id.assign(id);
    columns.assign(column_count, 0);
    outside_columns = 0;
  }
};

// Adds the account when some (account, dimension) sum is not zero, as a
// grouped read keeping non-zero groups would list it.
core::Status finish_account(const AccountSums& sums, std::vector<DimensionalBalance>& accounts) {
  // Movement is judged on each sum, not on the total: 400 in one branch and -400 in another total
  // 0, yet the account is kept with both columns.
  bool moved = sums.outside_columns != 0;
  core::Wide total = TAVORO_TRY(core::safe_amount(sums.outside_columns));
  std::vector<core::Amount> columns;
  columns.reserve(sums.columns.size());
  for (const core::Wide sum : sums.columns) {
    const core::Amount amount = TAVORO_TRY(core::safe_amount(sum));
    moved = moved || amount != 0;
    total += amount;
    columns.push_back(amount);
  }
  if (!moved) return {};
  std::string account_id = TAVORO_TRY(account_id_of(sums.account_id));
  // Columns that each pass the check can still add up to more than the safe range, so the total is
  // checked too.
  const core::Amount amount = TAVORO_TRY(core::safe_amount(total));
  accounts.push_back({std::move(account_id), amount, std::move(columns)});
  return {};
}

// Without a split every row counts toward the account's total alone.
core::Result<std::vector<DimensionalBalance>> combination_balances(
    BooksContext& books, const PeriodCut& cut, const DimensionFilter& filter,
    const std::optional<SplitColumns>& split) {
  CombinationScope scope;
  scope.filter = filter;
  if (split) scope.split_by = split->kind();
  std::vector<SqlValue> params;
  const std::string sql = combination_rows_sql(cut, scope, params);
  std::vector<DimensionalBalance> accounts;
  // An empty statement means there is nothing to read, and the answer is an empty list without a
  // query.
  if (sql.empty()) return accounts;
  const std::size_t column_count = split ? split->size() : 0;
  AccountSums sums;
  // Tells the time before the first row from an account in progress, so nothing is finished when
  // no rows come.
  bool open = false;
  RowCursor rows = TAVORO_TRY(RowCursor::open(books.connection, sql, params));
  for (;;) {
    const bool has_row = TAVORO_TRY(rows.next());
    if (!has_row) break;
    const ColumnRow& row = rows.row();
    const std::string_view account_id = TAVORO_TRY(row.text(0));
    // A changed id closes the account before it. This relies on rows arriving grouped by account;
    // an id that came back later would be listed twice.
    if (!open || account_id != sums.account_id) {
      if (open) TAVORO_TRY(finish_account(sums, accounts));
      sums.start(account_id, column_count);
      open = true;
    }
    const std::int64_t amount = TAVORO_TRY(row.integer(2));
    std::optional<std::size_t> column;
    if (split) {
      const std::string_view dimension_id = TAVORO_TRY(row.text(1));
      // An id that no column lists gives no index. Its amount then goes to outside_columns and
      // still counts in the account's total.
      column = split->index_of(dimension_id);
    }
    (column ? sums.columns[*column] : sums.outside_columns) += amount;
  }
  // The last account has no following row to close it.
  if (open) TAVORO_TRY(finish_account(sums, accounts));
  return accounts;
}

}  // namespace

std::string_view daily_dimension_column(DimensionKind kind) {
  // The kind's numeric value is the index, so this order must match the enumerators of
  // DimensionKind.
  constexpr std::string_view kColumns[] = {"d.branch_id", "d.department_id", "d.project_id"};
  return kColumns[static_cast<std::size_t>(kind)];
}

DailyRange daily_range(const LedgerPeriod& period, const DimensionFilter& filter,
                       bool by_dimension) {
  DailyRange range;
  // The end comes first to match ?1 and ?2 in the join below; swapped values would match no day of
  // a longer period.
  range.params = {SqlValue(period.to), SqlValue(period.from)};
  const bool per_account = !by_dimension && !names_any(filter);
  // SQLite keeps the table order of a CROSS JOIN. A plain JOIN would let the planner start from
  // the daily rows and then sort them by account.
  range.from_clause = per_account ? "FROM accounts a CROSS JOIN account_daily d"
                                  : "FROM accounts a CROSS JOIN account_daily_dims d";
  range.from_clause += " ON d.account_id=a.id AND d.date<=?1 AND d.date>=?2";
  if (!per_account) range.from_clause += " AND " + dims_where_clause(filter, "d", range.params);
  return range;
}

core::Result<PeriodBalances> period_balances(BooksContext& books, const LedgerPeriod& period,
                                             const DimensionReportOptions& options,
                                             const std::optional<std::vector<std::string>>& ids) {
  const DimensionFilter filter = options.filter.value_or(DimensionFilter{});
  // Runs before the first read, so a call that mixes ids with a filter or split costs no query.
  TAVORO_TRY(require_ids_alone(ids, options.by_dimension || names_any(filter), "accounts",
                               "a filter or a split"));
  const PeriodCut cut = cut_period(period);
  PeriodBalances balances;
  // Loaded before the check for an empty period, so a split report over no days still has its
  // columns, each without figures.
  if (options.by_dimension) balances.split = TAVORO_TRY(load_split_columns(books, options));
  if (cut.empty()) return balances;
  if (!balances.split && !names_any(filter)) {
    balances.accounts = TAVORO_TRY(unsplit_balances(books, cut, ids));
  } else {
    balances.accounts = TAVORO_TRY(combination_balances(books, cut, filter, balances.split));
  }
  return balances;
}

core::Json serialize_period_balances(const PeriodBalances& balances) {
  // Each dimension is serialized once and reused for every account; the column for lines without a
  // dimension becomes null.
  std::vector<core::Json> dimensions;
  if (balances.split) {
    for (const auto& dimension : balances.split->dimensions()) {
      dimensions.push_back(dimension ? serialize_dimension(*dimension) : core::Json(nullptr));
    }
  }
  core::Json list = core::Json::array();
  for (const DimensionalBalance& balance : balances.accounts) {
    core::Json columns = core::Json::array();
    // Without a split an account has no columns, so the loop never reaches into the empty
    // dimensions list. With one, both follow the same column order.
    for (std::size_t i = 0; i < balance.columns.size(); ++i) {
      columns.push_back(core::Json{{"dimension", dimensions[i]}, {"value", balance.columns[i]}});
    }
    list.push_back(core::Json{{"accountId", balance.account_id},
                              {"signed", balance.signed_amount},
                              {"columns", std::move(columns)}});
  }
  return list;
}

}  // namespace tavoro::db
