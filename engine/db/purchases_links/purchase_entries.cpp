// Which journal entries belong to the purchases ledger: those bills, their
// cost adjustments, supplier payments and goods receipts posted or reversed
// through. SQL over the purchases tables only, since this sits below the books.
#include "core/result.hpp"
#include "db/base/store.hpp"
#include "db/purchases_links/purchase_documents.hpp"

namespace tavoro::db {

core::Result<bool> entry_of_purchase_document(BooksContext& books, std::string_view entry_id) {
  const auto row = TAVORO_TRY(query_first_row(
      books.connection,
      "SELECT 1 FROM bills WHERE entry_id=?1 OR reversal_entry_id=?1 UNION ALL "
      "SELECT 1 FROM bill_adjustments WHERE entry_id=?1 UNION ALL "
      "SELECT 1 FROM supplier_payments WHERE entry_id=?1 OR reversal_entry_id=?1 UNION ALL "
      "SELECT 1 FROM goods_receipts WHERE entry_id=?1 OR reversal_entry_id=?1 LIMIT 1",
      {std::string(entry_id)}));
  return row.has_value();
}

}  // namespace tavoro::db
