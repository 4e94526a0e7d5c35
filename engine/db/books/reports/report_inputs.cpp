// Reading report periods and the split columns of a dimension kind.
#include "db/books/reports/report_inputs.hpp"

#include <algorithm>
#include <functional>
#include <nlohmann/json.hpp>
#include <utility>

#include "core/arg_record.hpp"
#include "core/command_input.hpp"
#include "core/dates.hpp"
#include "core/result.hpp"
#include "db/base/arg_readers.hpp"

namespace tavoro::db {
namespace {

// Reads report periods and as-at dates from JSON, and places journal lines in the columns of a
// split report. A period argument is checked whole, cut down to its two dates and then read as a
// record. SplitColumns::load fetches the columns of one kind and builds a sorted index, which
// index_of then searches for each line. load has to come first, because the lookups rely on its
// sorted index and on the unassigned column being last.
struct PeriodRecord {
  std::optional<std::string> from;
  std::string to;
};

// The order matters: a period may also arrive as the list [from, to], which is read by position.
constexpr auto record_fields(core::RecordTag<PeriodRecord>) {
  return core::list_fields(core::member<&PeriodRecord::from, core::as_date>("from"),
                           core::member<&PeriodRecord::to, core::as_date>("to"));
}

// Callers send periods built for display with other members beside the two
// dates; only the dates are read.
core::Json period_members(const core::Json& argument) {
  // A list passes through untouched for the record reader, as does a value of a wrong kind.
  if (!argument.is_object()) return argument;
  core::Json dates = core::Json::object();
  for (const char* name : {"from", "to"}) {
    const auto found = argument.find(name);
    // A missing date is left out, not added as null, so the record reader can tell that it is
    // absent.
    if (found != argument.end()) dates[name] = *found;
  }
  return dates;
}

}  // namespace

core::Result<LedgerPeriod> read_report_period_arg(const core::Json& argument) {
  // This looks at the whole argument before period_members drops the extra members, so a member
  // that is otherwise ignored can still fail the call.
  TAVORO_TRY(core::check_command_input(argument));
  const PeriodRecord read = TAVORO_TRY(core::read_record<PeriodRecord>(period_members(argument)));
  LedgerPeriod period;
  // Without a start the default stays: {"to":"2024-06-30"} runs from 0100-01-01.
  if (read.from) period.from = *read.from;
  period.to = read.to;
  return period;
}

// The as-at date is compared with stored dates as text, so anything but a real
// day would quietly answer for some other span.
core::Result<std::string> read_as_at_arg(const core::Json& argument) {
  std::string as_at = TAVORO_TRY(core::read_checked_value<core::as_text>(argument));
  // As text, "2024-6-30" sorts after "2024-12-31", because '6' is above '1'.
  if (!core::parse_iso_date(as_at)) {
    return std::unexpected(core::invalid_date(core::kInvalidDateMessage));
  }
  return as_at;
}

// On a failed addition the macro returns before the assignment, so the total keeps its last value.
core::Status add_to(core::Amount& total, core::Amount amount) {
  total = TAVORO_TRY(core::add_amounts(total, amount));
  return {};
}

core::Result<core::Dims> row_dims(const RowMap& row) {
  core::Dims dims;
  dims.branch = TAVORO_TRY(row_text(row, "branch_id"));
  dims.department = TAVORO_TRY(row_text(row, "department_id"));
  dims.project = TAVORO_TRY(row_text(row, "project_id"));
  return dims;
}

// The result refers into `dims`, so it must not outlive the object passed in.
const std::optional<std::string>& dims_value(const core::Dims& dims, DimensionKind kind) {
  switch (kind) {
    case DimensionKind::Branch:
      return dims.branch;
    case DimensionKind::Department:
      return dims.department;
    case DimensionKind::Project:
      break;
  }
  return dims.project;
}

bool filter_matches(const DimensionFilter& filter, const core::Dims& dims) {
  const auto matches = [](const std::optional<std::string>& named,
                          const std::optional<std::string>& value) {
    return !named || named == value;
  };
  return matches(filter.branch_id, dims.branch) && matches(filter.department_id, dims.department) &&
         matches(filter.project_id, dims.project);
}

core::Result<SplitColumns> SplitColumns::load(BooksContext& books, DimensionKind kind) {
  SplitColumns columns;
  columns.kind_ = kind;
  columns.dimensions_ = TAVORO_TRY(dimension_columns(books, kind));
  for (std::size_t i = 0; i < columns.dimensions_.size(); ++i) {
    const std::optional<Dimension>& dimension = columns.dimensions_[i];
    columns.index_.emplace_back(dimension ? dimension->id : std::string(), i);
  }
  // index_of searches by halving and needs this order. Columns east, west, unassigned give ("",
  // 2), ("east", 0), ("west", 1), so "west" finds column 1.
  std::ranges::sort(columns.index_);
  return columns;
}

std::optional<std::size_t> SplitColumns::index_of(std::string_view dimension_id) const {
  const auto found =
      std::ranges::lower_bound(index_, dimension_id, std::less<>{},
                               [](const auto& item) { return std::string_view(item.first); });
  // lower_bound stops at the first id not below the one sought: with east and west listed, "north"
  // lands on "west", so equality must be tested too.
  if (found == index_.end() || found->first != dimension_id) return std::nullopt;
  return found->second;
}

// An untagged line goes to the unassigned column, but a tag with no listed dimension gives
// nullopt, which the caller has to handle.
std::optional<std::size_t> SplitColumns::index_of(const core::Dims& dims) const {
  const std::optional<std::string>& value = dims_value(dims, kind_);
  return value ? index_of(*value) : unassigned();
}

// An empty optional means no split was asked for; a failed load comes back as an error instead.
core::Result<std::optional<SplitColumns>> load_split_columns(
    BooksContext& books, const DimensionReportOptions& options) {
  if (!options.by_dimension) return std::nullopt;
  SplitColumns columns = TAVORO_TRY(SplitColumns::load(books, *options.by_dimension));
  return columns;
}

core::Json dimension_column_json(const std::optional<Dimension>& dimension, core::Json value) {
  core::Json column = core::Json::object();
  column["dimension"] = dimension ? serialize_dimension(*dimension) : core::Json(nullptr);
  column["value"] = std::move(value);
  return column;
}

core::Json dimension_report_json(core::Json total, core::Json columns) {
  core::Json report = core::Json::object();
  report["total"] = std::move(total);
  report["columns"] = std::move(columns);
  return report;
}

}  // namespace tavoro::db
