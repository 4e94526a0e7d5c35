// Device event hashing and chain checking. Both the detail and the hashed array
// are written in the reconciliation layer's compact form, so every device writes
// the same bytes for the same event whatever order its members were built in.
#include "core/recon_chain.hpp"

#include <limits>
#include <nlohmann/json.hpp>

#include "core/recon_json.hpp"
#include "core/sha256.hpp"

namespace tavoro::core {

Result<std::string> recon_detail_text(const Json& detail) {
  Result<std::string> text = recon_json_text(detail);
  if (!text) return std::unexpected(storage_error());
  if (text->size() > kMaxReconDetailBytes) {
    return std::unexpected(invalid_input(kReconRecordTooLarge));
  }
  return text;
}

Result<std::string> recon_event_hash(const ReconEvent& event) {
  // The array is laid out by hand: its elements have a fixed order, and the
  // detail goes in as one string without being parsed again.
  std::string text = "[";
  bool written = append_recon_json_string(kReconChainDomain, text);
  for (const std::string* field : {&event.id, &event.device_id}) {
    text.push_back(',');
    written = written && append_recon_json_string(*field, text);
  }
  text += "," + std::to_string(event.seq);
  for (const std::string* field : {&event.at, &event.action, &event.detail, &event.prev_hash}) {
    text.push_back(',');
    written = written && append_recon_json_string(*field, text);
  }
  text.push_back(']');
  if (!written) return std::unexpected(storage_error());
  return to_hex_lower(sha256(text));
}

std::optional<ReconChainFault> recon_link_fault(std::int64_t previous_seq,
                                                std::string_view previous_hash,
                                                const ReconEvent& event) {
  // A stored seq may be anything, so the sum is formed only where it fits.
  if (previous_seq == std::numeric_limits<std::int64_t>::max() || event.seq != previous_seq + 1) {
    return ReconChainFault::Sequence;
  }
  if (event.prev_hash != previous_hash) return ReconChainFault::Link;
  const Result<std::string> hash = recon_event_hash(event);
  if (!hash || *hash != event.hash) return ReconChainFault::Hash;
  return std::nullopt;
}

std::optional<ReconChainBreak> find_recon_chain_break(std::span<const ReconEvent> device_events) {
  std::int64_t previous_seq = 0;
  std::string_view previous_hash = kReconGenesisHash;
  for (const ReconEvent& event : device_events) {
    if (const auto fault = recon_link_fault(previous_seq, previous_hash, event)) {
      return ReconChainBreak{event.seq, *fault};
    }
    previous_seq = event.seq;
    previous_hash = event.hash;
  }
  return std::nullopt;
}

}  // namespace tavoro::core
