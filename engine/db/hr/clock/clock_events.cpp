/*
 * Records employees' clock punches and turns them into hours on their attendance days. A punch
 * enters through clock_in_out, which runs its checks against the last stored punch and then hands
 * over to write_clock_event, all inside one write transaction. The new row goes in first, because
 * the day's hours are summed afresh from the stored rows. Times are compared as milliseconds since
 * the epoch, while the day of a punch comes from book_local_time.
 */
#include "db/hr/clock/clock_events.hpp"

#include <algorithm>
#include <nlohmann/json.hpp>

#include "core/book_today.hpp"
#include "core/dates.hpp"
#include "core/result.hpp"
#include "core/time_zone.hpp"
#include "core/unicode_text.hpp"
#include "db/approvals/branch_scope.hpp"
#include "db/base/audit.hpp"
#include "db/base/text_rules.hpp"
#include "db/base/write_transaction.hpp"
#include "db/books/company/books_today.hpp"
#include "db/books/company/module_switches.hpp"
#include "db/hr/leave_requests/leave_requests.hpp"

namespace tavoro::db {
namespace {

const AuditAction kAuditHrClock{"hr.clock", FieldClass::General};

// Counted in bytes, so a device id with multi-byte characters reaches the limit in fewer than 128
// characters.
constexpr std::size_t kClockDeviceBytes = 128;
// Thousandths of an hour: 24'000 is a full 24-hour day.
constexpr std::int64_t kClockDayCapMilli = 24'000;
constexpr std::int64_t kClockMsPerSecond = 1000;

// Unreadable text becomes a storage error, whether it was read from a row or passed in as a range
// bound.
core::Result<std::int64_t> instant_ms(std::string_view at) {
  const std::optional<std::int64_t> ms = rfc3339_ms(at);
  if (!ms) return std::unexpected(core::storage_error());
  return *ms;
}

// A device is optional, but one that is given has to hold something other than blanks: "  " is
// refused, while a missing id passes.
core::Status check_device(const ClockInput& input) {
  if (!input.device_id) return {};
  TAVORO_TRY(check_text_limit(*input.device_id, kClockDeviceBytes));
  if (core::trim_ascii_blanks(*input.device_id).empty()) {
    return std::unexpected(core::invalid_input("Invalid device"));
  }
  return {};
}

// No punch yet counts as clocked out, so the first punch has to be an in. The rule looks at the
// last punch whatever its age: an in left open for days still blocks a new in until an out closes
// it.
core::Status check_alternation(const std::optional<ClockEvent>& last, ClockKind kind) {
  const bool clocked_in = last && last->kind == ClockKind::In;
  if (kind == ClockKind::In && clocked_in) {
    return std::unexpected(core::invalid_input("You're already clocked in"));
  }
  if (kind == ClockKind::Out && !clocked_in) {
    return std::unexpected(core::invalid_input("Clock in first"));
  }
  return {};
}

// The hours of the day's pairs: each in of the day (read in the book's zone)
// opens a pair that the next out closes, whatever day the out falls on.
core::Result<std::uint32_t> worked_hours_milli(BooksContext& books, std::string_view employee_id,
                                               std::string_view day) {
  // A zone ahead of UTC starts the local day on the UTC day before.
  const std::string from = TAVORO_TRY(core::add_days(day, -1));
  // There is no upper bound, since the out that closes the day's last pair may fall on a later
  // day. Later ins are read too but fail the day test below.
  const std::vector<RowMap> rows = TAVORO_TRY(query_all_rows(
      books.connection, "SELECT * FROM clock_events WHERE employee_id=? AND at>=? ORDER BY at,id",
      {std::string(employee_id), from}));
  std::optional<std::int64_t> open;
  std::int64_t total_ms = 0;
  for (const RowMap& row : rows) {
    const ClockEvent event = TAVORO_TRY(read_clock_event(row));
    const std::int64_t at = TAVORO_TRY(instant_ms(event.at));
    if (event.kind == ClockKind::In) {
      const std::string local = TAVORO_TRY(book_local_time(books, event.at));
      if (local.starts_with(day)) open = at;
    } else if (open) {
      // A pair whose out reads earlier than its in adds nothing instead of taking time off the
      // other pairs. An out with no open in, such as one closing the previous day's shift, is
      // skipped.
      total_ms += std::max<std::int64_t>(at - *open, 0);
      open.reset();
    }
  }
  // An hour is 3,600,000 ms, so dividing by 3600 gives thousandths of an hour, fractions dropped.
  // Pairs of 4.5 and 3.5 hours make 28,800,000 ms, hence 8000; 25 hours would make 25000 and are
  // cut to 24000.
  return static_cast<std::uint32_t>(std::min<std::int64_t>(total_ms / 3600, kClockDayCapMilli));
}

// Must run inside the caller's transaction, so that the punch, the day's mark and the audit entry
// are kept or dropped together.
core::Status write_clock_event(BooksContext& books, std::string_view id, const HrEmployee& employee,
                               std::string_view now, ClockKind kind, const ClockInput& input,
                               std::string_view day) {
  TAVORO_TRY(
      sql_execute(books.connection,
                  "INSERT INTO clock_events(id,employee_id,at,kind,source,device_id,"
                  "actor_id,created_at) VALUES(?,?,?,?,'phone',?,?,?)",
                  {std::string(id), employee.id, std::string(now),
                   std::string(kClockKindWords[static_cast<std::size_t>(kind)]),
                   sql_optional_text(input.device_id), current_actor(books).id, std::string(now)}));
  const std::vector<AttendanceDay> marked =
      TAVORO_TRY(attendance_days_between(books, employee.id, day, day));
  // Only an unmarked day or one marked by the phone is written. A mark from another source stands,
  // and the punch is still stored.
  if (marked.empty() || marked.front().source == AttendanceSource::Phone) {
    AttendanceRow row{.employee_id = employee.id, .status = AttendanceStatus::Present};
    // An in leaves the hours unset, so a second in on the same day clears the earlier total until
    // its out sums all the pairs again. The sum includes the out inserted above.
    if (kind == ClockKind::Out)
      row.hours_milli = TAVORO_TRY(worked_hours_milli(books, employee.id, day));
    TAVORO_TRY(upsert_attendance_day(books, employee, day, row, AttendanceSource::Phone));
  }
  core::Json detail = core::Json::object();
  detail["employeeId"] = employee.id;
  detail["kind"] = kClockKindWords[static_cast<std::size_t>(kind)];
  return write_audit_log(books, kAuditHrClock, detail);
}

}  // namespace

core::Result<ClockEvent> read_clock_event(const RowMap& row) {
  ClockEvent event{};
  event.id = TAVORO_TRY(row_str(row, "id"));
  event.employee_id = TAVORO_TRY(row_str(row, "employee_id"));
  event.at = TAVORO_TRY(row_str(row, "at"));
  event.kind = TAVORO_TRY(row_word<ClockKind>(row, "kind", kClockKindWords));
  event.source = TAVORO_TRY(row_word<AttendanceSource>(row, "source", kAttendanceSourceWords));
  event.device_id = TAVORO_TRY(row_text(row, "device_id"));
  event.actor_id = TAVORO_TRY(row_str(row, "actor_id"));
  return event;
}

core::Json clock_event_to_json(const ClockEvent& event) {
  core::Json out = core::Json::object();
  out["id"] = event.id;
  out["employeeId"] = event.employee_id;
  out["at"] = event.at;
  // The enum's value is the index into the word list, so both have to keep the same order.
  out["kind"] = kClockKindWords[static_cast<std::size_t>(event.kind)];
  out["source"] = attendance_source_word(event.source);
  out["deviceId"] = event.device_id ? core::Json(*event.device_id) : core::Json(nullptr);
  out["actorId"] = event.actor_id;
  return out;
}

// The id settles which row is last when two carry the same time text.
core::Result<std::optional<ClockEvent>> last_clock_event(BooksContext& books,
                                                         std::string_view employee_id) {
  const std::optional<RowMap> row = TAVORO_TRY(query_first_row(
      books.connection,
      "SELECT * FROM clock_events WHERE employee_id=? ORDER BY at DESC,id DESC LIMIT 1",
      {std::string(employee_id)}));
  if (!row) return std::nullopt;
  return read_clock_event(*row);
}

core::Result<std::vector<ClockEvent>> clock_events_between(BooksContext& books,
                                                           std::string_view employee_id,
                                                           std::string_view from,
                                                           std::string_view to) {
  const std::int64_t from_ms = TAVORO_TRY(instant_ms(from));
  const std::int64_t to_ms = TAVORO_TRY(instant_ms(to));
  // Stored texts are compared as instants: the text order is only a coarse
  // filter, a day wide either side for the offsets an instant may carry.
  const std::vector<RowMap> rows = TAVORO_TRY(query_all_rows(
      books.connection,
      "SELECT * FROM clock_events WHERE employee_id=? AND at>=? AND at<? ORDER BY at,id",
      {std::string(employee_id), core::format_utc_millis(from_ms - 86'400'000),
       core::format_utc_millis(to_ms + 86'400'000)}));
  std::vector<ClockEvent> events;
  for (const RowMap& row : rows) {
    ClockEvent event = TAVORO_TRY(read_clock_event(row));
    const std::int64_t at = TAVORO_TRY(instant_ms(event.at));
    // The exact test, start included and end excluded, so adjoining ranges never share a punch.
    if (at >= from_ms && at < to_ms) events.push_back(std::move(event));
  }
  // Text order can differ from time order when offsets differ: 08:00+03:00 is earlier than 06:00Z.
  // Equal instants keep the query's order. Each time was parsed in the loop above, so the fallback
  // 0 is not reached.
  std::ranges::stable_sort(
      events, {}, [](const ClockEvent& event) { return rfc3339_ms(event.at).value_or(0); });
  return events;
}

core::Result<std::string> book_local_time(BooksContext& books, std::string_view at) {
  const std::int64_t ms = TAVORO_TRY(instant_ms(at));
  const std::string zone = TAVORO_TRY(book_time_zone(books));
  // Rounds down before 1970 as well, where plain division would round towards zero: -1 ms gives
  // second -1, and -1000 ms also gives -1.
  const std::int64_t seconds = ms >= 0 ? ms / kClockMsPerSecond : (ms - 999) / kClockMsPerSecond;
  // The offset is looked up for this very instant, so a zone with summer time gets the one in
  // force at the punch.
  const std::optional<std::int64_t> offset = core::utc_offset_seconds(zone, seconds);
  if (!offset) return std::unexpected(core::invalid_input("Choose a valid book time zone."));
  // The shifted instant is formatted as if it were UTC, then cut after the seconds to drop the
  // milliseconds and the Z. At +03:00, 21:30Z on the 26th reads 00:30:00 on the 27th.
  return core::format_utc_millis((seconds + *offset) * kClockMsPerSecond).substr(0, 19);
}

core::Result<ClockEvent> clock_in_out(BooksContext& books, const ClockInput& input,
                                      ClockKind kind) {
  std::string id;
  // The caller's record and last punch are read inside the write that adds the
  // next one, so two devices punching at once never both pass the alternation,
  // and a last day recorded a moment ago is the one the mark is checked against.
  TAVORO_TRY(write_transaction(books, [&](BooksContext& ctx) -> core::Status {
    TAVORO_TRY(feature_enabled(ctx, "attendance"));
    const HrEmployee employee = TAVORO_TRY(self_service_employee(ctx));
    TAVORO_TRY(check_device(input));
    const std::string now = TAVORO_TRY(clock_now_text(ctx));
    const std::string today = TAVORO_TRY(books_today(ctx));
    const std::optional<ClockEvent> last = TAVORO_TRY(last_clock_event(ctx, employee.id));
    TAVORO_TRY(check_alternation(last, kind));
    const std::int64_t now_ms = TAVORO_TRY(instant_ms(now));
    // A clock-out closes the day of the clock-in, read in the book's zone, so a
    // night shift counts on the day it started.
    std::string day = today;
    if (last) {
      const std::int64_t last_ms = TAVORO_TRY(instant_ms(last->at));
      // Compared as instants, not text, so the same moment written in another offset is still
      // refused. Equal times are refused too, which keeps each employee's punches in strict time
      // order.
      if (now_ms <= last_ms) {
        return std::unexpected(core::invalid_input(
            "The clock has not advanced since your last event. Try again shortly."));
      }
      const std::string last_local = TAVORO_TRY(book_local_time(ctx, last->at));
      // The alternation check has passed, so for an out the last punch is the in it closes.
      if (kind == ClockKind::Out) day = last_local.substr(0, 10);
    }
    id = TAVORO_TRY(new_id(ctx));
    return write_clock_event(ctx, id, employee, now, kind, input, day);
  }));
  // Read back after the write has succeeded, so the caller gets the punch as stored.
  const std::optional<RowMap> row =
      TAVORO_TRY(query_first_row(books.connection, "SELECT * FROM clock_events WHERE id=?", {id}));
  if (!row) return std::unexpected(core::storage_error());
  return read_clock_event(*row);
}

}  // namespace tavoro::db
