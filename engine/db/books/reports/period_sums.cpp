// Period sums over the month-end running balances and the daily tables. Every
// value is a bound parameter; the statement text depends only on the cut's
// shape and the scope's kinds, so the prepared statements are reused.
#include "db/books/reports/period_sums.hpp"

#include <array>
#include <utility>

#include "core/dates.hpp"
#include "core/result.hpp"

namespace tavoro::db {
namespace {

// The first month a stored date can fall in: a month end before it holds
// nothing, so its look-up is left out.
constexpr std::string_view kBeforeEveryMonth = "0100-01";

std::string bind(std::vector<SqlValue>& params, std::string value) {
  params.emplace_back(std::move(value));
  return "?" + std::to_string(params.size());
}

struct Month {
  std::int32_t year = 0;
  std::uint32_t month = 1;

  std::int64_t index() const { return std::int64_t{year} * 12 + month - 1; }
  Month next() const { return month == 12 ? Month{year + 1, 1} : Month{year, month + 1}; }
  Month previous() const { return month == 1 ? Month{year - 1, 12} : Month{year, month - 1}; }
  std::string label() const { return core::format_date({year, month, 1}).substr(0, 7); }
  std::string day(std::uint32_t day) const { return core::format_date({year, month, day}); }
  std::uint32_t last_day() const { return core::days_in_month(year, month); }
};

std::optional<core::CalendarDay> calendar_day(std::string_view text) {
  if (!core::parse_iso_date(text)) return std::nullopt;
  const core::Result<core::CalendarDay> day = core::date_from_text(text);
  if (!day) return std::nullopt;
  return *day;
}

std::string kind_word(DimensionKind kind) {
  return std::string(kDimensionKindWords[static_cast<std::size_t>(kind)]);
}

std::string_view combination_column(DimensionKind kind) {
  constexpr std::string_view kColumns[] = {"branch_id", "department_id", "project_id"};
  return kColumns[static_cast<std::size_t>(kind)];
}

// The running balance at the end of a month (the last row at or before it) of
// the rows of `table` whose key columns equal the outer statement's.
std::string month_end_sql(std::string_view table, std::string_view key_match,
                          const std::string& month) {
  return "coalesce((SELECT m.running FROM " + std::string(table) + " m WHERE " +
         std::string(key_match) + " AND m.month<=" + month + " ORDER BY m.month DESC LIMIT 1),0)";
}

// Both month-end look-ups of a cut's whole months, as one signed expression.
std::string months_sql(const MonthRange& months, std::string_view table, std::string_view key_match,
                       std::vector<SqlValue>& params) {
  std::string sql = month_end_sql(table, key_match, bind(params, months.through));
  if (months.after < kBeforeEveryMonth) return sql;
  return sql + "-" + month_end_sql(table, key_match, bind(params, months.after));
}

std::string dimension_sql(const CombinationScope& scope, std::string_view alias) {
  if (!scope.split_by) return "''";
  return std::string(alias) + "." + std::string(combination_column(*scope.split_by));
}

// The chart's accounts joined to the rows of `table` (alias `alias`) in scope,
// accounts driving the loop so the rows come in account order.
std::string scope_from(const CombinationScope& scope, std::string_view table,
                       std::string_view alias, std::string_view condition,
                       std::vector<SqlValue>& params) {
  std::string sql = " FROM accounts a CROSS JOIN " + std::string(table) + " " + std::string(alias) +
                    " ON " + std::string(alias) + ".account_id=a.id";
  if (!condition.empty()) sql += " AND " + std::string(condition);
  sql += " AND " + dims_where_clause(scope.filter, alias, params, scope.column);
  if (scope.account_id) sql += " WHERE a.id=" + bind(params, *scope.account_id);
  return sql;
}

// The kinds a scope names through its filter, its split column and its
// split, and the last of them.
struct NamedKinds {
  std::size_t count = 0;
  DimensionKind kind = DimensionKind::Branch;
};

NamedKinds named_kinds(const CombinationScope& scope) {
  std::array<bool, 3> named{scope.filter.branch_id.has_value(),
                            scope.filter.department_id.has_value(),
                            scope.filter.project_id.has_value()};
  if (scope.column) named[static_cast<std::size_t>(scope.column->kind)] = true;
  if (scope.split_by) named[static_cast<std::size_t>(*scope.split_by)] = true;
  NamedKinds kinds;
  for (std::size_t kind = 0; kind < named.size(); ++kind) {
    if (!named[kind]) continue;
    ++kinds.count;
    kinds.kind = static_cast<DimensionKind>(kind);
  }
  return kinds;
}

const std::optional<std::string>& filter_id(const DimensionFilter& filter, DimensionKind kind) {
  switch (kind) {
    case DimensionKind::Branch:
      return filter.branch_id;
    case DimensionKind::Department:
      return filter.department_id;
    case DimensionKind::Project:
      break;
  }
  return filter.project_id;
}

// The tag ids of `kind` each account's rows are sought for, as a statement of
// one column: the filter's id (none when a split column names another), else
// the split column's ('' for the unassigned column), else every dimension of
// the kind and ''. A line's tag always names a dimension of its kind, so no
// movement lies outside these.
std::string tag_ids_sql(const CombinationScope& scope, DimensionKind kind,
                        std::vector<SqlValue>& params) {
  std::optional<std::string> column;
  if (scope.column) column = scope.column->dimension_id.value_or("");
  if (const std::optional<std::string>& filtered = filter_id(scope.filter, kind)) {
    const std::string id = bind(params, *filtered);
    if (!column) return "SELECT " + id + " AS id";
    return "SELECT " + id + " AS id WHERE " + id + "=" + bind(params, *column);
  }
  if (column) return "SELECT " + bind(params, *column) + " AS id";
  return "SELECT id FROM dimensions WHERE kind=" + bind(params, kind_word(kind)) +
         " UNION ALL SELECT ''";
}

// The whole months of a scope naming at most one kind: two look-ups per
// account and tag id in scope, in the running balances by tag (by account
// alone when no kind is named), whatever the combinations the other kinds make.
// Lines without a tag of the kind keep no row by tag: the unassigned share ('')
// is the account's balance less that of each tag of the kind.
std::string tag_months_sql(const MonthRange& months, const CombinationScope& scope,
                           const NamedKinds& kinds, std::vector<SqlValue>& params) {
  std::string ids = "SELECT '' AS id";
  std::string signed_sql = months_sql(months, "account_month_end", "m.account_id=a.id", params);
  if (kinds.count == 1) {
    ids = tag_ids_sql(scope, kinds.kind, params);
    const std::string kind = bind(params, kind_word(kinds.kind));
    const std::string by_tag = "m.account_id=a.id AND m.kind=" + kind + " AND m.dimension_id=";
    const std::string every_tag =
        "coalesce((SELECT SUM(" +
        months_sql(months, "account_month_end_tags", by_tag + "x.id", params) +
        ") FROM dimensions x WHERE x.kind=" + kind + "),0)";
    signed_sql = "CASE WHEN t.id='' THEN " + signed_sql + "-" + every_tag + " ELSE " +
                 months_sql(months, "account_month_end_tags", by_tag + "t.id", params) + " END";
  }
  std::string sql = "SELECT a.id AS account_id," + std::string(scope.split_by ? "t.id" : "''") +
                    " AS dimension_id," + signed_sql + " AS signed FROM accounts a CROSS JOIN (" +
                    ids + ") t";
  if (scope.account_id) sql += " WHERE a.id=" + bind(params, *scope.account_id);
  return sql;
}

// The whole months of a scope naming two kinds or more: two look-ups per
// combination in scope that moved in the months.
std::string combination_months_sql(const MonthRange& months, const CombinationScope& scope,
                                   std::vector<SqlValue>& params) {
  // A combination that did not move in the months adds nothing and is left
  // out; one that first moved within them has nothing before them.
  constexpr std::string_view kTable = "account_month_end_dims";
  constexpr std::string_view kMatch =
      "m.account_id=c.account_id AND m.branch_id=c.branch_id AND "
      "m.department_id=c.department_id AND m.project_id=c.project_id";
  const std::string through = bind(params, months.through);
  std::string whole = month_end_sql(kTable, kMatch, through);
  std::string moved = "c.first_month<=" + through;
  if (months.after >= kBeforeEveryMonth) {
    const std::string after = bind(params, months.after);
    whole += "-CASE WHEN c.first_month>" + after + " THEN 0 ELSE " +
             month_end_sql(kTable, kMatch, after) + " END";
    moved += " AND c.last_month>" + after;
  }
  return "SELECT a.id AS account_id," + dimension_sql(scope, "c") + " AS dimension_id," + whole +
         " AS signed" + scope_from(scope, "account_combinations", "c", moved, params);
}

}  // namespace

PeriodCut cut_period(const LedgerPeriod& period) {
  PeriodCut cut;
  if (period.from > period.to) return cut;
  const std::optional<core::CalendarDay> from = calendar_day(period.from);
  const std::optional<core::CalendarDay> to = calendar_day(period.to);
  if (!from || !to) {
    cut.days.push_back({period.from, period.to});
    return cut;
  }
  const Month from_month{from->year, from->month};
  const Month to_month{to->year, to->month};
  const Month first = from->day == 1 ? from_month : from_month.next();
  const Month last = to->day == to_month.last_day() ? to_month : to_month.previous();
  if (first.index() > last.index()) {
    cut.days.push_back({period.from, period.to});
    return cut;
  }
  cut.months = MonthRange{first.previous().label(), last.label()};
  if (from->day != 1) cut.days.push_back({period.from, from_month.day(from_month.last_day())});
  if (to->day != to_month.last_day()) cut.days.push_back({to_month.day(1), period.to});
  return cut;
}

std::string account_sum_sql(const PeriodCut& cut, std::string_view account_id,
                            std::vector<SqlValue>& params) {
  std::string sql = "(0";
  if (cut.months) {
    sql += "+" + months_sql(*cut.months, "account_month_end",
                            "m.account_id=" + std::string(account_id), params);
  }
  for (const DayRange& days : cut.days) {
    const std::string from = bind(params, days.from);
    const std::string to = bind(params, days.to);
    sql += "+coalesce((SELECT SUM(d.signed) FROM account_daily d WHERE d.account_id=" +
           std::string(account_id) + " AND d.date>=" + from + " AND d.date<=" + to + "),0)";
  }
  return sql + ")";
}

std::string combination_rows_sql(const PeriodCut& cut, const CombinationScope& scope,
                                 std::vector<SqlValue>& params) {
  std::vector<std::string> arms;
  if (cut.months) {
    const NamedKinds kinds = named_kinds(scope);
    arms.push_back(kinds.count <= 1 ? tag_months_sql(*cut.months, scope, kinds, params)
                                    : combination_months_sql(*cut.months, scope, params));
  }
  for (const DayRange& days : cut.days) {
    const std::string condition =
        "d.date>=" + bind(params, days.from) + " AND d.date<=" + bind(params, days.to);
    arms.push_back("SELECT a.id AS account_id," + dimension_sql(scope, "d") +
                   " AS dimension_id,d.signed AS signed" +
                   scope_from(scope, "account_daily_dims", "d", condition, params));
  }
  std::string sql;
  for (const std::string& arm : arms) {
    if (!sql.empty()) sql += " UNION ALL ";
    sql += arm;
  }
  return sql.empty() ? sql : sql + " ORDER BY 1";
}

core::Result<core::Amount> stored_sum(BooksContext& books, const std::string& sql,
                                      const std::vector<SqlValue>& params) {
  const SqlValue value = TAVORO_TRY(query_scalar(books.connection, sql, params));
  const auto* number = std::get_if<std::int64_t>(&value);
  if (number == nullptr) return std::unexpected(core::storage_error());
  return core::safe_amount(*number);
}

core::Result<core::Amount> account_movement(BooksContext& books, const PeriodCut& cut,
                                            std::string_view account_id,
                                            const DimensionFilter& filter,
                                            const std::optional<SplitColumn>& column) {
  if (cut.empty()) return core::Amount{0};
  std::vector<SqlValue> params;
  std::string sql;
  if (!column && filter == DimensionFilter{}) {
    params.emplace_back(std::string(account_id));
    sql = "SELECT " + account_sum_sql(cut, "?1", params);
  } else {
    const CombinationScope scope{filter, column, std::nullopt, std::string(account_id)};
    sql = "SELECT coalesce(SUM(s.signed),0) FROM (" + combination_rows_sql(cut, scope, params) +
          ") s";
  }
  return stored_sum(books, sql, params);
}

}  // namespace tavoro::db
