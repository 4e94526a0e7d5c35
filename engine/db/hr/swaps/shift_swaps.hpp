// Shift swaps: an employee offers a published shift of theirs to a colleague of
// the same branch, either for one of the colleague's shifts (a swap) or for
// nothing (a give-away). The colleague agrees or declines, then a manager, or an
// approval rule through the approvals layer, decides; approval moves the
// employees on the shifts. Either party may withdraw while the swap is open, and
// the rota cancels an open swap whose shift it changes or removes.
//
// Each answer, decision, withdrawal and cancellation is a write claimed for
// device sync, and leaves a decision row under that claim: when a claim loses,
// the swap is worked out again from the decision rows whose claims still stand.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/error.hpp"
#include "core/json.hpp"
#include "db/base/books_context.hpp"
#include "db/base/store.hpp"

namespace tavoro::db {

enum class SwapKind : std::uint8_t { Swap, GiveAway };
// Stored "swap" or "give_away"; in replies "swap" or "giveAway".
std::string_view swap_kind_word(SwapKind kind);
std::string_view swap_kind_json_word(SwapKind kind);

enum class SwapStatus : std::uint8_t {
  Asked,
  Accepted,
  PendingApproval,
  Approved,
  Declined,
  Rejected,
  Withdrawn,
  Cancelled,
};
inline constexpr std::array<std::string_view, 8> kSwapStatusWords{
    "asked",    "accepted", "pending_approval", "approved",
    "declined", "rejected", "withdrawn",        "cancelled"};

std::string_view swap_status_word(SwapStatus status);
// STORAGE_ERROR for a word outside the eight.
core::Result<SwapStatus> swap_status_from_word(std::string_view word);
// Waiting for the colleague, a manager or the approvals.
bool swap_is_open(SwapStatus status);

// One shift_swaps row.
struct StoredShiftSwap {
  std::string id{};
  SwapKind kind = SwapKind::Swap;
  std::string shift_id{};
  std::optional<std::string> colleague_shift_id{};
  std::string requester_employee_id{};
  std::string colleague_employee_id{};
  std::string requester_user_id{};
  std::optional<std::string> submitted_by{};
  SwapStatus status = SwapStatus::Asked;
  std::string note{};
  std::string colleague_note{};
  std::string decision_note{};
  std::optional<std::string> decided_by{};
  std::optional<std::string> decided_at{};
  std::optional<std::string> branch_id{};
  std::string created_at{};
  std::string updated_at{};
};

// What the requester sends.
struct ShiftSwapInput {
  std::string shift_id{};
  SwapKind kind = SwapKind::Swap;
  std::string colleague_id{};
  std::optional<std::string> colleague_shift_id{};
  std::string note{};
};

// The colleague's answer.
struct ShiftSwapAnswer {
  std::string id{};
  bool accept = false;
  std::string note{};
};

// ---- records ---------------------------------------------------------------------
// The input check, then the record (object or array of its values); else the
// fields error.
core::Result<ShiftSwapInput> read_shift_swap_input(const core::Json& argument);
core::Result<ShiftSwapAnswer> read_shift_swap_answer(const core::Json& argument);

// One `SELECT *` row; a status word outside the eight is STORAGE_ERROR.
core::Result<StoredShiftSwap> read_shift_swap_row(const RowMap& row);
// NOT_FOUND "Swap not found".
core::Result<StoredShiftSwap> get_shift_swap(BooksContext& books, std::string_view id);

// The ShiftSwap reply of one swap; `hide_shift_notes` empties the notes of both
// shifts (the employee's own views), never the swap's own notes.
core::Result<core::Json> load_shift_swap_view(BooksContext& books, std::string_view id,
                                              bool hide_shift_notes);
// The same for rows already read, with the names and published weeks read once.
core::Result<core::Json> shift_swaps_view(BooksContext& books,
                                          const std::vector<StoredShiftSwap>& swaps,
                                          bool hide_shift_notes);

// ---- the life cycle --------------------------------------------------------------
// The requester's checks, then one write (no claim): the row, a notice to the
// colleague and the audit event. The id of the new swap.
core::Result<std::string> request_shift_swap(BooksContext& books, std::string_view requester_id,
                                             const ShiftSwapInput& input);
// The colleague's checks, then one claimed write of the answer.
core::Status respond_shift_swap(BooksContext& books, std::string_view colleague_id,
                                const ShiftSwapAnswer& answer);
// Either party, while the swap is open; one claimed write.
core::Status withdraw_shift_swap(BooksContext& books, std::string_view employee_id,
                                 std::string_view id, const std::optional<std::string>& note);
// The manager's checks (status, decider, note), then one claimed write.
core::Status decide_shift_swap_command(BooksContext& books, const StoredShiftSwap& swap,
                                       bool approve, const std::optional<std::string>& note);

// Inside the caller's claimed write: approves (moving the employees on the
// shifts) or rejects, with no check of the status or of who decides.
core::Status decide_shift_swap(BooksContext& books, std::string_view id, bool approve,
                               std::string_view note);

// Inside the caller's write: cancels every open swap of the shift, each in a
// claimed write of its own nested in it. The rota calls it when it changes or
// removes a shift.
core::Status cancel_open_shift_swaps(BooksContext& books, std::string_view shift_id,
                                     std::string_view reason);

// HR_FORBIDDEN "Someone in the swap can't decide it. Ask another manager." when
// the acting principal asked for the swap or is the colleague's login.
core::Status check_swap_decider(BooksContext& books, const StoredShiftSwap& swap);

// Registers the approval hook of shift_swap documents.
void register_shift_swap_approval_hook();

// Once a claim stands lost: the swaps it touched worked out again from the
// decision rows whose claims still stand, and the shifts an approval of it moved
// given back while they still have the employee it gave them.
core::Status recompute_lost_swap_claim(BooksContext& books, std::string_view swap_id,
                                       std::string_view lost_claim_id);

}  // namespace tavoro::db
