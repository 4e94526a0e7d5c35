// The employee's own profile and home summary.
#include <nlohmann/json.hpp>

#include "core/result.hpp"
#include "db/approvals/branch_scope.hpp"
#include "db/base/read_snapshot.hpp"
#include "db/base/store.hpp"
#include "db/hr/leave_ledger/leave_balance.hpp"
#include "db/hr/leave_types/leave_types.hpp"
#include "db/hr/policies/my_policies.hpp"
#include "db/hr/self_service/linked_employee.hpp"
#include "db/hr/self_service/self_service_reads.hpp"
#include "db/hr/views/employee_directory.hpp"
#include "db/hr/views/employee_profile.hpp"

namespace tavoro::db {
namespace {

// What the employee still waits on: their own open requests as a member, and
// the profile changes and leave they asked for that nobody has decided yet.
core::Result<std::int64_t> pending_request_count(BooksContext& books,
                                                 const LinkedEmployee& linked) {
  // Six counts are added up in one statement. General requests are matched by the caller's user id
  // (?1), the other five by the employee id (?2), so swapping the two parameters would miscount
  // without an error. A shift swap still counts once accepted, so one such swap and one submitted
  // leave request give 2.
  const std::optional<RowMap> row = TAVORO_TRY(query_first_row(
      books.connection,
      "SELECT (SELECT COUNT(*) FROM requests WHERE requester_id=?1 AND status IN "
      "('submitted','pending_approval'))+(SELECT COUNT(*) FROM profile_change_requests WHERE "
      "employee_id=?2 AND status='pending')+(SELECT COUNT(*) FROM leave_requests WHERE "
      "employee_id=?2 AND status='submitted')+(SELECT COUNT(*) FROM overtime_claims WHERE "
      "employee_id=?2 AND status='submitted')+(SELECT COUNT(*) FROM shift_swaps WHERE "
      "requester_employee_id=?2 AND status IN ('asked','accepted','pending_approval'))+"
      "(SELECT COUNT(*) FROM employment_letters WHERE employee_id=?2 AND status='requested') AS n",
      {SqlValue(current_actor(books).id), SqlValue(linked.employee.id)}));
  // A SELECT of plain counts returns one row even when every count is 0, so a missing row means
  // the read failed, not that nothing is pending.
  if (!row) return std::unexpected(core::storage_error());
  return row_int(*row, "n");
}

core::Result<core::Json> policies_to_read(BooksContext& books, const LinkedEmployee& linked) {
  const std::vector<HrPolicy> policies = TAVORO_TRY(employee_policies(books, linked.employee.id));
  core::Json out = core::Json::array();
  for (const HrPolicy& policy : policies) {
    // A policy stays on the list until it has an acknowledgement time.
    if (!policy.acknowledged_at) out.push_back(serialize_hr_policy(policy));
  }
  return out;
}

core::Result<core::Json> last_net_pay(BooksContext& books, const LinkedEmployee& linked) {
  const std::vector<PostedPayslip> payslips =
      TAVORO_TRY(employee_posted_payslips(books, linked.employee.id, std::nullopt, std::nullopt));
  // The first payslip is taken as the last pay, which holds only while the list comes newest
  // first. With no posted pay the answer is null, which a reader can tell apart from a net pay of
  // 0.
  return payslips.empty() ? core::Json(nullptr) : core::Json(payslips.front().net);
}

core::Result<core::Json> own_balances(BooksContext& books, const LinkedEmployee& linked) {
  const HrEmployee employee = TAVORO_TRY(load_leave_employee(books, linked.employee.id));
  // Balances are taken on the same day as the employee's state, not on a date read again.
  const std::vector<LeaveBalance> balances =
      TAVORO_TRY(employee_leave_balances(books, employee, linked.today));
  return leave_balances_json(balances);
}

}  // namespace

core::Result<core::Json> my_profile(BooksContext& books) {
  // The id comes from the caller's link and not from an argument, so a caller cannot ask for
  // someone else's profile.
  const LinkedEmployee linked = TAVORO_TRY(linked_employee_today(books));
  const EmployeeProfile profile = TAVORO_TRY(employee_view(books, linked.employee.id));
  return employee_profile_to_json(profile);
}

core::Result<core::Json> my_home(BooksContext& books) {
  // Several tables are read for one summary: one read of the book for all.
  const ReadSnapshot snapshot(books.connection);
  const LinkedEmployee linked = TAVORO_TRY(linked_employee_today(books));
  // Any part that fails ends the whole summary with its error; a home with some figures missing is
  // not returned.
  core::Json last_net = TAVORO_TRY(last_net_pay(books, linked));
  const std::int64_t pending = TAVORO_TRY(pending_request_count(books, linked));
  core::Json policies = TAVORO_TRY(policies_to_read(books, linked));
  core::Json leave = TAVORO_TRY(own_balances(books, linked));
  core::Json out = core::Json::object();
  out["profile"] =
      directory_employee_to_json(directory_employee_row(linked.employee, linked.state));
  out["leave"] = std::move(leave);
  out["lastNetPay"] = std::move(last_net);
  out["nextPayday"] = nullptr;
  out["pendingRequests"] = pending;
  out["policiesToRead"] = std::move(policies);
  // Someone whose employment has ended still gets their summary, marked as read-only.
  out["readOnly"] = linked.employment_ended();
  return out;
}

}  // namespace tavoro::db
