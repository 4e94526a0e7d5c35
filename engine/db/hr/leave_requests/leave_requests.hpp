// Leave requests: one leave type for one employee over a run of dates, from the
// preview with its statutory and policy warnings, through submission (or HR's
// recording, approved at once) and the approval decision, to cancellation and
// shortening. A submitted request freezes what it was counted with (the
// preview, the type, the rest days, the days used before), so a later change to
// the type or the work pattern never moves it; after approval every change of
// days is a leave ledger row.
#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core/dims.hpp"
#include "core/error.hpp"
#include "core/json.hpp"
#include "db/base/books_context.hpp"
#include "db/base/store.hpp"
#include "db/hr/employees/hr_warning.hpp"
#include "db/hr/leave_count/leave_count.hpp"
#include "db/hr/leave_ledger/leave_ledger.hpp"
#include "db/hr/leave_types/leave_types.hpp"
#include "db/hr/views/employee_directory.hpp"

namespace tavoro::db {

// Days in thousandths per leave-year label.
using LeaveDaysByYear = std::map<std::string, std::int64_t>;
using LeaveUsedBefore = std::map<std::string, std::uint32_t>;

enum class LeaveStatus : std::uint8_t { Draft, Submitted, Approved, Rejected, Cancelled };
// The kind a leave request is submitted for approval under.
inline constexpr std::string_view kLeaveApprovalKind = "leave_request";

inline constexpr std::array<std::string_view, 5> kLeaveStatusWords{"draft", "submitted", "approved",
                                                                   "rejected", "cancelled"};

std::string_view leave_status_word(LeaveStatus status);

// The fields of a request as HR sends them; the employee's own requests leave
// out `employee_id` and take the signed-in member's employee.
struct LeaveRequestInput {
  std::optional<std::string> employee_id{};
  std::string type_id{};
  std::string start_date{};
  std::string end_date{};
  bool half_start = false;
  bool half_end = false;
  std::string reason{};
  std::optional<std::string> attachment_id{};
  std::optional<std::string> expected_return_date{};
  std::optional<std::string> override_note{};

  bool operator==(const LeaveRequestInput&) const = default;
};

struct ShortenLeaveInput {
  std::string id{};
  std::string actual_end_date{};
  std::string note{};
};

struct MyPeriodQuery {
  std::optional<std::string> start_date{};
  std::optional<std::string> end_date{};
};

// A decision on a request: approve or reject, with an optional note.
struct HrDecision {
  std::string id{};
  bool approve = false;
  std::optional<std::string> note{};
};

// {id, note}: the request to act on and why.
struct HrAction {
  std::string id{};
  std::optional<std::string> note{};
};

struct LeavePreview {
  std::uint32_t days_milli = 0;
  std::vector<LeaveSplit> split{};
  std::int64_t balance_after_milli = 0;
  std::vector<HrWarning> warnings{};

  bool operator==(const LeavePreview&) const = default;
};

// What a request was counted with at submission.
struct FrozenCount {
  LeavePreview preview{};
  LeaveTypeInput ty{};
  std::vector<std::uint8_t> rest_days{};
  LeaveUsedBefore used_before{};

  bool operator==(const FrozenCount&) const = default;
};

struct StoredLeaveRequest {
  std::string id{};
  std::string employee_id{};
  std::string type_id{};
  std::string start_date{};
  std::string end_date{};
  bool half_start = false;
  bool half_end = false;
  std::string reason{};
  std::optional<std::string> attachment_id{};
  std::optional<std::string> expected_return_date{};
  std::optional<std::string> override_note{};
  LeaveStatus status = LeaveStatus::Submitted;
  std::optional<std::string> actual_end_date{};
  std::string requester_id{};
  core::Dims dims{};
  FrozenCount frozen{};

  // Where the leave ends now: the actual end when shortened.
  const std::string& last_day() const { return actual_end_date ? *actual_end_date : end_date; }
  bool operator==(const StoredLeaveRequest&) const = default;
};

// The calendar days from start to end, both counted, in thousandths: how a
// health leave reads where its type is kept back, since the days it counts are
// in its type's unit and maternity's months would tell the type.
core::Result<std::int64_t> leave_calendar_days_milli(std::string_view start, std::string_view end);

// ---- records ---------------------------------------------------------------------
// Argument readers: the input check, then the record (an object with its keys,
// or an array of its values in key order); else the fields error.
core::Result<LeaveRequestInput> read_hr_leave_request_input(const core::Json& argument);
core::Result<LeaveRequestInput> read_my_leave_request_input(const core::Json& argument);
core::Result<ShortenLeaveInput> read_shorten_leave_input(const core::Json& argument);
core::Result<HrDecision> read_hr_decision_input(const core::Json& argument);
core::Result<HrAction> read_hr_action(const core::Json& argument);
// Null or absent reads as no period.
core::Result<MyPeriodQuery> read_optional_period(const core::Json& argument);
// The same where the argument must be given (an empty object names no dates).
core::Result<MyPeriodQuery> read_period(const core::Json& argument);

core::Json leave_request_input_to_json(const LeaveRequestInput& input);
core::Json leave_preview_to_json(const LeavePreview& preview);
// The frozen count as stored: {preview, ty, rest_days, used_before}.
core::Json frozen_count_to_json(const FrozenCount& frozen);
// Unknown keys of the outer object are skipped; the preview, its split and its
// warnings refuse theirs. Anything that does not read is STORAGE_ERROR.
core::Result<FrozenCount> read_frozen_count(std::string_view text);

// One `SELECT *` row of leave_requests.
core::Result<StoredLeaveRequest> read_leave_request_row(const RowMap& row);
core::Result<std::vector<StoredLeaveRequest>> read_leave_request_rows(
    const std::vector<RowMap>& rows);
// INVALID_INPUT "Leave request not found".
core::Result<StoredLeaveRequest> load_leave_request(BooksContext& books, std::string_view id);

// The request's days counted again with what was frozen in it and the
// holidays as they stand now, up to `last` (the half day at the end only
// when `half_last`).
core::Result<LeaveDayCount> count_stored_leave_days(BooksContext& books,
                                                    const StoredLeaveRequest& request,
                                                    std::string_view last, bool half_last);

// ---- checks and the preview ----------------------------------------------------------
// Per leave year, the days of the type that requests starting earlier (or on
// the same day with a smaller id) already take: approved ones by their ledger
// rows, submitted ones by their frozen split.
core::Result<LeaveUsedBefore> leave_days_used_before(BooksContext& books,
                                                     std::string_view employee_id,
                                                     std::string_view type_id,
                                                     std::string_view start_date,
                                                     const std::optional<std::string>& exclude_id);

// The count and the warnings of a request; `exclude_id` is a stored request
// being resubmitted, left out of every query.
core::Result<LeavePreview> check_leave_request(BooksContext& books, const HrEmployee& employee,
                                               const LeaveTypeInput& type,
                                               const LeaveRequestInput& input,
                                               const std::optional<std::string>& exclude_id);

// ---- replies -------------------------------------------------------------------------
// {id, input, actualEndDate, preview, status, requesterId, dims, typeLabel,
// attachmentPresent}. Outside the employee's own view, the attachment needs
// hr.sensitive, and without it a health-class request shows only as "Leave".
core::Result<core::Json> leave_request_view(BooksContext& books, const StoredLeaveRequest& request,
                                            bool self_view);
core::Result<core::Json> leave_requests_view(BooksContext& books,
                                             const std::vector<StoredLeaveRequest>& requests,
                                             bool self_view);

// ---- the life cycle: each opens its own write, except approval and rebooking --------
// Checks, counts and stores a new request for the employee (the input's
// employee id is not used). `record_now`: HR's recording, approved in the same
// write; otherwise submitted for approval. The employee is read inside the
// caller's write: their spells and balance are checked as the write finds them.
core::Result<core::Json> submit_leave_request(BooksContext& books, const HrEmployee& employee,
                                              const LeaveRequestInput& input, bool record_now,
                                              bool self_view);
// A draft or rejected request counted and submitted again.
core::Result<core::Json> resubmit_leave_request(BooksContext& books, std::string_view id,
                                                const std::optional<std::string>& note);
// Inside an open write: books the frozen split as taken, then recounts the
// request against today's holidays. An approved or cancelled request is left.
core::Status approve_leave_request(BooksContext& books, std::string_view id);
// Every check runs on the request as the cancel's own write reads it. `self`
// is the linked employee cancelling their own request (self-service rules and
// view), or null for HR.
core::Result<core::Json> cancel_leave_request(BooksContext& books, std::string_view id,
                                              const std::optional<std::string>& note,
                                              const HrEmployee* self);
core::Result<core::Json> shorten_leave_request(BooksContext& books, const ShortenLeaveInput& input);

// Inside an open write: brings the request's ledger rows, leave year by leave
// year, to its recount up to `end` (its own end when absent); kind reversal
// without an end brings them to nothing. Gives the number of rows written.
core::Result<std::uint32_t> rebook_leave_request(BooksContext& books,
                                                 const StoredLeaveRequest& request,
                                                 const std::optional<std::string>& end,
                                                 LeaveLedgerKind kind, std::string_view note);

// Inside an open write: brings a booked working-day request's rows, leave year
// by leave year, to what it takes against the calendar as it now stands (an
// approved request its recount, any other nothing) by rows that every device
// holding the same rows writes alike (`insert_derived_leave_row`). Gives the
// rows written; a request never booked here is left.
core::Result<std::uint32_t> rebook_leave_to_calendar(BooksContext& books,
                                                     const StoredLeaveRequest& request,
                                                     std::string_view note);

// Registers the approval hook of leave_request documents.
void register_leave_request_approval_hook();

// ---- reads of other parts ----------------------------------------------------------------
// The start and end of a calendar (defaults: this month), at most 400 days
// apart; else "Choose up to a year, ending after the start".
core::Result<std::pair<std::string, std::string>> check_leave_calendar_range(
    BooksContext& books, const std::optional<std::string>& start,
    const std::optional<std::string>& end);

// One leave on a calendar of people: who, from when to when it now ends, and
// what the viewer may be told of it.
struct LeaveCalendarEntry {
  DirectoryEmployee employee{};
  std::string start_date{};
  std::string end_date{};
  std::string label{};
};

// {employee, startDate, endDate, label}.
core::Json serialize_leave_calendar_entry(const LeaveCalendarEntry& entry);

// Approved (and, when asked, submitted) requests overlapping the dates, by
// start then id, at most 5000.
core::Result<std::vector<StoredLeaveRequest>> leave_requests_overlapping(BooksContext& books,
                                                                         std::string_view start,
                                                                         std::string_view end,
                                                                         bool with_submitted);

// The counted day pieces of the employee's approved leave that fall between
// the dates, in request then day order, each request recounted to where it
// now ends; the piece's leave year is the text "leave:" and the request id.
core::Result<std::vector<LeaveDayPiece>> approved_leave_between(BooksContext& books,
                                                                std::string_view employee_id,
                                                                std::string_view from,
                                                                std::string_view to);

// The same for everyone at once, by employee id: one read of the requests
// however many people a rota shows.
using LeavePiecesByPerson = std::map<std::string, std::vector<LeaveDayPiece>, std::less<>>;
core::Result<LeavePiecesByPerson> approved_leave_by_person_between(BooksContext& books,
                                                                   std::string_view from,
                                                                   std::string_view to);

// The employee linked to the signed-in member (NOT_LINKED without one).
core::Result<HrEmployee> self_service_employee(BooksContext& books);

}  // namespace tavoro::db
