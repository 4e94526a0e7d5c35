// Who may open or change a stored file. People files (scope hr) answer to the
// HR grants, and a member limited to some branches reaches only files whose
// every branch lies inside that scope. Employee documents name people files
// with a sensitivity class; the files of leave requests (a sick note), case
// steps and policy acknowledgements are sensitive whoever's they are, and a
// signed contract's copy is kept as evidence of what was agreed.
#pragma once

#include <cstdint>
#include <string_view>

#include "core/error.hpp"
#include "db/base/books_context.hpp"

namespace tavoro::db {

enum class AttachmentAccess : std::uint8_t { Read, Change };

// A money file, or no file, passes. A file an employee document names needs
// hr.view to read and hr.edit to link or delete, and hr.sensitive as well when
// the document is not general; reading a sensitive one is recorded as the audit
// event hr.field.revealed {field "attachment", attachmentId, employeeId}. The
// employee reads a document of their own that is shown to them with no grant
// and no record. The file of a leave request, case step or policy
// acknowledgement needs hr.sensitive (and hr.edit to change), a signed
// contract's hr.sensitive and payroll.view, and it is never changed (see
// check_signed_contract_kept). A people file no record names needs hr.view or
// hr.edit. HR_FORBIDDEN otherwise.
core::Status check_hr_attachment_access(BooksContext& books, std::string_view attachment_id,
                                        AttachmentAccess mode);

// INVALID_INPUT "Signed contract evidence is kept. Record a new version
// instead." for the signed copy of a contract, whoever asks to delete it or
// link it elsewhere; passes for any other file.
core::Status check_signed_contract_kept(BooksContext& books, std::string_view attachment_id);

// Whether the file was stored as a people file (scope hr).
core::Result<bool> attachment_is_hr(BooksContext& books, std::string_view attachment_id);

// For a member limited to some branches: the file's own branch, the branch of
// every line of its entry, and the branch of a bill holding it must each lie
// inside the scope (a line with no branch does not), else BRANCH_FORBIDDEN.
// Passes without a limit.
core::Status check_attachment_branch(BooksContext& books, std::string_view attachment_id);

}  // namespace tavoro::db
