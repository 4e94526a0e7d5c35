// The approval hooks of bills, purchase orders and payment runs: what each
// document is now for the approvals (its fingerprint leaves out what a change
// of may keep an approval: notes, the attachment, override notes), and the
// status an approval decision carries back into the document's row. Final
// approval of a bill posts it in the same write.
#pragma once

namespace tavoro::db {

// Registers the three kinds' hooks with the approvals.
void register_purchase_approval_hooks();

}  // namespace tavoro::db
