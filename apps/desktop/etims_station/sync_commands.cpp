// The commands that move the queue and the ledger on at once instead of
// waiting for the worker: sending again what KRA has not accepted, a
// reconcile, the offline lease, and closing a completed day.
#include <array>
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

bool is_digits(std::string_view text) {
  return std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

bool is_calendar_date(int year, int month, int day) {
  constexpr std::array<int, 12> kDays{31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  if (year < 1 || month < 1 || month > 12 || day < 1) return false;
  const bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
  return day <= kDays[static_cast<std::size_t>(month - 1)] + (month == 2 && leap ? 1 : 0);
}

int number_of(std::string_view digits) {
  int value = 0;
  for (char c : digits) value = value * 10 + (c - '0');
  return value;
}

// yyyyMMdd of "YYYY-MM-DD" (its first ten characters), else of the whole text
// as yyyyMMdd; none when neither names a calendar date. Nothing is trimmed.
std::optional<std::string> z_report_day(std::string_view text) {
  const auto dashed = [](std::string_view head) -> std::optional<std::string> {
    if (head.size() != 10 || head[4] != '-' || head[7] != '-') return std::nullopt;
    const std::string_view year = head.substr(0, 4);
    const std::string_view month = head.substr(5, 2);
    const std::string_view day = head.substr(8, 2);
    if (!is_digits(year) || !is_digits(month) || !is_digits(day)) return std::nullopt;
    if (!is_calendar_date(number_of(year), number_of(month), number_of(day))) return std::nullopt;
    return std::string(year) + std::string(month) + std::string(day);
  };
  const bool boundary =
      text.size() == 10 ||
      (text.size() > 10 && (static_cast<unsigned char>(text[10]) & 0xC0U) != 0x80U);
  if (text.size() >= 10 && boundary) {
    if (auto day = dashed(text.substr(0, 10))) return day;
  }
  if (text.size() == 8 && is_digits(text) &&
      is_calendar_date(number_of(text.substr(0, 4)), number_of(text.substr(4, 2)),
                       number_of(text.substr(6, 2)))) {
    return std::string(text);
  }
  return std::nullopt;
}

}  // namespace

EtimsReply etims_retry_task(EtimsState& state, const EtimsCommandBody& body) {
  const ArgumentRecord record = TAVORO_TRY(ArgumentRecord::read(body, ArgumentWording::Etims));
  const std::optional<std::string> ref = TAVORO_TRY(record.optional_text("ref"));
  const AgentHandle opened = TAVORO_TRY(state.open_etims_agent());
  // The requeue commits before the pass: a failing pass leaves the rows queued for the worker.
  TAVORO_TRY(opened->store().write([&](agent::AgentConnection& connection) -> agent::AgentStatus {
    if (ref) {
      const std::array<agent::SqlValue, 1> params{*ref};
      TAVORO_TRY(connection.execute(
          "UPDATE docs SET state = 'queued', next_attempt_at = NULL, attempts = 0, "
          "refusals = 0 WHERE ref = ?1 AND state <> 'sent'",
          params));
    } else {
      // A refused sale sent again corrected goes under a renewed reference (the
      // invoice id, "-r" and a number): the refused one stays refused, or KRA
      // could sign the sale twice.
      TAVORO_TRY(connection.execute(
          "UPDATE docs SET state = 'queued', next_attempt_at = NULL, attempts = 0, "
          "refusals = 0 WHERE state <> 'sent' AND NOT (state = 'rejected' AND EXISTS ("
          "SELECT 1 FROM docs AS later, (SELECT CASE WHEN rtrim(docs.ref, '0123456789') "
          "GLOB '*-r' AND rtrim(docs.ref, '0123456789') <> docs.ref THEN "
          "substr(docs.ref, 1, length(rtrim(docs.ref, '0123456789')) - 2) ELSE docs.ref END "
          "AS base) WHERE later.rowid > docs.rowid AND "
          "substr(later.ref, 1, length(base) + 2) = base || '-r'))"));
    }
    return connection.execute(
        "UPDATE zreports SET state = 'queued', next_attempt_at = NULL, attempts = 0 "
        "WHERE state <> 'sent'");
  }));
  TAVORO_TRY(agent::run_agent_sync_pass(*opened, opened->clock().now_ms()));
  return device_status_json(*opened);
}

EtimsReply etims_reconcile_task(EtimsState& state, const EtimsCommandBody&) {
  const AgentHandle opened = TAVORO_TRY(state.open_etims_agent());
  TAVORO_TRY(opened->store().agent_kv_set(agent::kHeartbeatAtKey, "0"));  // the heartbeat is due
  TAVORO_TRY(agent::run_agent_sync_pass(*opened, opened->clock().now_ms()));
  return device_status_json(*opened);
}

EtimsReply etims_lease_task(EtimsState& state, const EtimsCommandBody& body) {
  const ArgumentRecord record = TAVORO_TRY(ArgumentRecord::read(body, ArgumentWording::Etims));
  const bool take = TAVORO_TRY(record.boolean("take"));
  const AgentHandle opened = TAVORO_TRY(state.open_etims_agent());
  const LockedDevice locked = TAVORO_TRY(lock_device(*opened));
  // A held block is settled first, whatever `take` says; it stays settled when
  // the lease call then fails.
  const auto block = TAVORO_TRY(opened->store().load_number_block());
  if (block) {
    TAVORO_TRY(agent::settle_number_block(*opened, *locked.ledger, *block, opened->clock().now_ms(),
                                          agent::SettleFailure::ReturnOnly));
  }
  const agent::LedgerState leased = TAVORO_TRY(agent::ledger_take_lease(*locked.ledger, take));
  TAVORO_TRY(agent::store_ledger_state(*opened, leased, opened->clock().now_ms()));
  return device_status_json(*opened);
}

EtimsReply etims_z_report_task(EtimsState& state, const EtimsCommandBody& body) {
  const ArgumentRecord record = TAVORO_TRY(ArgumentRecord::read(body, ArgumentWording::Etims));
  const std::optional<std::string> date = TAVORO_TRY(record.optional_text("date"));
  const AgentHandle opened = TAVORO_TRY(state.open_etims_agent());
  const LockedDevice locked = TAVORO_TRY(lock_device(*opened));
  const std::int64_t now = opened->clock().now_ms();
  const std::string today = agent::format_kra_day(now);
  std::string day;
  if (date) {
    auto read = z_report_day(*date);
    if (!read) {
      return std::unexpected(
          agent::EtimsAgentError::invalid_input("Choose a valid Z-report date."));
    }
    day = std::move(*read);
  } else {
    const auto open_days = TAVORO_TRY(agent::days_to_close(opened->store(), today));
    day = open_days.empty() ? agent::format_kra_day(now - agent::kDayMs) : open_days.front();
  }
  if (day >= today) {
    return std::unexpected(agent::EtimsAgentError::invalid_input(
        "Close a completed day. Today's receipts are still open."));
  }
  const auto block = TAVORO_TRY(opened->store().load_number_block());
  if (block) {
    TAVORO_TRY(agent::settle_number_block(*opened, *locked.ledger, *block, now,
                                          agent::SettleFailure::ReturnOnly));
  }
  agent::ZReportRow closed =
      TAVORO_TRY(agent::build_z_report(*opened, locked.device, *locked.ledger, day, now));
  return agent::write_record_text(agent::zreport_row_into_view(std::move(closed)));
}

}  // namespace tavoro::desktop::etims
