// The one line an approver reads of a people document waiting for approval,
// composed from HR's own tables so that a health matter stays out of sight of
// those who may not see it; and which of the waiting items a named person is
// asked to decide themselves.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/error.hpp"
#include "db/approvals/approvals.hpp"
#include "db/base/books_context.hpp"
#include "db/hr/shifts/shifts.hpp"
#include "db/hr/swaps/shift_swaps.hpp"

namespace tavoro::db {

// The line for a document of the six people kinds; none for any other kind and
// for a document that no longer has its row. `for_assigned_approver`: the
// reader is the person the current step names, who sees a leave type in full
// and whether a certificate came with it.
core::Result<std::optional<std::string>> describe_hr_approval(BooksContext& books,
                                                              std::string_view kind,
                                                              std::string_view document_id,
                                                              bool for_assigned_approver);

// What every reader of the document's approval is warned of beyond its line:
// an exit whose dues changed since submission carries the exit's own warning.
core::Result<std::vector<std::string>> hr_approval_warnings(BooksContext& books,
                                                            std::string_view kind,
                                                            std::string_view document_id);

// Pending, not asked for by the person, and its current step names the person
// directly (a role, the manager or the HR group does not count).
bool approval_waits_on_person(const ApprovalState& state, std::string_view person_id);

// The name of the employee the swap's column (`requester_employee_id` or
// `colleague_employee_id`) holds; empty when that employee has no name.
std::string swap_person_name(const RotaLookups& context, const StoredShiftSwap& swap,
                             std::string_view column);

}  // namespace tavoro::db
