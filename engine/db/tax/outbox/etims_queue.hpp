// Queueing a fiscal document in the eTIMS outbox: its reference, the trader
// numbers of a cloud book's document, the approval policy a credit note may
// meet, and the queueing itself with every refusal in its order.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "core/error.hpp"
#include "db/approvals/journal_approvals.hpp"
#include "db/base/books_context.hpp"
#include "db/base/input_records.hpp"
#include "db/tax_links/etims_outbox.hpp"

namespace tavoro::db {

// The reference trimmed: 1 to 50 ASCII letters, digits, _ . , or -.
core::Result<std::string> check_etims_ref(std::string_view text);

// The input as given on the desktop; under a station session, its reference
// made the cloud reference of the session, written into the payload with the
// original's reference.
core::Result<EtimsEnqueueInput> read_fiscal_document_fields(BooksContext& books,
                                                            EtimsEnqueueInput input);

// The approval policy that holds a credit note of this amount at the invoice's
// branch, or none.
core::Result<std::optional<ApprovalPolicyRef>> credit_note_etims_policy(
    BooksContext& books, const EtimsEnqueueInput& input);

// Checks and queues one document in a write of its own (nested under the
// caller's); with no id it takes a new one from the host.
core::Result<EtimsDoc> enqueue_etims_document(BooksContext& books, const EtimsEnqueueInput& input,
                                              const std::optional<std::string>& id);

// What selling with a fiscal document goes through: the trader numbers, a
// credit note's policy (APPROVAL_REQUIRED when one holds it), the queueing.
core::Result<EtimsDoc> submit_etims_document(BooksContext& books, EtimsEnqueueInput input);

}  // namespace tavoro::db
