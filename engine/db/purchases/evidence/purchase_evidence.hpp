// Purchase evidence: the proof behind a purchase's journal entry that lets the
// business claim its input VAT and deduct the cost (the seller's eTIMS
// invoice, or for an informal seller a buyer-initiated invoice), kept as one
// row per entry in purchase_evidence. The interface writes it whole or in
// part; the purchase operations patch in what they know of the entries they
// post. Nothing here judges whether the proof is enough.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "core/error.hpp"
#include "core/json.hpp"
#include "db/base/books_context.hpp"
#include "db/base/method_binding.hpp"
#include "db/base/store.hpp"

namespace tavoro::db {

// The four texts hold at most this many bytes each.
inline constexpr std::size_t kMaxEvidenceTextBytes = 4'096;

struct PurchaseEvidenceRow {
  // On listing, the first bill posted on the entry; otherwise none.
  std::optional<std::string> bill_id;
  std::string entry_id;
  std::optional<std::string> supplier_name;
  std::optional<std::string> supplier_tax_id;
  std::optional<std::string> invoice_ref;  // the eTIMS invoice number
  std::optional<std::string> invoice_date;
  std::optional<std::string> supplier_phone;
  std::optional<std::string> chase_requested_at;  // when the supplier was asked for the invoice
  bool informal_seller = false;                   // proof comes from a buyer-initiated invoice
  std::optional<std::string> bii_raised_on;
  std::optional<std::string> bii_approved_on;
  std::optional<std::string> bii_rejected_on;

  bool operator==(const PurchaseEvidenceRow&) const = default;
};

// The twelve keys in their order, absent values as null.
core::Json purchase_evidence_json(const PurchaseEvidenceRow& row);

// The stored columns a row is read from, in the order the reader takes them,
// then the bill the evidence's entry posts, or null.
inline constexpr std::string_view kPurchaseEvidenceColumns =
    "p.entry_id,p.supplier_name,p.supplier_tax_id,p.invoice_ref,p.invoice_date,p.supplier_phone,"
    "p.chase_requested_at,p.informal_seller,p.bii_raised_on,p.bii_approved_on,p.bii_rejected_on,"
    "(SELECT b.id FROM bills b WHERE b.entry_id=p.entry_id LIMIT 1)";

// A stored row read through kPurchaseEvidenceColumns; an id or date that does
// not follow its rule is refused.
core::Result<PurchaseEvidenceRow> read_purchase_evidence_row(const ColumnRow& row);

// Writes the whole row in its own write (or the caller's): the entry must
// exist and lie after the lock date, and each text hold at most
// kMaxEvidenceTextBytes. A null clears what was stored.
core::Status set_purchase_evidence(BooksContext& books, const PurchaseEvidenceRow& row);

// Merges the members of `patch` (a JSON object) into the entry's current
// evidence, the empty evidence when it has none, and writes the result with
// set_purchase_evidence; the merged row, without a bill id.
core::Result<PurchaseEvidenceRow> patch_purchase_evidence(BooksContext& books,
                                                          std::string_view entry_id,
                                                          const core::Json& patch);

// setPurchaseEvidence, patchPurchaseEvidence, listPurchaseEvidence.
BindingTable purchase_evidence_bindings();

}  // namespace tavoro::db
