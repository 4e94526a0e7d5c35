// Numbering, signing and storing one checked fiscal document: the one write
// that turns a document into a receipt. In a single immediate transaction it
// takes the document's four KRA numbers (from the leased block, or from the
// cloud ledger while the store stays locked), builds the KRA sale and receipt
// requests, signs them, inserts the document as `queued` and advances the
// block. Any failure rolls everything back: no row, the block as it was, and
// the reference free to be issued again. Numbers the ledger already gave out
// are not given back. Sending to KRA is the sync pass's.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "etims-agent/agent_error.hpp"
#include "etims-agent/documents/fiscal_document.hpp"
#include "etims-agent/ledger/cloud_ledger.hpp"
#include "etims-agent/records/ledger_records.hpp"
#include "etims-agent/records/local_records.hpp"
#include "etims-agent/records/receipt_records.hpp"
#include "etims-agent/records/sale_bodies.hpp"
#include "etims-agent/station/receipt_signature.hpp"
#include "etims-agent/store/agent_store.hpp"
#include "etims-agent/vault/vault.hpp"

namespace tavoro::etims {

inline constexpr std::string_view kReceiptNotHere = "This receipt is not on this computer.";

// The cloud ledger's numbers for a document (ref, kind, amount and tax; a cloud
// station issue binds its issue digest in). It runs inside the store's
// transaction, so it must not use the store itself; its failure is returned
// unchanged.
using AllocateNumbers = std::function<AgentResult<Allocation>(const AllocateRequest& request)>;

// The ledger's "allocate", for a document of this computer's own.
AllocateNumbers ledger_numbers(std::shared_ptr<CloudLedger> ledger);
// The ledger's "cloud/allocate" for a document of a cloud book: the book's
// access and the issue digest come from `access`, the rest from each request.
AllocateNumbers cloud_ledger_numbers(std::shared_ptr<CloudLedger> ledger,
                                     CloudAllocateRequest access);

// One document that has passed every check of the issue.
struct FiscalDocument {
  std::string ref;
  DocKind kind = DocKind::Sale;
  std::optional<std::string> original_ref;  // as the issue gave it
  DocumentInput document;
  std::int64_t original_invc_no = 0;    // the reversed sale's `invc_no`; 0 for a sale
  std::vector<std::string> item_codes;  // resolved, in line order; may be short
  std::int64_t issued_at = 0;           // the agent clock plus the device's server offset
};

// Where the numbers come from: the id of the leased block to number from, or
// none for the ledger. The block row is read again inside the transaction.
struct NumberingSource {
  std::optional<std::string> block_id;
  AllocateNumbers allocate;  // used only without a block
};

// What the station signs with: its device row and the keys from the vault.
struct StationSigner {
  const DeviceRow& device;
  const StationKeys& keys;
  const KraPortals& portals;
};

// What the caller keeps with the new document, written in its transaction
// after the insert; its failure rolls the document back.
using StoredWithDocument = std::function<AgentStatus(AgentConnection& connection)>;

// Numbers, signs and stores the document as `queued` with its KRA requests, in
// one transaction. Answers the ledger's allocation when the ledger numbered it
// (the caller stores the ledger state from it), none when the block did.
AgentResult<std::optional<Allocation>> issue_fiscal_document(
    AgentStore& store, const NumberingSource& source, const StationSigner& signer,
    const FiscalDocument& fiscal, const StoredWithDocument& with_document = {});

// The `docs` row of the reference, or none.
AgentResult<std::optional<DocRow>> doc_by_ref(AgentStore& store, std::string_view ref);
// The stored receipt with its delivery and error as the row has them now;
// INVALID_INPUT "This receipt is not on this computer." without a row.
AgentResult<EtimsReceiptDto> require_local_receipt(AgentStore& store, std::string_view ref);
// The `docs` row of a numbered document as its archive holds it: the receipt
// record, both KRA requests, the amounts and the time of issue; settled and in
// no block.
DocRow archived_doc_row(std::string_view ref, const Archive& archive);
// The insert of a new `docs` row, for the one transaction that holds it.
AgentStatus insert_doc_row(AgentConnection& connection, const DocRow& row);

}  // namespace tavoro::etims
