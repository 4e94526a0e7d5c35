// What follows the editing of an exit: its submission with the procedure and
// dues frozen on it, the approval that records the exit event and starts the
// offboarding work, and the links from payroll back to the exit: its final pay
// prepared, settled when the run is recorded, reopened when the run is reversed
// or discarded, with the leave it settled given back.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "core/error.hpp"
#include "core/json.hpp"
#include "db/base/books_context.hpp"
#include "db/base/method_binding.hpp"

namespace tavoro::db {

struct Exit;

// submitExit's body: the exit as its reader may see it, serialized.
core::Result<core::Json> submit_exit(BooksContext& books, std::string_view exit_id,
                                     std::string_view note);

// The exit approval kind's hook pair.
void register_exit_approval_hook();

// The exit event of an approved exit, recorded unless one of it stands; the
// new event's id, or none. The caller refreshes the employee's record.
core::Result<std::optional<std::string>> record_standing_exit_event(BooksContext& books,
                                                                    const Exit& exit);

// Each runs inside the caller's write and does nothing when its case does not
// hold, so a caller may call it for any exit.
// A run of the exit that was reversed: the leave settled is given back and the
// exit is approved again with no run.
core::Status reopen_exit_after_reversal(BooksContext& books, std::string_view exit_id);
// An approved exit whose prepared run was discarded unposted loses the run.
core::Status reopen_exit_after_discard(BooksContext& books, std::string_view exit_id);
// Reversal rows for the exit's unreversed leave settlement rows, those of the
// claim alone when one is given, and those the run settled alone when one is.
core::Status reverse_exit_leave_settlement(BooksContext& books, std::string_view exit_id,
                                           const std::optional<std::string>& claim_id,
                                           const std::optional<std::string>& run_id = {});
// After a lost sync claim on the exit, while it is undone: the leave the claim
// settled or paid out of the leaver's balance given back, and the exit event
// its approval recorded reversed, so the leaver is employed again.
core::Status undo_lost_exit_claim(BooksContext& books, std::string_view exit_id,
                                  std::string_view claim_id);
// Once a loss of a claim on the exit stands (the runs it posted read
// reversed): reopened as its runs now stand, and an exit submitted, approved
// or cancelled under a lost claim back at the status the standing writes
// give, a lost submission's dues let go, the offboarding skipped and the
// reopening said.
core::Status settle_lost_exit_claim(BooksContext& books, std::string_view exit_id);

// Inside the final pay's recording: each asset the run's final pay recovers
// disposed of as sold to the leaver for what her dues hold; the sales'
// entry ids.
core::Result<core::Json> sell_recovered_assets(BooksContext& books, const Exit& exit,
                                               std::string_view run_id);
// The standing sales that the exit's settlement by the run made, reversed.
core::Status take_back_asset_sales(BooksContext& books, std::string_view exit_id,
                                   std::string_view run_id);

// Installs payroll's links to exits (the final pay run, the settlement files).
void install_exit_payroll_links();

// submitExit, settleExit.
BindingTable hr_exit_decisions_bindings();

}  // namespace tavoro::db
