// Manual movements of a leave balance: openings, adjustments, forfeits,
// pay-outs and extensions of expiring days, each checked and written with its
// audit event in one write.
#include <nlohmann/json.hpp>

#include <charconv>
#include <cstdlib>
#include <limits>

#include "core/arg_record.hpp"
#include "core/dates.hpp"
#include "core/result.hpp"
#include "core/unicode_text.hpp"
#include "db/base/audit.hpp"
#include "db/base/store.hpp"
#include "db/base/sync/claims.hpp"
#include "db/base/write_transaction.hpp"
#include "db/books/company/books_today.hpp"
#include "db/hr/leave_count/leave_count.hpp"
#include "db/hr/leave_ledger/leave_balance.hpp"
#include "db/hr/leave_ledger/leave_ledger.hpp"
#include "db/hr/views/field_classes.hpp"
#include "db/hr_links/date_room.hpp"
#include "db/hr_links/hr_access.hpp"
#include "db/payroll/attendance/attendance_pay.hpp"
#include "db/payroll/employees/employee_write_date.hpp"

namespace tavoro::db {

namespace {

// One action for each kind of movement, in the order of the kinds' words: every
// movement of a balance tells of someone's leave, and its type may be of health.
const AuditAction kAuditLeaveMovements[] = {
    {"hr.leave.opening", FieldClass::Health},    {"hr.leave.taken", FieldClass::Health},
    {"hr.leave.adjustment", FieldClass::Health}, {"hr.leave.forfeit", FieldClass::Health},
    {"hr.leave.encashment", FieldClass::Health}, {"hr.leave.exit_settlement", FieldClass::Health},
    {"hr.leave.reversal", FieldClass::Health},   {"hr.leave.extension", FieldClass::Health},
};
static_assert(std::size(kAuditLeaveMovements) == kLeaveLedgerKindWords.size());

const AuditAction& leave_movement_action(LeaveLedgerKind kind) {
  return kAuditLeaveMovements[static_cast<std::size_t>(kind)];
}

}  // namespace

constexpr auto record_fields(core::RecordTag<LeaveAdjustmentInput>) {
  using R = LeaveAdjustmentInput;
  using core::member;
  return core::list_fields(member<&R::employee_id, core::as_text>("employeeId"),
                           member<&R::type_id, core::as_text>("typeId"),
                           member<&R::days_milli, core::as_int<std::int64_t>>("daysMilli"),
                           member<&R::effective_date, core::as_date>("effectiveDate"),
                           member<&R::leave_year, core::as_text>("leaveYear"),
                           member<&R::note, core::as_text>("note"));
}

constexpr auto record_fields(core::RecordTag<LeaveExtensionInput>) {
  using R = LeaveExtensionInput;
  using core::member;
  return core::fields(member<&R::employee_id, core::as_text>("employeeId"),
                      member<&R::type_id, core::as_text>("typeId"),
                      member<&R::expired_on, core::as_date>("expiredOn"),
                      member<&R::expires_on, core::as_date>("expiresOn"),
                      member<&R::note, core::as_text>("note"));
}

namespace {

constexpr std::size_t kMaxMovementNoteBytes = 1'000;
constexpr std::int64_t kMaxMovementDaysMilli = 366'000;
constexpr std::int64_t kFirstLeaveYear = 1900;
constexpr std::int64_t kLastLeaveYear = 9999;

core::Result<std::int64_t> whole_year(std::string_view text) {
  std::int64_t year = 0;
  const auto [end, failure] = std::from_chars(text.data(), text.data() + text.size(), year);
  if (text.empty() || failure != std::errc() || end != text.data() + text.size() ||
      year < kFirstLeaveYear || year > kLastLeaveYear) {
    return std::unexpected(core::invalid_input("Enter the leave year as YYYY"));
  }
  return year;
}

// The label as sent, once it names the start of a leave year; blank: the leave
// year of the effective date.
core::Result<std::string> movement_leave_year(const LeaveSettings& settings,
                                              const LeaveAdjustmentInput& input) {
  if (core::trim_ascii_blanks(input.leave_year).empty()) {
    const LeaveYear year = TAVORO_TRY(leave_year_of(settings, input.effective_date));
    return year.label;
  }
  std::string first_day;
  if (settings.custom_leave_year) {
    const auto date = core::parse_iso_date(input.leave_year);
    if (!date || *date != input.leave_year) {
      return std::unexpected(
          core::invalid_input("Enter the leave year as its first day (YYYY-MM-DD)"));
    }
    first_day = *date;
  } else {
    TAVORO_TRY(whole_year(input.leave_year));
    first_day = input.leave_year + "-01-01";
  }
  const LeaveYear year = TAVORO_TRY(leave_year_of(settings, first_day));
  if (year.label != input.leave_year) {
    return std::unexpected(core::invalid_input("That is not the start of a leave year"));
  }
  return input.leave_year;
}

core::Result<bool> has_opening(BooksContext& books, const LeaveAdjustmentInput& input,
                               std::string_view leave_year) {
  const SqlValue found = TAVORO_TRY(query_scalar(
      books.connection,
      "SELECT 1 FROM leave_ledger WHERE employee_id=? AND type_id=? AND leave_year=? AND "
      "kind='opening' LIMIT 1",
      {SqlValue(input.employee_id), SqlValue(input.type_id), SqlValue(std::string(leave_year))}));
  return !std::holds_alternative<std::monostate>(found);
}

// Days paid out on or before the last day of an exit whose dues are frozen
// would be paid twice: the final pay pays the leave the dues froze at
// submission, so from then on, not only once the exit is approved.
core::Status require_dues_open(BooksContext& books, const LeaveAdjustmentInput& input) {
  const SqlValue frozen = TAVORO_TRY(query_scalar(
      books.connection,
      "SELECT 1 FROM exits WHERE employee_id=? AND status IN ('submitted','approved','settled') "
      "AND dues_json<>'{}' AND last_day>=? LIMIT 1",
      {SqlValue(input.employee_id), SqlValue(input.effective_date)}));
  if (std::holds_alternative<std::monostate>(frozen)) return {};
  return std::unexpected(core::invalid_input(
      "Final dues are frozen. Reverse or cancel the exit to change its amounts"));
}

// The leave paid out is claimed, with the exits whose dues count the days: an
// exit submitted apart on another device freezes the same balance before
// them, whether or not this device holds it. Its month is not: a run recorded
// apart leaves the pay-out to the next run, which pays it once.
core::Status claim_exits_counting(BooksContext& books, const LeaveAdjustmentInput& input) {
  const std::vector<RowMap> rows = TAVORO_TRY(query_all_rows(
      books.connection,
      "SELECT id FROM exits WHERE employee_id=? AND status<>'cancelled' AND last_day>=? "
      "ORDER BY id",
      {SqlValue(input.employee_id), SqlValue(input.effective_date)}));
  std::vector<std::string> keys;
  keys.reserve(rows.size() + 1);
  for (const RowMap& row : rows) {
    const std::string id = TAVORO_TRY(row_string(row, "id"));
    std::string key = TAVORO_TRY(claim_doc_by_kind(ClaimKind::Exit, id));
    keys.push_back(std::move(key));
  }
  std::string leave = TAVORO_TRY(leave_pay_claim_key(input.employee_id));
  keys.push_back(std::move(leave));
  return claim_documents(books, std::move(keys), "leave.encash", core::Json::object());
}

core::Status require_note(const LeaveAdjustmentInput& input, std::string_view message) {
  if (core::trim_ascii_blanks(input.note).empty()) {
    return std::unexpected(core::invalid_input(message));
  }
  return {};
}

// The days to store for the kind, after its own rule.
core::Result<std::int64_t> movement_days(BooksContext& books, const HrEmployee& employee,
                                         const LeaveTypeInput& type,
                                         const LeaveAdjustmentInput& input,
                                         std::string_view leave_year, LeaveLedgerKind kind) {
  const std::int64_t size = std::llabs(input.days_milli);
  switch (kind) {
    case LeaveLedgerKind::Opening: {
      const bool opened = TAVORO_TRY(has_opening(books, input, leave_year));
      if (opened) {
        return std::unexpected(core::invalid_input(
            "This employee already has an opening balance for that leave year; record an "
            "adjustment instead"));
      }
      return input.days_milli;
    }
    case LeaveLedgerKind::Adjustment:
      TAVORO_TRY(require_note(input, "Add a note for the adjustment"));
      return input.days_milli;
    case LeaveLedgerKind::Forfeit:
      TAVORO_TRY(require_note(input, "Add a note"));
      return -size;
    case LeaveLedgerKind::Encashment: {
      TAVORO_TRY(require_note(input, "Add a note"));
      TAVORO_TRY(require_dues_open(books, input));
      const LeaveBalance balance =
          TAVORO_TRY(leave_balance(books, employee, type, input.effective_date));
      if (balance.available_milli < size) {
        return std::unexpected(core::invalid_input("Only " + format_milli(balance.available_milli) +
                                                   " days are available to pay out"));
      }
      return -size;
    }
    case LeaveLedgerKind::Taken:
    case LeaveLedgerKind::ExitSettlement:
    case LeaveLedgerKind::Reversal:
    case LeaveLedgerKind::Extension:
      break;
  }
  return std::unexpected(core::invalid_input("Choose a movement"));
}

core::Result<LeaveLedgerEntry> write_movement(BooksContext& books,
                                              const LeaveAdjustmentInput& input,
                                              LeaveLedgerKind kind) {
  TAVORO_TRY(check_hr_date_room(input.effective_date));
  const HrEmployee employee = TAVORO_TRY(load_leave_employee(books, input.employee_id));
  // A movement dated where no spell stands would count in no balance.
  TAVORO_TRY(check_employee_write_date(employee, input.effective_date, kNotEmployedOnDate));
  const LeaveTypeInput type = TAVORO_TRY(load_leave_type(books, input.type_id));
  const LeaveSettings settings = TAVORO_TRY(load_leave_settings(books));
  const std::string leave_year = TAVORO_TRY(movement_leave_year(settings, input));
  // A leave year named apart from the date needs the same room: its expiry and
  // the year after it are worked out from its first day.
  TAVORO_TRY(check_hr_date_room(settings.custom_leave_year ? leave_year : leave_year + "-01-01"));
  TAVORO_TRY(core::check_text_length(input.note.size(), kMaxMovementNoteBytes));
  if (input.days_milli == 0 || input.days_milli < -kMaxMovementDaysMilli ||
      input.days_milli > kMaxMovementDaysMilli) {
    return std::unexpected(core::invalid_input("Enter between 0.001 and 366 days"));
  }
  const std::int64_t days =
      TAVORO_TRY(movement_days(books, employee, type, input, leave_year, kind));
  if (kind == LeaveLedgerKind::Encashment) TAVORO_TRY(claim_exits_counting(books, input));
  const LeaveLedgerEntry entry = TAVORO_TRY(
      insert_leave_ledger_row(books, LeaveMovement{.employee_id = employee.id,
                                                   .type_id = input.type_id,
                                                   .kind = kind,
                                                   .days_milli = days,
                                                   .effective_date = input.effective_date,
                                                   .leave_year = leave_year,
                                                   .note = input.note}));
  TAVORO_TRY(write_audit_log(books, leave_movement_action(kind), core::Json{{"id", entry.id}}));
  return entry;
}

}  // namespace

// Another device's movement of a balance, bounded as a local write of its kind
// is: a pay-out within what the balance holds on its date here, an opening
// once per leave year, every size within a year's days, a reversal giving
// back no more than the row it names. Leave taken and settled at an exit are judged
// by their causes, an extension by the expiry it moves.
core::Result<std::optional<std::string>> check_peer_leave_movement(BooksContext& books,
                                                                   const PeerLeaveMovement& row) {
  using Reason = std::optional<std::string>;
  const std::int64_t size = std::llabs(row.days_milli);
  const bool sized = row.days_milli != 0 && size <= kMaxMovementDaysMilli;
  if (row.kind == "opening" || row.kind == "adjustment" || row.kind == "forfeit" ||
      row.kind == "encashment") {
    if (!sized) return Reason("A leave movement of more than a year's days");
  }
  if (row.kind == "forfeit" && row.days_milli > 0) return Reason("A forfeit that adds days");
  if (row.kind == "opening") {
    const LeaveAdjustmentInput input{.employee_id = row.employee_id, .type_id = row.type_id};
    const bool opened = TAVORO_TRY(has_opening(books, input, row.leave_year));
    if (opened) return Reason("A second opening balance of that leave year");
    return Reason();
  }
  if (row.kind == "reversal") {
    const std::optional<RowMap> reversed = TAVORO_TRY(query_first_row(
        books.connection, "SELECT employee_id,type_id,days_milli FROM leave_ledger WHERE id=?",
        {row.reverses_id}));
    // One that names a row not here waits with it, as any row naming a kept row.
    if (!reversed) return Reason();
    const std::string_view employee = TAVORO_TRY(row_str(*reversed, "employee_id"));
    const std::string_view type = TAVORO_TRY(row_str(*reversed, "type_id"));
    const std::int64_t days = TAVORO_TRY(row_int(*reversed, "days_milli"));
    // A shortened request gives back part of the days it took.
    const bool opposite = (days < 0) != (row.days_milli < 0) && std::llabs(days) >= size;
    if (employee != row.employee_id || type != row.type_id || !opposite)
      return Reason("A leave reversal that is not the opposite of the row it reverses");
    return Reason();
  }
  if (row.kind != "encashment") return Reason();
  if (row.days_milli > 0) return Reason("A leave pay-out that adds days");
  auto employee = load_leave_employee(books, row.employee_id);
  if (!employee) {
    if (core::error_code(employee.error()) == "NOT_FOUND")
      return Reason("A leave pay-out: Its employee is not on this device");
    return std::unexpected(employee.error());
  }
  auto type = load_leave_type(books, row.type_id);
  if (!type) {
    if (core::error_code(type.error()) == "NOT_FOUND")
      return Reason("A leave pay-out: Its leave type is not on this device");
    return std::unexpected(type.error());
  }
  const LeaveBalance balance =
      TAVORO_TRY(leave_balance(books, *employee, *type, row.effective_date));
  if (balance.available_milli < size)
    return Reason("A leave pay-out: Only " + format_milli(balance.available_milli) +
                  " days are available to pay out");
  return Reason();
}

namespace {

// The balance is read as at the books' today inside the write, so the days
// extended are those the leave year holds when the row is written.
core::Result<LeaveLedgerEntry> write_extension(BooksContext& books,
                                               const LeaveExtensionInput& input) {
  const std::string today = TAVORO_TRY(books_today(books));
  if (core::text_le(input.expires_on, today)) {
    return std::unexpected(core::invalid_input("Choose a new expiry date after today"));
  }
  const HrEmployee employee = TAVORO_TRY(load_leave_employee(books, input.employee_id));
  TAVORO_TRY(check_employee_write_date(employee, today, kNotEmployedOnDate));
  const LeaveTypeInput type = TAVORO_TRY(load_leave_type(books, input.type_id));
  const LeaveBalance balance = TAVORO_TRY(leave_balance(books, employee, type, today));
  const auto held = std::ranges::find_if(balance.expiring, [&](const LeaveExpiring& entry) {
    return entry.date == input.expired_on && entry.days_milli > 0;
  });
  if (held == balance.expiring.end()) {
    return std::unexpected(core::invalid_input("No days of this leave expire on that date"));
  }
  if (!(held->date < input.expires_on)) {
    return std::unexpected(
        core::invalid_input("Choose a new expiry date after the one the days have"));
  }
  const LeaveLedgerEntry entry =
      TAVORO_TRY(insert_leave_ledger_row(books, LeaveMovement{.employee_id = employee.id,
                                                              .type_id = input.type_id,
                                                              .kind = LeaveLedgerKind::Extension,
                                                              .days_milli = held->days_milli,
                                                              .effective_date = today,
                                                              .leave_year = held->leave_year,
                                                              .note = input.note,
                                                              .expires_on = input.expires_on}));
  TAVORO_TRY(write_audit_log(books, leave_movement_action(LeaveLedgerKind::Extension),
                             core::Json{{"id", entry.id}}));
  return entry;
}

}  // namespace

core::Result<LeaveExtensionInput> read_leave_extension_input(const core::Json& argument) {
  return core::read_checked_record<LeaveExtensionInput>(argument);
}

core::Result<LeaveLedgerEntry> extend_leave(BooksContext& books, const LeaveExtensionInput& input) {
  TAVORO_TRY(check_hr_date_room(input.expires_on, "Choose a new expiry date"));
  TAVORO_TRY(core::check_text_length(input.note.size(), kMaxMovementNoteBytes));
  if (core::trim_ascii_blanks(input.note).empty()) {
    return std::unexpected(core::invalid_input("Add a note for the extension"));
  }
  LeaveLedgerEntry entry;
  TAVORO_TRY(write_transaction(books, [&](BooksContext& inner) -> core::Status {
    entry = TAVORO_TRY(write_extension(inner, input));
    return {};
  }));
  return entry;
}

core::Result<LeaveAdjustmentInput> read_leave_adjustment_input(const core::Json& argument) {
  return core::read_checked_record<LeaveAdjustmentInput>(argument);
}

core::Result<LeaveLedgerEntry> adjust_leave_balance(BooksContext& books,
                                                    const LeaveAdjustmentInput& input,
                                                    LeaveLedgerKind kind) {
  LeaveLedgerEntry entry;
  TAVORO_TRY(write_transaction(books, [&](BooksContext& inner) -> core::Status {
    entry = TAVORO_TRY(write_movement(inner, input, kind));
    return {};
  }));
  return entry;
}

core::Result<LeaveLedgerEntry> set_opening_leave(BooksContext& books,
                                                 const LeaveAdjustmentInput& input) {
  TAVORO_TRY(require_hr_permission(books, "hr.edit"));
  return adjust_leave_balance(books, input, LeaveLedgerKind::Opening);
}

std::optional<std::int64_t> parse_days_milli(std::string_view text) {
  text = core::trim_ascii_blanks(text);
  const bool negative = !text.empty() && text.front() == '-';
  if (negative) text.remove_prefix(1);
  const std::size_t point = text.find('.');
  const std::string_view whole = text.substr(0, point);
  const std::string_view fraction =
      point == std::string_view::npos ? std::string_view{} : text.substr(point + 1);
  const auto digits = [](std::string_view part) {
    return std::ranges::all_of(part, [](char c) { return c >= '0' && c <= '9'; });
  };
  if (!digits(whole) || !digits(fraction) || fraction.size() > 3) return std::nullopt;
  // "12." and ".5" read; a lone point or sign does not.
  if (whole.empty() && fraction.empty()) return std::nullopt;
  std::int64_t units = 0;
  if (!whole.empty()) {
    const auto [end, failure] = std::from_chars(whole.data(), whole.data() + whole.size(), units);
    if (failure != std::errc() || units > std::numeric_limits<std::int64_t>::max() / 1000) {
      return std::nullopt;
    }
  }
  std::int64_t thousandths = 0;
  for (std::size_t i = 0; i < 3; ++i) {
    thousandths = thousandths * 10 + (i < fraction.size() ? fraction[i] - '0' : 0);
  }
  const std::int64_t value = units * 1000 + thousandths;
  return negative ? -value : value;
}

}  // namespace tavoro::db
