/*
 * Turns a finished KRA day into a stored Z report. The candidate days come from the ledger's list
 * and from the local `docs` times; days that already have a `zreports` row are dropped, and the
 * rest are closed one by one in ascending order. For each, the ledger's reply supplies the figures
 * and the report number, `z_report_body` renders them, and the row is inserted as 'queued'. Store
 * callbacks hand results out through captured locals, so each caller checks the returned status
 * before using them.
 */
#include "etims-agent/station/day_close.hpp"

#include <algorithm>
#include <array>
#include <iterator>
#include <set>
#include <utility>

#include "core/result.hpp"
#include "core/unicode_text.hpp"
#include "etims-agent/json/ordered_writer.hpp"
#include "etims-agent/ledger/ledger_operations.hpp"
#include "etims-agent/time/kra_time.hpp"

namespace tavoro::etims {
namespace {

constexpr std::string_view kDocIssueTimes = "SELECT issued_at FROM docs";
constexpr std::string_view kLoadZReport = "SELECT * FROM zreports WHERE date = ?1";
// An existing row for the date wins and the insert is silently skipped, so success here does not
// mean these values were stored; `build_z_report` reads the row back for that reason. Placeholders
// ?1 to ?7 follow the order of its `params` array.
constexpr std::string_view kInsertZReport =
    "INSERT OR IGNORE INTO zreports (date, rpt_no, receipts, sales_cents, returns_cents, body, "
    "state, attempts, next_attempt_at, error, created_at) "
    "VALUES (?1, ?2, ?3, ?4, ?5, ?6, 'queued', 0, NULL, NULL, ?7)";
// `attempts` is left alone, so the count of tries survives a change of state.
constexpr std::string_view kSetZReportState =
    "UPDATE zreports SET state = ?2, error = ?3, next_attempt_at = NULL WHERE date = ?1";
// The range is half open: a document issued exactly at ?2 belongs to the next day. The order is by
// receipt number, which need not be the order of issue times.
constexpr std::string_view kDocsOfDay =
    "SELECT * FROM docs WHERE issued_at >= ?1 AND issued_at < ?2 ORDER BY cur_rcpt_no";

const char* const kChooseValidDate = "Choose a valid date.";

// Three outcomes: a row, an empty optional when the day has none, or an error when the query or
// the reading of the row fails. It takes the open connection so that it can run inside a read or a
// write callback.
AgentResult<std::optional<ZReportRow>> zreport_in(AgentConnection& connection,
                                                  std::string_view day) {
  const std::array<SqlValue, 1> params{std::string(day)};
  auto rows = TAVORO_TRY(connection.query(kLoadZReport, params));
  if (rows.empty()) return std::optional<ZReportRow>();
  auto row = TAVORO_TRY(read_zreport_row(rows.front()));
  return std::optional<ZReportRow>(std::move(row));
}

// The KRA days of this computer's documents before `today`, ascending.
AgentResult<std::set<std::string>> own_days_before(AgentStore& store, std::string_view today) {
  std::set<std::string> days;
  auto read = store.read([&](AgentConnection& connection) -> AgentStatus {
    auto rows = TAVORO_TRY(connection.query(kDocIssueTimes));
    for (const SqlRow& row : rows) {
      const std::int64_t issued_at = TAVORO_TRY(row.integer("issued_at"));
      std::string day = format_kra_day(issued_at);
      // Comparing text works as comparing dates because yyyyMMdd has a fixed width with the
      // largest unit first. The set folds a day's many documents into one entry.
      if (day < today) days.insert(std::move(day));
    }
    return {};
  });
  // TAVORO_TRY inside the callback leaves only the callback; this line passes its error on, and
  // without it a partly filled set would look complete.
  if (!read) return std::unexpected(read.error());
  return days;
}

// The days of the set that have no row yet, ascending.
AgentResult<std::vector<std::string>> without_rows(AgentStore& store,
                                                   const std::set<std::string>& days) {
  std::vector<std::string> open;
  auto read = store.read([&](AgentConnection& connection) -> AgentStatus {
    for (const std::string& day : days) {
      const auto row = TAVORO_TRY(zreport_in(connection, day));
      if (!row) open.push_back(day);
    }
    return {};
  });
  if (!read) return std::unexpected(read.error());
  return open;
}

// True for empty text, so callers must fix the length first. Signs and blanks fail, which is what
// keeps "+025-03-01" out.
bool all_digits(std::string_view text) {
  return std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// Midnight is appended so that the datetime parser checks the calendar too: "20250301" becomes
// "20250301000000" and passes, while "20250230" fails.
bool is_kra_day(std::string_view day) {
  return day.size() == 8 && parse_kra_datetime(std::string(day) + "000000").has_value();
}

// Cents stay integers until this point and become a decimal number only in the body: 123456 is
// written as 1234.56.
void shillings(JsonWriter& out, std::string_view name, std::int64_t cents) {
  out.plain_key(name);
  out.number(static_cast<double>(cents) / 100.0);
}

void count(JsonWriter& out, std::string_view name, std::int64_t value) {
  out.plain_key(name);
  out.integer(value);
}

// Copies, training receipts and proformas are never issued here: their groups are zero.
void zero_group(JsonWriter& out, std::string_view prefix) {
  // The prefix joins each suffix to form the key, "cpy" and "RcptPbctCnt" giving "cpyRcptPbctCnt".
  // The order of both lists is the order of the keys in the body.
  const std::string group(prefix);
  for (const char* counter : {"RcptPbctCnt", "RcptOpnNo", "RcptClsNo"})
    count(out, group + counter, 0);
  for (const char* amount : {"SalesAmt", "RfdAmt", "SalesTaxAmt", "RfdTaxAmt"}) {
    shillings(out, group + amount, 0);
  }
}

}  // namespace

// Looks at local documents only, so days on which just a till issued are not in the answer;
// `close_completed_days` adds those from the ledger.
AgentResult<std::vector<std::string>> days_to_close(AgentStore& store, std::string_view today) {
  const auto days = TAVORO_TRY(own_days_before(store, today));
  return without_rows(store, days);
}

AgentResult<std::vector<ZReportRow>> close_completed_days(EtimsAgent& agent,
                                                          const DeviceRow& device,
                                                          CloudLedger& ledger, std::int64_t now) {
  // The ledger closes a day by KRA's time, and documents carry it, so the day
  // is KRA's: a computer clock running ahead would otherwise ask for today.
  const std::string today = format_kra_day(now + device.server_offset_ms);
  // Tills issue under the same device without any document reaching this
  // store, so the ledger says which days hold documents.
  const LedgerDays reported = TAVORO_TRY(ledger_days_with_documents(ledger, today));
  std::set<std::string> days = TAVORO_TRY(own_days_before(agent.store(), today));
  for (const std::string& day : reported.days) {
    // The ledger's days are filtered again here: today or later must stay open, and text that is
    // not a real date must not become a report day.
    if (day < today && is_kra_day(day)) days.insert(day);
  }
  const std::vector<std::string> open = TAVORO_TRY(without_rows(agent.store(), days));
  std::vector<ZReportRow> queued;
  for (const std::string& day : open) {
    if (agent.closing()) break;
    // An error returns at once and drops the `queued` list, but the rows of earlier days are
    // already in the store, so the next call skips them and resumes at the failed day.
    ZReportRow row = TAVORO_TRY(build_z_report(agent, device, ledger, day, now));
    queued.push_back(std::move(row));
  }
  return queued;
}

AgentResult<ZReportRow> build_z_report(EtimsAgent& agent, const DeviceRow& device,
                                       CloudLedger& ledger, std::string_view day,
                                       std::int64_t now) {
  const auto stored = TAVORO_TRY(load_zreport(agent.store(), day));
  // The stored row is returned as it is; `now` and the device's current values have no effect on a
  // day already closed.
  if (stored) return *stored;
  const ZReportReply reply = TAVORO_TRY(ledger_zreport(ledger, day));
  const std::string body = z_report_body(device, day, reply);

  std::optional<ZReportRow> row;
  auto written = agent.store().write([&](AgentConnection& connection) -> AgentStatus {
    // Sales come from the normal receipts and returns from the credit side, kept as two positive
    // columns rather than one net figure.
    const std::array<SqlValue, 7> params{std::string(day),
                                         reply.rpt_no,
                                         reply.day.receipts,
                                         reply.day.normal.amount_cents,
                                         reply.day.returns.amount_cents,
                                         body,
                                         now};
    TAVORO_TRY(connection.execute(kInsertZReport, params));
    // A row another closing stored first is the day's row.
    row = TAVORO_TRY(zreport_in(connection, day));
    return {};
  });
  if (!written) return std::unexpected(written.error());
  // The write succeeded yet the day has no row, so there is nothing truthful to return.
  if (!row) return std::unexpected(EtimsAgentError::storage_error());
  return std::move(*row);
}

std::string z_report_body(const DeviceRow& device, std::string_view day,
                          const ZReportReply& reply) {
  JsonWriter out;
  out.reserve(1'024);
  out.begin_object();
  out.plain_key("tin");
  out.string(device.tin);
  out.plain_key("bhfId");
  out.string(device.bhf_id);
  out.plain_key("rptDe");
  out.string(day);
  out.plain_key("sdcId");
  out.string(device.sdc_id);
  out.plain_key("rptNo");
  // The report number and the receipt count below are JSON strings, while the other counters are
  // plain numbers: 12 is written as "12" here, but the first receipt number 40 as 40.
  out.string(std::to_string(reply.rpt_no));
  out.plain_key("rcptPbctCnt");
  out.string(std::to_string(reply.day.receipts));
  count(out, "rcptOpnNo", reply.day.first_rcpt_no);
  count(out, "rcptClsNo", reply.day.last_rcpt_no);
  count(out, "nrmRcptPbctCnt", reply.day.normal.count);
  count(out, "nrmRcptOpnNo", reply.day.normal.first_rcpt_no);
  count(out, "nrmRcptClsNo", reply.day.normal.last_rcpt_no);
  shillings(out, "nrmSalesAmt", reply.day.normal.amount_cents);
  // Refund amounts share the "nrm" group with sales but are read from `returns`; taking them from
  // `normal` would report sales as refunds.
  shillings(out, "nrmRfdAmt", reply.day.returns.amount_cents);
  shillings(out, "nrmSalesTaxAmt", reply.day.normal.tax_cents);
  shillings(out, "nrmRfdTaxAmt", reply.day.returns.tax_cents);
  zero_group(out, "cpy");
  zero_group(out, "trn");
  zero_group(out, "pfm");
  out.plain_key("regrId");
  out.string("system");
  out.plain_key("regrNm");
  out.string("system");
  out.end_object();
  return out.take();
}

// An error means the read failed; a successful result holding an empty optional means the day is
// not closed yet.
AgentResult<std::optional<ZReportRow>> load_zreport(AgentStore& store, std::string_view day) {
  std::optional<ZReportRow> row;
  auto read = store.read([&](AgentConnection& connection) -> AgentStatus {
    row = TAVORO_TRY(zreport_in(connection, day));
    return {};
  });
  if (!read) return std::unexpected(read.error());
  return row;
}

AgentStatus set_zreport_state(AgentStore& store, std::string_view day, std::string_view state,
                              const std::optional<std::string>& error) {
  return store.write([&](AgentConnection& connection) -> AgentStatus {
    // Without an error text a null is bound, which also clears the message left by an earlier
    // state.
    const std::array<SqlValue, 3> params{std::string(day), std::string(state),
                                         error ? SqlValue(*error) : SqlValue(std::monostate{})};
    return connection.execute(kSetZReportState, params);
  });
}

AgentResult<std::string> parse_report_day(std::string_view text) {
  text = core::trim_ascii_blanks(text);
  // A UTF-8 continuation byte after the tenth would cut a character in two.
  const bool ten_then_boundary =
      text.size() == 10 ||
      (text.size() > 10 && (static_cast<unsigned char>(text[10]) & 0xC0) != 0x80);
  if (ten_then_boundary) {
    const std::string_view date = text.substr(0, 10);
    // The separators and digits are checked by position, then the parts are joined: "2025-03-01"
    // gives "2025", "03" and "01", so "20250301". Text after the tenth byte, such as a time, is
    // ignored.
    if (date[4] == '-' && date[7] == '-' && all_digits(date.substr(0, 4)) &&
        all_digits(date.substr(5, 2)) && all_digits(date.substr(8, 2))) {
      std::string day =
          std::string(date.substr(0, 4)).append(date.substr(5, 2)).append(date.substr(8, 2));
      if (is_kra_day(day)) return day;
    }
  }
  // Dashed text that failed above also arrives here and is refused, since it is longer than eight
  // bytes.
  if (is_kra_day(text)) return std::string(text);
  return std::unexpected(EtimsAgentError::invalid_input(kChooseValidDate));
}

AgentResult<DayDocuments> docs_issued_between(EtimsAgent& agent,
                                              const std::optional<std::string>& day) {
  // The device is required even when a day is given, so a missing device is reported before a
  // badly written date.
  const DeviceRow device = TAVORO_TRY(agent.store().require_agent_device());
  DayDocuments out;
  if (day) {
    out.day = TAVORO_TRY(parse_report_day(*day));
  } else {
    out.day = format_kra_day(agent.clock().now_ms() + device.server_offset_ms);
  }
  // The bounds are UTC milliseconds of a day at +03:00: 20250301 runs from 2025-02-28T21:00Z up
  // to, but not including, 2025-03-01T21:00Z.
  const auto range = kra_day_range(out.day);
  if (!range) return std::unexpected(EtimsAgentError::invalid_input(kChooseValidDate));
  auto read = agent.store().read([&](AgentConnection& connection) -> AgentStatus {
    const std::array<SqlValue, 2> params{range->first, range->second};
    auto rows = TAVORO_TRY(connection.query(kDocsOfDay, params));
    out.docs.reserve(rows.size());
    for (const SqlRow& row : rows) {
      // One unreadable row fails the whole call, so a caller never gets a list with a document
      // silently left out.
      auto doc = TAVORO_TRY(read_doc_row(row));
      out.docs.push_back(std::move(doc));
    }
    return {};
  });
  if (!read) return std::unexpected(read.error());
  return out;
}

}  // namespace tavoro::etims
