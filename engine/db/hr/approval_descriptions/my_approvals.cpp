#include "db/hr/approval_descriptions/my_approvals.hpp"

#include <nlohmann/json.hpp>

#include "core/result.hpp"
#include "db/approvals/branch_scope.hpp"
#include "db/base/store.hpp"
#include "db/base/write_transaction.hpp"
#include "db/books/company/books_today.hpp"
#include "db/hr/approval_descriptions/hr_approval_descriptions.hpp"
#include "db/hr_links/employee_claim.hpp"
#include "db/hr_links/hr_people.hpp"

namespace tavoro::db {
namespace {

core::Status name_for_approver(BooksContext& books, ApprovalState& state) {
  state.label = TAVORO_TRY(describe_hr_approval(books, state.doc_kind, state.doc_id, true));
  std::vector<std::string> warnings =
      TAVORO_TRY(hr_approval_warnings(books, state.doc_kind, state.doc_id));
  for (std::string& warning : warnings) state.warnings.push_back(std::move(warning));
  return {};
}

// A people document is decided as the employee the person is: a leaver still
// sees what waits on them, but decides none of it.
core::Status require_working_employee(BooksContext& books, std::string_view person_id) {
  std::optional<EmployeeRecord> employee;
  if (session_employee_claim(books) == nullptr) {
    employee = TAVORO_TRY(employee_by_user_id(books, person_id));
  }
  if (!employee) employee = TAVORO_TRY(claim_employee_link(books, person_id));
  if (!employee) return std::unexpected(core::not_linked());
  const std::string today = TAVORO_TRY(books_today(books));
  const EmployeeAsOf as_of = TAVORO_TRY(employee_as_of(books, *employee, today));
  if (as_of.employment_ended) return std::unexpected(core::leaver_read_only());
  return {};
}

core::Result<bool> has_submission(BooksContext& books, std::string_view kind,
                                  std::string_view document_id) {
  const std::optional<RowMap> row =
      TAVORO_TRY(query_first_row(books.connection, "SELECT 1 FROM approval_submissions WHERE id=?",
                                 {approval_submission_key(kind, document_id)}));
  return row.has_value();
}

}  // namespace

core::Result<std::vector<ApprovalState>> my_approvals(BooksContext& books) {
  const core::Actor actor = current_actor(books);
  // Only a submission whose policy names the person at some step can wait on
  // them: the others are never loaded, so a document no one can read any more
  // does not empty every approver's list.
  const std::vector<RowMap> rows = TAVORO_TRY(query_all_rows(
      books.connection,
      "SELECT doc_kind,doc_id FROM approval_submissions WHERE withdrawn=0 AND "
      "json_type(policy_json,'$.steps')='array' AND EXISTS (SELECT 1 FROM "
      "json_each(policy_json,'$.steps') WHERE json_extract(value,'$.kind')='person' AND "
      "json_extract(value,'$.id')=?) ORDER BY rowid",
      {actor.id}));
  std::vector<ApprovalState> waiting;
  for (const RowMap& row : rows) {
    const std::string kind = TAVORO_TRY(row_string(row, "doc_kind"));
    const std::string id = TAVORO_TRY(row_string(row, "doc_id"));
    ApprovalState state = TAVORO_TRY(load_approval_state(books, kind, id));
    if (!approval_waits_on_person(state, actor.id)) continue;
    TAVORO_TRY(name_for_approver(books, state));
    waiting.push_back(std::move(state));
  }
  return waiting;
}

core::Result<ApprovalState> decide_my_approval(BooksContext& books, std::string_view kind,
                                               std::string_view document_id, bool approve,
                                               const std::optional<std::string>& note) {
  const core::Actor actor = current_actor(books);
  ApprovalState after;
  // One write: what waits on the person is checked under the write lock, so a
  // decision made meanwhile on another window cannot move the step under them.
  TAVORO_TRY(write_transaction(books, [&](BooksContext& inner) -> core::Status {
    const auto not_found = [] { return std::unexpected(core::not_found("Approval not found")); };
    const bool submitted = TAVORO_TRY(has_submission(inner, kind, document_id));
    if (!submitted) return not_found();
    const ApprovalState before = TAVORO_TRY(load_approval_state(inner, kind, document_id));
    if (!approval_waits_on_person(before, actor.id)) return not_found();
    if (is_people_kind(kind)) TAVORO_TRY(require_working_employee(inner, actor.id));
    after =
        TAVORO_TRY(decide_approval(inner, kind, document_id, approve, note, /*self_service=*/true));
    return {};
  }));
  TAVORO_TRY(name_for_approver(books, after));
  return after;
}

}  // namespace tavoro::db
