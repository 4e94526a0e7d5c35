// What other parts of the engine ask of the purchases ledger's documents
// (bills, supplier payments, goods receipts, bill adjustments, purchase orders
// and purchase evidence): which entries they posted, the branches of the bills
// a file is evidence of, and the global search over bills and orders; and the
// move of an entry's evidence when the books rewrite the entry. SQL over the
// purchases tables, since this sits below the books.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/error.hpp"
#include "core/json.hpp"
#include "db/base/books_context.hpp"

namespace tavoro::db {

// Whether a bill, supplier payment, goods receipt or bill adjustment posted or
// reversed through the entry.
core::Result<bool> entry_of_purchase_document(BooksContext& books, std::string_view entry_id);

// The branch of every bill that keeps the file as its evidence (none for a
// bill without a branch).
core::Result<std::vector<std::optional<std::string>>> attachment_bill_branches(
    BooksContext& books, std::string_view attachment_id);

// A statement of one column that selects the id of every entry whose bill or
// purchase evidence holds a receipt (a file, a purchase fetched from eTIMS,
// the supplier's invoice reference, or a seller marked informal), for a
// reader to use as a subquery.
std::string_view evidenced_entries_sql();

// The global search's hits among bills ({id, number, supplierName,
// supplierNumber when there is one, total, status as the bill reads}) and
// purchase orders ({id, number,
// supplierName, total, status}), newest first: `pattern` is the LIKE pattern
// of the text (escaped with '\'), at most `limit` hits.
core::Result<core::Json> search_bills(BooksContext& books, std::string_view pattern,
                                      std::string_view text, std::int64_t limit);
core::Result<core::Json> search_purchase_orders(BooksContext& books, std::string_view pattern,
                                                std::string_view text, std::int64_t limit);

// Hands the purchase evidence of an entry rewritten by another to the entry
// that replaces it (a row the replacement already holds gives way), so the
// proof stays with the live entry.
core::Status move_purchase_evidence(BooksContext& books, std::string_view from_entry,
                                    std::string_view to_entry);

// A statement of one parameter, a bill's id, that selects the bill's
// branch_id.
std::string_view bill_branch_sql();

// The id of the bill made from outside with `reference` (its externalRef), or
// none.
core::Result<std::optional<std::string>> bill_id_by_external_ref(BooksContext& books,
                                                                 std::string_view reference);

}  // namespace tavoro::db
