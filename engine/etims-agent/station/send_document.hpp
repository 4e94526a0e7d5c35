// Delivering one stored document or Z report to KRA and booking KRA's answer
// on its row: the sale goes first and is marked sent before its receipt goes
// out, so a receipt never reaches KRA ahead of its sale; an answer that KRA
// still lacks the sale sends the sale again next time; a temporary failure
// waits its turn on the retry schedule, and the twelfth failed send that KRA
// answered, or a final refusal, rejects the row. KRA's refusals are outcomes,
// not errors.
#pragma once

#include <cstdint>
#include <string_view>

#include "etims-agent/agent/etims_agent.hpp"
#include "etims-agent/agent/kra_client.hpp"
#include "etims-agent/agent_error.hpp"
#include "etims-agent/records/local_records.hpp"
#include "etims-agent/store/agent_store.hpp"

namespace tavoro::etims {

inline constexpr std::string_view kSaleMissingMessage = "KRA needs the sale before its receipt.";
inline constexpr std::string_view kDocGivenUpMessage =
    "KRA has not accepted this receipt after 12 attempts. Check the connection and retry.";
inline constexpr std::string_view kZReportNotYetMessage = "KRA has not accepted the Z-report yet.";
inline constexpr std::string_view kZReportGivenUpMessage =
    "KRA has not accepted this Z-report after 12 attempts. Retry it when connected.";

// The document as read from `docs`: a cloud reference is archived with the
// ledger first (its failure is returned and nothing goes to KRA), then what KRA
// has not yet taken of it is sent. Only store failures, unreadable stored
// requests and a failed archive are errors.
AgentStatus send_doc_to_kra(EtimsAgent& agent, const DeviceRow& device, const DocRow& doc,
                            std::int64_t now);

// Whether a failed send reached KRA at all. Every failure moves the document
// along the retry schedule, but only those KRA answered count toward giving it
// up: a send that found KRA out of reach (no answer, HTTP 429 or 500 and above)
// is not one of the twelve, so a long outage leaves the document in the queue,
// still counting against the offline limits, until KRA has refused it twelve
// times itself.
enum class KraReach : std::uint8_t { Answered, OutOfReach };
KraReach kra_reach(const KraExchange& exchange);

// Applies the outcome of one send of the document (its sale or its receipt).
AgentStatus record_kra_send_result(EtimsAgent& agent, const DocRow& doc, const KraSorted& sorted,
                                   std::int64_t now, KraReach reach = KraReach::Answered);

// Books one failed attempt of the document: the device's last error, the next
// attempt on the schedule of the attempts read with the row, and rejection at
// the twelfth refusal KRA answered.
AgentStatus schedule_doc_retry(EtimsAgent& agent, const DocRow& doc, std::int64_t now,
                               std::string_view message, KraReach reach = KraReach::Answered);

// Sends the queued Z report and books KRA's answer on its row; it never
// touches the device's last error.
AgentStatus send_zreport_to_kra(EtimsAgent& agent, const DeviceRow& device,
                                const ZReportRow& report, std::int64_t now);

}  // namespace tavoro::etims
