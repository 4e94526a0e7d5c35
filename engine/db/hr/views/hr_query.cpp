/*
 * Turns the JSON argument of the HR reads into an HrQuery by way of two field tables, each pairing
 * a JSON name with a member and the reader that checks it. parse_hr_query starts the read, and the
 * nested dims member goes through as_query_dims, which reads a local record of its own and copies
 * it over.
 */
#include "db/hr/views/hr_query.hpp"

#include <nlohmann/json.hpp>

#include "core/arg_record.hpp"
#include "core/result.hpp"

namespace tavoro::db {
namespace {

struct QueryDims {
  std::optional<std::string> branch;
  std::optional<std::string> department;
  std::optional<std::string> project;
};

constexpr auto record_fields(core::RecordTag<QueryDims>) {
  using R = QueryDims;
  return core::fields(core::member<&R::branch, core::as_identifier>("branch"),
                      core::member<&R::department, core::as_identifier>("department"),
                      core::member<&R::project, core::as_identifier>("project"));
}

// Has to stand ahead of the HrQuery table, which takes it as a template argument. The initializers
// must keep the order in which core::Dims declares its members.
core::Result<core::Dims> as_query_dims(const core::Json& value) {
  const QueryDims read = TAVORO_TRY(core::read_record<QueryDims>(value));
  return core::Dims{.branch = read.branch, .department = read.department, .project = read.project};
}

}  // namespace

constexpr auto record_fields(core::RecordTag<HrQuery>) {
  using R = HrQuery;
  return core::fields(core::member<&R::employee_id, core::as_text>("employeeId"),
                      core::member<&R::start_date, core::as_date>("startDate"),
                      core::member<&R::end_date, core::as_date>("endDate"),
                      core::member<&R::as_at, core::as_date>("asAt"),
                      core::member<&R::dims, as_query_dims>("dims"),
                      core::member<&R::status, core::as_text>("status"),
                      core::member<&R::search, core::as_text>("search"));
}

core::Result<HrQuery> parse_hr_query(const core::Json& argument) {
  if (argument.is_null()) return HrQuery{};
  return core::read_checked_record<HrQuery>(argument);
}

}  // namespace tavoro::db
