// Manual journals an approval policy holds: stored as a held journal until the
// last step approves, then posted once by the journal kind's hook; and the
// reads, corrections and discards of held journals.
#pragma once

#include "core/error.hpp"
#include "core/journal.hpp"
#include "core/json.hpp"
#include "db/base/books_context.hpp"
#include "db/base/method_binding.hpp"

namespace tavoro::db {

// Checks the draft as a posting would (nothing is kept of the check), stores it
// as a held journal and submits it, in one write; the held-for-approval reply.
core::Result<core::Json> hold_journal_for_approval(BooksContext& books,
                                                   const core::JournalDraft& draft);

// Registers the journal kind's approval hook.
void register_journal_approval_hook();

// approvalJournal, listApprovalJournals, discardApprovalJournal, updateApprovalJournal.
BindingTable journal_approval_bindings();

}  // namespace tavoro::db
