// Lock changes and the lock history.
#include "db/books/company/period_lock.hpp"

#include <array>
#include <nlohmann/json.hpp>

#include "core/book_dates.hpp"
#include "core/dates.hpp"
#include "core/enum_words.hpp"
#include "core/result.hpp"
#include "core/strict_json.hpp"
#include "db/base/audit.hpp"
#include "db/base/store.hpp"
#include "db/base/sync/claims.hpp"
#include "db/base/text_rules.hpp"
#include "db/base/text_util.hpp"
#include "db/base/write_transaction.hpp"
#include "db/books/company/company.hpp"
#include "db/books/company/lock_in_force.hpp"

namespace tavoro::db {
namespace {

const AuditAction kAuditPeriodReopen{"period.reopen", kAuditOpen};
const AuditAction kAuditPeriodLock{"period.lock", kAuditOpen};

constexpr std::array<std::string_view, 3> kLockActionWords{"lock", "reopen", "undone"};

// The left joins keep changes that were never lost, with lost_at and winner null. The winner's
// effect is taken only from a lock claim, so a winner of another action also gives null. Rows with
// the same time fall back to seq, newest first.
constexpr std::string_view kHistoryQuery =
    "SELECT e.at,e.action,e.detail,l.created_at AS lost_at,w.effect_json AS winner FROM "
    "recon_events e LEFT JOIN claim_losses l ON l.claim_id=json_extract(e.detail,'$.claim') LEFT "
    "JOIN doc_claims w ON w.id=l.winner AND w.action=? WHERE e.action IN "
    "('period.lock','period.reopen') ORDER BY e.at DESC,e.seq DESC LIMIT 100";

// Writes the claim that makes the change count and the audit event that explains it. The claim
// must be opened first, since the audit detail carries its id.
core::Status record_lock_change(BooksContext& books, const std::optional<std::string>& date,
                                const std::optional<std::string>& previous, bool reopen,
                                const std::optional<std::string>& reason) {
  // A claim opened earlier in this write carries another action and effect, so
  // the change would be audited but never count.
  if (books.pending_claim || books.adopted_claim_id)
    return std::unexpected(core::invalid_sync_claim());
  // The fold in lock_in_force reads date and reopen from this object; a change of those names or
  // types would make it pass over the claim's date or treat a reopen as a lock.
  const core::Json effect{{"date", optional_text_json(date)},
                          {"previous", optional_text_json(previous)},
                          {"reopen", reopen}};
  TAVORO_TRY(claim_documents(books, {std::string(kLockDocument)}, kLockClaimAction, effect));
  if (date) TAVORO_TRY(set_sync_claim_doc(books, *date));
  const std::optional<std::string> claim = current_claim_id(books);
  // The history joins losses through this id, so an event without one could never be shown as
  // undone.
  if (!claim) return std::unexpected(core::invalid_sync_claim());
  const core::Json detail{{"date", optional_text_json(date)},
                          {"previous", optional_text_json(previous)},
                          {"reason", optional_text_json(reason)},
                          {"claim", *claim}};
  return write_audit_log(books, reopen ? kAuditPeriodReopen : kAuditPeriodLock, detail);
}

// A reason of nothing but white space becomes none, so blanks cannot satisfy the reason a reopen
// requires.
std::optional<std::string> trimmed_reason(const std::optional<std::string>& reason) {
  if (!reason) return std::nullopt;
  const std::string_view trimmed = trim_white_space(*reason);
  if (trimmed.empty()) return std::nullopt;
  return std::string(trimmed);
}

// One history row: the undone event of a lost change first, then the change.
core::Status add_history_row(const RowMap& row, std::vector<LockEvent>& events) {
  const std::string_view detail_text = TAVORO_TRY(row_str(row, "detail"));
  const core::Json detail = core::parse_json(detail_text);
  // One unreadable detail fails the whole history rather than leaving a gap in it.
  if (detail.is_discarded()) return std::unexpected(core::invalid_input(core::kNotValidJson));
  LockEvent change;
  change.at = TAVORO_TRY(row_str(row, "at"));
  const std::string_view action = TAVORO_TRY(row_str(row, "action"));
  // The query admits just two actions, so whatever is not a reopen is a lock.
  change.action = action == "period.reopen" ? LockAction::Reopen : LockAction::Lock;
  change.date = TAVORO_TRY(core::optional_date_member(detail, "date"));
  change.previous = TAVORO_TRY(core::optional_date_member(detail, "previous"));
  const auto reason = detail.find("reason");  // end() for anything but an object
  if (reason != detail.end() && reason->is_string()) {
    change.reason = reason->get_ref<const std::string&>();
  }
  const std::optional<std::string> lost_at = TAVORO_TRY(row_text(row, "lost_at"));
  if (lost_at) {
    const std::optional<std::string> winner = TAVORO_TRY(row_text(row, "winner"));
    // The undone event runs backwards from the lost change. If a lock to 2025-03-31 lost to a
    // claim dated 2025-02-28, it shows previous 2025-03-31 and date 2025-02-28. The date is none
    // when there is no winning lock effect or that effect has no date.
    events.push_back(LockEvent{.at = *lost_at,
                               .action = LockAction::Undone,
                               .date = winner ? core::json_text_date(*winner) : std::nullopt,
                               .previous = change.date,
                               .reason = std::nullopt});
  }
  events.push_back(std::move(change));
  return {};
}

}  // namespace

// Records the change as given: whether it is a reopen, what it replaces and whether it has a
// reason are the caller's to decide, as change_lock_date does.
core::Status set_lock_date(BooksContext& books, const std::optional<std::string>& date,
                           const std::optional<std::string>& previous, bool reopen,
                           const std::optional<std::string>& reason) {
  const WriteBody body = [&](BooksContext& inner) {
    return record_lock_change(inner, date, previous, reopen, reason);
  };
  return write_transaction(books, body);
}

core::Result<Company> change_lock_date(BooksContext& books, const std::optional<std::string>& date,
                                       const std::optional<std::string>& reason) {
  // A malformed date is refused before a write is opened.
  if (date) TAVORO_TRY(core::parse_iso_date(*date));
  const std::optional<std::string> note = trimmed_reason(reason);
  // The lock in force is read with the write lock held, so whether this is a
  // reopen (and needs its reason) is decided against the lock it replaces. The
  // change counts once its claim is recorded, as the outermost write ends.
  const WriteBody body = [&](BooksContext& inner) -> core::Status {
    const Company company = TAVORO_TRY(require_company(inner));
    const std::optional<std::string>& previous = company.lock_date;
    // Asking for the lock already in force, or for none when there is none, succeeds without a
    // claim or an audit event.
    if (date == previous) return {};
    if (note) TAVORO_TRY(check_text_limit(*note, kMaxLockReasonBytes));
    // From 2025-03-31, moving to 2025-02-28 or to none is a reopen, and moving to 2025-04-30 is a
    // lock. With no lock in force nothing can be a reopen.
    const bool reopen = previous && (!date || *date < *previous);
    if (reopen && !note) return std::unexpected(core::invalid_input(kReopenNeedsReason));
    return set_lock_date(inner, date, previous, reopen, note);
  };
  TAVORO_TRY(write_transaction(books, body));
  // Read again after the write, because the record loaded inside the body still carries the lock
  // that was replaced.
  return require_company(books);
}

core::Result<std::vector<LockEvent>> lock_history(BooksContext& books) {
  std::vector<LockEvent> events;
  const auto add = [&events](RowMap&& row) -> core::Result<RowFlow> {
    TAVORO_TRY(add_history_row(row, events));
    return RowFlow::Continue;
  };
  TAVORO_TRY(query_each_row(books.connection, kHistoryQuery,
                            {SqlValue(std::string(kLockClaimAction))}, add));
  // A lost change adds two events, so the query's 100 rows can give up to 200. The newest come
  // first, so the cut drops the oldest, and it may part an undone event from its change.
  if (events.size() > kLockHistoryRows) events.resize(kLockHistoryRows);
  return events;
}

// Absent dates and reasons go through optional_text_json, so the reply has the same five keys for
// a lock, a reopen and an undone change.
core::Json serialize_lock_event(const LockEvent& event) {
  return core::Json{{"at", event.at},
                    {"action", std::string(core::enum_word(kLockActionWords, event.action))},
                    {"date", optional_text_json(event.date)},
                    {"previous", optional_text_json(event.previous)},
                    {"reason", optional_text_json(event.reason)}};
}

}  // namespace tavoro::db
