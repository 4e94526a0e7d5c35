// Closing KRA days: which days are due, the closing of one day into its Z
// report (the day's figures from the cloud ledger, which numbers the documents
// of every computer sharing the device), the `zreports` row that the sync pass
// then sends to KRA, and the two reads the report commands share: the day a
// user asked for and the documents issued on one day.
//
// A day is a KRA day, yyyyMMdd at +03:00. It is closed once: a second close
// returns the stored row and asks nothing of the ledger. Every ledger call
// runs outside the store's connection lock; the callers hold the issuing lock.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "etims-agent/agent/etims_agent.hpp"
#include "etims-agent/agent_error.hpp"
#include "etims-agent/ledger/cloud_ledger.hpp"
#include "etims-agent/records/ledger_records.hpp"
#include "etims-agent/records/local_records.hpp"
#include "etims-agent/store/agent_store.hpp"

namespace tavoro::etims {

// The days before `today` on which this computer issued a document (any kind,
// any state) and which have no `zreports` row; distinct, ascending.
AgentResult<std::vector<std::string>> days_to_close(AgentStore& store, std::string_view today);

// The sync pass's day close on the master: every completed KRA day (before the
// KRA day of `now` on KRA's clock, the device's server offset added) that the
// ledger reports documents for, whichever computer
// of the device issued them, and every such day of this computer's own
// documents, gets its Z report queued, in ascending order. Days with a row are
// skipped. Stops before the next day once the agent is closing, and at the
// first error, which it returns; the days closed before it stay closed.
// Answers the rows queued by this call.
AgentResult<std::vector<ZReportRow>> close_completed_days(EtimsAgent& agent,
                                                          const DeviceRow& device,
                                                          CloudLedger& ledger, std::int64_t now);

// The day's row, closing the day at the ledger first when it has none. A failed
// ledger call is returned unchanged and stores nothing.
AgentResult<ZReportRow> build_z_report(EtimsAgent& agent, const DeviceRow& device,
                                       CloudLedger& ledger, std::string_view day, std::int64_t now);

// KRA's Z-report body for the day, compact, keys in KRA's order.
std::string z_report_body(const DeviceRow& device, std::string_view day, const ZReportReply& reply);

AgentResult<std::optional<ZReportRow>> load_zreport(AgentStore& store, std::string_view day);
// The row's state and error; its next attempt is cleared.
AgentStatus set_zreport_state(AgentStore& store, std::string_view day, std::string_view state,
                              const std::optional<std::string>& error);

// A day as a user gives it, "YYYY-MM-DD" (and anything after it) or "yyyyMMdd",
// blanks around it allowed; yyyyMMdd or INVALID_INPUT "Choose a valid date.".
AgentResult<std::string> parse_report_day(std::string_view text);

struct DayDocuments {
  std::string day;           // yyyyMMdd
  std::vector<DocRow> docs;  // in receipt number order
};

// The documents issued on the day asked for, or on today's KRA day (the clock
// plus the device's server offset) when none is given.
AgentResult<DayDocuments> docs_issued_between(EtimsAgent& agent,
                                              const std::optional<std::string>& day);

}  // namespace tavoro::etims
