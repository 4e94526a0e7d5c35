// Openings: saving a draft, sending it for approval, closing it, and the
// approval kind job_opening through which an opening becomes open. An opening
// is priced for approval at its whole monthly cost, the budget of one place
// times the places.
#include <nlohmann/json.hpp>

#include "core/result.hpp"
#include "db/approvals/approvals.hpp"
#include "db/approvals/branch_scope.hpp"
#include "db/approvals/document_dims.hpp"
#include "db/base/audit.hpp"
#include "db/base/book_open.hpp"
#include "db/base/store.hpp"
#include "db/base/text_rules.hpp"
#include "db/base/write_transaction.hpp"
#include "db/hr/recruitment/recruitment.hpp"
#include "db/hr/recruitment/recruitment_steps.hpp"
#include "db/hr_links/date_room.hpp"
#include "db/hr_links/hr_access.hpp"

namespace tavoro::db {
namespace {

// The status entry comes from the approval callback and records the new status beside the
// opening's id. The other three come from the save, submit and close methods and record the id
// alone.
const AuditAction kAuditHrOpeningStatus{"hr.opening.status", kAuditOpen};
const AuditAction kAuditHrOpeningSaved{"hr.opening.saved", kAuditOpen};
const AuditAction kAuditHrOpeningSubmitted{"hr.opening.submitted", kAuditOpen};
const AuditAction kAuditHrOpeningClosed{"hr.opening.closed", kAuditOpen};

// The statuses a decision may still change. Draft has to be among them because submit_job_opening
// leaves the row at draft while it calls submit_for_approval; without it, on_job_opening_decision
// would ignore a decision arriving at that point.
bool open_for_approval(std::string_view status) {
  return status == "draft" || status == "pending" || status == "rejected";
}

// Without a budget the price is 0. Otherwise a budget of 250000 for 3 places gives 750000.
// Submission and describe_job_opening both price through here, so the two figures agree for the
// same row.
core::Result<core::Amount> opening_approval_amount(const JobOpening& opening) {
  if (!opening.input.salary_budget) return 0;
  core::Amount amount = 0;
  // The builtin returns true when the product doesn't fit, so a wrapped number never reaches the
  // range check below. Saving checks the headcount and the budget separately; their product is
  // first tested here.
  if (__builtin_mul_overflow(static_cast<core::Amount>(opening.input.headcount),
                             *opening.input.salary_budget, &amount)) {
    return std::unexpected(core::invalid_input("The pay budget is too large"));
  }
  if (amount < -core::kMaxSafeAmount || amount > core::kMaxSafeAmount) {
    return std::unexpected(core::invalid_amount(core::kUnsafeAmount));
  }
  return amount;
}

// Reads the stored row afresh and hashes the facts an approver decides on. The description and the
// closing day are not among them, so a change to either leaves the fingerprint as it was.
core::Result<ApprovalDocument> describe_job_opening(BooksContext& books, std::string_view id) {
  const JobOpening opening = TAVORO_TRY(load_opening(books, id));
  const core::Amount amount = TAVORO_TRY(opening_approval_amount(opening));
  core::Json facts = core::Json::object();
  facts["title"] = opening.input.title;
  facts["headcount"] = opening.input.headcount;
  facts["kind"] = contract_kind_name(opening.input.employment_type);
  // A missing budget is hashed as null, which keeps it distinct from a budget of 0 even though
  // both are priced at 0.
  facts["budget"] =
      opening.input.salary_budget ? core::Json(*opening.input.salary_budget) : core::Json(nullptr);
  facts["dims"] = core::serialize_dims(opening.input.dims);
  const std::string fingerprint = TAVORO_TRY(json_sha256_hex(facts));
  // The requester is stored only on submission, so an opening never sent names the current actor
  // instead.
  return ApprovalDocument{.requester_id = opening.requester_id.value_or(current_actor(books).id),
                          .fingerprint = fingerprint,
                          .branch_id = opening.input.dims.branch,
                          .amount = amount,
                          .open = open_for_approval(opening.status)};
}

// Draft and Withdrawn leave the switch together: a withdrawn submission puts the opening back to
// draft, where it can be edited and sent again.
std::string_view opening_status_of(ApprovalStatus status) {
  switch (status) {
    case ApprovalStatus::PendingApproval:
      return "pending";
    case ApprovalStatus::Approved:
      return "open";
    case ApprovalStatus::Rejected:
      return "rejected";
    case ApprovalStatus::Draft:
    case ApprovalStatus::Withdrawn:
      break;
  }
  return "draft";
}

// A decision that reaches an opening already open, closed or filled (the final
// approval arrives twice) changes nothing.
core::Status on_job_opening_decision(BooksContext& books, std::string_view id,
                                     ApprovalStatus status) {
  const JobOpening opening = TAVORO_TRY(load_opening(books, id));
  if (!open_for_approval(opening.status)) return {};
  const std::string_view next = opening_status_of(status);
  TAVORO_TRY(sql_execute(books.connection, "UPDATE job_openings SET status=? WHERE id=?",
                         {SqlValue(std::string(next)), SqlValue(std::string(id))}));
  return write_audit_log(books, kAuditHrOpeningStatus,
                         core::Json{{"openingId", std::string(id)}, {"status", next}});
}

// Inserts a new opening or overwrites the one with this id. On an overwrite the creator, creation
// time, closing note and requester keep their stored values, and the status returns to draft, so
// an edited rejected opening has to be submitted again. The budget is a separate argument because
// the one in the input may be absent merely because the caller can't see pay.
core::Result<JobOpening> write_job_opening(BooksContext& books, std::string_view id,
                                           const JobOpeningInput& input,
                                           const std::optional<core::Amount>& budget) {
  const std::string now = TAVORO_TRY(clock_now_text(books));
  const SqlValue stored_budget = budget ? SqlValue(*budget) : SqlValue(std::monostate{});
  TAVORO_TRY(sql_execute(
      books.connection,
      "INSERT INTO job_openings(id,title,description,headcount,employment_type,salary_budget,"
      "closing_on,branch_id,department_id,project_id,status,close_note,created_by,created_at) "
      "VALUES(?,?,?,?,?,?,?,?,?,?,'draft','',?,?) ON CONFLICT(id) DO UPDATE SET "
      "title=excluded.title,description=excluded.description,headcount=excluded.headcount,"
      "employment_type=excluded.employment_type,salary_budget=excluded.salary_budget,"
      "closing_on=excluded.closing_on,branch_id=excluded.branch_id,"
      "department_id=excluded.department_id,project_id=excluded.project_id,status='draft'",
      {SqlValue(std::string(id)), SqlValue(recruitment_trimmed(input.title)),
       SqlValue(recruitment_trimmed(input.description)),
       SqlValue(static_cast<std::int64_t>(input.headcount)),
       SqlValue(std::string(contract_kind_name(input.employment_type))), stored_budget,
       sql_optional_text(input.closing_on), sql_optional_text(input.dims.branch),
       sql_optional_text(input.dims.department), sql_optional_text(input.dims.project),
       SqlValue(current_actor(books).id), SqlValue(now)}));
  TAVORO_TRY(
      write_audit_log(books, kAuditHrOpeningSaved, core::Json{{"openingId", std::string(id)}}));
  // The view hides the budget again from a caller without pay rights, even when the row just
  // written holds one.
  return load_opening_view(books, id);
}

}  // namespace

core::Result<JobOpening> save_job_opening(BooksContext& books, const JobOpeningInput& input) {
  return write_transaction_returning<JobOpening>(
      books, [&](BooksContext& inner) -> core::Result<JobOpening> {
        TAVORO_TRY(check_required_text(input.title, kRecruitmentNameBytes,
                                       "Name the opening in up to 120 characters"));
        TAVORO_TRY(check_text_limit(input.description, kRecruitmentLongTextBytes));
        TAVORO_TRY(check_optional_hr_date_room(input.closing_on));
        // With zero places the approval price would be 0 whatever the budget.
        if (input.headcount < 1 || input.headcount > 500) {
          return std::unexpected(core::invalid_input("Hire 1 to 500 people for one opening"));
        }
        if (input.salary_budget && *input.salary_budget < 0) {
          return std::unexpected(core::invalid_input("The pay budget can't be negative"));
        }
        TAVORO_TRY(check_dimension_ids(inner, input.dims));
        // Stays empty for a new opening; the budget rule below relies on that.
        std::optional<JobOpening> stored;
        if (input.id) {
          stored = TAVORO_TRY(load_opening(inner, *input.id));
          // The write always sets the status to draft, so letting a pending, open, closed or
          // filled opening through would silently undo that status.
          if (stored->status != "draft" && stored->status != "rejected") {
            return std::unexpected(core::invalid_input(
                "Only a draft or a turned-down opening can change. Close it and open a new one."));
          }
        }
        // Someone who may not see pay may still edit the rest of an opening; the
        // budget they could not see stays as it was.
        std::optional<core::Amount> budget = input.salary_budget;
        // Without pay rights, sending any budget is refused, even one equal to the stored figure.
        // With none sent, an existing opening keeps its budget, while a new one gets none and is
        // priced at 0.
        if (!recruitment_pay_visible(inner)) {
          if (input.salary_budget) return std::unexpected(core::hr_forbidden(kHrForbiddenMessage));
          budget = stored ? stored->input.salary_budget : std::nullopt;
        }
        std::string id;
        if (input.id) {
          // The load above has already failed for an unknown id, so a given id updates an existing
          // row and only a generated one inserts.
          id = *input.id;
        } else {
          id = TAVORO_TRY(new_id(inner));
        }
        return write_job_opening(inner, id, input, budget);
      });
}

core::Result<JobOpening> submit_job_opening(BooksContext& books, std::string_view id) {
  return write_transaction_returning<JobOpening>(
      books, [&](BooksContext& inner) -> core::Result<JobOpening> {
        const JobOpening stored = TAVORO_TRY(load_opening(inner, id));
        if (stored.status != "draft" && stored.status != "rejected") {
          return std::unexpected(core::invalid_input("This opening was already sent"));
        }
        // The requester must be stored before submit_for_approval, since describe_job_opening
        // reads it from the row; on a resubmission this replaces the earlier requester. A rejected
        // opening goes back to draft here, and pending is set only through the approval callback.
        TAVORO_TRY(sql_execute(inner.connection,
                               "UPDATE job_openings SET requester_id=?,status='draft' WHERE id=?",
                               {SqlValue(current_actor(inner).id), SqlValue(std::string(id))}));
        // Loaded without the view, which would hide the budget: a submitter who may not see pay
        // still sends the true cost.
        const JobOpening opening = TAVORO_TRY(load_opening(inner, id));
        const core::Amount amount = TAVORO_TRY(opening_approval_amount(opening));
        TAVORO_TRY(
            submit_for_approval(inner, "job_opening", id, amount, opening.input.dims.branch));
        TAVORO_TRY(write_audit_log(inner, kAuditHrOpeningSubmitted,
                                   core::Json{{"openingId", std::string(id)}}));
        return load_opening_view(inner, id);
      });
}

core::Result<JobOpening> close_job_opening(BooksContext& books, std::string_view id,
                                           std::string_view note) {
  return write_transaction_returning<JobOpening>(
      books, [&](BooksContext& inner) -> core::Result<JobOpening> {
        TAVORO_TRY(check_text_limit(note, kRecruitmentNoteBytes));
        const JobOpening opening = TAVORO_TRY(load_opening(inner, id));
        // Closing again succeeds but changes nothing: the first note stays and no audit entry is
        // added.
        if (opening.status == "closed" || opening.status == "filled") {
          return add_opening_pipeline(inner, opening);
        }
        // The withdrawal comes before the update so that closed is written last and replaces any
        // status the callback sets, which for a withdrawal is draft. Once closed, the opening is
        // outside open_for_approval and a late decision can't reopen it.
        if (opening.status == "pending") {
          TAVORO_TRY(withdraw_approval_submission(inner, "job_opening", id));
        }
        TAVORO_TRY(sql_execute(inner.connection,
                               "UPDATE job_openings SET status='closed',close_note=? WHERE id=?",
                               {SqlValue(recruitment_trimmed(note)), SqlValue(std::string(id))}));
        TAVORO_TRY(write_audit_log(inner, kAuditHrOpeningClosed,
                                   core::Json{{"openingId", std::string(id)}}));
        return load_opening_view(inner, id);
      });
}

// The kind given here must match the text passed on submission and withdrawal.
// hr_recruitment_bindings calls this before it returns its method table.
void register_job_opening_approval_hook() {
  register_approval_hook("job_opening", ApprovalHook{describe_job_opening, on_job_opening_decision,
                                                     FieldClass::General});
}

}  // namespace tavoro::db
