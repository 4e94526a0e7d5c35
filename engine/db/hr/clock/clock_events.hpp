// The time clock: every punch stays for ever as one row, and each punch keeps
// the employee's attendance day up to date. Punch times are UTC instants; the
// day a punch belongs to and its wall-clock time are read in the book's zone.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/error.hpp"
#include "core/json.hpp"
#include "db/base/books_context.hpp"
#include "db/base/store.hpp"
#include "db/hr/attendance/attendance_days.hpp"

namespace tavoro::db {

enum class ClockKind : std::uint8_t { In, Out };
inline constexpr std::array<std::string_view, 2> kClockKindWords{"in", "out"};

struct ClockInput {
  std::optional<std::string> device_id{};

  bool operator==(const ClockInput&) const = default;
};

struct ClockEvent {
  std::string id{};
  std::string employee_id{};
  std::string at{};  // the host clock's RFC 3339 text, unchanged
  ClockKind kind = ClockKind::In;
  AttendanceSource source = AttendanceSource::Phone;
  std::optional<std::string> device_id{};
  std::string actor_id{};

  bool operator==(const ClockEvent&) const = default;
};

// A kind or source word outside its list is a storage error.
core::Result<ClockEvent> read_clock_event(const RowMap& row);

// {id, employeeId, at, kind, source, deviceId, actorId}.
core::Json clock_event_to_json(const ClockEvent& event);

// The employee's latest punch, if any.
core::Result<std::optional<ClockEvent>> last_clock_event(BooksContext& books,
                                                         std::string_view employee_id);

// The employee's punches at or after `from` and before `to` (instants as RFC
// 3339 text in any offset), in time then id order.
core::Result<std::vector<ClockEvent>> clock_events_between(BooksContext& books,
                                                           std::string_view employee_id,
                                                           std::string_view from,
                                                           std::string_view to);

// The wall-clock "YYYY-MM-DDTHH:MM:SS" of an instant in the book's time zone:
// what a punch is compared with shift times by, and whose first ten characters
// are the punch's day. An unreadable instant is a storage error.
core::Result<std::string> book_local_time(BooksContext& books, std::string_view at);

// The signed-in employee's punch: checks the module, the self-service link and
// the device, keeps in and out alternating and the clock advancing, then
// stores the punch and marks the day in one write.
core::Result<ClockEvent> clock_in_out(BooksContext& books, const ClockInput& input, ClockKind kind);

}  // namespace tavoro::db
