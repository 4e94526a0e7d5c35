/*
 * Issues a document, or returns the receipt of one already stored under the same reference, with
 * one issue at a time per agent. A new document passes the device and offline checks, is read and
 * priced, gets its item codes, and is then numbered and stored together with its digest. Only
 * after that is it sent to KRA, and the receipt is read back from the local store. Issues with
 * cloud access also consult the cloud ledger and are stricter about a failed send.
 */
#include "etims-agent/station/issue_document.hpp"

#include <mutex>
#include <vector>

#include "core/result.hpp"
#include "etims-agent/agent/kra_client.hpp"
#include "etims-agent/documents/fiscal_document.hpp"
#include "etims-agent/ledger/cloud_ledger.hpp"
#include "etims-agent/ledger/ledger_operations.hpp"
#include "etims-agent/ledger/ledger_state.hpp"
#include "etims-agent/masterdata/items.hpp"
#include "etims-agent/station/cloud_station.hpp"
#include "etims-agent/station/credit_note_limits.hpp"
#include "etims-agent/station/device_status.hpp"
#include "etims-agent/station/issue_digest.hpp"
#include "etims-agent/station/numbering.hpp"
#include "etims-agent/station/offline_issuing.hpp"
#include "etims-agent/station/send_document.hpp"
#include "etims-agent/vault/vault.hpp"

namespace tavoro::etims {
namespace {

// What a stored reference was issued with, kept to tell a repeat from a
// reference reused for other content.
std::string issued_digest_key(std::string_view ref) {
  return "issue_digest:" + std::string(ref);
}

// A reference without a kept digest passes, since there is nothing to compare; only a digest that
// differs is refused.
AgentStatus check_same_content(AgentStore& store, std::string_view ref, std::string_view digest) {
  const auto kept = TAVORO_TRY(store.agent_kv_get(issued_digest_key(ref)));
  if (kept && *kept != digest) {
    return std::unexpected(EtimsAgentError::invalid_input(std::string(kReferenceTaken)));
  }
  return {};
}

// Covers the errors where nobody could be reached, which is when codes are worth trying again
// offline. Unlike ledger_failure it leaves out Revoked and Disabled, which are refusals, and
// includes KRA.
bool unavailable(const EtimsAgentError& error) {
  return error.kind() == EtimsAgentErrorCode::KraUnavailable ||
         error.kind() == EtimsAgentErrorCode::LedgerUnavailable;
}

// A failed numbering that says the ledger is gone or refuses this computer.
bool ledger_failure(const EtimsAgentError& error) {
  return error.kind() == EtimsAgentErrorCode::Revoked ||
         error.kind() == EtimsAgentErrorCode::LedgerUnavailable ||
         error.kind() == EtimsAgentErrorCode::Disabled;
}

// The sale a credit note corrects.
AgentResult<DocRow> original_sale(EtimsAgent& agent, const Issue& issue, bool cloud) {
  if (!issue.original_ref) {
    return std::unexpected(EtimsAgentError::invalid_input(std::string(kChooseOriginalSale)));
  }
  // The local store comes first. For a cloud issue the ledger is asked next, without a digest
  // because the original's content is not being checked, and the store is then read again since
  // the returned receipt is not used here.
  auto original = TAVORO_TRY(doc_by_ref(agent.store(), *issue.original_ref));
  if (!original && cloud) {
    TAVORO_TRY(cloud_receipt(agent, *issue.original_ref, std::nullopt));
    original = TAVORO_TRY(doc_by_ref(agent.store(), *issue.original_ref));
  }
  // A credit note can correct only a sale, not another credit note.
  if (!original || original->kind != "sale") {
    return std::unexpected(EtimsAgentError::invalid_input(std::string(kOriginalSaleNotHere)));
  }
  return std::move(*original);
}

// Online as the ledger flag says, then once more offline when KRA or the
// ledger could not be reached.
AgentResult<std::vector<std::string>> resolve_item_codes(EtimsAgent& agent, const DeviceRow& device,
                                                         const std::shared_ptr<CloudLedger>& ledger,
                                                         const std::vector<Line>& lines) {
  MasterDataContext context{agent, device, ledger_series_counter(ledger)};
  const RegisterWithKra first = agent.ledger_online() ? RegisterWithKra::Yes : RegisterWithKra::No;
  auto codes = item_codes_for_lines(context, lines, first);
  if (codes || !unavailable(codes.error())) return codes;
  return item_codes_for_lines(context, lines, RegisterWithKra::No);
}

// Without cloud access the plain ledger numbering is used. With it, the request also carries the
// book, the document, the ticket and the digest.
AllocateNumbers ledger_allocation(const std::shared_ptr<CloudLedger>& ledger,
                                  const std::optional<CloudAccess>& cloud,
                                  const std::string& digest) {
  if (!cloud) return ledger_numbers(ledger);
  CloudAllocateRequest access;
  access.book_id = cloud->book_id;
  access.doc_id = cloud->doc_id;
  access.ticket = cloud->ticket;
  access.cloud_digest = digest;
  return cloud_ledger_numbers(ledger, std::move(access));
}

// The caller must hold the issuing lock. Nothing called from here may go through station_issue,
// because std::mutex cannot be locked twice by one thread.
AgentResult<EtimsReceiptDto> issue_locked(EtimsAgent& agent, const Issue& issue,
                                          const std::optional<CloudAccess>& cloud) {
  TAVORO_TRY(check_reference(issue.ref));
  const std::string digest = issue_digest(issue);
  if (cloud) TAVORO_TRY(cloud_receipt(agent, issue.ref, std::string_view(digest)));

  const auto known = TAVORO_TRY(doc_by_ref(agent.store(), issue.ref));
  // A repeat returns before the ledger and offline checks, so a document already issued can still
  // be fetched when new ones are refused. It takes no new number.
  if (known) {
    TAVORO_TRY(check_same_content(agent.store(), issue.ref, digest));
    // A cloud repeat tries the send again and fails if that fails; this is how a cloud issue whose
    // first send failed gets completed.
    if (cloud) {
      const DeviceRow device = TAVORO_TRY(agent.store().require_agent_device());
      TAVORO_TRY(send_doc_to_kra(agent, device, *known, agent.clock().now_ms()));
    }
    return require_local_receipt(agent.store(), issue.ref);
  }

  const DeviceRow device = TAVORO_TRY(agent.store().require_agent_device());
  TAVORO_TRY(ledger_block(agent.store()));
  const EtimsDeviceStatus status = TAVORO_TRY(agent_device_status(agent));
  TAVORO_TRY(check_offline_limits(status.offline));

  FiscalDocument fiscal{issue.ref, issue.kind, issue.original_ref, {}, 0, {}, 0};
  fiscal.document = TAVORO_TRY(read_issue_document(issue));
  std::optional<DocRow> original;
  if (issue.kind == DocKind::CreditNote) {
    original = TAVORO_TRY(original_sale(agent, issue, cloud.has_value()));
    fiscal.original_invc_no = original->invc_no;
  }
  // Priced here so that a document too large to total fails before the
  // ledger is asked; the numbering prices the same lines again for its requests.
  TAVORO_TRY(document_band_totals(fiscal.document.lines));
  const LedgerState state = TAVORO_TRY(read_ledger_state(device));
  const auto ledger = TAVORO_TRY(open_cloud_ledger(agent, device));
  // The keys are read before a document number is taken, so a failure here does not use one up.
  const StationKeys keys = TAVORO_TRY(etims_vault_keys(agent.vault(), device.device_id));
  fiscal.item_codes = TAVORO_TRY(resolve_item_codes(agent, device, ledger, fiscal.document.lines));
  // Has to wait for the item codes, which are compared with the original's stored sale body.
  if (original) {
    TAVORO_TRY(check_credit_within_original(fiscal.document.lines, fiscal.item_codes,
                                            original->sale_body));
  }
  // The document's time is the local clock moved by the server offset: an offset of 2000 ms dates
  // it two seconds later. The send and sync times below use the plain clock.
  fiscal.issued_at = agent.clock().now_ms() + device.server_offset_ms;
  // The value is not used; the call stops a device whose environment text cannot be converted
  // before numbering starts.
  TAVORO_TRY(kra_environment(device.environment));

  const auto block = TAVORO_TRY(agent.store().load_number_block());
  NumberingSource source;
  // Exactly one of block_id and allocate is set. Reading block->id relies on number_source
  // choosing Block only when a block was loaded.
  if (number_source(cloud.has_value(), state, block) == NumberSource::Block) {
    source.block_id = block->id;
  } else {
    source.allocate = ledger_allocation(ledger, cloud, digest);
  }
  const KraPortals portals;
  // The digest is kept in the document's own transaction, so a stored
  // reference always has what it was issued with.
  const auto keep_digest = [&issue, &digest](AgentConnection& connection) {
    // Writes through the connection it is handed, so the digest is saved or rolled back with the
    // document.
    return put_agent_kv(connection, issued_digest_key(issue.ref), digest);
  };
  auto numbered = issue_fiscal_document(agent.store(), source, StationSigner{device, keys, portals},
                                        fiscal, keep_digest);
  if (!numbered) {
    // Noted before returning so that the status shows the computer as offline with this message;
    // other numbering errors leave the ledger state alone.
    if (ledger_failure(numbered.error())) {
      TAVORO_TRY(record_ledger_failure(agent, numbered.error()));
    }
    return std::unexpected(std::move(numbered).error());
  }
  // The state read earlier is stored unchanged under the current time, which renews the last sync
  // and marks the computer online.
  if (*numbered) TAVORO_TRY(store_ledger_state(agent, state, agent.clock().now_ms()));

  const auto row = TAVORO_TRY(doc_by_ref(agent.store(), issue.ref));
  if (!row) return std::unexpected(EtimsAgentError::invalid_input(std::string(kReceiptNotHere)));
  auto sent = send_doc_to_kra(agent, device, *row, agent.clock().now_ms());
  // By now the document is numbered and stored. Without cloud access a failed send is therefore
  // not an error and the receipt is still returned, while a cloud caller gets the error and can
  // ask again with the same reference.
  if (cloud && !sent) return std::unexpected(std::move(sent).error());
  return require_local_receipt(agent.store(), issue.ref);
}

}  // namespace

// The lock spans the lookup and the storing, so of two calls with the same new reference the
// second waits and then finds the first one's document instead of numbering it twice.
AgentResult<EtimsReceiptDto> station_issue(EtimsAgent& agent, const Issue& issue,
                                           const std::optional<CloudAccess>& cloud) {
  const std::lock_guard<std::mutex> issuing(agent.issuing_lock());
  return issue_locked(agent, issue, cloud);
}

}  // namespace tavoro::etims
