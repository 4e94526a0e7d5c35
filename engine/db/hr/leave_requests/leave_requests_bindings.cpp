/*
 * Answers the leave methods by name: each body reads its argument, settles who is asking, and
 * hands the work to the leave request functions. HR's bodies ask for hr.view to read or hr.edit to
 * change; the self-service ones take the employee linked to the signed-in member. Replies on HR's
 * side pass false for the self view, which is what hides health leave from a caller without
 * hr.sensitive. The two bodies that create a request open the write themselves and load the
 * employee inside it. Building the binding table also registers the approval hook for these
 * requests.
 */
#include "db/hr/leave_requests/leave_requests_bindings.hpp"
#include "db/base/read_snapshot.hpp"

#include <nlohmann/json.hpp>

#include <algorithm>

#include "core/result.hpp"
#include "db/approvals/approvals.hpp"
#include "db/base/arg_readers.hpp"
#include "db/base/write_transaction.hpp"
#include "db/books/company/module_switches.hpp"
#include "db/hr/events/employee_state.hpp"
#include "db/hr/leave_requests/leave_requests.hpp"
#include "db/hr/leave_requests/my_leave.hpp"
#include "db/hr/views/employee_directory.hpp"
#include "db/hr/views/field_classes.hpp"
#include "db/hr/views/hr_query.hpp"
#include "db/hr_links/hr_access.hpp"
#include "db/payroll/employees/employee_lookups.hpp"

namespace tavoro::db {
namespace {

// Enough for the lists, the calendar and HR's preview; the bodies that record, resubmit, cancel or
// shorten ask for kEdit instead.
constexpr std::string_view kView = "hr.view";
constexpr std::string_view kEdit = "hr.edit";

// LeaveRequestInput leaves the employee optional because the self-service form shares it. On HR's
// side nobody can be assumed, so an absent id is refused here, before anything is loaded.
core::Result<HrEmployee> chosen_employee(BooksContext& books, const LeaveRequestInput& input) {
  if (!input.employee_id) return std::unexpected(core::invalid_input("Choose an employee"));
  return load_leave_employee(books, *input.employee_id);
}

core::Result<core::Json> leave_requests_body(BooksContext& books, std::string_view,
                                             std::span<const core::Json> args) {
  const HrQuery query = TAVORO_TRY(parse_hr_query(argument_at(args, 0)));
  TAVORO_TRY(require_hr_permission(books, kView));
  const std::optional<core::Dims>& dims = query.dims;
  // Each filter is off when its parameter is null, so one statement serves every combination. The
  // dates ask for overlap, not containment, and use the shortened end where there is one: leave
  // booked to 6 January but cut to 31 December is not listed from 1 January. Branch and department
  // are those stored on the request, unlike the calendar, which derives them from the employee.
  // The newest starts come first, so past 5000 rows it is the oldest that drop out.
  const std::vector<RowMap> rows = TAVORO_TRY(query_all_rows(
      books.connection,
      "SELECT * FROM leave_requests WHERE (?1 IS NULL OR employee_id=?1) AND (?2 IS NULL OR "
      "status=?2) AND (?3 IS NULL OR COALESCE(actual_end_date,end_date)>=?3) AND (?4 IS NULL OR "
      "start_date<=?4) AND (?5 IS NULL OR branch_id=?5) AND (?6 IS NULL OR department_id=?6) "
      "ORDER BY start_date DESC,created_at DESC,id LIMIT 5000",
      {sql_optional_text(query.employee_id), sql_optional_text(query.status),
       sql_optional_text(query.start_date), sql_optional_text(query.end_date),
       sql_optional_text(dims ? dims->branch : std::nullopt),
       sql_optional_text(dims ? dims->department : std::nullopt)}));
  const std::vector<StoredLeaveRequest> requests = TAVORO_TRY(read_leave_request_rows(rows));
  return leave_requests_view(books, requests, false);
}

core::Result<core::Json> get_leave_request_body(BooksContext& books, std::string_view,
                                                std::span<const core::Json> args) {
  const std::string id = TAVORO_TRY(require_text_value(argument_at(args, 0)));
  TAVORO_TRY(require_hr_permission(books, kView));
  const StoredLeaveRequest request = TAVORO_TRY(load_leave_request(books, id));
  return leave_request_view(books, request, false);
}

// No wanted value lets everybody through. A wanted value also shuts out a person who holds none,
// since an empty optional differs from a filled one.
bool outside(const std::optional<std::string>& wanted, const std::optional<std::string>& held) {
  return wanted && held != wanted;
}

core::Result<core::Json> leave_calendar_body(BooksContext& books, std::string_view,
                                             std::span<const core::Json> args) {
  // Every person of the book is read: one read of the book for all of them.
  const ReadSnapshot snapshot(books.connection);
  const core::Json& argument = argument_at(args, 0);
  // Null is refused, while an empty object is a valid query whose absent dates fall back to the
  // current month.
  if (argument.is_null()) return std::unexpected(core::fields_error());
  const HrQuery query = TAVORO_TRY(parse_hr_query(argument));
  TAVORO_TRY(require_hr_permission(books, kView));
  const auto [start, end] =
      TAVORO_TRY(check_leave_calendar_range(books, query.start_date, query.end_date));
  // Asked once, since the grant belongs to the caller and is the same for every request in the
  // loop.
  const bool sensitive = hr_permission_held(books, kHrSensitiveGrant);
  const std::vector<StoredLeaveRequest> requests =
      TAVORO_TRY(leave_requests_overlapping(books, start, end, true));
  // Absent dims become an empty pair, and outside() treats each empty side as no filter.
  const core::Dims wanted = query.dims.value_or(core::Dims{});
  // A month of a large business holds thousands of requests of a few types.
  const std::vector<LeaveTypeInput> types = TAVORO_TRY(list_leave_types(books));
  core::Json out = core::Json::array();
  for (const StoredLeaveRequest& request : requests) {
    const StoredEmployee employee = TAVORO_TRY(load_employee(books, request.employee_id));
    // Filtered by the branch and department the person is in when the leave
    // starts inside the asked days, not by today's.
    const std::string from = std::max(request.start_date, std::string(start));
    // A leave from 26 February on a calendar asked from 1 March is placed by where the person is
    // on 1 March; one starting 11 March, by where they are on 11 March. ISO dates sort as text, so
    // std::max picks the later day.
    const DerivedState state = TAVORO_TRY(employee_state_on(books, employee, from, false));
    const DirectoryEmployee entry = directory_employee_row(employee, state);
    if (outside(wanted.branch, entry.dims.branch) ||
        outside(wanted.department, entry.dims.department)) {
      continue;
    }
    // The id of LeaveTypeInput is optional, so the request's plain id is wrapped to compare like
    // with like.
    const auto type =
        std::ranges::find(types, std::optional<std::string>(request.type_id), &LeaveTypeInput::id);
    // A request whose type is not in the list fails the whole calendar instead of being left off
    // it.
    if (type == types.end()) return std::unexpected(core::invalid_input("Leave type not found"));
    // The pending mark is added after the masking, so health leave still waiting reads "Leave
    // (pending)" to a caller without the sensitive grant.
    std::string label = type->health_class && !sensitive ? "Leave" : type->name;
    if (request.status == LeaveStatus::Submitted) label += " (pending)";
    out.push_back(
        serialize_leave_calendar_entry(LeaveCalendarEntry{.employee = entry,
                                                          .start_date = request.start_date,
                                                          .end_date = request.last_day(),
                                                          .label = std::move(label)}));
  }
  return out;
}

// Shared by HR's preview and the employee's own. A previewed request has no stored row yet, so no
// id is excluded and every booked leave can count against it.
core::Result<core::Json> preview_reply(BooksContext& books, const HrEmployee& employee,
                                       const LeaveRequestInput& input) {
  const LeaveTypeInput type = TAVORO_TRY(load_leave_type(books, input.type_id));
  const LeavePreview preview =
      TAVORO_TRY(check_leave_request(books, employee, type, input, std::nullopt));
  return leave_preview_to_json(preview);
}

// Who the employee's own request goes to first, as its submission will route it,
// so the form never promises a manager when HR decides.
core::Result<core::Json> decided_by(BooksContext& books, const HrEmployee& employee) {
  const std::optional<FirstApprover> first = TAVORO_TRY(
      first_approver(books, kLeaveApprovalKind, 0, employee.dims.branch, current_actor(books).id));
  // Null tells the form that there is no first approver to name, which is different from a failed
  // lookup: that one returns its error above.
  if (!first) return core::Json(nullptr);
  switch (*first) {
    case FirstApprover::Manager:
      return core::Json("manager");
    case FirstApprover::Hr:
      return core::Json("hr");
    case FirstApprover::Named:
      // Named approvers leave the switch and share the general word below; the reply does not say
      // who they are.
      break;
  }
  return core::Json("approvers");
}

core::Result<core::Json> preview_my_leave_body(BooksContext& books, std::string_view,
                                               std::span<const core::Json> args) {
  const LeaveRequestInput input = TAVORO_TRY(read_my_leave_request_input(argument_at(args, 0)));
  const HrEmployee employee = TAVORO_TRY(self_service_employee(books));
  core::Json reply = TAVORO_TRY(preview_reply(books, employee, input));
  // Only the employee's own preview carries this key; HR's reply ends with the count and the
  // warnings.
  reply["decidedBy"] = TAVORO_TRY(decided_by(books, employee));
  return reply;
}

core::Result<core::Json> preview_leave_body(BooksContext& books, std::string_view,
                                            std::span<const core::Json> args) {
  const LeaveRequestInput input = TAVORO_TRY(read_hr_leave_request_input(argument_at(args, 0)));
  TAVORO_TRY(require_hr_permission(books, kView));
  const HrEmployee employee = TAVORO_TRY(chosen_employee(books, input));
  return preview_reply(books, employee, input);
}

core::Result<core::Json> record_leave_body(BooksContext& books, std::string_view,
                                           std::span<const core::Json> args) {
  const LeaveRequestInput input = TAVORO_TRY(read_hr_leave_request_input(argument_at(args, 0)));
  TAVORO_TRY(require_hr_permission(books, kEdit));
  // The argument and the grant are settled before the write opens, so a refused call never starts
  // one. The employee is loaded through inner, because a copy read beforehand could be out of date
  // by the time the request is counted.
  return write_transaction_returning<core::Json>(
      books, [&](BooksContext& inner) -> core::Result<core::Json> {
        const HrEmployee employee = TAVORO_TRY(chosen_employee(inner, input));
        // True records the leave as approved at once; false keeps HR's view, so even the reply to
        // the recorder is masked without hr.sensitive.
        return submit_leave_request(inner, employee, input, true, false);
      });
}

core::Result<core::Json> submit_leave_body(BooksContext& books, std::string_view,
                                           std::span<const core::Json> args) {
  const HrAction action = TAVORO_TRY(read_hr_action(argument_at(args, 0)));
  TAVORO_TRY(require_hr_permission(books, kEdit));
  // Takes the id of a stored request. New ones come in through recordLeave or requestLeave.
  return resubmit_leave_request(books, action.id, action.note);
}

core::Result<core::Json> cancel_leave_body(BooksContext& books, std::string_view,
                                           std::span<const core::Json> args) {
  const HrAction action = TAVORO_TRY(read_hr_action(argument_at(args, 0)));
  TAVORO_TRY(require_hr_permission(books, kEdit));
  // The null employee selects HR's rules for cancelling, not the self-service ones.
  return cancel_leave_request(books, action.id, action.note, nullptr);
}

core::Result<core::Json> shorten_leave_body(BooksContext& books, std::string_view,
                                            std::span<const core::Json> args) {
  const ShortenLeaveInput input = TAVORO_TRY(read_shorten_leave_input(argument_at(args, 0)));
  TAVORO_TRY(require_hr_permission(books, kEdit));
  return shorten_leave_request(books, input);
}

core::Result<core::Json> my_leave_body(BooksContext& books, std::string_view,
                                       std::span<const core::Json> args) {
  const MyPeriodQuery period = TAVORO_TRY(read_optional_period(argument_at(args, 0)));
  const HrEmployee employee = TAVORO_TRY(self_service_employee(books));
  return my_leave(books, employee, period);
}

core::Result<core::Json> request_leave_body(BooksContext& books, std::string_view,
                                            std::span<const core::Json> args) {
  const LeaveRequestInput input = TAVORO_TRY(read_my_leave_request_input(argument_at(args, 0)));
  return write_transaction_returning<core::Json>(
      books, [&](BooksContext& inner) -> core::Result<core::Json> {
        // Checked inside the write, so the leave feature cannot be switched off between this check
        // and the insert.
        TAVORO_TRY(feature_enabled(inner, "leave"));
        const HrEmployee employee = TAVORO_TRY(self_service_employee(inner));
        // False sends the request for approval; true answers with the employee's own view, where
        // nothing about their health leave is masked.
        return submit_leave_request(inner, employee, input, false, true);
      });
}

core::Result<core::Json> cancel_my_leave_body(BooksContext& books, std::string_view,
                                              std::span<const core::Json> args) {
  const HrAction action = TAVORO_TRY(read_hr_action(argument_at(args, 0)));
  TAVORO_TRY(feature_enabled(books, "leave"));
  // No HR grant is asked for here. The linked employee takes its place, and cancel_my_leave holds
  // the request against that employee.
  const HrEmployee employee = TAVORO_TRY(self_service_employee(books));
  return cancel_my_leave(books, employee, action);
}

}  // namespace

// Registering the hook here means that a process has to build this table before it decides a leave
// request, or the decision would not reach the ledger. The array is static so that it outlives the
// call.
BindingTable hr_leave_requests_bindings() {
  register_leave_request_approval_hook();
  static constexpr MethodBinding kBindings[] = {
      {"cancelLeave", cancel_leave_body},          {"cancelMyLeave", cancel_my_leave_body},
      {"getLeaveRequest", get_leave_request_body}, {"leaveCalendar", leave_calendar_body},
      {"leaveRequests", leave_requests_body},      {"myLeave", my_leave_body},
      {"previewLeave", preview_leave_body},        {"previewMyLeave", preview_my_leave_body},
      {"recordLeave", record_leave_body},          {"requestLeave", request_leave_body},
      {"shortenLeave", shorten_leave_body},        {"submitLeave", submit_leave_body},
  };
  return kBindings;
}

}  // namespace tavoro::db
