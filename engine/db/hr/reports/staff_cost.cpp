#include "db/hr/reports/staff_cost.hpp"

#include <map>
#include <nlohmann/json.hpp>

#include "core/result.hpp"
#include "db/base/store.hpp"
#include "db/hr/events/employee_state.hpp"
#include "db/hr_links/hr_access.hpp"
#include "db/payroll/lines/payroll_line.hpp"

namespace tavoro::db {
namespace {

// Months compare as their first seven characters; the bounds go into the
// statement so that lines of other months are never decoded.
std::string month_of(const std::optional<std::string>& date, std::string_view otherwise) {
  return date ? date->substr(0, 7) : std::string(otherwise);
}

}  // namespace

core::Result<std::vector<StaffCostRow>> staff_cost_report(BooksContext& books,
                                                          const HrQuery& query) {
  TAVORO_TRY(require_hr_permission(books, "payroll.view"));
  std::map<std::string, StaffCostRow> grouped;
  TAVORO_TRY(query_each_row(
      books.connection,
      "SELECT r.period,l.data_json FROM payroll_lines l JOIN payroll_runs r ON r.id=l.run_id "
      "WHERE r.entry_id IS NOT NULL AND r.reversal_entry_id IS NULL AND l.removed_at IS NULL "
      "AND r.period>=? AND r.period<=?",
      {SqlValue(month_of(query.start_date, "")), SqlValue(month_of(query.end_date, "9999-12"))},
      [&](RowMap&& row) -> core::Result<RowFlow> {
        const std::string_view period = TAVORO_TRY(row_str(row, "period"));
        const PayrollLine line =
            TAVORO_TRY(deserialize_payroll_line(TAVORO_TRY(row_str(row, "data_json"))));
        const core::Dims& dims = line.employee.data.dims;
        if (query.employee_id && line.employee.id != *query.employee_id) return RowFlow::Continue;
        if (query.dims && !dims_filter_matches(dims, *query.dims)) return RowFlow::Continue;
        const core::Json key = core::Json::array({period, core::serialize_dims(dims)});
        auto [found, added] = grouped.try_emplace(
            key.dump(), StaffCostRow{.period = std::string(period), .dims = dims});
        StaffCostRow& sum = found->second;
        sum.gross = TAVORO_TRY(core::add_amounts(sum.gross, line.result.gross));
        sum.employer_cost =
            TAVORO_TRY(core::add_amounts(sum.employer_cost, line.result.employer_cost));
        return RowFlow::Continue;
      }));
  std::vector<StaffCostRow> rows;
  rows.reserve(grouped.size());
  for (auto& [key, row] : grouped) rows.push_back(std::move(row));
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
