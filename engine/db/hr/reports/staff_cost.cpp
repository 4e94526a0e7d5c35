#include "db/hr/reports/staff_cost.hpp"

#include <map>
#include <nlohmann/json.hpp>
#include <tuple>

#include "core/json_members.hpp"
#include "core/money.hpp"
#include "core/result.hpp"
#include "db/base/store.hpp"
#include "db/hr/events/employee_state.hpp"
#include "db/hr_links/hr_access.hpp"
#include "db/payroll/employees/employee_input.hpp"
#include "db/payroll_links/run_recorded.hpp"

namespace tavoro::db {
namespace {

// Months compare as their first seven characters; the bounds go into the
// statement so that lines of other months are never read.
std::string month_of(const std::optional<std::string>& date, std::string_view otherwise) {
  return date ? date->substr(0, 7) : std::string(otherwise);
}

// A line's dimensions as stored, read once per distinct text: a year of lines
// carries only a handful.
struct LineDims {
  core::Dims dims;
  std::string text;  // its JSON text, members in their fixed order
};

// Groups by period, then by the dimensions' JSON text: the order of the JSON
// text of [period, dims], periods being of one length.
struct GroupOrder {
  using is_transparent = void;
  template <class A, class B>
  bool operator()(const A& a, const B& b) const {
    return std::tie(a.first, a.second) < std::tie(b.first, b.second);
  }
};
using Groups = std::map<std::pair<std::string, std::string>, StaffCostRow, GroupOrder>;

core::Result<const LineDims*> line_dims(std::map<std::string, LineDims, std::less<>>& seen,
                                        std::string_view stored) {
  const auto found = seen.find(stored);
  if (found != seen.end()) return &found->second;
  auto dims = read_dims(core::parse_json(stored));
  if (!dims) return std::unexpected(core::storage_error());
  LineDims read{.dims = *dims, .text = core::serialize_dims(*dims).dump()};
  return &seen.emplace(std::string(stored), std::move(read)).first->second;
}

// A whole number of minor units as the line's text writes it.
core::Result<core::Amount> stored_amount(std::optional<std::string_view> text) {
  const std::optional<std::int64_t> value = text ? core::plain_integer(*text) : std::nullopt;
  if (!value || *value > core::kMaxSafeAmount || *value < -core::kMaxSafeAmount) {
    return std::unexpected(core::storage_error());
  }
  return *value;
}

// The members of a stored line the report reads, found in its text: a year of
// lines is read in a fraction of what parsing each whole line would take.
struct LineCost {
  std::string employee_id;
  std::string_view dims;
  core::Amount gross = 0;
  core::Amount employer_cost = 0;
};

core::Result<LineCost> line_cost(std::string_view text) {
  const std::optional<std::string_view> employee = core::member_text(text, "employee");
  const std::optional<std::string_view> id =
      employee ? core::member_text(*employee, "id") : std::nullopt;
  const std::optional<std::string_view> data =
      employee ? core::member_text(*employee, "data") : std::nullopt;
  const std::optional<std::string_view> dims =
      data ? core::member_text(*data, "dims") : std::nullopt;
  const std::optional<std::string_view> result = core::member_text(text, "result");
  if (!id || !dims || !result) return std::unexpected(core::storage_error());
  const core::Json id_value = core::parse_json(*id);
  if (!id_value.is_string()) return std::unexpected(core::storage_error());
  LineCost line{.employee_id = id_value.get<std::string>(), .dims = *dims};
  line.gross = TAVORO_TRY(stored_amount(core::member_text(*result, "gross")));
  line.employer_cost = TAVORO_TRY(stored_amount(core::member_text(*result, "employerCost")));
  return line;
}

}  // namespace

core::Result<std::vector<StaffCostRow>> staff_cost_report(BooksContext& books,
                                                          const HrQuery& query) {
  TAVORO_TRY(require_hr_permission(books, "payroll.view"));
  std::map<std::string, LineDims, std::less<>> seen;
  Groups groups;
  // Of each stored line only its employee, the employee's dimensions and the
  // gross and employer cost of its result are read. A line missing any of them,
  // or holding one of the wrong kind, does not read.
  TAVORO_TRY(query_each_column_row(
      books.connection,
      "SELECT r.period,l.data_json FROM payroll_lines l JOIN payroll_runs r ON r.id=l.run_id "
      "WHERE " TAVORO_RUN_STANDING
      " AND l.removed_at IS NULL AND "
      "r.period>=? AND r.period<=?",
      {SqlValue(month_of(query.start_date, "")), SqlValue(month_of(query.end_date, "9999-12"))},
      [&](const ColumnRow& row) -> core::Result<RowFlow> {
        const std::string_view period = TAVORO_TRY(row.text(0));
        const std::string_view text = TAVORO_TRY(row.text(1));
        const LineCost line = TAVORO_TRY(line_cost(text));
        const LineDims* dims = TAVORO_TRY(line_dims(seen, line.dims));
        if (query.employee_id && line.employee_id != *query.employee_id) return RowFlow::Continue;
        if (query.dims && !dims_filter_matches(dims->dims, *query.dims)) return RowFlow::Continue;
        const std::pair<std::string_view, std::string_view> key{period, dims->text};
        auto found = groups.find(key);
        if (found == groups.end()) {
          found = groups
                      .emplace(std::pair<std::string, std::string>(period, dims->text),
                               StaffCostRow{.period = std::string(period), .dims = dims->dims})
                      .first;
        }
        StaffCostRow& sum = found->second;
        sum.gross = TAVORO_TRY(core::add_amounts(sum.gross, line.gross));
        sum.employer_cost = TAVORO_TRY(core::add_amounts(sum.employer_cost, line.employer_cost));
        return RowFlow::Continue;
      }));
  std::vector<StaffCostRow> rows;
  rows.reserve(groups.size());
  for (auto& [key, row] : groups) rows.push_back(std::move(row));
  return rows;
}

core::Json staff_cost_rows_to_json(const std::vector<StaffCostRow>& rows) {
  core::Json out = core::Json::array();
  for (const StaffCostRow& row : rows) {
    core::Json json = core::Json::object();
    json["period"] = row.period;
    json["dims"] = core::serialize_dims(row.dims);
    json["gross"] = row.gross;
    json["employerCost"] = row.employer_cost;
    out.push_back(std::move(json));
  }
  return out;
}

}  // namespace tavoro::db
