// Dimension filters, split columns and their SQL condition.
#include "db/books/money/dimension_report.hpp"

#include <array>
#include <nlohmann/json.hpp>
#include <utility>

#include "core/compiler_warnings.hpp"
#include "core/enum_words.hpp"
#include "core/result.hpp"
#include "db/base/arg_readers.hpp"

namespace tavoro::db {
namespace {

constexpr std::array<std::string_view, 3> kKindColumns{"branch_id", "department_id", "project_id"};

std::string_view kind_column(DimensionKind kind) {
  return kKindColumns[static_cast<std::size_t>(kind)];
}

std::string_view kind_word(DimensionKind kind) {
  return kDimensionKindWords[static_cast<std::size_t>(kind)];
}

std::string next_parameter(std::vector<SqlValue>& params, std::string value) {
  params.emplace_back(std::move(value));
  TAVORO_GCC_FALSE_RESTRICT_BEGIN
  return "?" + std::to_string(params.size());
  TAVORO_GCC_FALSE_RESTRICT_END
}

core::Result<Dimension> read_dimension_row(const RowMap& row) {
  const std::string_view kind_word = TAVORO_TRY(row_str(row, "kind"));
  const std::optional<DimensionKind> kind =
      core::parse_enum_word<DimensionKind>(kDimensionKindWords, kind_word);
  if (!kind) return std::unexpected(core::storage_error());
  Dimension dimension;
  dimension.kind = *kind;
  dimension.id = TAVORO_TRY(row_str(row, "id"));
  dimension.code = TAVORO_TRY(row_str(row, "code"));
  dimension.name = TAVORO_TRY(row_str(row, "name"));
  const std::int64_t archived = TAVORO_TRY(row_int(row, "archived"));
  dimension.archived = archived != 0;
  const std::int64_t is_default = TAVORO_TRY(row_int(row, "is_default"));
  dimension.is_default = is_default != 0;
  return dimension;
}

}  // namespace

core::Json serialize_dimension(const Dimension& dimension) {
  core::Json json = core::Json::object();
  json["id"] = dimension.id;
  json["kind"] = kind_word(dimension.kind);
  json["code"] = dimension.code;
  json["name"] = dimension.name;
  json["archived"] = dimension.archived;
  json["isDefault"] = dimension.is_default;
  return json;
}

core::Result<DimensionReportOptions> parse_dimension_report_options(const core::Json& argument) {
  if (argument.is_null()) return DimensionReportOptions{};
  return core::read_checked_record<DimensionReportOptions>(argument);
}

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
    add("coalesce(" + std::string(alias) + "." + std::string(kind_column(split->kind)) +
        ",'')=" + next_parameter(params, split->dimension_id.value_or("")));
  }
  return clause.empty() ? "1=1" : clause;
}

core::Result<std::vector<std::optional<Dimension>>> dimension_columns(BooksContext& books,
                                                                      DimensionKind kind) {
  std::vector<std::optional<Dimension>> columns;
  const auto add = [&columns](RowMap&& row) -> core::Result<RowFlow> {
    Dimension dimension = TAVORO_TRY(read_dimension_row(row));
    columns.emplace_back(std::move(dimension));
    return RowFlow::Continue;
  };
  TAVORO_TRY(query_each_row(books.connection,
                            "SELECT * FROM dimensions WHERE kind=? ORDER BY kind,code,id",
                            {SqlValue(std::string(kind_word(kind)))}, add));
  columns.emplace_back(std::nullopt);
  return columns;
}

}  // namespace tavoro::db
