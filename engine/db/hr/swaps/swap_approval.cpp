// The shift_swap approval kind: what an agreed swap is for the approvals (who
// agreed to it, its branch, and a fingerprint of the shifts a decision is about,
// so that a decision made after they changed is stale), and what each approval
// status does to the swap.
#include <nlohmann/json.hpp>

#include "core/result.hpp"
#include "core/sha256.hpp"
#include "db/approvals/approvals.hpp"
#include "db/base/sync/claims.hpp"
#include "db/books/company/module_switches.hpp"
#include "db/hr/swaps/swap_steps.hpp"

namespace tavoro::db {
namespace {

// Builds what the approvals know of a swap from its stored row. The facts go into the hash as a
// fixed-order array, so the same facts give the same fingerprint, and moving the requester's shift
// to another date or start minute gives a different one. A give-away has null in the place of the
// return shift.
core::Result<ApprovalDocument> describe_shift_swap(BooksContext& books, std::string_view id) {
  const std::optional<RowMap> row = TAVORO_TRY(
      query_first_row(books.connection, "SELECT * FROM shift_swaps WHERE id=?", {std::string(id)}));
  if (!row) return std::unexpected(core::invalid_input("Swap not found"));
  const StoredShiftSwap swap = TAVORO_TRY(read_shift_swap_row(*row));
  const StoredShift shift = TAVORO_TRY(load_shift(books, swap.shift_id));
  const core::Json facts = core::Json::array(
      {swap_kind_word(swap.kind), swap.shift_id,
       swap.colleague_shift_id ? core::Json(*swap.colleague_shift_id) : core::Json(nullptr),
       swap.colleague_employee_id, shift.date, shift.start_minute, shift.end_minute});
  const std::string text = TAVORO_TRY(compact_json_text(facts));
  // The approval's requester is the person who agreed, stored by accept_shift_swap, and not the
  // one who asked. It is empty until then. The amount of 0 matches the one used when looking for a
  // policy.
  return ApprovalDocument{
      .requester_id = swap.submitted_by.value_or(""),
      .fingerprint = core::to_hex_lower(core::sha256(text)),
      .branch_id = swap.branch_id,
      .amount = 0,
      .open = swap.status == SwapStatus::Accepted || swap.status == SwapStatus::PendingApproval};
}

// Follows the approval with the swap. A status that does not fit where the swap stands returns
// success and changes nothing, so a repeated call is harmless.
core::Status on_shift_swap_decision(BooksContext& books, std::string_view id,
                                    ApprovalStatus status) {
  const StoredShiftSwap swap = TAVORO_TRY(get_shift_swap(books, id));
  const std::string key = TAVORO_TRY(swap_document_key(swap.id));
  switch (status) {
    case ApprovalStatus::PendingApproval:
      if (swap.status != SwapStatus::Accepted) return {};
      // The swap has to be part of the current claim before its status moves, because the move
      // writes a decision row under that claim.
      TAVORO_TRY(add_claim_doc(books, key));
      return move_swap_status(books, swap.id, SwapStatus::PendingApproval);
    case ApprovalStatus::Approved:
    case ApprovalStatus::Rejected: {
      if (swap.status != SwapStatus::Accepted && swap.status != SwapStatus::PendingApproval) {
        return {};
      }
      // decide_shift_swap does not test the module or the decider itself, so this path does both
      // first.
      TAVORO_TRY(feature_enabled(books, "attendance"));
      TAVORO_TRY(check_swap_decider(books, swap));
      // The callback is handed only the new status; the approver's note has to be read from the
      // approval's state.
      const ApprovalState state =
          TAVORO_TRY(load_approval_state(books, kSwapApprovalKind, swap.id));
      return decide_shift_swap(books, swap.id, status == ApprovalStatus::Approved,
                               state.note.value_or(""));
    }
    case ApprovalStatus::Draft:
    case ApprovalStatus::Withdrawn:
      break;
  }
  // Draft and Withdrawn arrive here. A swap that close_open_swap has already closed is no longer
  // pending, so it keeps its status and gets no second decision row.
  if (swap.status != SwapStatus::PendingApproval) return {};
  TAVORO_TRY(add_claim_doc(books, key));
  return move_swap_status(books, swap.id, SwapStatus::Cancelled);
}

}  // namespace

void register_shift_swap_approval_hook() {
  register_approval_hook(
      kSwapApprovalKind,
      ApprovalHook{describe_shift_swap, on_shift_swap_decision, FieldClass::General});
}

}  // namespace tavoro::db
