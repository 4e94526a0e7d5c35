/*
 * Builds the claim key for the invoice id and adds that one key, with an empty object as its
 * detail, to the open write's claim.
 */
#include "db/sales/invoices/invoice_claim.hpp"

#include <nlohmann/json.hpp>
#include <string>

#include "core/result.hpp"
#include "db/base/sync/claims.hpp"

namespace tavoro::db {

core::Status claim_invoice(BooksContext& books, std::string_view invoice_id,
                           std::string_view action) {
  const std::string key = TAVORO_TRY(claim_doc_by_kind(ClaimKind::Invoice, invoice_id));
  return claim_documents(books, {key}, action, core::Json::object());
}

}  // namespace tavoro::db
