// What a ledger read shares about dimensions: the report options (a filter on
// branch, department and project, and an optional split by one kind), the SQL
// condition a filter and one split column make, and the split columns of a
// kind. The condition reads a null tag and the empty text alike, so one form
// serves journal lines (null when untagged) and the daily totals (empty text).
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/arg_record.hpp"
#include "core/error.hpp"
#include "core/json.hpp"
#include "db/base/books_context.hpp"
#include "db/base/input_records.hpp"
#include "db/base/store.hpp"
#include "db/books/dimensions/dimension_store.hpp"

namespace tavoro::db {

struct DimensionReportOptions {
  std::optional<DimensionFilter> filter;
  std::optional<DimensionKind> by_dimension;

  bool operator==(const DimensionReportOptions&) const = default;
};

constexpr auto record_fields(core::RecordTag<DimensionReportOptions>) {
  using R = DimensionReportOptions;
  return core::fields(core::member<&R::filter, core::as_record<DimensionFilter>>("filter"),
                      core::member<&R::by_dimension, as_dimension_kind>("byDimension"));
}

// Null or absent: no filter and no split. Any other shape, an unknown member or
// an unknown kind: INVALID_INPUT core::kCheckFields.
core::Result<DimensionReportOptions> parse_dimension_report_options(const core::Json& argument);

// One column of a split: the kind and the column's dimension id, none for the
// unassigned column.
struct SplitColumn {
  DimensionKind kind = DimensionKind::Branch;
  std::optional<std::string> dimension_id;
};

// "<alias>.branch_id=?n" for each kind the filter names, then for a split column
// "coalesce(<alias>.<kind>_id,'')=?n", joined by " AND " ("1=1" when there is
// none). Each value is appended to `params`, n being its 1-based position there.
// `alias` must be fixed text of the caller's statement.
std::string dims_where_clause(const DimensionFilter& filter, std::string_view alias,
                              std::vector<SqlValue>& params,
                              const std::optional<SplitColumn>& split = std::nullopt);

// Every dimension of the kind, archived ones included, by code then id, then the
// unassigned column (none), which is always last.
core::Result<std::vector<std::optional<Dimension>>> dimension_columns(BooksContext& books,
                                                                      DimensionKind kind);

}  // namespace tavoro::db
