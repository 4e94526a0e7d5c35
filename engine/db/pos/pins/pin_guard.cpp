// The check of a typed PIN with its wrong-PIN guard. A PIN is counted against
// the person (staff:<id>) and against the hand that typed it (hand:<hand>),
// so one device cannot guess its way through many people's PINs either. Five
// wrong in a row lock the scope for 15 minutes. The counters must survive the
// request failing: when a write is open around the check, what it writes is
// also remembered on the till's session state and written again after that
// write rolls back (PosSession::outermost_write_ended).
#include <nlohmann/json.hpp>

#include "core/book_today.hpp"
#include "core/result.hpp"
#include "db/base/audit.hpp"
#include "db/base/store.hpp"
#include "db/base/write_transaction.hpp"
#include "db/pos/pins/pin_hash.hpp"
#include "db/pos/pos.hpp"
#include "db/pos/pos_session.hpp"

namespace tavoro::db {
namespace {

constexpr std::uint32_t kWrongPinsToLock = 5;
constexpr std::int64_t kLockMs = 15 * 60 * 1000;
constexpr std::int64_t kUnreadableCount = kWrongPinsToLock;
constexpr std::string_view kNoTillPin = "That person has no till PIN.";

struct GuardScope {
  std::string scope;
  PinGuardValue value;
};

core::Result<PinGuardValue> read_guard(BooksContext& books, std::string_view scope) {
  const std::optional<RowMap> row = TAVORO_TRY(query_first_row(
      books.connection, "SELECT failures,locked_until FROM pos_pin_guard WHERE scope=?",
      {std::string(scope)}));
  if (!row) return PinGuardValue{};
  std::int64_t failures = TAVORO_TRY(row_int(*row, "failures"));
  if (failures < 0 || failures > 4'294'967'295) failures = kUnreadableCount;
  std::optional<std::string> locked_until = TAVORO_TRY(row_text(*row, "locked_until"));
  return PinGuardValue{.failures = static_cast<std::uint32_t>(failures),
                       .locked_until = std::move(locked_until)};
}

bool locked_at(const PinGuardValue& value, std::int64_t now_ms) {
  if (!value.locked_until) return false;
  const std::optional<std::int64_t> until = rfc3339_ms(*value.locked_until);
  return until && now_ms < *until;
}

// The instant with milliseconds in the offset of the clock's own text ("Z" for
// UTC, else its "+HH:MM" or "-HH:MM").
std::string instant_in_offset_of(std::int64_t unix_ms, std::string_view clock_text) {
  std::int64_t offset_minutes = 0;
  std::string suffix = "Z";
  if (clock_text.size() >= 6 && !clock_text.ends_with('Z') && !clock_text.ends_with('z')) {
    const std::string_view tail = clock_text.substr(clock_text.size() - 6);
    if ((tail[0] == '+' || tail[0] == '-') && tail[3] == ':') {
      const int hours = (tail[1] - '0') * 10 + (tail[2] - '0');
      const int minutes = (tail[4] - '0') * 10 + (tail[5] - '0');
      offset_minutes = (tail[0] == '-' ? -1 : 1) * (hours * 60 + minutes);
      suffix = std::string(tail);
    }
  }
  std::string text = core::format_utc_millis(unix_ms + offset_minutes * 60'000);
  if (suffix != "Z" && text.ends_with('Z')) {
    text.pop_back();
    text += suffix;
  }
  return text;
}

// Writes the scopes (and the lock event, if any) in a write of their own, or
// inside the write already open, remembering them for a rollback of that one.
core::Status save_guards(BooksContext& books, const std::vector<GuardScope>& scopes,
                         const std::optional<core::Json>& lock_detail) {
  const bool inside_open_write = books.write_depth > 0;
  TAVORO_TRY(write_transaction(books, [&](BooksContext& c) -> core::Status {
    for (const GuardScope& one : scopes) TAVORO_TRY(save_pin_guard(c, one.scope, one.value));
    if (lock_detail) TAVORO_TRY(write_audit_log(c, kAuditPosPinLocked, *lock_detail));
    return {};
  }));
  if (inside_open_write) {
    PosSession& till = books.state<PosSession>();
    for (const GuardScope& one : scopes) till.pin_guard_records[one.scope] = one.value;
    if (lock_detail) till.pin_lock_details.push_back(*lock_detail);
  }
  return {};
}

}  // namespace

core::Result<StaffPinRow> verify_staff_pin(BooksContext& books, const PinProof& proof) {
  const std::string now = TAVORO_TRY(clock_now_text(books));
  const std::int64_t now_ms = TAVORO_TRY(clock_now_ms(books));
  std::vector<GuardScope> scopes = {{"staff:" + proof.staff_id, {}},
                                    {"hand:" + till_hand(books), {}}};
  for (GuardScope& one : scopes) {
    one.value = TAVORO_TRY(read_guard(books, one.scope));
    if (locked_at(one.value, now_ms)) return std::unexpected(core::pin_locked());
  }
  const std::optional<StaffPinRow> person = TAVORO_TRY(get_staff_pin(books, proof.staff_id));
  if (!person || !person->active) return std::unexpected(core::not_found(kNoTillPin));

  const PinMatch match = TAVORO_TRY(match_staff_pin(proof.pin, person->pin_hash));
  if (match == PinMatch::Match) {
    std::vector<GuardScope> cleared;
    for (const GuardScope& one : scopes) {
      if (one.value.failures != 0) cleared.push_back({one.scope, PinGuardValue{}});
    }
    if (!cleared.empty()) TAVORO_TRY(save_guards(books, cleared, std::nullopt));
    return *person;
  }

  bool locked_now = false;
  for (GuardScope& one : scopes) {
    const std::uint32_t failures = one.value.failures + 1;
    if (failures >= kWrongPinsToLock) {
      one.value = {.failures = 0, .locked_until = instant_in_offset_of(now_ms + kLockMs, now)};
      locked_now = true;
    } else {
      one.value.failures = failures;
    }
  }
  std::optional<core::Json> lock_detail;
  if (locked_now) lock_detail = core::Json{{"staffId", proof.staff_id}};
  TAVORO_TRY(save_guards(books, scopes, lock_detail));
  return std::unexpected(locked_now ? core::pin_locked() : core::pin_wrong());
}

core::Result<StaffPinRow> verify_manager_pin(BooksContext& books, const PinProof& proof) {
  StaffPinRow person = TAVORO_TRY(verify_staff_pin(books, proof));
  if (person.role != TillRole::Manager) return std::unexpected(core::manager_pin_required());
  return person;
}

}  // namespace tavoro::db
