// The methods of the eTIMS outbox: listing and queueing fiscal documents, the
// signing side's reports on them, and the late booking of a signed credit note.
#pragma once

#include "db/base/method_binding.hpp"

namespace tavoro::db {

// etimsDocs, etimsEnqueue, etimsRequestCreditNote, etimsUpdateDoc,
// etimsCompleteDoc, etimsDiscardDoc and etimsPostCreditNote.
BindingTable etims_outbox_bindings();

}  // namespace tavoro::db
