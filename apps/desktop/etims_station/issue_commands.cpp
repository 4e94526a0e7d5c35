// Fiscal receipts of this computer's books, and this computer as the eTIMS
// station of a cloud book.
#include <algorithm>
#include <string>
#include <string_view>

#include "core/result.hpp"
#include "desktop/etims_station/command_arguments.hpp"
#include "desktop/etims_station/command_bodies.hpp"
#include "desktop/etims_station/station_common.hpp"
#include "etims-agent/etims.hpp"

namespace tavoro::desktop::etims {

namespace agent = tavoro::etims;

namespace {

// Issues fiscal receipts and hands them out again, for local books from the Issue in the call and
// for cloud books from a document fetched from the ledger. Each body reads its argument record
// before it opens the agent, and a failed step ends it with that step's error. Both kinds are
// issued through station_issue, which gets a CloudAccess only for a cloud document. The cloud
// receipt and proof bodies take the issuing lock themselves; the issue bodies leave it to
// station_issue.
constexpr std::size_t kMaxBookIdBytes = 100;

// The length is in bytes: 100 characters pass and 101 do not. The empty id needs its own test,
// because all_of is true for an empty range.
bool is_book_id(std::string_view id) {
  return !id.empty() && id.size() <= kMaxBookIdBytes &&
         std::all_of(id.begin(), id.end(), [](char c) {
           // Spelled-out ASCII ranges do not depend on the locale and refuse the bytes of accented
           // letters.
           return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                  c == '_' || c == '-';
         });
}

// The Issue a cloud book's document makes: a missing member counts as null.
core::Json issue_of_document(const core::Json& reply) {
  // Gives null for a non-object as well, so lookups can be chained: for a reply of {} the document
  // is null and so are all four members made from it.
  const auto member = [](const core::Json& object, const char* name) {
    if (!object.is_object()) return core::Json();
    const auto found = object.find(name);
    return found == object.end() ? core::Json() : *found;
  };
  const core::Json document = member(reply, "document");
  // The names differ in one place: the document's "payload" becomes the Issue's "input".
  return core::Json{{"ref", member(document, "ref")},
                    {"kind", member(document, "kind")},
                    {"originalRef", member(document, "originalRef")},
                    {"input", member(document, "payload")}};
}

// Shared by cloud issue and cloud receipt, so both refuse a wrong reference in the same words.
const agent::EtimsAgentError kNotCloudRef =
    agent::EtimsAgentError::invalid_input("Choose a cloud fiscal reference.");

}  // namespace

EtimsReply etims_issue_task(EtimsState& state, const EtimsCommandBody& body) {
  const ArgumentRecord record = TAVORO_TRY(ArgumentRecord::read(body, ArgumentWording::Etims));
  const agent::Issue issue = TAVORO_TRY(read_argument_record<agent::Issue>(
      record, [](const core::Json& object) { return agent::read_record<agent::Issue>(object); }));
  const AgentHandle opened = TAVORO_TRY(state.open_etims_agent());
  // Documents of cloud books are the cloud station's, however their reference is formed.
  if (issue.ref.starts_with("cloud_")) {
    return std::unexpected(
        agent::EtimsAgentError::invalid_input("Use the cloud station to issue this document."));
  }
  const agent::EtimsReceiptDto receipt =
      TAVORO_TRY(agent::station_issue(*opened, issue, std::nullopt));
  return agent::write_record_text(receipt);
}

EtimsReply etims_cloud_issue_task(EtimsState& state, const EtimsCommandBody& body) {
  const ArgumentRecord record =
      TAVORO_TRY(ArgumentRecord::read_station(body, {"bookId", "docId", "ticket"}));
  agent::CloudAccess access;
  access.book_id = TAVORO_TRY(record.text("bookId"));
  access.doc_id = TAVORO_TRY(record.text("docId"));
  access.ticket = TAVORO_TRY(record.text("ticket"));
  const AgentHandle opened = TAVORO_TRY(state.open_etims_agent());
  // The document is fetched without the issuing lock; the issue takes it.
  const agent::DeviceRow device = TAVORO_TRY(opened->store().require_agent_device());
  const auto ledger = TAVORO_TRY(agent::open_cloud_ledger(*opened, device));
  // The request is written from the same access that station_issue gets later, so the document
  // fetched and the one issued are named by the same ids and ticket.
  agent::JsonWriter request;
  request.begin_object();
  request.plain_key("bookId");
  request.string(access.book_id);
  request.plain_key("docId");
  request.string(access.doc_id);
  request.plain_key("ticket");
  request.string(access.ticket);
  request.end_object();
  const core::RawJson reply =
      TAVORO_TRY(ledger->cloud_ledger_request("cloud/document", request.text()));
  // The reader's own error is dropped for one general sentence, which also covers a reply without
  // a document.
  auto issue = agent::read_record<agent::Issue>(issue_of_document(reply.value()));
  if (!issue) {
    return std::unexpected(agent::EtimsAgentError::invalid_input(
        "The eTIMS details are incomplete. Check them and try again."));
  }
  // This reference comes from the ledger's reply and not from the caller, so it is checked before
  // anything is issued under it.
  if (!agent::is_cloud_ref(issue->ref)) return std::unexpected(kNotCloudRef);
  const agent::EtimsReceiptDto receipt = TAVORO_TRY(agent::station_issue(*opened, *issue, access));
  return agent::write_record_text(receipt);
}

EtimsReply etims_cloud_receipt_task(EtimsState& state, const EtimsCommandBody& body) {
  const ArgumentRecord record = TAVORO_TRY(ArgumentRecord::read_station(body, {"ref"}));
  const std::string ref = TAVORO_TRY(record.text("ref"));
  const AgentHandle opened = TAVORO_TRY(state.open_etims_agent());
  // Held to the end of the body, the sending to KRA included. Being declared after the agent's
  // handle, the lock is released before the handle goes.
  const std::lock_guard<std::mutex> issuing(opened->issuing_lock());
  if (!agent::is_cloud_ref(ref)) return std::unexpected(kNotCloudRef);
  // Restores the document from the ledger's archive when this store lacks it.
  TAVORO_TRY(agent::cloud_receipt(*opened, ref, std::nullopt));
  // Looked up after the restore, which may only just have added the row.
  const auto row = TAVORO_TRY(agent::doc_by_ref(opened->store(), ref));
  if (!row) {
    return std::unexpected(
        agent::EtimsAgentError::invalid_input("This receipt is still waiting for its station."));
  }
  const agent::DeviceRow device = TAVORO_TRY(opened->store().require_agent_device());
  // A failed send ends the command, so no receipt is returned even though the row is in the store.
  TAVORO_TRY(agent::send_doc_to_kra(*opened, device, *row, opened->clock().now_ms()));
  // Read after the send, so that it includes what the send may have changed in the store.
  const agent::EtimsReceiptDto receipt =
      TAVORO_TRY(agent::require_local_receipt(opened->store(), ref));
  return agent::write_record_text(receipt);
}

EtimsReply etims_receipt_task(EtimsState& state, const EtimsCommandBody& body) {
  const ArgumentRecord record = TAVORO_TRY(ArgumentRecord::read(body, ArgumentWording::Etims));
  const std::string ref = TAVORO_TRY(record.text("ref"));
  const AgentHandle opened = TAVORO_TRY(state.open_etims_agent());
  // Answers from the local store alone: no issuing lock, no ledger and no sending, unlike the
  // cloud receipt.
  const agent::EtimsReceiptDto receipt =
      TAVORO_TRY(agent::require_local_receipt(opened->store(), ref));
  return agent::write_record_text(receipt);
}

EtimsReply etims_station_proof_task(EtimsState& state, const EtimsCommandBody& body) {
  const ArgumentRecord record = TAVORO_TRY(ArgumentRecord::read_station(body, {"bookId"}));
  const std::string book_id = TAVORO_TRY(record.text("bookId"));
  // A malformed id is refused before the agent is opened or the lock waited for.
  if (!is_book_id(book_id)) {
    return std::unexpected(agent::EtimsAgentError::invalid_input("Choose a cloud book."));
  }
  const AgentHandle opened = TAVORO_TRY(state.open_etims_agent());
  const std::lock_guard<std::mutex> issuing(opened->issuing_lock());
  const agent::StationProof proof = TAVORO_TRY(agent::cloud_station_proof(*opened, book_id));
  return agent::write_record_text(proof);
}

}  // namespace tavoro::desktop::etims
