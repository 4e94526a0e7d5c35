// The hash chain of device events (recon_events): how one event is hashed and
// linked to the previous event of the same device, and the walk that finds the
// first place where a device's stored chain no longer adds up.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "core/error.hpp"
#include "core/json.hpp"

namespace tavoro::core {

inline constexpr std::string_view kReconChainDomain = "tavoro.recon.v1";
// The prev_hash of a device's first event.
inline constexpr std::string_view kReconGenesisHash =
    "0000000000000000000000000000000000000000000000000000000000000000";
inline constexpr std::int64_t kMaxReconSeq = 9'007'199'254'740'991;  // 2^53 - 1
inline constexpr std::size_t kMaxReconDetailBytes = 1'048'576;
// Every record of the chain that outgrows what is shared with other devices (an
// event's detail, a signed reconciliation's header) is refused with this.
inline constexpr std::string_view kReconRecordTooLarge =
    "This record is too large to share with your other devices. Shorten its notes and try again";

// One row of recon_events; `detail` is the stored JSON text.
struct ReconEvent {
  std::string id;
  std::string device_id;
  std::int64_t seq = 0;
  std::string at;
  std::string action;
  std::string detail;
  std::string prev_hash;
  std::string hash;

  bool operator==(const ReconEvent&) const = default;
};

// The detail as the chain stores and hashes it: compact, members in byte order
// of their names (core/recon_json.hpp). A value that cannot be written (text
// that is not UTF-8, a number that is not finite) is STORAGE_ERROR; a text over
// kMaxReconDetailBytes is INVALID_INPUT.
Result<std::string> recon_detail_text(const Json& detail);

// SHA-256 in lower-case hex of the compact JSON array [domain, id, device_id,
// seq, at, action, detail, prev_hash] (the detail as one JSON string); the
// event's own `hash` is not read. A field that cannot be written is STORAGE_ERROR.
Result<std::string> recon_event_hash(const ReconEvent& event);

enum class ReconChainFault {
  Sequence,  // seq is not one above the previous event's (1 for the first)
  Link,      // prev_hash is not the previous event's hash (zeros for the first)
  Hash,      // hash is not the hash of the event's own fields
};

struct ReconChainBreak {
  std::int64_t seq = 0;
  ReconChainFault fault = ReconChainFault::Hash;

  bool operator==(const ReconChainBreak&) const = default;
};

// What is wrong with `event` as the successor of a device's last event
// (previous_seq, previous_hash), or none when it links well. A device's first
// event follows (0, kReconGenesisHash).
std::optional<ReconChainFault> recon_link_fault(std::int64_t previous_seq,
                                                std::string_view previous_hash,
                                                const ReconEvent& event);

// The first break of one device's events given in seq order; none when the
// whole chain holds.
std::optional<ReconChainBreak> find_recon_chain_break(std::span<const ReconEvent> device_events);

}  // namespace tavoro::core
