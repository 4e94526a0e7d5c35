// The leave_request approval kind: what a request is for the approvals (who
// asked, its branch, and a fingerprint of the dates and days a decision is
// about), and the status a decision carries back into the request.
#include <nlohmann/json.hpp>

#include "core/result.hpp"
#include "core/sha256.hpp"
#include "db/approvals/approvals.hpp"
#include "db/hr/leave_requests/leave_requests.hpp"
#include "db/hr/leave_requests/leave_writes.hpp"

namespace tavoro::db {
namespace {

core::Result<ApprovalDocument> describe_leave_request(BooksContext& books, std::string_view id) {
  const StoredLeaveRequest request = TAVORO_TRY(load_leave_request(books, id));
  const core::Json facts =
      core::Json::array({request.employee_id, request.type_id, request.start_date, request.end_date,
                         request.half_start, request.half_end, request.frozen.preview.days_milli});
  const std::string text = TAVORO_TRY(compact_json_text(facts));
  return ApprovalDocument{.requester_id = request.requester_id,
                          .fingerprint = core::to_hex_lower(core::sha256(text)),
                          .branch_id = request.dims.branch,
                          .amount = 0,
                          .open = request.status != LeaveStatus::Cancelled};
}

core::Status on_leave_decision(BooksContext& books, std::string_view id, ApprovalStatus status) {
  switch (status) {
    case ApprovalStatus::Approved:
      return apply_leave_decision(books, id, LeaveStatus::Approved);
    case ApprovalStatus::PendingApproval:
      return apply_leave_decision(books, id, LeaveStatus::Submitted);
    case ApprovalStatus::Rejected:
      return apply_leave_decision(books, id, LeaveStatus::Rejected);
    case ApprovalStatus::Draft:
    case ApprovalStatus::Withdrawn:
      break;
  }
  return apply_leave_decision(books, id, LeaveStatus::Draft);
}

}  // namespace

void register_leave_request_approval_hook() {
  register_approval_hook("leave_request", ApprovalHook{describe_leave_request, on_leave_decision,
                                                       FieldClass::General | FieldClass::Health});
}

}  // namespace tavoro::db
