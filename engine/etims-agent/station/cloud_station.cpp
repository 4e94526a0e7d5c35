// The three cloud station exchanges with the ledger and the restore of an
// archived document through the same insert as a newly numbered one.
#include "etims-agent/station/cloud_station.hpp"

#include <array>

#include "core/json.hpp"
#include "core/result.hpp"
#include "etims-agent/json/ordered_writer.hpp"
#include "etims-agent/ledger/cloud_ledger.hpp"
#include "etims-agent/records/issue_records.hpp"
#include "etims-agent/records/records.hpp"
#include "etims-agent/records/sale_bodies.hpp"
#include "etims-agent/station/numbering.hpp"

namespace tavoro::etims {
namespace {

constexpr std::string_view kReceiptPath = "cloud/receipt";
constexpr std::string_view kArchivePath = "cloud/archive";
constexpr std::string_view kProofPath = "cloud/proof";

// For replies that arrived but cannot be used; the caller gets the same error as when the ledger
// cannot be reached.
std::unexpected<EtimsAgentError> ledger_unavailable() {
  return std::unexpected(EtimsAgentError::ledger_unavailable());
}

// The member's text, or none when the reply lacks it or holds another kind.
std::optional<std::string> reply_text(const core::RawJson& reply, const char* name) {
  // The kind is checked before each access, because get on a value of another kind would throw.
  const core::Json& value = reply.value();
  if (!value.is_object()) return std::nullopt;
  const auto found = value.find(name);
  if (found == value.end() || !found->is_string()) return std::nullopt;
  return found->get<std::string>();
}

// The SCU is compared in the receipt, the PIN and branch in the sale request. All four comparisons
// must hold, since a restored row is later submitted as this device's own document.
bool belongs_here(const Archive& archive, std::string_view ref, const DeviceRow& device) {
  return archive.doc.ref == ref && archive.doc.sdc_id == device.sdc_id &&
         archive.sale.tin == device.tin && archive.sale.bhf_id == device.bhf_id;
}

}  // namespace

AgentStatus cloud_receipt(EtimsAgent& agent, std::string_view ref,
                          std::optional<std::string_view> digest) {
  // The device comes first: without one the call ends before a ledger client is opened.
  const DeviceRow device = TAVORO_TRY(agent.store().require_agent_device());
  const auto ledger = TAVORO_TRY(open_cloud_ledger(agent, device));
  JsonWriter body;
  body.begin_object();
  body.plain_key("ref");
  body.string(ref);
  body.end_object();
  const core::RawJson reply = TAVORO_TRY(ledger->cloud_ledger_request(kReceiptPath, body.text()));

  // Refuses only when both digests are present and differ. This stands before the archive is read,
  // so a refused reference stores nothing even if the reply carries an archive.
  if (const auto held = reply_text(reply, "digest"); digest && held && *held != *digest) {
    return std::unexpected(EtimsAgentError::invalid_input(std::string(kCloudRefTaken)));
  }
  const auto archive_text = reply_text(reply, "archive");
  // A reply without an archive text is a success that leaves the store untouched, so an ok status
  // alone does not tell that a row exists.
  if (!archive_text) return {};
  const auto archive = read_record_text<Archive>(*archive_text);
  if (!archive || !belongs_here(*archive, ref, device)) return ledger_unavailable();

  // The row is built before the transaction opens, which leaves only the lookup and the insert
  // inside it.
  const DocRow row = archived_doc_row(ref, *archive);
  // Checked and inserted in one transaction, so a row that arrived meanwhile is kept as it is.
  return agent.store().write([&](AgentConnection& connection) -> AgentStatus {
    const std::array<SqlValue, 1> params{std::string(ref)};
    const auto rows = TAVORO_TRY(connection.query("SELECT ref FROM docs WHERE ref = ?1", params));
    if (!rows.empty()) return {};
    return insert_doc_row(connection, row);
  });
}

// Rebuilds the archive from the three JSON texts stored in the row, so the ledger receives what
// was issued and nothing is computed anew.
AgentStatus archive_cloud_doc(EtimsAgent& agent, const DeviceRow& device, const DocRow& row) {
  if (!is_cloud_ref(row.ref)) return {};
  auto doc = read_record_text<EtimsReceiptDto>(row.receipt_json);
  auto sale = read_record_text<TrnsSalesSaveReq>(row.sale_body);
  auto receipt = read_record_text<TrnsSalesRcptSaveReq>(row.receipt_body);
  // One unreadable text is enough to stop here, before the ledger is opened, so no partial archive
  // is posted.
  if (!doc || !sale || !receipt) return std::unexpected(EtimsAgentError::storage_error());
  Archive archive;
  archive.doc = std::move(*doc);
  archive.sale = std::move(*sale);
  archive.receipt = std::move(*receipt);
  // These values are taken from the row's own columns, beside the three bodies.
  archive.original_ref = row.original_ref;
  archive.amount_cents = row.amount_cents;
  archive.tax_cents = row.tax_cents;
  archive.issued_at = row.issued_at;

  const auto ledger = TAVORO_TRY(open_cloud_ledger(agent, device));
  ArchiveRequest request;
  // The archive travels as a JSON text inside the request, not as a nested object; cloud_receipt
  // reads it back from a string member in the same way.
  request.archive = write_record_text(archive);
  request.ref = row.ref;
  // Only the success of the request counts; the content of the reply is not looked at.
  TAVORO_TRY(ledger->cloud_ledger_request(kArchivePath, write_record_text(request)));
  return {};
}

AgentResult<StationProof> cloud_station_proof(EtimsAgent& agent, std::string_view book_id) {
  const DeviceRow device = TAVORO_TRY(agent.store().require_agent_device());
  const auto ledger = TAVORO_TRY(open_cloud_ledger(agent, device));
  StationProofRequest request;
  request.book_id = std::string(book_id);
  const core::RawJson reply =
      TAVORO_TRY(ledger->cloud_ledger_request(kProofPath, write_record_text(request)));
  auto proof = read_record<StationProof>(reply.value());
  // A reply that does not read as a proof is an error, so no half-filled proof reaches the caller.
  if (!proof) return ledger_unavailable();
  return std::move(*proof);
}

}  // namespace tavoro::etims
