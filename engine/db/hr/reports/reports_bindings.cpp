/*
 * Binds the HR report method names to functions that turn JSON arguments into typed queries, run
 * one report and turn its result back into JSON. In each body TAVORO_TRY passes on the first
 * failure, so a report runs only on arguments that have parsed. The bodies keep no state between
 * calls; what they read comes through the books context handed to them.
 */
#include "db/hr/reports/reports_bindings.hpp"

#include <nlohmann/json.hpp>

#include "core/arg_record.hpp"
#include "core/dates.hpp"
#include "core/result.hpp"
#include "db/base/arg_readers.hpp"
#include "db/base/query_records.hpp"
#include "db/books/money/dimension_report.hpp"
#include "db/hr/reports/employee_register.hpp"
#include "db/hr/reports/people_alerts.hpp"
#include "db/hr/reports/people_report.hpp"
#include "db/hr/reports/people_summary.hpp"
#include "db/hr/reports/staff_cost.hpp"

namespace tavoro::db {
namespace {

struct PeopleAlertsQuery {
  std::string as_at;
  std::uint32_t horizon_days = 0;
};

// Ties the JSON names to the members. The names are what callers send, so renaming a C++ member is
// free while changing a string here is not.
constexpr auto record_fields(core::RecordTag<PeopleAlertsQuery>) {
  using R = PeopleAlertsQuery;
  return core::fields(core::member<&R::as_at, core::as_text>("asAt"),
                      core::member<&R::horizon_days, core::as_int<std::uint32_t>>("horizonDays"));
}

// The filter of the dimension report options, as the dimensions people carry.
core::Result<std::optional<core::Dims>> people_filter(const core::Json& argument) {
  // Only the filter of the parsed options is used; the rest are dropped.
  const DimensionReportOptions options = TAVORO_TRY(parse_dimension_report_options(argument));
  // No filter means everyone, passed on as an empty optional rather than as a Dims with nothing
  // set.
  if (!options.filter) return std::nullopt;
  return core::Dims{.branch = options.filter->branch_id,
                    .department = options.filter->department_id,
                    .project = options.filter->project_id};
}

core::Result<core::Json> people_today_body(BooksContext& books, std::string_view,
                                           std::span<const core::Json> args) {
  const PeopleTodayQuery query =
      TAVORO_TRY(core::read_checked_record<PeopleTodayQuery>(argument_at(args, 0)));
  // The filter is a second argument of its own, not a member of the query.
  const std::optional<core::Dims> filter = TAVORO_TRY(people_filter(argument_at(args, 1)));
  const PeopleToday today = TAVORO_TRY(people_summary(books, query.as_at, filter));
  return people_today_to_json(today);
}

core::Result<core::Json> people_alerts_body(BooksContext& books, std::string_view,
                                            std::span<const core::Json> args) {
  const PeopleAlertsQuery query =
      TAVORO_TRY(core::read_checked_record<PeopleAlertsQuery>(argument_at(args, 0)));
  const std::optional<core::Dims> filter = TAVORO_TRY(people_filter(argument_at(args, 1)));
  const std::vector<PeopleAlert> alerts =
      TAVORO_TRY(people_alerts(books, query.as_at, query.horizon_days, filter));
  return people_alerts_to_json(alerts);
}

// hrHeadcountReport and hrTurnoverReport: the same rows, which the screen shows
// as two tables.
core::Result<core::Json> people_report_body(BooksContext& books, std::string_view,
                                            std::span<const core::Json> args) {
  const HrQuery query = TAVORO_TRY(parse_hr_query(argument_at(args, 0)));
  const std::vector<HrReportRow> rows = TAVORO_TRY(hr_people_report(books, query));
  return serialize_hr_report_rows(rows);
}

core::Result<core::Json> employee_register_body(BooksContext& books, std::string_view,
                                                std::span<const core::Json> args) {
  const HrQuery query = TAVORO_TRY(parse_hr_query(argument_at(args, 0)));
  // Left non-const so that the text can be moved, not copied, into the reply, which is one JSON
  // string holding the whole CSV.
  std::string csv = TAVORO_TRY(employee_register_csv(books, query));
  return core::Json(std::move(csv));
}

core::Result<core::Json> staff_cost_body(BooksContext& books, std::string_view,
                                         std::span<const core::Json> args) {
  // The query is parsed before staff_cost_report checks for payroll.view, so a malformed query
  // fails as such whoever asks.
  const HrQuery query = TAVORO_TRY(parse_hr_query(argument_at(args, 0)));
  const std::vector<StaffCostRow> rows = TAVORO_TRY(staff_cost_report(books, query));
  return staff_cost_rows_to_json(rows);
}

}  // namespace

BindingTable hr_reports_bindings() {
  // Static storage keeps the rows alive after the call, so a table that refers to them stays
  // valid. They stand in order of method name.
  static constexpr MethodBinding kBindings[] = {
      {"employeeRegisterCsv", employee_register_body},
      {"hrHeadcountReport", people_report_body},
      {"hrStaffCostReport", staff_cost_body},
      {"hrTurnoverReport", people_report_body},
      {"peopleAlerts", people_alerts_body},
      {"peopleToday", people_today_body},
  };
  return kBindings;
}

}  // namespace tavoro::db
