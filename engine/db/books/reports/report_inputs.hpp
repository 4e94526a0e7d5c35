// What the ledger reports read from their callers and how they answer when
// split: the period (both ends inclusive, an absent start meaning the first
// date the books accept), the balance sheet's as-at text, the split columns
// of a dimension kind and the {total, columns} shape of a split report, with
// the checked sums and line dimensions every report reads.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core/dims.hpp"
#include "core/error.hpp"
#include "core/json.hpp"
#include "core/money.hpp"
#include "db/base/books_context.hpp"
#include "db/base/store.hpp"
#include "db/books/money/dimension_report.hpp"

namespace tavoro::db {

inline constexpr std::string_view kEarliestReportDate = "0100-01-01";

struct LedgerPeriod {
  std::string from{kEarliestReportDate};
  std::string to;

  bool operator==(const LedgerPeriod&) const = default;
};

// {from?, to} as an object (other members ignored) or as the list [from, to],
// after the command input check.
core::Result<LedgerPeriod> read_report_period_arg(const core::Json& argument);

// The balance sheet's date: any text, compared with the stored dates as text.
core::Result<std::string> read_as_at_arg(const core::Json& argument);

// True when every dimension the filter names equals the value of that kind; a
// value that is absent never equals a named one.
bool filter_matches(const DimensionFilter& filter, const core::Dims& dims);

// Adds to a running total with the checked money addition.
core::Status add_to(core::Amount& total, core::Amount amount);

// A journal line's dimensions from the columns branch_id, department_id and
// project_id of a row (null when untagged).
core::Result<core::Dims> row_dims(const RowMap& row);

// The value of one kind in a line's dimensions.
const std::optional<std::string>& dims_value(const core::Dims& dims, DimensionKind kind);

// The columns of a split: every dimension of the kind, then the unassigned
// column, with the column that holds a dimension id.
class SplitColumns {
 public:
  static core::Result<SplitColumns> load(BooksContext& books, DimensionKind kind);

  DimensionKind kind() const { return kind_; }
  std::size_t size() const { return dimensions_.size(); }
  const std::vector<std::optional<Dimension>>& dimensions() const { return dimensions_; }
  std::size_t unassigned() const { return dimensions_.size() - 1; }
  // The empty text is the unassigned column; an id of no listed dimension has
  // no column.
  std::optional<std::size_t> index_of(std::string_view dimension_id) const;
  std::optional<std::size_t> index_of(const core::Dims& dims) const;

 private:
  DimensionKind kind_ = DimensionKind::Branch;
  std::vector<std::optional<Dimension>> dimensions_;
  std::vector<std::pair<std::string, std::size_t>> index_;  // by id; "" is unassigned
};

// The split columns the options ask for; none without `byDimension`.
core::Result<std::optional<SplitColumns>> load_split_columns(BooksContext& books,
                                                             const DimensionReportOptions& options);

// {dimension, value}: the column's dimension record, null for the unassigned one.
core::Json dimension_column_json(const std::optional<Dimension>& dimension, core::Json value);

// {total, columns}; `columns` is the list of dimension_column_json values.
core::Json dimension_report_json(core::Json total, core::Json columns);

}  // namespace tavoro::db
