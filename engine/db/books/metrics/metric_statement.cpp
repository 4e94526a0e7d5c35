// The statement-suggestion query over statement_lines with status 'new'.
#include "db/books/metrics/metric_statement.hpp"

#include <algorithm>

#include "core/result.hpp"
#include "db/ai/ai.hpp"

namespace tavoro::db {
namespace {

constexpr std::string_view kNoAllocations =
    "Pending statements have no posted dimensions or contact allocations. Read statement_lines "
    "separately.";
constexpr std::string_view kNoSuggestion = "This measure has no statement suggestion.";

// These positions follow the SELECT list in sum_statement_suggestions, so a column moved there
// must be moved here too.
constexpr int kAmountColumn = 0;
constexpr int kDateColumn = 1;
constexpr int kMoneyAccountColumn = 2;
constexpr int kCategoryColumn = 3;
constexpr std::size_t kStatementMonthChars = 7;

// Runs before any SQL is built, so a request that statement lines cannot answer gets a refusal
// instead of an empty result. An account filter is let through, as statement_conditions can apply
// it.
core::Status check_suggestions_apply(const MetricSelection& selection) {
  const ListQuery& filter = selection.query.filter;
  const std::string_view family = selection.family.method;
  const bool family_ok = family == kMoneyFamily || family == kLedgerFamily;
  const bool no_tags = !filter.branch_id && !filter.department_id && !filter.project_id;
  // With no groupings at all this holds, and the lines then sum into a single group.
  const bool groupings_ok = std::ranges::all_of(selection.query.group_by, statement_lines_carry);
  if (!family_ok || !no_tags || !filter.contact_ids.empty() || !groupings_ok) {
    return std::unexpected(core::out_of_coverage(kNoAllocations));
  }
  if (selection.measure.statement == StatementFlow::None) {
    return std::unexpected(core::out_of_coverage(kNoSuggestion));
  }
  return {};
}

SqlWhere statement_conditions(const MetricSelection& selection) {
  SqlWhere where;
  where.add("s.status='new'");
  where.add_period("s.date", selection.period);
  // Both sign tests are strict, so a zero amount is left out for either direction. Any other flow
  // adds no sign test and keeps both signs.
  if (selection.measure.statement == StatementFlow::MoneyOut) where.add("s.amount<0");
  if (selection.measure.statement == StatementFlow::MoneyIn) where.add("s.amount>0");
  where.add_bounds("s.amount", selection);
  const std::vector<std::string>& ids = selection.query.filter.account_ids;
  // A line matches by its own money account or by the account suggested for it. Where nothing is
  // suggested the column is NULL and its IN test is not true, so only the money account can match.
  if (!ids.empty()) {
    const std::string placeholders = in_placeholders(ids.size());
    where.add("(s.money_account_id IN " + placeholders + " OR s.suggested_account_id IN " +
              placeholders + ")");
    // The placeholder list stands twice in the condition, so the ids are bound twice: a and b go
    // in as a, b, a, b. This must stay after the period and bounds, whose placeholders come
    // earlier in the text.
    for (int pass = 0; pass < 2; ++pass) {
      for (const std::string& id : ids) where.params().emplace_back(id);
    }
  }
  return where;
}

core::Result<std::string> statement_group_value(const ColumnRow& row, MetricDimension dimension) {
  switch (dimension) {
    case MetricDimension::Account: {
      const std::string_view account_id = TAVORO_TRY(row.text(kMoneyAccountColumn));
      return std::string(account_id);
    }
    // The query puts kUncategorised in place of a missing suggestion, so those lines share one
    // group.
    case MetricDimension::Category: {
      const std::string_view category = TAVORO_TRY(row.text(kCategoryColumn));
      return std::string(category);
    }
    case MetricDimension::Day: {
      const std::string_view date = TAVORO_TRY(row.text(kDateColumn));
      return std::string(date);
    }
    case MetricDimension::Month: {
      const std::string_view date = TAVORO_TRY(row.text(kDateColumn));
      return std::string(date.substr(0, kStatementMonthChars));
    }
    default:
      // The other groupings are refused before the query runs.
      return std::unexpected(
          core::internal_error("A statement grouped by an unchecked dimension."));
  }
}

}  // namespace

core::Result<MetricGroups> sum_statement_suggestions(BooksContext& books,
                                                     const MetricSelection& selection) {
  // Permission comes first, so a caller without it gets that error whatever else is wrong with the
  // selection.
  TAVORO_TRY(ai_require_permission(books, "money.view"));
  TAVORO_TRY(check_suggestions_apply(selection));
  const SqlWhere where = statement_conditions(selection);
  const std::string sql =
      "SELECT s.amount,s.date,s.money_account_id,COALESCE(s.suggested_account_id,'" +
      std::string(kUncategorised) + "') AS category FROM statement_lines s" + where.clause() +
      " ORDER BY s.date,s.id";
  // Money going out counts positive for the measures that read it so.
  const bool negate = selection.measure.statement == StatementFlow::MoneyOut;
  MetricGroups groups;
  const ColumnRowHandler fold = [&](const ColumnRow& row) -> core::Result<RowFlow> {
    const std::int64_t stored = TAVORO_TRY(row.integer(kAmountColumn));
    const core::Amount amount = TAVORO_TRY(core::safe_amount(stored));
    MetricKey key;
    // Key parts follow the order of group_by. Grouped by month and then category, a line of
    // 2026-04-15 without a suggestion has the key "2026-04", "Uncategorised".
    for (const MetricDimension dimension : selection.query.group_by) {
      std::string value = TAVORO_TRY(statement_group_value(row, dimension));
      key.push_back(std::move(value));
    }
    // For a MoneyOut measure a stored -1500 is added as 1500. The query has already dropped the
    // other sign there, so each amount added is positive.
    TAVORO_TRY(add_to_group(groups, std::move(key), negate ? -amount : amount));
    return RowFlow::Continue;
  };
  TAVORO_TRY(query_each_column_row(books.connection, sql, where.params(), fold));
  return groups;
}

}  // namespace tavoro::db
