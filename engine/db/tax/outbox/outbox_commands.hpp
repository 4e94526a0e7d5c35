// The methods of the eTIMS outbox: listing and queueing fiscal documents, the
// signing side's reports on them, and the late booking of a signed credit note.
#pragma once

#include "db/base/method_binding.hpp"

namespace tavoro::db {

// etimsDocs, etimsEnqueue, etimsRequestCreditNote, etimsUpdateDoc,
// etimsCompleteDoc, etimsDiscardDoc and etimsPostCreditNote.
BindingTable etims_outbox_bindings();

// Registers the credit_note kind's approval hook: the request describes itself;
// its final approval issues the credit note or queues the fiscal one.
void register_credit_note_approval_hook();

}  // namespace tavoro::db
