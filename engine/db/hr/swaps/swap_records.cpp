// The words and records of shift swaps: the stored kind and status words, the
// requester's and the colleague's argument records, and the stored row.
#include <algorithm>

#include "core/arg_record.hpp"
#include "core/result.hpp"
#include "db/hr/swaps/shift_swaps.hpp"

namespace tavoro::db {
namespace {

// Turns swap arguments and stored rows into typed records, and kinds and statuses into words and
// back. Arguments are checked against the field lists of record_fields, while rows are read column
// by column, with get_shift_swap fetching one by id. Kinds have two spellings, "giveAway" in JSON
// and "give_away" in storage, and this reader accepts only the JSON one.
core::Result<SwapKind> as_swap_kind(const core::Json& value) {
  if (value == "swap") return SwapKind::Swap;
  if (value == "giveAway") return SwapKind::GiveAway;
  return std::unexpected(core::fields_error());
}

}  // namespace

// Ties each JSON key to its member and the reader that checks its value; read_shift_swap_input
// relies on this list. Of the five keys only note is marked optional.
constexpr auto record_fields(core::RecordTag<ShiftSwapInput>) {
  using R = ShiftSwapInput;
  using core::member;
  return core::list_fields(member<&R::shift_id, core::as_text>("shiftId"),
                           member<&R::kind, as_swap_kind>("kind"),
                           member<&R::colleague_id, core::as_text>("colleagueId"),
                           member<&R::colleague_shift_id, core::as_text>("colleagueShiftId"),
                           member<&R::note, core::as_text>("note", core::Presence::Optional));
}

constexpr auto record_fields(core::RecordTag<ShiftSwapAnswer>) {
  using R = ShiftSwapAnswer;
  using core::member;
  return core::list_fields(member<&R::id, core::as_text>("id"),
                           member<&R::accept, core::as_bool>("accept"),
                           member<&R::note, core::as_text>("note", core::Presence::Optional));
}

std::string_view swap_kind_word(SwapKind kind) {
  return kind == SwapKind::Swap ? "swap" : "give_away";
}

std::string_view swap_kind_json_word(SwapKind kind) {
  return kind == SwapKind::Swap ? "swap" : "giveAway";
}

// The status's number is its index in kSwapStatusWords, so the table must keep the order of the
// enumerators. A value past its end makes at() throw.
std::string_view swap_status_word(SwapStatus status) {
  return kSwapStatusWords.at(static_cast<std::size_t>(status));
}

// The reverse of swap_status_word: a word found at index 2 gives the status numbered 2. A word
// outside the table is reported as a storage error rather than mapped to some default.
core::Result<SwapStatus> swap_status_from_word(std::string_view word) {
  const auto* found = std::ranges::find(kSwapStatusWords, word);
  if (found == kSwapStatusWords.end()) return std::unexpected(core::storage_error());
  return static_cast<SwapStatus>(found - kSwapStatusWords.begin());
}

// Open means that no final step has been taken. A status added later counts as closed until it is
// listed here.
bool swap_is_open(SwapStatus status) {
  return status == SwapStatus::Asked || status == SwapStatus::Accepted ||
         status == SwapStatus::PendingApproval;
}

core::Result<ShiftSwapInput> read_shift_swap_input(const core::Json& argument) {
  return core::read_checked_record<ShiftSwapInput>(argument);
}

core::Result<ShiftSwapAnswer> read_shift_swap_answer(const core::Json& argument) {
  return core::read_checked_record<ShiftSwapAnswer>(argument);
}

// Any column that can't be read fails the whole record, so callers never get a half-filled swap.
// Columns read with row_text may be without a value and land in optional members; the others go
// through the text helper.
core::Result<StoredShiftSwap> read_shift_swap_row(const RowMap& row) {
  StoredShiftSwap swap;
  // Copies the text out of the row, so the finished swap doesn't depend on the row staying alive.
  const auto text = [&](std::string_view column) -> core::Result<std::string> {
    const std::string_view value = TAVORO_TRY(row_str(row, column));
    return std::string(value);
  };
  swap.id = TAVORO_TRY(text("id"));
  const std::string kind = TAVORO_TRY(text("kind"));
  // Only "swap" gives something back; any other stored word is a give-away.
  swap.kind = kind == "swap" ? SwapKind::Swap : SwapKind::GiveAway;
  swap.shift_id = TAVORO_TRY(text("shift_id"));
  swap.colleague_shift_id = TAVORO_TRY(row_text(row, "colleague_shift_id"));
  swap.requester_employee_id = TAVORO_TRY(text("requester_employee_id"));
  swap.colleague_employee_id = TAVORO_TRY(text("colleague_employee_id"));
  swap.requester_user_id = TAVORO_TRY(text("requester_user_id"));
  swap.submitted_by = TAVORO_TRY(row_text(row, "submitted_by"));
  // Stricter than the kind above: an unknown status word stops the read.
  const std::string status = TAVORO_TRY(text("status"));
  swap.status = TAVORO_TRY(swap_status_from_word(status));
  swap.note = TAVORO_TRY(text("note"));
  swap.colleague_note = TAVORO_TRY(text("colleague_note"));
  swap.decision_note = TAVORO_TRY(text("decision_note"));
  swap.decided_by = TAVORO_TRY(row_text(row, "decided_by"));
  swap.decided_at = TAVORO_TRY(row_text(row, "decided_at"));
  swap.branch_id = TAVORO_TRY(row_text(row, "branch_id"));
  swap.created_at = TAVORO_TRY(text("created_at"));
  swap.updated_at = TAVORO_TRY(text("updated_at"));
  return swap;
}

core::Result<StoredShiftSwap> get_shift_swap(BooksContext& books, std::string_view id) {
  const std::optional<RowMap> row = TAVORO_TRY(
      query_first_row(books.connection, "SELECT * FROM shift_swaps WHERE id=?", {std::string(id)}));
  // A missing id is an error here, whereas recompute_lost_swap_claim queries the row itself and
  // treats a missing swap as nothing to do.
  if (!row) return std::unexpected(core::not_found("Swap not found"));
  return read_shift_swap_row(*row);
}

}  // namespace tavoro::db
