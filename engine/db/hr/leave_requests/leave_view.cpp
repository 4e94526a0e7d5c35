// The reply for a leave request. Health-class leave (sick, maternity and the
// like) shows only as "Leave" to HR callers without hr.sensitive; the
// employee's own view shows everything.
#include <nlohmann/json.hpp>

#include "core/dates.hpp"
#include "core/optional_json.hpp"
#include "core/result.hpp"
#include "db/hr/leave_requests/leave_requests.hpp"
#include "db/hr/leave_requests/leave_writes.hpp"
#include "db/hr/views/field_classes.hpp"
#include "db/hr_links/hr_access.hpp"

namespace tavoro::db {
namespace {

// Builds the JSON reply for one stored leave request or a list of them. view_json works on copies
// of the request's input, preview and type name, blanks what the caller may not see, then writes
// those copies out beside fields taken straight from the request. Two flags steer it: self_view,
// set by the caller, and sensitive, which the two public functions look up from the books' HR
// permission. Self view overrides the permission, so an employee's own reply is complete whatever
// grants they hold.
core::Json request_dims_json(const core::Dims& dims) {
  core::Json out = core::Json::object();
  out["branchId"] = core::optional_json(dims.branch);
  out["departmentId"] = core::optional_json(dims.department);
  out["projectId"] = core::optional_json(dims.project);
  return out;
}

// Redaction has two levels when neither flag is set: the attachment id goes from every request,
// and health-class leave also loses its type, reason, return date, notes, split and warnings. The
// class comes from the type frozen on the request, not from the current leave type.
core::Result<core::Json> view_json(const StoredLeaveRequest& request, bool sensitive,
                                   bool self_view) {
  LeaveRequestInput input = stored_input(request);
  LeavePreview preview = request.frozen.preview;
  std::string label = request.frozen.ty.name;
  const bool health_hidden = !self_view && !sensitive && request.frozen.ty.health_class;
  if (!self_view && !sensitive) {
    // Only the id is dropped; attachmentPresent below reads the stored request, so HR still sees
    // that a document exists.
    input.attachment_id.reset();
    if (health_hidden) {
      label = "Leave";
      input.type_id.clear();
      input.reason.clear();
      input.expected_return_date.reset();
      input.override_note.reset();
      preview.split.clear();
      preview.warnings.clear();
      // The frozen day count gives way to the plain calendar span of the requested dates, which
      // ignores actual_end_date. A date failure here fails the whole view.
      const std::int64_t calendar =
          TAVORO_TRY(leave_calendar_days_milli(request.start_date, request.end_date));
      preview.days_milli = static_cast<std::uint32_t>(calendar);
    }
  }
  core::Json out = core::Json::object();
  out["id"] = request.id;
  out["input"] = leave_request_input_to_json(input);
  out["actualEndDate"] = core::optional_json(request.actual_end_date);
  out["preview"] = leave_preview_to_json(preview);
  // The balance after is the health pool's, which leaveBalances keeps back too.
  if (health_hidden) out["preview"]["balanceAfterMilli"] = nullptr;
  out["status"] = leave_status_word(request.status);
  out["requesterId"] = request.requester_id;
  out["dims"] = request_dims_json(request.dims);
  out["typeLabel"] = std::move(label);
  out["attachmentPresent"] = request.attachment_id.has_value();
  return out;
}

}  // namespace

// Both end dates count, hence the + 1: the 3rd to the 5th is 2 days apart and gives 3,000, and a
// single-day leave gives 1,000.
core::Result<std::int64_t> leave_calendar_days_milli(std::string_view start, std::string_view end) {
  const std::int64_t between = TAVORO_TRY(core::days_between(start, end));
  return (between + 1) * 1000;
}

LeaveRequestInput stored_input(const StoredLeaveRequest& request) {
  return LeaveRequestInput{.employee_id = request.employee_id,
                           .type_id = request.type_id,
                           .start_date = request.start_date,
                           .end_date = request.end_date,
                           .half_start = request.half_start,
                           .half_end = request.half_end,
                           .reason = request.reason,
                           .attachment_id = request.attachment_id,
                           .expected_return_date = request.expected_return_date,
                           .override_note = request.override_note};
}

core::Result<core::Json> leave_request_view(BooksContext& books, const StoredLeaveRequest& request,
                                            bool self_view) {
  return view_json(request, hr_permission_held(books, kHrSensitiveGrant), self_view);
}

// Keeps the order of the given requests; the first one that fails to render fails the whole list,
// and an empty list gives an empty array.
core::Result<core::Json> leave_requests_view(BooksContext& books,
                                             const std::vector<StoredLeaveRequest>& requests,
                                             bool self_view) {
  // Looked up once so that all requests in the reply are redacted by the same answer.
  const bool sensitive = hr_permission_held(books, kHrSensitiveGrant);
  core::Json out = core::Json::array();
  for (const StoredLeaveRequest& request : requests) {
    core::Json view = TAVORO_TRY(view_json(request, sensitive, self_view));
    out.push_back(std::move(view));
  }
  return out;
}

}  // namespace tavoro::db
