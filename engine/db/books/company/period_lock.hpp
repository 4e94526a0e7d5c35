// Moving the period lock: forward to close a period, back or away to reopen one
// (with a reason). Each change is a sync claim on the document "lock", whose
// effect the lock in force is folded from, and an audit event that also goes
// into this device's event chain, from which the history is read back.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/error.hpp"
#include "core/json.hpp"
#include "db/base/books_context.hpp"
#include "db/books/company/company.hpp"

namespace tavoro::db {

inline constexpr std::string_view kLockClaimAction = "lock";
inline constexpr std::size_t kMaxLockReasonBytes = 500;
inline constexpr std::size_t kLockHistoryRows = 100;
inline constexpr std::string_view kReopenNeedsReason = "Enter why you are reopening these books";

// The write of one change, in its own write level: the claim on "lock" with the
// effect {date, previous, reopen}, its earliest date lowered to the new date,
// and the audit event period.reopen or period.lock {date, previous, reason,
// claim}. A write whose claim is already open for other documents (or adopted)
// is refused with "Invalid sync claim": the lock's effect would not be recorded.
core::Status set_lock_date(BooksContext& books, const std::optional<std::string>& date,
                           const std::optional<std::string>& previous, bool reopen,
                           const std::optional<std::string>& reason);

// setLockDate: a new date that is not a valid date is refused with
// parse_iso_date's message before anything is read (it could never count as a
// lock). Then the company, unchanged and unwritten when the lock already is
// `date`; else the change is made (a reopen when it removes the lock or moves it
// earlier, which needs a reason) and the company is read again. The reason is
// trimmed, blank counting as none, at most 500 bytes.
core::Result<Company> change_lock_date(BooksContext& books, const std::optional<std::string>& date,
                                       const std::optional<std::string>& reason);

enum class LockAction : std::uint8_t { Lock, Reopen, Undone };

// One row of the lock history.
struct LockEvent {
  std::string at;
  LockAction action = LockAction::Lock;
  std::optional<std::string> date;
  std::optional<std::string> previous;
  std::optional<std::string> reason;

  bool operator==(const LockEvent&) const = default;
};

// The newest 100 events of every device, newest first; a change whose claim was
// ruled lost is preceded by its `undone` event (at the ruling, the winner's date,
// the date it had set as previous). A detail that is not JSON, or holds a date
// that is not valid, fails the read.
core::Result<std::vector<LockEvent>> lock_history(BooksContext& books);

// {at, action, date, previous, reason}, nulls kept.
core::Json serialize_lock_event(const LockEvent& event);

}  // namespace tavoro::db
