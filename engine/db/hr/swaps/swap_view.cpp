// The ShiftSwap reply: the swap with both of its shifts as the rota shows them
// and the two people's names.
#include <nlohmann/json.hpp>

#include "core/result.hpp"
#include "db/hr/swaps/swap_steps.hpp"

namespace tavoro::db {
namespace {

// Builds the JSON reply for one swap or a list of them from stored swaps, their shifts and the
// rota lookups. Both public functions load the lookups and pass them to build_shift_swap, which
// adds the shifts through shift_json. Optional values without text become null here, so their keys
// stay in the reply.
core::Json optional_text(const std::optional<std::string>& text) {
  return text ? core::Json(*text) : core::Json(nullptr);
}

// An employee missing from the lookups gives an empty name, not an error, so the swap can still be
// shown.
std::string name_of(const RotaLookups& lookups, const std::string& employee_id) {
  const auto found = lookups.names.find(employee_id);
  return found == lookups.names.end() ? std::string() : found->second;
}

core::Result<core::Json> shift_json(BooksContext& books, const RotaLookups& lookups,
                                    std::string_view id, bool hide_note) {
  const StoredShift stored = TAVORO_TRY(load_shift(books, id));
  Shift shift = TAVORO_TRY(build_shift(lookups, stored));
  // Blanks the note in the built copy only; the stored shift keeps it. The swap's own three notes
  // are not affected by the flag.
  if (hide_note) shift.stored.note.clear();
  return shift_to_json(shift);
}

core::Result<core::Json> build_shift_swap(BooksContext& books, const StoredShiftSwap& swap,
                                          const RotaLookups& lookups, bool hide_shift_notes) {
  core::Json out = core::Json::object();
  out["id"] = swap.id;
  out["kind"] = swap_kind_json_word(swap.kind);
  // Pending approval is the one status whose reply word is set here; the others go out as stored.
  out["status"] = swap.status == SwapStatus::PendingApproval ? std::string_view("pendingApproval")
                                                             : swap_status_word(swap.status);
  out["shift"] = TAVORO_TRY(shift_json(books, lookups, swap.shift_id, hide_shift_notes));
  // Set to null first, so the key is present even when the colleague gives no shift in return.
  out["colleagueShift"] = nullptr;
  if (swap.colleague_shift_id) {
    out["colleagueShift"] =
        TAVORO_TRY(shift_json(books, lookups, *swap.colleague_shift_id, hide_shift_notes));
  }
  out["requesterEmployeeId"] = swap.requester_employee_id;
  out["requesterName"] = name_of(lookups, swap.requester_employee_id);
  out["colleagueEmployeeId"] = swap.colleague_employee_id;
  out["colleagueName"] = name_of(lookups, swap.colleague_employee_id);
  out["note"] = swap.note;
  out["colleagueNote"] = swap.colleague_note;
  out["decisionNote"] = swap.decision_note;
  out["decidedBy"] = optional_text(swap.decided_by);
  out["decidedAt"] = optional_text(swap.decided_at);
  out["createdAt"] = swap.created_at;
  out["updatedAt"] = swap.updated_at;
  return out;
}

}  // namespace

core::Result<core::Json> shift_swaps_view(BooksContext& books,
                                          const std::vector<StoredShiftSwap>& swaps,
                                          bool hide_shift_notes) {
  // Loaded once and shared by the whole list instead of once per swap. An empty list gives an
  // empty array, and one swap that fails to build fails the entire reply.
  const RotaLookups lookups = TAVORO_TRY(rota_lookups(books));
  core::Json out = core::Json::array();
  for (const StoredShiftSwap& swap : swaps) {
    core::Json one = TAVORO_TRY(build_shift_swap(books, swap, lookups, hide_shift_notes));
    out.push_back(std::move(one));
  }
  return out;
}

core::Result<core::Json> load_shift_swap_view(BooksContext& books, std::string_view id,
                                              bool hide_shift_notes) {
  // Read first, so an unknown id ends with "Swap not found" before the lookups are loaded.
  const StoredShiftSwap swap = TAVORO_TRY(get_shift_swap(books, id));
  const RotaLookups lookups = TAVORO_TRY(rota_lookups(books));
  return build_shift_swap(books, swap, lookups, hide_shift_notes);
}

}  // namespace tavoro::db
