// A swap after one of its claims lost: two devices may have answered or decided
// it while apart, so its stored state is worked out again from the decision
// rows whose claims still stand, the way every device works it out alike.
#include "core/result.hpp"
#include "db/hr/swaps/swap_steps.hpp"

namespace tavoro::db {
namespace {

// Works out what a swap's row should say from the decisions that still count, then brings shifts
// and row in line with it. standing_decisions reads the rows oldest first into these records,
// derived_state replays them over a copy of the stored swap, and same_state tells whether the row
// needs writing. Shifts move back only when the lost claim carried an approval and the replay no
// longer ends in one.
struct StandingDecision {
  SwapStatus status = SwapStatus::Asked;
  std::string note;
  std::string actor_id;
  std::string at;
};

// A decision drops out only when its claim is marked 'lost'; one whose claim has no doc_claims row
// still counts. The order matters because derived_state lets later rows win, and d.id settles
// equal times so that the result doesn't depend on how the database returns ties.
core::Result<std::vector<StandingDecision>> standing_decisions(BooksContext& books,
                                                               std::string_view swap_id) {
  const std::vector<RowMap> rows = TAVORO_TRY(query_all_rows(
      books.connection,
      "SELECT d.* FROM shift_swap_decisions d WHERE d.swap_id=? AND NOT EXISTS(SELECT 1 FROM "
      "doc_claims c WHERE c.id=d.claim_id AND c.standing='lost') ORDER BY d.at,d.id",
      {std::string(swap_id)}));
  std::vector<StandingDecision> decisions;
  for (const RowMap& row : rows) {
    const std::string_view word = TAVORO_TRY(row_str(row, "status"));
    const std::string_view note = TAVORO_TRY(row_str(row, "note"));
    const std::string_view actor = TAVORO_TRY(row_str(row, "actor_id"));
    const std::string_view at = TAVORO_TRY(row_str(row, "at"));
    // An unknown status word fails the whole recompute here, before anything has been written.
    const SwapStatus status = TAVORO_TRY(swap_status_from_word(word));
    decisions.push_back(StandingDecision{.status = status,
                                         .note = std::string(note),
                                         .actor_id = std::string(actor),
                                         .at = std::string(at)});
  }
  return decisions;
}

// The stored state the standing decisions give.
StoredShiftSwap derived_state(StoredShiftSwap swap, const std::vector<StandingDecision>& rows) {
  // With no standing decision the swap is back to Asked. For example, with accepted, pending
  // approval and approved rows, losing the approved one leaves pending approval as the last row
  // and so as the status.
  swap.status = rows.empty() ? SwapStatus::Asked : rows.back().status;
  swap.colleague_note.clear();
  swap.submitted_by.reset();
  // The colleague's answer is looked for in all rows, since later steps may follow it. The latest
  // answer wins: a Declined after an Accepted replaces the note and clears submitted_by again.
  for (const StandingDecision& row : rows) {
    if (row.status != SwapStatus::Accepted && row.status != SwapStatus::Declined) continue;
    swap.colleague_note = row.note;
    swap.submitted_by =
        row.status == SwapStatus::Accepted ? std::optional(row.actor_id) : std::nullopt;
  }
  swap.decision_note.clear();
  swap.decided_by.reset();
  swap.decided_at.reset();
  if (rows.empty()) return swap;
  const StandingDecision& last = rows.back();
  // Only the last row can fill the decision fields. Approved and Rejected set person, time and
  // note; Withdrawn and Cancelled set just the note. After other statuses all three stay cleared,
  // and a decline's note is found in colleague_note instead.
  switch (last.status) {
    case SwapStatus::Approved:
    case SwapStatus::Rejected:
      swap.decided_by = last.actor_id;
      swap.decided_at = last.at;
      [[fallthrough]];
    case SwapStatus::Withdrawn:
    case SwapStatus::Cancelled:
      swap.decision_note = last.note;
      break;
    default:
      break;
  }
  return swap;
}

// Compares exactly the fields derived_state sets; the rest are copied from the stored swap and
// can't differ. A newly derived field has to be added here and to the UPDATE below, or its change
// would not be stored.
bool same_state(const StoredShiftSwap& a, const StoredShiftSwap& b) {
  return a.status == b.status && a.colleague_note == b.colleague_note &&
         a.submitted_by == b.submitted_by && a.decision_note == b.decision_note &&
         a.decided_by == b.decided_by && a.decided_at == b.decided_at;
}

// Each shift goes back only while it still has the employee the approval gave it.
core::Status give_shifts_back(BooksContext& books, const StoredShiftSwap& swap,
                              std::string_view now) {
  const auto give_back = [&](const std::string& shift_id, const std::string& to,
                             const std::string& from) {
    // The employee test in the WHERE clause leaves alone a shift that has since gone to someone
    // else: no row matches and nothing changes.
    return sql_execute(books.connection,
                       "UPDATE shifts SET employee_id=?,updated_at=? WHERE id=? AND employee_id=?",
                       {to, std::string(now), shift_id, from});
  };
  TAVORO_TRY(give_back(swap.shift_id, swap.requester_employee_id, swap.colleague_employee_id));
  // A swap without a colleague's shift has just the one shift to return. With both, the first goes
  // from colleague to requester and the second from requester to colleague.
  if (swap.colleague_shift_id) {
    TAVORO_TRY(give_back(*swap.colleague_shift_id, swap.colleague_employee_id,
                         swap.requester_employee_id));
  }
  return {};
}

}  // namespace

core::Status recompute_lost_swap_claim(BooksContext& books, std::string_view swap_id,
                                       std::string_view lost_claim_id) {
  const std::optional<RowMap> row = TAVORO_TRY(query_first_row(
      books.connection, "SELECT * FROM shift_swaps WHERE id=?", {std::string(swap_id)}));
  // A swap that isn't stored here leaves nothing to recompute, so this counts as success.
  if (!row) return {};
  const StoredShiftSwap stored = TAVORO_TRY(read_shift_swap_row(*row));
  const std::vector<StandingDecision> rows = TAVORO_TRY(standing_decisions(books, swap_id));
  const StoredShiftSwap derived = derived_state(stored, rows);
  const std::string now = TAVORO_TRY(clock_now_text(books));
  const std::optional<RowMap> lost_approval = TAVORO_TRY(query_first_row(
      books.connection,
      "SELECT 1 FROM shift_swap_decisions WHERE swap_id=? AND claim_id=? AND status='approved'",
      {std::string(swap_id), std::string(lost_claim_id)}));
  // Losing an acceptance or a rejection moves no shifts. If two devices both approved and one
  // claim lost, the other approval can still end the replay; the status stays Approved and the
  // shifts stay where they are. This comes before the comparison below so that its early return
  // can't skip it.
  if (lost_approval && derived.status != SwapStatus::Approved) {
    TAVORO_TRY(give_shifts_back(books, stored, now));
  }
  if (same_state(stored, derived)) return {};
  TAVORO_TRY(
      sql_execute(books.connection,
                  "UPDATE shift_swaps SET status=?,colleague_note=?,submitted_by=?,decision_note=?,"
                  "decided_by=?,decided_at=?,updated_at=? WHERE id=?",
                  {std::string(swap_status_word(derived.status)), derived.colleague_note,
                   sql_optional_text(derived.submitted_by), derived.decision_note,
                   sql_optional_text(derived.decided_by), sql_optional_text(derived.decided_at),
                   now, stored.id}));
  return {};
}

}  // namespace tavoro::db
