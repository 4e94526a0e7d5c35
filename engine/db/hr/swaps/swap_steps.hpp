// What the shift swap files share among themselves: the shift tests of a swap
// (may it be offered, is someone free then, does the swap fit), the claimed write
// of a step and its decision row.
#pragma once

#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "core/error.hpp"
#include "core/json.hpp"
#include "db/base/books_context.hpp"
#include "db/hr/shifts/shifts.hpp"
#include "db/hr/swaps/shift_swaps.hpp"
#include "db/payroll/employees/employee_lookups.hpp"

namespace tavoro::db {

inline constexpr std::size_t kMaxSwapNoteBytes = 500;
inline constexpr std::string_view kSwapApprovalKind = "shift_swap";

// Whether the shift's rota week is published for every branch or its own.
core::Result<bool> shift_week_published(BooksContext& books, const StoredShift& shift);

// Active, published and not yet started; else "Only published shifts can be
// swapped" or "This shift has already started".
core::Status check_shift_swappable(BooksContext& books, const StoredShift& shift);
// The employee's own shift, swappable; NOT_FOUND "Shift not found" otherwise.
core::Result<StoredShift> load_own_shift_for_swap(BooksContext& books, std::string_view employee_id,
                                                  std::string_view shift_id);

// Not the requester, active, employed on the shift's date and of its branch.
bool eligible_colleague(const HrEmployee& requester, const HrEmployee& candidate,
                        const StoredShift& shift);
// Employed that day, on no approved leave, and on no other active shift that
// overlaps it (the excluded shifts aside).
core::Result<bool> employee_free_during(BooksContext& books, const HrEmployee& employee,
                                        const StoredShift& shift,
                                        std::span<const std::string> excluded);
// Whoever takes a shift is free then; else "<name> has another shift or leave
// at that time".
core::Status check_swap_fits(BooksContext& books, const HrEmployee& requester,
                             const HrEmployee& colleague, const StoredShift& shift,
                             const std::optional<StoredShift>& colleague_shift);

// The key of the swap for device sync.
core::Result<std::string> swap_document_key(std::string_view id);
// Runs the step in one write claimed for the swap under the action, with the
// claim's parameters.
core::Status in_claimed_swap_write(BooksContext& books, std::string_view id,
                                   std::string_view action, const core::Json& parameters,
                                   const std::function<core::Status(BooksContext&)>& step);

// Inside a claimed write: the step's decision row under the write's claim;
// "Invalid sync claim" outside one.
core::Status record_swap_decision(BooksContext& books, std::string_view swap_id, SwapStatus status,
                                  std::string_view note, std::string_view at);

// UPDATE shift_swaps SET status=?,updated_at=? and the decision row, with an
// empty note: the approvals' status-only steps.
core::Status move_swap_status(BooksContext& books, std::string_view id, SwapStatus status);

// {"id": id}.
core::Json swap_id_detail(std::string_view id);

}  // namespace tavoro::db
