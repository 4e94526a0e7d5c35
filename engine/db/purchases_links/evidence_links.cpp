// Which purchase entries hold a receipt, as the practice summary counts the
// month's spending without one, and the evidence following its entry when the
// entry is rewritten.
#include "db/purchases_links/purchase_documents.hpp"

#include <string>

#include "core/result.hpp"
#include "db/base/store.hpp"

namespace tavoro::db {

std::string_view evidenced_entries_sql() {
  // A bill's scan or its KRA purchase is proof enough; so is evidence naming
  // the seller's invoice, or a seller marked informal, whose proof is the
  // buyer-initiated invoice.
  return "SELECT entry_id FROM bills WHERE entry_id IS NOT NULL AND (attachment_id IS NOT NULL OR "
         "etims_purchase_id IS NOT NULL) UNION SELECT entry_id FROM purchase_evidence WHERE "
         "invoice_ref IS NOT NULL OR informal_seller=1";
}

core::Status move_purchase_evidence(BooksContext& books, std::string_view from_entry,
                                    std::string_view to_entry) {
  TAVORO_TRY(sql_execute(books.connection, "DELETE FROM purchase_evidence WHERE entry_id=?",
                         {std::string(to_entry)}));
  // Copied under the new entry and deleted under the old, never re-keyed in
  // place: device sync keys a row by its entry, and an update that changes the
  // key reaches the other devices as a change of a row they do not hold.
  TAVORO_TRY(sql_execute(
      books.connection,
      "INSERT INTO purchase_evidence(entry_id,supplier_name,supplier_tax_id,invoice_ref,"
      "invoice_date,supplier_phone,chase_requested_at,informal_seller,bii_raised_on,"
      "bii_approved_on,bii_rejected_on) SELECT ?,supplier_name,supplier_tax_id,invoice_ref,"
      "invoice_date,supplier_phone,chase_requested_at,informal_seller,bii_raised_on,"
      "bii_approved_on,bii_rejected_on FROM purchase_evidence WHERE entry_id=?",
      {std::string(to_entry), std::string(from_entry)}));
  TAVORO_TRY(sql_execute(books.connection, "DELETE FROM purchase_evidence WHERE entry_id=?",
                         {std::string(from_entry)}));
  return {};
}

}  // namespace tavoro::db
