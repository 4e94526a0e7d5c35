// Fiscal receipts of this computer's books, and this computer as the eTIMS
// station of a cloud book.
#include <algorithm>
#include <string>
#include <string_view>

#include "core/result.hpp"
#include "desktop/etims_station/command_arguments.hpp"
#include "desktop/etims_station/command_bodies.hpp"
#include "desktop/etims_station/station_common.hpp"
#include "etims-agent/records/local_records.hpp"
#include "etims-agent/records/receipt_records.hpp"
#include "etims-agent/records/records.hpp"
#include "etims-agent/station/cloud_station.hpp"
#include "etims-agent/station/numbering.hpp"

namespace tavoro::desktop::etims {

namespace agent = tavoro::etims;

namespace {

constexpr std::size_t kMaxBookIdBytes = 100;

bool is_book_id(std::string_view id) {
  return !id.empty() && id.size() <= kMaxBookIdBytes &&
         std::all_of(id.begin(), id.end(), [](char c) {
           return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                  c == '_' || c == '-';
         });
}

}  // namespace

EtimsReply etims_receipt_task(EtimsState& state, const EtimsCommandBody& body) {
  const ArgumentRecord record = TAVORO_TRY(ArgumentRecord::read(body, ArgumentWording::Etims));
  const std::string ref = TAVORO_TRY(record.text("ref"));
  const AgentHandle opened = TAVORO_TRY(state.open_etims_agent());
  const agent::EtimsReceiptDto receipt =
      TAVORO_TRY(agent::require_local_receipt(opened->store(), ref));
  return agent::write_record_text(receipt);
}

EtimsReply etims_station_proof_task(EtimsState& state, const EtimsCommandBody& body) {
  const ArgumentRecord record = TAVORO_TRY(ArgumentRecord::read(body, ArgumentWording::Station));
  const std::string book_id = TAVORO_TRY(record.text("bookId"));
  if (!is_book_id(book_id)) {
    return std::unexpected(agent::EtimsAgentError::invalid_input("Choose a cloud book."));
  }
  const AgentHandle opened = TAVORO_TRY(state.open_etims_agent());
  const std::lock_guard<std::mutex> issuing(opened->issuing_lock());
  const agent::StationProof proof = TAVORO_TRY(agent::cloud_station_proof(*opened, book_id));
  return agent::write_record_text(proof);
}

}  // namespace tavoro::desktop::etims
