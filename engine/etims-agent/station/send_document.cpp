/*
 * Posts the stored request texts to KRA, sorts each answer into one of four outcomes and books it
 * on the row. For a document, the row's change, the device's last error and the exchange's log
 * entry go into one write. Counts come from the row as the caller read it, so a caller must read
 * the row again before each send. Z reports take a separate path with their own store calls and
 * count their tries differently.
 */
#include "etims-agent/station/send_document.hpp"

#include <string>

#include "core/result.hpp"
#include "etims-agent/json/json_cursor.hpp"
#include "etims-agent/ledger/ledger_state.hpp"
#include "etims-agent/records/issue_records.hpp"
#include "etims-agent/records/records.hpp"
#include "etims-agent/station/cloud_station.hpp"
#include "etims-agent/station/day_close.hpp"
#include "etims-agent/station/outbox_rows.hpp"
#include "etims-agent/station/retry_schedule.hpp"

namespace tavoro::etims {
namespace {

// A stored request is written by the agent itself; one that does not parse
// means the store was damaged, and sending it would only earn a refusal. The
// text is walked, not built into a value, since it is sent as it is stored.
AgentStatus check_stored_body(std::string_view body) {
  JsonCursor text(body, kMaxRecordDepth);
  // A complete value followed by more text is refused too, so two texts run together do not pass
  // as one request.
  if (!text.skip_value() || !text.at_end()) {
    return std::unexpected(EtimsAgentError::storage_error());
  }
  return {};
}

std::string message_of(const KraSorted& sorted) {
  return sorted.message.value_or(std::string());
}

// One failed attempt on a connection inside a write; the next attempt's time
// is drawn before the write begins.
AgentStatus book_retry(AgentConnection& connection, const DocRow& doc, std::int64_t next,
                       std::string_view message, KraReach reach) {
  // The device keeps the message of this attempt even when the row below ends with the given-up
  // message.
  TAVORO_TRY(update_device_row(connection, ErrorTextChange{std::string(message)}));
  TAVORO_TRY(book_doc_attempt(connection, doc.ref, next, message));
  if (reach == KraReach::OutOfReach) return {};
  TAVORO_TRY(book_doc_refusal(connection, doc.ref));
  // The refusals were read before this one was booked, hence the + 1: a row read with 10 stays
  // queued, one read with 11 is rejected. The rejection comes last so that it replaces the message
  // and next time just booked.
  if (doc.refusals + 1 >= kMaxSendAttempts) {
    return set_doc_state(connection, doc.ref, "rejected", std::string(kDocGivenUpMessage));
  }
  return {};
}

// What one send changed, with its exchange's log entry, in a single commit: a
// document costs the store one synchronous commit for each answer of KRA.
AgentStatus book_send(EtimsAgent& agent, const DocRow& doc, const KraSorted& sorted,
                      std::int64_t now, KraReach reach, const HeldKraLog& log) {
  const bool retry =
      sorted.outcome == KraOutcome::SaleMissing || sorted.outcome == KraOutcome::Temporary;
  // The attempts exclude this send, so a first failure uses the schedule's entry for 0, about a
  // minute. The 0 for other outcomes is never booked.
  const std::int64_t next = retry ? now + retry_delay_ms(doc.attempts, agent.random()) : 0;
  return agent.store().write([&](AgentConnection& connection) -> AgentStatus {
    switch (sorted.outcome) {
      case KraOutcome::Accepted:
        TAVORO_TRY(set_doc_state(connection, doc.ref, "sent", std::nullopt));
        break;
      case KraOutcome::SaleMissing:
        // Clearing the mark makes the next send start with the sale again instead of repeating a
        // receipt KRA cannot place.
        TAVORO_TRY(set_sale_sent(connection, doc.ref, false));
        TAVORO_TRY(book_retry(connection, doc, next, kSaleMissingMessage, KraReach::Answered));
        break;
      case KraOutcome::Temporary:
        TAVORO_TRY(book_retry(connection, doc, next, message_of(sorted), reach));
        break;
      case KraOutcome::Final:
        // A final refusal books neither an attempt nor a refusal, and leaves the device's last
        // error alone.
        TAVORO_TRY(set_doc_state(connection, doc.ref, "rejected", message_of(sorted)));
        break;
    }
    // No result is checked here: a log entry that cannot be written must not undo the booking of
    // KRA's answer.
    write_held_kra_log(connection, log);
    return {};
  });
}

}  // namespace

AgentStatus send_doc_to_kra(EtimsAgent& agent, const DeviceRow& device, const DocRow& doc,
                            std::int64_t now) {
  // This comes before the state check, so a cloud document already sent is still archived.
  if (is_cloud_ref(doc.ref)) TAVORO_TRY(archive_cloud_doc(agent, device, doc));
  if (doc.state == "sent") return {};
  HeldKraLog log;
  // A row whose sale was taken earlier goes straight to its receipt.
  if (!doc.sale_sent) {
    TAVORO_TRY(check_stored_body(doc.sale_body));
    const KraExchange sale_exchange =
        kra_request_holding_log(agent, device, "saveTrnsSales", doc.sale_body, log);
    const KraSorted sale = kra_result_message(sale_exchange);
    if (sale.outcome != KraOutcome::Accepted) {
      return book_send(agent, doc, sale, now, kra_reach(sale_exchange), log);
    }
    // Committed before the receipt goes out, so a receipt never reaches KRA
    // ahead of a sale the row does not know was taken.
    TAVORO_TRY(agent.store().write([&](AgentConnection& connection) -> AgentStatus {
      // If this write fails, the receipt is held back and the next send repeats the sale.
      TAVORO_TRY(set_sale_sent(connection, doc.ref, true));
      write_held_kra_log(connection, log);
      return {};
    }));
  }
  TAVORO_TRY(check_stored_body(doc.receipt_body));
  const KraExchange receipt_exchange =
      kra_request_holding_log(agent, device, "saveTrnsSalesReceipt", doc.receipt_body, log);
  return book_send(agent, doc, kra_result_message(receipt_exchange), now,
                   kra_reach(receipt_exchange), log);
}

KraReach kra_reach(const KraExchange& exchange) {
  // Having an exchange at all counts as an answer, whatever result code it carries. HTTP 400 also
  // counts as answered; 429 and 503 do not.
  if (exchange) return KraReach::Answered;
  const KraError& error = exchange.error();
  const bool out_of_reach =
      error.kind == KraError::Kind::NoAnswer ||
      (error.kind == KraError::Kind::HttpStatus && (error.status == 429 || error.status >= 500));
  return out_of_reach ? KraReach::OutOfReach : KraReach::Answered;
}

AgentStatus record_kra_send_result(EtimsAgent& agent, const DocRow& doc, const KraSorted& sorted,
                                   std::int64_t now, KraReach reach) {
  // There is no held exchange to log here, so an empty log is passed.
  return book_send(agent, doc, sorted, now, reach, HeldKraLog{});
}

AgentStatus schedule_doc_retry(EtimsAgent& agent, const DocRow& doc, std::int64_t now,
                               std::string_view message, KraReach reach) {
  const std::int64_t next = now + retry_delay_ms(doc.attempts, agent.random());
  return agent.store().write([&](AgentConnection& connection) {
    return book_retry(connection, doc, next, message, reach);
  });
}

AgentStatus send_zreport_to_kra(EtimsAgent& agent, const DeviceRow& device,
                                const ZReportRow& report, std::int64_t now) {
  TAVORO_TRY(check_stored_body(report.body));
  const KraSorted sorted =
      kra_result_message(kra_request(agent, device, "saveReportZ", report.body));
  switch (sorted.outcome) {
    case KraOutcome::Accepted:
      return set_zreport_state(agent.store(), report.date, "sent", std::nullopt);
    case KraOutcome::Final:
      return set_zreport_state(agent.store(), report.date, "rejected", message_of(sorted));
    case KraOutcome::SaleMissing:
    // Both outcomes leave the switch to be booked as a failed attempt.
    case KraOutcome::Temporary:
      break;
  }
  const std::string message = sorted.outcome == KraOutcome::SaleMissing
                                  ? std::string(kZReportNotYetMessage)
                                  : message_of(sorted);
  const std::int64_t next = now + retry_delay_ms(report.attempts, agent.random());
  TAVORO_TRY(book_zreport_attempt(agent.store(), report.date, next, message));
  // Every failed attempt counts here, including those that found KRA out of reach, unlike for
  // documents.
  if (report.attempts + 1 >= kMaxSendAttempts) {
    return set_zreport_state(agent.store(), report.date, "rejected",
                             std::string(kZReportGivenUpMessage));
  }
  return {};
}

}  // namespace tavoro::etims
