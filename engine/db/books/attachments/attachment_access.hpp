// Who may open or change a stored file. People files (scope hr) answer to the
// HR grants, and a member limited to some branches reaches only files whose
// every branch lies inside that scope. No HR record names a file yet: once
// employee documents, leave requests, case steps, policy acknowledgements and
// signed contracts keep files here, their finer rules join
// check_hr_attachment_access.
#pragma once

#include <cstdint>
#include <string_view>

#include "core/error.hpp"
#include "db/base/books_context.hpp"

namespace tavoro::db {

enum class AttachmentAccess : std::uint8_t { Read, Change };

// A money file, or no file, passes. A people file needs hr.view to read and
// hr.edit to link or delete; HR_FORBIDDEN otherwise.
core::Status check_hr_attachment_access(BooksContext& books, std::string_view attachment_id,
                                        AttachmentAccess mode);

// For a member limited to some branches: the file's own branch, the branch of
// every line of its entry, and the branch of a bill holding it must each lie
// inside the scope (a line with no branch does not), else BRANCH_FORBIDDEN.
// Passes without a limit.
core::Status check_attachment_branch(BooksContext& books, std::string_view attachment_id);

}  // namespace tavoro::db
