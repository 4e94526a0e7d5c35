// What a bill capture looks up in the book: the supplier among the contacts,
// an earlier bill with the same invoice number, and the supplier's recent
// posted bills to compare the new one with. Reads only.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/error.hpp"
#include "core/money.hpp"
#include "db/ai/bill_capture.hpp"
#include "db/ai/bill_capture_records.hpp"
#include "db/base/books_context.hpp"

namespace tavoro::db {

struct SupplierMatchResult {
  AiSupplierMatch match = AiSupplierMatch::New;
  std::vector<AiSupplierCandidate> candidates;  // as the deciding query returned them
};

// By KRA PIN when it is one, then by the whole name (letter case aside), then
// by the name's first word anywhere in a supplier's name; at most 6
// candidates, two or more always to be asked about.
core::Result<SupplierMatchResult> match_capture_supplier(BooksContext& books,
                                                         const std::optional<std::string>& pin,
                                                         const std::optional<std::string>& name);

// Whether a bill that is not void carries the invoice key (compared upper-cased
// without spaces); an absent or empty key finds nothing.
core::Result<bool> captured_invoice_exists(BooksContext& books,
                                           const std::optional<std::string>& key);

struct SupplierHistory {
  std::optional<std::string> usual_account_id;
  core::Amount lowest_total = 0;
  core::Amount highest_total = 0;
  bool has_vat = false;
};

// Over the supplier's 100 latest bills whose entry stands: none without any,
// and none when some carry VAT and others do not. The usual account is the
// one most lines name, the greatest id among equals.
core::Result<std::optional<SupplierHistory>> captured_supplier_history(
    BooksContext& books, const BillCaptureBooks& reads, std::string_view contact_id);

}  // namespace tavoro::db
