// Device sync's operations over the domains of the book: the undo of a claim of
// this device that lost, which reverses its journal entries and recomputes the
// invoices and stock items they moved, and the ruling method that needs it.
// The ruling itself is device sync's (db/sync); it sits below the books, so the
// undo is handed to it from here.
#pragma once

#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "core/error.hpp"
#include "db/base/books_context.hpp"
#include "db/base/method_binding.hpp"
#include "db/sync/sync.hpp"

namespace tavoro::db {

// Inside the loss's write with the claim adopted: each journal entry the claim
// posted (conflict reversals aside) is reversed once, dated as it was, memo
// "Undone: " and the entry's memo, source conflict, under the lost claim, with
// no lock date in the way; then the invoices whose payments or credit notes
// those entries carried are restated and the stock items they moved
// recomputed; then the leave ledger rows it booked for each claimed leave
// request are reversed, and each claimed document re-derives what hangs on it
// (below).
// The ids of the entries reversed now.
core::Result<std::vector<std::string>> undo_claim(BooksContext& books, std::string_view claim_id);

// Once the loss is recorded: the stock items moved under the claim recomputed
// without its movements, and each claimed document's derived state again: a
// pay run posted under a lost approval or request claim marked reversed by
// its entry's conflict reversal (unless a standing claim posted it again), a
// request's items costed again, a supplier payment whose entry no longer
// stands unmatched from the bank, a shift swap worked out again from its
// standing decisions.
core::Status settle_claim_loss(BooksContext& books, std::string_view claim_id);

// undo_claim and settle_claim_loss, as the ruling takes them.
const ClaimUndo& claim_undo();

// syncRule: every pending claim ruled, the lost ones undone.
core::Result<SyncRuling> sync_rule_command(BooksContext& books);

std::span<const BindingTable> sync_ops_bindings();

}  // namespace tavoro::db
