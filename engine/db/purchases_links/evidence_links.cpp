// Which purchase entries hold a receipt, as the practice summary counts the
// month's spending without one.
#include "db/purchases_links/purchase_documents.hpp"

namespace tavoro::db {

std::string_view evidenced_entries_sql() {
  // A bill's scan or its KRA purchase is proof enough; so is evidence naming
  // the seller's invoice, or a seller marked informal, whose proof is the
  // buyer-initiated invoice.
  return "SELECT entry_id FROM bills WHERE entry_id IS NOT NULL AND (attachment_id IS NOT NULL OR "
         "etims_purchase_id IS NOT NULL) UNION SELECT entry_id FROM purchase_evidence WHERE "
         "invoice_ref IS NOT NULL OR informal_seller=1";
}

}  // namespace tavoro::db
