// Dimension filters, split columns and their SQL condition.
#include "db/books/money/dimension_report.hpp"

#include <array>
#include <iterator>
#include <nlohmann/json.hpp>
#include <utility>

#include "core/result.hpp"
#include "db/base/arg_readers.hpp"

namespace tavoro::db {
namespace {

// Indexed both by the numeric value of DimensionKind and by position in `named` below, so all
// three orders must agree; otherwise a filter would test the wrong column.
constexpr std::array<std::string_view, 3> kKindColumns{"branch_id", "department_id", "project_id"};

std::string_view kind_column(DimensionKind kind) {
  return kKindColumns[static_cast<std::size_t>(kind)];
}

// Appends first and counts afterwards, which makes the number 1-based: with one value already in
// `params`, the new one is `?2`.
std::string next_parameter(std::vector<SqlValue>& params, std::string value) {
  params.emplace_back(std::move(value));
  return "?" + std::to_string(params.size());
}

}  // namespace

core::Result<DimensionReportOptions> parse_dimension_report_options(const core::Json& argument) {
  if (argument.is_null()) return DimensionReportOptions{};
  return core::read_checked_record<DimensionReportOptions>(argument);
}

// Only the alias and the fixed column names are joined into the SQL; ids are always bound.
// `params` must already hold the values for the statement's earlier numbered parameters, because
// numbering continues from its size.
std::string dims_where_clause(const DimensionFilter& filter, std::string_view alias,
                              std::vector<SqlValue>& params,
                              const std::optional<SplitColumn>& split) {
  std::string clause;
  const auto add = [&clause](std::string condition) {
    if (!clause.empty()) clause += " AND ";
    clause += condition;
  };
  const std::array<const std::optional<std::string>*, 3> named{
      &filter.branch_id, &filter.department_id, &filter.project_id};
  for (std::size_t kind = 0; kind < named.size(); ++kind) {
    if (!*named[kind]) continue;
    add(std::string(alias) + "." + std::string(kKindColumns[kind]) + "=" +
        next_parameter(params, **named[kind]));
  }
  if (split) {
    // In SQL a null tag never equals anything, so a plain comparison would lose untagged lines.
    // Coalescing to empty text lets the unassigned column, which binds empty text, match both null
    // and empty tags.
    add("coalesce(" + std::string(alias) + "." + std::string(kind_column(split->kind)) +
        ",'')=" + next_parameter(params, split->dimension_id.value_or("")));
  }
  return clause.empty() ? "1=1" : clause;
}

core::Result<std::vector<std::optional<Dimension>>> dimension_columns(BooksContext& books,
                                                                      DimensionKind kind) {
  std::vector<Dimension> listed = TAVORO_TRY(list_dimensions(books, kind, std::nullopt));
  std::vector<std::optional<Dimension>> columns(std::make_move_iterator(listed.begin()),
                                                std::make_move_iterator(listed.end()));
  // Added even when the kind has no dimensions, so the result is never empty and untagged amounts
  // still have a column.
  columns.emplace_back(std::nullopt);
  return columns;
}

}  // namespace tavoro::db
