// Pairing: a till joins the KRA device of the master. The master seals its
// device row and station keys with a key from a fresh secret, leaves the sealed
// text with the ledger and shows the ledger's pairing id with the secret as the
// code; the till, given the code, fetches the sealed text and its own install
// credential from the ledger, opens the text and becomes a device sharing the
// master's KRA identity and keys. Nothing is stored on the master.
#pragma once

#include <string_view>

#include "etims-agent/agent/etims_agent.hpp"
#include "etims-agent/agent_error.hpp"
#include "etims-agent/records/ledger_records.hpp"
#include "etims-agent/records/local_records.hpp"
#include "etims-agent/records/status_records.hpp"

namespace tavoro::etims {

// The most characters of sealed text the ledger is sent, and the most bytes
// it may decode to on joining.
inline constexpr std::size_t kMaxSealedChars = 4'096;
inline constexpr std::size_t kMaxSealedBytes = 4'096;

// On the master, with the issuing lock held by the caller: a new code and the
// time the ledger lets it work until.
AgentResult<PairCode> start_pairing(EtimsAgent& agent);

// On a computer that is no device yet; takes the issuing lock itself. The
// service address is the one typed on this computer, the device name is sent
// to the ledger as given.
AgentResult<EtimsDeviceStatus> join_by_pairing_code(EtimsAgent& agent, std::string_view api_base,
                                                    std::string_view code,
                                                    std::string_view device_name);

// The sealed text of a plaintext: base64 of a fresh nonce, the ciphertext and
// the tag; INVALID_INPUT when sealing fails or the text would pass the limit.
AgentResult<std::string> seal_pairing_data(EtimsAgent& agent, std::string_view secret_text,
                                           std::string_view plaintext);

}  // namespace tavoro::etims
