// A leave request's life: submitted for approval or recorded by HR and
// approved at once, submitted again after a rejection, approved into the
// ledger, cancelled, and shortened. Each change is one write that claims the
// request for device sync, ends with an audit event, and leaves nothing behind
// when any step of it fails.
#include <functional>
#include <nlohmann/json.hpp>

#include "core/dates.hpp"
#include "core/result.hpp"
#include "db/approvals/approvals.hpp"
#include "db/approvals/branch_scope.hpp"
#include "db/base/audit.hpp"
#include "db/base/sync/claims.hpp"
#include "db/base/text_util.hpp"
#include "db/base/write_transaction.hpp"
#include "db/books/company/books_today.hpp"
#include "db/hr/leave_requests/leave_requests.hpp"
#include "db/hr/leave_requests/leave_writes.hpp"
#include "db/hr_links/date_room.hpp"
#include "db/payroll/employees/employee_write_date.hpp"

namespace tavoro::db {
namespace {

// Moves a leave request between its states and keeps the ledger, the approval record and the audit
// log in step with it. Submitting, resubmitting, cancelling and shortening each run as a step of
// in_claimed_write, which claims the request, runs the step in one transaction and hands back the
// reply built there. Approval decisions enter through apply_leave_decision instead and work inside
// a write the caller has already opened. Days reach the ledger only on approval; cancelling or
// shortening approved leave corrects them through rebook_leave_request. The split frozen at
// submission is what approval books.
const AuditAction kAuditHrLeaveRecorded{"hr.leave.recorded", FieldClass::Health};
const AuditAction kAuditHrLeaveSubmitted{"hr.leave.submitted", FieldClass::Health};
const AuditAction kAuditHrLeaveCancelled{"hr.leave.cancelled", FieldClass::Health};
const AuditAction kAuditHrLeaveShortened{"hr.leave.shortened", FieldClass::Health};

// The limits are compared with size(), so they count bytes: a letter that takes two bytes in UTF-8
// uses up two.
constexpr std::size_t kMaxReasonBytes = 500;
constexpr std::size_t kMaxLeaveNoteBytes = 1'000;
constexpr std::int64_t kMaxRequestSpanDays = 400;
constexpr std::string_view kApprovalKind = kLeaveApprovalKind;

core::Json id_detail(std::string_view id) {
  core::Json detail = core::Json::object();
  detail["id"] = id;
  return detail;
}

core::Status employed_on_start(const HrEmployee& employee, std::string_view start) {
  return check_employee_write_date(employee, start,
                                   "The employee is not employed on the first day of this leave");
}

// Loads the request again, so the view comes from the stored row and not from values the step
// still holds.
core::Result<core::Json> reply_of(BooksContext& books, std::string_view id, bool self_view) {
  const StoredLeaveRequest stored = TAVORO_TRY(load_leave_request(books, id));
  return leave_request_view(books, stored, self_view);
}

// The reply is built inside the write, so it shows the request as written.
core::Result<core::Json> in_claimed_write(
    BooksContext& books, std::string_view id, std::string_view action,
    const std::function<core::Result<core::Json>(BooksContext&)>& step) {
  const std::string key = TAVORO_TRY(claim_doc_by_kind(ClaimKind::Leave, id));
  // Lives outside the lambda because the transaction's callback returns only a status. When the
  // write fails, the error is returned before this is used.
  core::Json reply;
  TAVORO_TRY(write_transaction(books, [&](BooksContext& inner) -> core::Status {
    // The claim comes first and in the same transaction, so a step that fails takes its claim back
    // with it.
    TAVORO_TRY(claim_documents(inner, {key}, action, id_detail(id)));
    reply = TAVORO_TRY(step(inner));
    return {};
  }));
  return reply;
}

// Days per leave year of a split, in leave-year order.
LeaveDaysByYear days_by_year(const std::vector<LeaveSplit>& split) {
  LeaveDaysByYear out;
  // One leave year can have several lines at different pay rates, and these are added together:
  // 5'000 at full pay and 2'000 at half pay make 7'000 for the year.
  for (const LeaveSplit& line : split) out[line.leave_year] += line.days_milli;
  return out;
}

// Writes the status without looking at the old one, so the caller has to check that the move is
// allowed. An unknown id changes no row and gives no error; the callers have loaded the request
// before.
core::Status set_status(BooksContext& books, std::string_view id, std::string_view status) {
  const std::string now = TAVORO_TRY(clock_now_text(books));
  TAVORO_TRY(sql_execute(books.connection,
                         "UPDATE leave_requests SET status=?,updated_at=? WHERE id=?",
                         {std::string(status), now, std::string(id)}));
  return {};
}

}  // namespace

// Checks lengths and date limits before the write, and everything that depends on stored data
// inside it. With record_now the request is stored and approved in the same write; otherwise it is
// sent to the approvals.
core::Result<core::Json> submit_leave_request(BooksContext& books, const HrEmployee& employee,
                                              const LeaveRequestInput& given, bool record_now,
                                              bool self_view) {
  // A copy, because the return date may be filled in below. The employee id is taken from the
  // loaded employee, so the input cannot name a different one.
  LeaveRequestInput input = given;
  input.employee_id = employee.id;
  TAVORO_TRY(core::check_text_length(input.reason.size(), kMaxReasonBytes));
  TAVORO_TRY(check_hr_date_room(input.start_date));
  TAVORO_TRY(check_hr_date_room(input.end_date));
  TAVORO_TRY(check_optional_hr_date_room(input.expected_return_date, "Choose a return date"));
  const std::int64_t span = TAVORO_TRY(core::days_between(input.start_date, input.end_date));
  // A span of exactly 400 still passes.
  if (span > kMaxRequestSpanDays) {
    return std::unexpected(
        core::invalid_input("Split leave longer than a year into separate requests"));
  }
  // The id is made before the write because the claim is keyed by it.
  const std::string id = TAVORO_TRY(new_id(books));
  const std::string requester = current_actor(books).id;
  // The balance and the overlaps are counted inside the write, so two requests
  // sent at once are each counted against the other.
  return in_claimed_write(
      books, id, "leave.submit", [&](BooksContext& inner) -> core::Result<core::Json> {
        if (input.attachment_id) {
          const SqlValue found = TAVORO_TRY(query_scalar(
              inner.connection, "SELECT id FROM attachments WHERE id=?", {*input.attachment_id}));
          if (std::holds_alternative<std::monostate>(found)) {
            return std::unexpected(core::invalid_input("Attachment not found"));
          }
        }
        const LeaveTypeInput type = TAVORO_TRY(load_leave_type(inner, input.type_id));
        // Leave counted in months gets the day after its end as the return date when none was
        // given.
        if (type.unit == "months" && !input.expected_return_date) {
          input.expected_return_date = TAVORO_TRY(core::add_days(input.end_date, 1));
        }
        if (type.archived) {
          return std::unexpected(core::invalid_input("This leave type is archived"));
        }
        TAVORO_TRY(employed_on_start(employee, input.start_date));
        // Run again here even if a preview was shown before, as the balance or other bookings may
        // have changed since.
        const LeavePreview preview =
            TAVORO_TRY(check_leave_request(inner, employee, type, input, std::nullopt));
        TAVORO_TRY(require_override_note(preview.warnings, input.override_note));
        // Dates that fall wholly on rest days, for instance, can count to nothing, and a request
        // for nothing is not stored.
        if (preview.days_milli == 0) {
          return std::unexpected(core::invalid_input("These dates have no leave days to count"));
        }
        // The type and rest days are stored with the count, so a later recount of this request
        // works from the same rules.
        FrozenCount frozen{.preview = preview, .ty = type, .rest_days = employee.rest_days};
        // Asked with the same arguments as in the check and in the same write, so it matches the
        // earlier use the split was counted from.
        frozen.used_before = TAVORO_TRY(leave_days_used_before(inner, employee.id, input.type_id,
                                                               input.start_date, std::nullopt));
        const std::string split_json = TAVORO_TRY(compact_json_text(frozen_count_to_json(frozen)));
        const std::string now = TAVORO_TRY(clock_now_text(inner));
        // The branch, department and project are copied from the employee now, and the approval
        // later takes its branch from this row. The status is 'submitted' even for leave recorded
        // at once, because the approval below starts from the stored row.
        TAVORO_TRY(sql_execute(
            inner.connection,
            "INSERT INTO leave_requests(id,employee_id,type_id,start_date,end_date,half_start,"
            "half_end,actual_end_date,expected_return_date,days_milli,split_json,reason,"
            "attachment_id,status,override_note,requester_id,created_at,updated_at,branch_id,"
            "department_id,project_id) "
            "VALUES(?,?,?,?,?,?,?,NULL,?,?,?,?,?,'submitted',?,?,?,?,?,?,?)",
            {id, employee.id, input.type_id, input.start_date, input.end_date,
             std::int64_t{input.half_start ? 1 : 0}, std::int64_t{input.half_end ? 1 : 0},
             sql_optional_text(input.expected_return_date), std::int64_t{preview.days_milli},
             split_json, input.reason, sql_optional_text(input.attachment_id),
             sql_optional_text(input.override_note), requester, now, now,
             sql_optional_text(employee.dims.branch), sql_optional_text(employee.dims.department),
             sql_optional_text(employee.dims.project)}));
        // No approval submission is made on this path, and the audit log says recorded instead of
        // submitted.
        if (record_now) {
          TAVORO_TRY(approve_leave_request(inner, id));
          TAVORO_TRY(write_audit_log(inner, kAuditHrLeaveRecorded, id_detail(id)));
        } else {
          TAVORO_TRY(
              submit_document_for_approval(inner, kApprovalKind, id, 0, employee.dims.branch));
          TAVORO_TRY(write_audit_log(inner, kAuditHrLeaveSubmitted, id_detail(id)));
        }
        return reply_of(inner, id, self_view);
      });
}

// Counts the stored dates again with today's employee, leave type and balance, then replaces the
// frozen count. The dates and the type stay as they were, so only the outcome of the checks can
// differ.
core::Result<core::Json> resubmit_leave_request(BooksContext& books, std::string_view id,
                                                const std::optional<std::string>& note) {
  const std::string requester = current_actor(books).id;
  return in_claimed_write(
      books, id, "leave.submit", [&](BooksContext& inner) -> core::Result<core::Json> {
        const StoredLeaveRequest request = TAVORO_TRY(load_leave_request(inner, id));
        if (request.status != LeaveStatus::Draft && request.status != LeaveStatus::Rejected) {
          return std::unexpected(
              core::invalid_input("Only a draft or rejected request can be submitted again"));
        }
        const HrEmployee employee = TAVORO_TRY(load_leave_employee(inner, request.employee_id));
        const LeaveTypeInput type = TAVORO_TRY(load_leave_type(inner, request.type_id));
        const LeaveRequestInput input = stored_input(request);
        // Passing the request's own id keeps it out of its own counts and settles the order among
        // requests that start on the same day.
        const std::optional<std::string> own_id = request.id;
        const LeavePreview preview =
            TAVORO_TRY(check_leave_request(inner, employee, type, input, own_id));
        // A missing or blank note keeps the one given earlier, so an override already explained
        // need not be explained again.
        const std::optional<std::string> override_note =
            note && !trim_white_space(*note).empty() ? note : request.override_note;
        TAVORO_TRY(require_override_note(preview.warnings, override_note));
        FrozenCount frozen{.preview = preview, .ty = type, .rest_days = employee.rest_days};
        frozen.used_before = TAVORO_TRY(leave_days_used_before(inner, employee.id, request.type_id,
                                                               request.start_date, own_id));
        const std::string split_json = TAVORO_TRY(compact_json_text(frozen_count_to_json(frozen)));
        const std::string now = TAVORO_TRY(clock_now_text(inner));
        // Whoever submits again becomes the requester, and the new day count and split replace the
        // old ones together.
        TAVORO_TRY(
            sql_execute(inner.connection,
                        "UPDATE leave_requests SET status='submitted',days_milli=?,split_json=?,"
                        "override_note=?,requester_id=?,updated_at=? WHERE id=?",
                        {std::int64_t{preview.days_milli}, split_json,
                         sql_optional_text(override_note), requester, now, request.id}));
        TAVORO_TRY(
            submit_document_for_approval(inner, kApprovalKind, request.id, 0, request.dims.branch));
        TAVORO_TRY(write_audit_log(inner, kAuditHrLeaveSubmitted, id_detail(request.id)));
        return reply_of(inner, request.id, false);
      });
}

// Must run inside the caller's write. A request already approved or cancelled is left alone and
// reported as success, so a repeated decision does not book the days twice.
core::Status approve_leave_request(BooksContext& books, std::string_view id) {
  const std::string key = TAVORO_TRY(claim_doc_by_kind(ClaimKind::Leave, id));
  // The write under way may have been opened for something else, as when a decision arrives
  // through the approval hook, so the request is added to its claims here.
  TAVORO_TRY(add_claim_doc(books, key));
  const StoredLeaveRequest request = TAVORO_TRY(load_leave_request(books, id));
  if (request.status == LeaveStatus::Approved || request.status == LeaveStatus::Cancelled) {
    return {};
  }
  // One ledger row from this request is enough to refuse, even if later rows cancelled it out;
  // otherwise the days could be taken a second time.
  const SqlValue booked = TAVORO_TRY(
      query_scalar(books.connection, "SELECT 1 FROM leave_ledger WHERE source_id=?", {request.id}));
  if (!std::holds_alternative<std::monostate>(booked)) {
    return std::unexpected(
        core::invalid_input("This leave was already taken; cancel it before approving again"));
  }
  const std::string today = TAVORO_TRY(books_today(books));
  // Taken days are negative, one row per leave year: a split of 3'000 in one year and 2'000 in the
  // next books -3'000 and -2'000. The effective date is the day of approval, so the leave year on
  // the row is what ties the days to the right year.
  for (const auto& [year, days] : days_by_year(request.frozen.preview.split)) {
    TAVORO_TRY(insert_leave_ledger_row(books, LeaveMovement{.employee_id = request.employee_id,
                                                            .type_id = request.type_id,
                                                            .kind = LeaveLedgerKind::Taken,
                                                            .days_milli = -days,
                                                            .effective_date = today,
                                                            .leave_year = year,
                                                            .source_id = request.id,
                                                            .reverses_id = std::nullopt,
                                                            .note = "Approved leave"}));
  }
  TAVORO_TRY(set_status(books, request.id, "approved"));
  // Loaded again so that the rebooking works from the approved row. The rows above repeat the
  // frozen split, and a holiday added since is handled as a separate adjustment, which keeps both
  // visible in the ledger.
  const StoredLeaveRequest approved = TAVORO_TRY(load_leave_request(books, id));
  TAVORO_TRY(rebook_leave_request(books, approved, std::nullopt, LeaveLedgerKind::Adjustment,
                                  "Holiday added after the request"));
  return {};
}

// Carries an approval decision into the request. A late rejection or withdrawal does not undo
// approved or cancelled leave, since changing only the status would leave the booked days behind.
// A target equal to the current status writes nothing.
core::Status apply_leave_decision(BooksContext& books, std::string_view id, LeaveStatus target) {
  const std::string key = TAVORO_TRY(claim_doc_by_kind(ClaimKind::Leave, id));
  TAVORO_TRY(add_claim_doc(books, key));
  const StoredLeaveRequest request = TAVORO_TRY(load_leave_request(books, id));
  if (target == LeaveStatus::Approved) return approve_leave_request(books, id);
  if (request.status == LeaveStatus::Approved || request.status == LeaveStatus::Cancelled ||
      request.status == target) {
    return {};
  }
  return set_status(books, id, leave_status_word(target));
}

// A non-null self means employees acting on their own leave: they reach only their own requests,
// and approved leave only before its first day. The note is compulsory for approved leave alone.
core::Result<core::Json> cancel_leave_request(BooksContext& books, std::string_view id,
                                              const std::optional<std::string>& note,
                                              const HrEmployee* self) {
  const std::string given = note.value_or("");
  TAVORO_TRY(core::check_text_length(given.size(), kMaxLeaveNoteBytes));
  // What the cancel undoes is decided from the request as this write reads it:
  // an approval committed a moment before has booked days this cancel gives back.
  return in_claimed_write(
      books, id, "leave.cancel", [&](BooksContext& inner) -> core::Result<core::Json> {
        // Kept as a result and not unwrapped at once, so an employee gets the same refusal for a
        // missing id as for someone else's.
        auto loaded = load_leave_request(inner, id);
        // Another employee's request reads as an unknown one.
        if (self != nullptr && (!loaded || loaded->employee_id != self->id)) {
          return std::unexpected(core::invalid_input("Leave request not found"));
        }
        if (!loaded) return std::unexpected(loaded.error());
        const StoredLeaveRequest& request = *loaded;
        if (self != nullptr && request.status == LeaveStatus::Approved) {
          const std::string today = TAVORO_TRY(books_today(inner));
          // Leave starting today already counts as started, so the last day to cancel it oneself
          // is the day before.
          if (request.start_date <= today) {
            return std::unexpected(
                core::invalid_input("This leave has started. Ask HR to shorten it."));
          }
        }
        if (request.status == LeaveStatus::Rejected || request.status == LeaveStatus::Cancelled) {
          return std::unexpected(core::invalid_input("This leave is already closed"));
        }
        if (request.status == LeaveStatus::Approved && trim_white_space(given).empty()) {
          return std::unexpected(core::invalid_input("Add a note to cancel approved leave"));
        }
        // A submitted request has an open approval to withdraw and an approved one has days to
        // give back; a draft has neither and goes straight to the status change.
        if (request.status == LeaveStatus::Submitted) {
          TAVORO_TRY(withdraw_approval_submission(inner, kApprovalKind, request.id, false));
        } else if (request.status == LeaveStatus::Approved) {
          TAVORO_TRY(rebook_leave_request(inner, request, std::nullopt, LeaveLedgerKind::Reversal,
                                          "Cancelled: " + std::string(trim_white_space(given))));
        }
        // Comes after the withdrawal because the approval hook maps a withdrawn document to draft;
        // written last, cancelled is the status that stays.
        TAVORO_TRY(set_status(inner, request.id, "cancelled"));
        TAVORO_TRY(write_audit_log(inner, kAuditHrLeaveCancelled, id_detail(request.id)));
        return reply_of(inner, request.id, self != nullptr);
      });
}

// Moves the last day of approved leave earlier and gives back the days after it. The request stays
// approved, and the note is compulsory because it goes into the ledger with the new date.
core::Result<core::Json> shorten_leave_request(BooksContext& books,
                                               const ShortenLeaveInput& input) {
  TAVORO_TRY(core::check_text_length(input.note.size(), kMaxLeaveNoteBytes));
  if (trim_white_space(input.note).empty()) {
    return std::unexpected(core::invalid_input("Add a note: early return or recall"));
  }
  TAVORO_TRY(check_hr_date_room(input.actual_end_date));
  const std::string note =
      "Shortened to " + input.actual_end_date + ": " + std::string(trim_white_space(input.note));
  return in_claimed_write(
      books, input.id, "leave.shorten", [&](BooksContext& inner) -> core::Result<core::Json> {
        const StoredLeaveRequest request = TAVORO_TRY(load_leave_request(inner, input.id));
        if (request.status != LeaveStatus::Approved) {
          return std::unexpected(core::invalid_input("Only approved leave can be shortened"));
        }
        // For leave from the 10th whose last day is the 20th, the 10th to the 19th are accepted.
        // The 20th would change nothing, and a day before the 10th would leave no leave at all,
        // which is what cancelling is for.
        if (input.actual_end_date < request.start_date ||
            input.actual_end_date >= request.last_day()) {
          return std::unexpected(core::invalid_input(
              "Choose a last day of leave within the booked dates, before the current end"));
        }
        // The rebooking gets the request as it stood before the change, with the new last day
        // passed beside it; the row is updated only afterwards.
        TAVORO_TRY(rebook_leave_request(inner, request, input.actual_end_date,
                                        LeaveLedgerKind::Reversal, note));
        const std::string now = TAVORO_TRY(clock_now_text(inner));
        // The booked end date is kept and the new one stored next to it. The overlap check prefers
        // the actual end, so the freed days can be booked again.
        TAVORO_TRY(sql_execute(
            inner.connection, "UPDATE leave_requests SET actual_end_date=?,updated_at=? WHERE id=?",
            {input.actual_end_date, now, request.id}));
        core::Json detail = id_detail(request.id);
        detail["actualEndDate"] = input.actual_end_date;
        TAVORO_TRY(write_audit_log(inner, kAuditHrLeaveShortened, detail));
        return reply_of(inner, request.id, false);
      });
}

}  // namespace tavoro::db
