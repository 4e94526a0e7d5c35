// The HR and branch checks in front of a stored file.
#include "db/books/attachments/attachment_access.hpp"

#include <optional>
#include <string>
#include <vector>

#include "core/result.hpp"
#include "db/approvals/approvals.hpp"
#include "db/base/audit.hpp"
#include "db/base/store.hpp"
#include "db/base/write_transaction.hpp"
#include "db/hr_links/hr_links.hpp"
#include "db/purchases_links/purchases_links.hpp"

namespace tavoro::db {
namespace {

// Decides whether the session may read or change a stored file, by looking up which records name
// it and demanding the grants those records call for. check_hr_attachment_access works through
// employee documents, then sensitive records, then signed contracts, and falls back to the file's
// own scope when none of them named it; a sensitive read ends in an audit entry.
// check_attachment_branch is a separate test that knows nothing of HR grants, so a caller that
// needs both must run both.
const AuditAction kAuditHrFieldRevealed{"hr.field.revealed", FieldClass::Identity};

// The two halves treat a missing branch differently. A null on the file itself is dropped, while a
// null on an entry line is returned and reaches the scope test. A file without a branch, on an
// entry with lines in b1 and null, gives the rows b1 and null.
constexpr std::string_view kFileAndLineBranches =
    "SELECT branch_id FROM attachments WHERE id=?1 AND branch_id IS NOT NULL "
    "UNION ALL SELECT l.branch_id FROM attachments a JOIN entry_lines l ON l.entry_id=a.entry_id "
    "WHERE a.id=?1";

// Every document naming the file, archived ones too.
constexpr std::string_view kDocumentsOfFile =
    "SELECT d.employee_id,d.field_class,d.employee_visible,e.user_id FROM employee_documents d "
    "JOIN employees e ON e.id=d.employee_id WHERE d.attachment_id=?";

// The records whose files are sensitive whoever's they are: a leave request's
// certificate, a case step's evidence, a policy's signed acknowledgement.
constexpr std::string_view kSensitiveRecordFile =
    "SELECT 1 FROM leave_requests WHERE attachment_id=?1 UNION ALL SELECT 1 FROM hr_case_steps "
    "WHERE attachment_id=?1 UNION ALL SELECT 1 FROM hr_policy_acks WHERE "
    "evidence_attachment_id=?1 LIMIT 1";
constexpr std::string_view kSignedContractFile =
    "SELECT 1 FROM employee_contracts WHERE signed_attachment_id=? LIMIT 1";

core::Result<bool> any_row(BooksContext& books, std::string_view sql,
                           std::string_view attachment_id) {
  const std::optional<RowMap> row =
      TAVORO_TRY(query_first_row(books.connection, sql, {SqlValue(std::string(attachment_id))}));
  return row.has_value();
}

core::Status signed_contract_kept() {
  return std::unexpected(
      core::invalid_input("Signed contract evidence is kept. Record a new version instead."));
}

// An employee reads a document of their own that is shown to them without any
// HR grant (the self-service gate has let them in).
core::Result<bool> own_visible_document(const BooksContext& books, const RowMap& document) {
  // Without an actor nobody can be matched to the document, so the grants decide; this also guards
  // the dereference below.
  if (!books.session_actor) return false;
  const std::int64_t visible = TAVORO_TRY(row_int(document, "employee_visible"));
  const std::optional<std::string> user_id = TAVORO_TRY(row_text(document, "user_id"));
  return visible != 0 && user_id == books.session_actor->id;
}

}  // namespace

core::Result<bool> attachment_is_hr(BooksContext& books, std::string_view attachment_id) {
  const std::optional<RowMap> row = TAVORO_TRY(
      query_first_row(books.connection, "SELECT 1 FROM attachments WHERE id=? AND scope='hr'",
                      {SqlValue(std::string(attachment_id))}));
  return row.has_value();
}

// Several records may name one file, and their demands add up. When an employee reads a file named
// by a visible document of their own and by a leave request, the loop asks for nothing, yet the
// leave request still demands hr.sensitive. An id that matches nothing passes, so callers must
// handle a missing file themselves.
core::Status check_hr_attachment_access(BooksContext& books, std::string_view attachment_id,
                                        AttachmentAccess mode) {
  const SqlValue id{std::string(attachment_id)};
  const std::vector<RowMap> documents =
      TAVORO_TRY(query_all_rows(books.connection, kDocumentsOfFile, {id}));
  bool reveal = false;
  core::Json reveal_employee = nullptr;
  for (const RowMap& document : documents) {
    const bool own = TAVORO_TRY(own_visible_document(books, document));
    if (own && mode == AttachmentAccess::Read) continue;
    TAVORO_TRY(
        require_hr_permission(books, mode == AttachmentAccess::Read ? "hr.view" : "hr.edit"));
    const std::string_view field_class = TAVORO_TRY(row_str(document, "field_class"));
    if (field_class == "general") continue;
    // A pay document (an offer letter) opens with the pay grant; it is no
    // sensitive personal file, so its opening is not kept as a reveal.
    if (field_class == "pay") {
      TAVORO_TRY(require_hr_permission(books, "payroll.view"));
      continue;
    }
    TAVORO_TRY(require_hr_permission(books, "hr.sensitive"));
    const std::string_view employee_id = TAVORO_TRY(row_str(document, "employee_id"));
    reveal_employee = std::string(employee_id);
    reveal = true;
  }
  // An own document counts as naming the file although the loop skipped it. Otherwise an employee
  // reading their own hr file would fall through to the hr.view demand further down.
  bool named = !documents.empty();
  const bool record_file = TAVORO_TRY(any_row(books, kSensitiveRecordFile, attachment_id));
  if (record_file) {
    TAVORO_TRY(require_hr_permission(books, "hr.sensitive"));
    if (mode == AttachmentAccess::Change) TAVORO_TRY(require_hr_permission(books, "hr.edit"));
    named = reveal = true;
  }
  const bool contract_file = TAVORO_TRY(any_row(books, kSignedContractFile, attachment_id));
  if (contract_file) {
    TAVORO_TRY(require_hr_permission(books, "hr.sensitive"));
    TAVORO_TRY(require_hr_permission(books, "payroll.view"));
    // Comes after the two grants, so a caller lacking them gets the permission error and does not
    // learn that the file is contract evidence.
    if (mode == AttachmentAccess::Change) return signed_contract_kept();
    named = reveal = true;
  }
  const bool people_file = TAVORO_TRY(attachment_is_hr(books, attachment_id));
  if (!named && people_file) {
    TAVORO_TRY(
        require_hr_permission(books, mode == AttachmentAccess::Read ? "hr.view" : "hr.edit"));
  }
  // A change leaves before the audit write; linking and deleting already run inside a write
  // transaction when they call this. For a read, a failed audit write fails the whole check, so
  // load_attachment returns no bytes.
  if (mode == AttachmentAccess::Change || !reveal) return {};
  // Who opened a sensitive people file is kept, not what it held.
  return write_transaction(books, [&](BooksContext& inner) {
    return write_audit_log(inner, kAuditHrFieldRevealed,
                           core::Json{{"field", "attachment"},
                                      {"attachmentId", std::string(attachment_id)},
                                      {"employeeId", reveal_employee}});
  });
}

// Asks for no grant, so the linking path gives this refusal to a caller without HR rights too.
core::Status check_signed_contract_kept(BooksContext& books, std::string_view attachment_id) {
  const bool contract_file = TAVORO_TRY(any_row(books, kSignedContractFile, attachment_id));
  return contract_file ? signed_contract_kept() : core::Status{};
}

// Every branch found must pass: a file whose entry has lines in b1 and b2 is refused to a member
// limited to b1. A file with no branch, no entry lines and no bills passes.
core::Status check_attachment_branch(BooksContext& books, std::string_view attachment_id) {
  if (!session_branch_scope(books)) return {};
  const auto in_scope = [&books](RowMap&& row) -> core::Result<RowFlow> {
    const std::optional<std::string> branch_id = TAVORO_TRY(row_text(row, "branch_id"));
    if (!branch_in_scope(books, branch_id)) {
      return std::unexpected(core::branch_forbidden());
    }
    return RowFlow::Continue;
  };
  TAVORO_TRY(query_each_row(books.connection, kFileAndLineBranches,
                            {SqlValue(std::string(attachment_id))}, in_scope));
  // A file kept as a bill's evidence is in scope only where the bill is.
  const std::vector<std::optional<std::string>> bill_branches =
      TAVORO_TRY(attachment_bill_branches(books, attachment_id));
  for (const std::optional<std::string>& branch_id : bill_branches) {
    if (!branch_in_scope(books, branch_id)) {
      return std::unexpected(core::branch_forbidden());
    }
  }
  return {};
}

}  // namespace tavoro::db
