// The open write's sync claim, and the refresh of claimed leave requests from
// their ledger rows. Shift swaps arrive with the HR domains; their refresh goes
// here then.
#include "db/base/sync/claims.hpp"

#include <algorithm>
#include <array>
#include <cstdio>
#include <nlohmann/json.hpp>
#include <utility>

#include "core/dates.hpp"
#include "core/identifier.hpp"
#include "core/result.hpp"
#include "core/sha256.hpp"
#include "db/base/books_context.hpp"
#include "db/base/store.hpp"
#include "db/base/sync/sync_key.hpp"

namespace tavoro::db {
namespace {

// Indexed by the ClaimKind number, so the order is the enum's order: Item is 22 and finds "item"
// as the 23rd word. The words are stored inside document keys, so renaming one would leave keys
// already recorded without a match.
constexpr std::array<std::string_view, 27> kKindWords{
    "leave",       "overtime",     "exit",       "shiftswap",   "approval",    "request",
    "asset",       "depreciation", "entry",      "bill",        "billpayment", "suppliercredit",
    "po",          "receipt",      "paymentrun", "withholding", "invoice",     "payment",
    "payroll",     "payrollpay",   "stline",     "recon",       "item",        "stocktransfer",
    "locationdoc", "xr",           "xn"};
// The kinds after the period lock (kind 27, whose key is "lock" alone).
constexpr std::array<std::string_view, 2> kLaterKindWords{"etimsdoc", "etimspurchase"};
constexpr auto kFirstLaterKind = static_cast<std::size_t>(ClaimKind::EtimsDoc);

// Lock must not be passed. Its number, 27, is below 28 and would index one past the last of the 27
// words, which is why claim_doc_by_kind answers Lock before coming here. EtimsPurchase, 29, takes
// the second table at 29 - 28 = 1.
std::string_view kind_word(ClaimKind kind) {
  const auto number = static_cast<std::size_t>(kind);
  return number < kFirstLaterKind ? kKindWords[number] : kLaterKindWords[number - kFirstLaterKind];
}

constexpr std::size_t kMaxDocKeyBytes = 300;
constexpr std::size_t kMaxActionBytes = 64;
// Shared by every device of the program, so all derive the same head keys.
constexpr std::string_view kSyncHeadLabel = "tavoro sync heads 1";
// Head keys are stored under a key derived from this label, so changing it would hide every head
// already kept. The assertion notices a change of length only.
static_assert(kSyncHeadLabel.size() == 19);

// The empty check is needed because all_of holds for an empty text. Digits and capitals are
// refused.
bool valid_action(std::string_view action) {
  return !action.empty() && action.size() <= kMaxActionBytes &&
         std::ranges::all_of(action,
                             [](char c) { return (c >= 'a' && c <= 'z') || c == '.' || c == '_'; });
}

// Opens the claim of the write in progress; outside a write there is none to open.
core::Result<PendingClaim*> open_claim(BooksContext& ctx, std::string_view action,
                                       const core::Json* effect) {
  // A claim that is already open keeps its action and effect, and the ones passed in are ignored
  // here. claim_documents then decides whether to replace them. The pointer refers into the
  // context, so it is good only while that claim stays open.
  if (ctx.pending_claim) return &*ctx.pending_claim;
  if (ctx.write_depth == 0) return std::unexpected(core::invalid_sync_claim());
  // Built apart from the context, so a failure to make the id or the effect text leaves no
  // half-filled claim open.
  PendingClaim claim;
  claim.id = TAVORO_TRY(new_id(ctx));
  claim.action = std::string(action);
  if (effect != nullptr) claim.effect_json = TAVORO_TRY(compact_json_text(*effect));
  ctx.pending_claim = std::move(claim);
  return &*ctx.pending_claim;
}

}  // namespace

core::Status check_claim_doc_key(std::string_view key) {
  if (key == kLockDocument) return {};
  // Without a colon the word is the whole key and known_kind is false, so a bare "entry" is
  // refused. "lock:1" is refused too, since "lock" is in neither table.
  const std::size_t colon = key.find(':');
  const std::string_view word = key.substr(0, colon);
  const bool known_kind = colon != std::string_view::npos &&
                          (std::ranges::find(kKindWords, word) != kKindWords.end() ||
                           std::ranges::find(kLaterKindWords, word) != kLaterKindWords.end());
  // The cast matters where char is signed: bytes of UTF-8 text above 0x7f would otherwise be
  // negative and count as control characters.
  const bool control = std::ranges::any_of(
      key, [](char c) { return static_cast<unsigned char>(c) < 0x20 || c == 0x7f; });
  // The limit counts bytes of the whole key, word and colon included: "leave:" takes 6, which
  // leaves 294 for the id.
  if (!known_kind || colon + 1 == key.size() || key.size() > kMaxDocKeyBytes || control) {
    return std::unexpected(core::invalid_input("Invalid sync document"));
  }
  return {};
}

core::Result<std::string> claim_doc_by_kind(ClaimKind kind, std::string_view id) {
  if (kind == ClaimKind::Lock) return std::string(kLockDocument);
  TAVORO_TRY(core::check_identifier(id));
  std::string key = std::string(kind_word(kind)) + ":" + std::string(id);
  TAVORO_TRY(check_claim_doc_key(key));
  return key;
}

core::Result<std::string> current_write_claim(BooksContext& ctx) {
  if (ctx.adopted_claim_id) return *ctx.adopted_claim_id;
  // "post" is provisional. As the claim is not marked explicit, the first claim_documents call in
  // the same write puts its own action and effect in place.
  PendingClaim* claim = TAVORO_TRY(open_claim(ctx, "post", nullptr));
  return claim->id;
}

// Unlike current_write_claim this never opens a claim, so asking has no effect on the write.
std::optional<std::string> current_claim_id(const BooksContext& ctx) {
  if (ctx.adopted_claim_id) return ctx.adopted_claim_id;
  if (ctx.pending_claim) return ctx.pending_claim->id;
  return std::nullopt;
}

core::Status add_claim_doc(BooksContext& ctx, std::string_view key) {
  if (ctx.adopted_claim_id) return {};
  if (!ctx.pending_claim) return std::unexpected(core::invalid_sync_claim());
  std::vector<ClaimDoc>& documents = ctx.pending_claim->documents;
  // Looked up before the limit is tested, so a document already held succeeds even in a full
  // claim. Its first base is kept.
  if (std::ranges::any_of(documents, [&](const ClaimDoc& doc) { return doc.doc == key; })) {
    return {};
  }
  if (documents.size() >= kMaxClaimDocuments) return std::unexpected(core::invalid_sync_claim());
  // The claim being gathered is not in the tables until the write ends, so the lookup finds an
  // earlier version and not this claim itself.
  std::string base = TAVORO_TRY(pending_claim_of_document(ctx, key));
  documents.push_back(ClaimDoc{std::string(key), std::move(base)});
  return {};
}

core::Status claim_documents(BooksContext& ctx, std::vector<std::string> keys,
                             std::string_view action, const core::Json& effect) {
  // Action and keys are checked before the adopted claim is considered, so a malformed one fails
  // even when nothing would be gathered.
  if (!valid_action(action)) return std::unexpected(core::invalid_sync_claim());
  // unique drops only neighbouring duplicates, so the sort must come first. The sorted order also
  // carries into the comparison with the reserved documents below, which goes position by
  // position.
  std::ranges::sort(keys);
  keys.erase(std::unique(keys.begin(), keys.end()), keys.end());
  for (const std::string& key : keys) TAVORO_TRY(check_claim_doc_key(key));
  if (ctx.adopted_claim_id) return {};
  if (!ctx.pending_claim && ctx.write_depth > 0) {
    // The plan is used up by the first claim that opens, whether it fits or not.
    const std::optional<ClaimReservation> reserved =
        std::exchange(ctx.claim_reservation, std::nullopt);
    // A reservation fits when the action, the keys and the base of each document are all as
    // planned. The write then records its claim under the reserved id. If a base has moved since,
    // for instance from "" to a newer claim's id, the lists differ and an ordinary claim with a
    // new id opens instead. The effect is not compared; the one passed now is stored.
    if (reserved && reserved->action == action && reserved->documents.size() == keys.size()) {
      std::vector<ClaimDoc> documents;
      documents.reserve(keys.size());
      for (const std::string& key : keys) {
        std::string base = TAVORO_TRY(pending_claim_of_document(ctx, key));
        documents.push_back(ClaimDoc{key, std::move(base)});
      }
      if (documents == reserved->documents) {
        PendingClaim claim;
        claim.id = reserved->id;
        claim.action = std::string(action);
        claim.effect_json = TAVORO_TRY(compact_json_text(effect));
        claim.explicit_action = true;
        claim.documents = std::move(documents);
        ctx.pending_claim = std::move(claim);
        return {};
      }
    }
  }
  PendingClaim* claim = TAVORO_TRY(open_claim(ctx, action, &effect));
  // Only the first explicit caller names the claim. After "pay" with bill:B1, a nested "void" with
  // bill:B2 adds its document but leaves "pay" and its effect.
  if (!claim->explicit_action) {
    claim->action = std::string(action);
    claim->effect_json = TAVORO_TRY(compact_json_text(effect));
    claim->explicit_action = true;
  }
  for (const std::string& key : keys) TAVORO_TRY(add_claim_doc(ctx, key));
  return {};
}

core::Status restate_claim_effect(BooksContext& ctx, std::string_view action,
                                  const core::Json& effect) {
  if (ctx.adopted_claim_id) return {};
  if (!ctx.pending_claim) return std::unexpected(core::invalid_sync_claim());
  if (ctx.pending_claim->action != action) return {};
  ctx.pending_claim->effect_json = TAVORO_TRY(compact_json_text(effect));
  return {};
}

core::Result<std::string> pay_month_claim_key(std::string_view employee_id, std::string_view date) {
  const core::CalendarDay day = TAVORO_TRY(core::date_from_text(date));
  char month[16];
  // Zero padding makes all days of a month yield one key: 2026-03-01 and 2026-03-13 both give
  // "@2026-03". The suffix becomes part of the id, so it passes the identifier check too.
  std::snprintf(month, sizeof month, "@%04d-%02u", static_cast<int>(day.year), day.month);
  return claim_doc_by_kind(ClaimKind::Payroll, std::string(employee_id) + month);
}

core::Result<std::string> leave_pay_claim_key(std::string_view employee_id) {
  return claim_doc_by_kind(ClaimKind::Payroll, std::string(employee_id) + "@leave");
}

core::Status claim_pay_days(BooksContext& ctx, std::string_view employee_id, std::string_view first,
                            std::string_view last) {
  // Dates written YYYY-MM-DD sort as text in calendar order. A reversed range returns before
  // either date is parsed.
  if (last < first) return {};
  core::CalendarDay day = TAVORO_TRY(core::date_from_text(first));
  const core::CalendarDay end = TAVORO_TRY(core::date_from_text(last));
  // From the first of the month each step lands on a real day. Stepping on from 2024-01-31 would
  // produce 2024-02-31, which pay_month_claim_key refuses when it parses the date.
  day.day = 1;
  while (day.year < end.year || (day.year == end.year && day.month <= end.month)) {
    const std::string date = core::format_date(day);
    const std::string key = TAVORO_TRY(pay_month_claim_key(employee_id, date));
    TAVORO_TRY(add_claim_doc(ctx, key));
    // For 2026-12-28 to 2027-01-03 the loop claims 2026-12, turns month 13 into January 2027,
    // claims that, and stops at February.
    if (++day.month > 12) {
      day.month = 1;
      ++day.year;
    }
  }
  return {};
}

core::Status set_sync_claim_doc(BooksContext& ctx, std::string_view date) {
  if (ctx.adopted_claim_id) return {};
  if (!ctx.pending_claim) return std::unexpected(core::invalid_sync_claim());
  std::optional<std::string>& earliest = ctx.pending_claim->earliest;
  // Compared as text and not parsed, so callers must pass YYYY-MM-DD.
  if (!earliest || date < *earliest) earliest = std::string(date);
  return {};
}

core::Result<std::string> pending_claim_of_document(BooksContext& ctx, std::string_view key) {
  // The local pending claim comes before the confirmed head because the new change builds on it.
  // Within one txn the later row wins, and claims no longer pending are passed over.
  const SqlValue pending = TAVORO_TRY(query_scalar(
      ctx.connection,
      "SELECT c.id FROM claim_docs d JOIN doc_claims c ON c.id=d.claim_id WHERE d.doc=? AND "
      "c.standing='pending' ORDER BY c.txn DESC, c.rowid DESC LIMIT 1",
      {std::string(key)}));
  if (const auto* id = std::get_if<std::string>(&pending)) return *id;
  const std::optional<std::string> sync_key = TAVORO_TRY(read_sync_key(ctx));
  // Without a sync key no head key can be derived, so the document starts from the empty base.
  if (!sync_key) return std::string();
  const SqlValue head = TAVORO_TRY(query_scalar(
      ctx.connection, "SELECT head FROM sync_heads WHERE key=?", {sync_head_key(*sync_key, key)}));
  if (const auto* id = std::get_if<std::string>(&head)) return *id;
  return std::string();
}

// The result is 64 hex digits. The same key and document must give the same text each time, or the
// lookup in sync_heads finds nothing.
std::string sync_head_key(std::string_view sync_key, std::string_view document_key) {
  const core::Sha256Digest derived = core::hkdf_sha256(sync_key, kSyncHeadLabel);
  return core::to_hex_lower(core::hmac_sha256(derived, document_key));
}

namespace {

constexpr std::string_view kLeaveKey = "leave:";

core::Result<std::int64_t> leave_figure(BooksContext& ctx, std::string_view sql,
                                        std::string_view request_id) {
  const SqlValue value = TAVORO_TRY(query_scalar(ctx.connection, sql, {std::string(request_id)}));
  const auto* number = std::get_if<std::int64_t>(&value);
  if (number == nullptr) return std::unexpected(core::storage_error());
  return *number;
}

// A request that was ever booked is cancelled once a cancellation that stands
// returned its days, approved while a booking of its approval stands, and
// otherwise back to waiting: the undo rows of lost claims cancel what those
// claims booked. Whether days remain does not decide it: approved leave whose
// only day became a holiday has every day back and is still approved.
core::Status refresh_leave_request(BooksContext& ctx, std::string_view request_id) {
  const SqlValue stored = TAVORO_TRY(query_scalar(
      ctx.connection, "SELECT status FROM leave_requests WHERE id=?", {std::string(request_id)}));
  const auto* status = std::get_if<std::string>(&stored);
  if (status == nullptr) return {};
  const std::int64_t taken = TAVORO_TRY(leave_figure(
      ctx, "SELECT COUNT(*) FROM leave_ledger WHERE source_id=? AND kind='taken'", request_id));
  // A request with no 'taken' row was never booked, so the ledger says nothing about it and its
  // stored status stays.
  if (taken == 0) return {};
  // Counts the matching rows that no 'Sync conflict:' row reverses; an ordinary cancellation does
  // not stop a booking from standing. The IS NOT NULL test is needed because NOT IN over a list
  // holding a NULL is never true, which would make the count 0. The condition is spliced into the
  // SQL, so it must be fixed text.
  const auto standing = [&](std::string_view rows) {
    return leave_figure(ctx,
                        std::string("SELECT COUNT(*) FROM leave_ledger WHERE source_id=?1 AND ") +
                            std::string(rows) +
                            " AND id NOT IN (SELECT reverses_id FROM leave_ledger WHERE "
                            "source_id=?1 AND reverses_id IS NOT NULL AND note LIKE "
                            "'Sync conflict:%')",
                        request_id);
  };
  const std::int64_t cancellations =
      TAVORO_TRY(standing("kind='reversal' AND note LIKE 'Cancelled:%'"));
  const std::int64_t bookings = TAVORO_TRY(standing("kind='taken'"));
  // Cancelled is tested first because a cancelled booking still counts as standing. One booking
  // with one cancellation gives "cancelled"; undo the cancellation and the counts are 0 and 1,
  // "approved"; undo the booking as well and it is "submitted".
  const std::string_view derived = cancellations >= 1 ? "cancelled"
                                   : bookings >= 1    ? "approved"
                                                      : "submitted";
  // An unchanged status returns before the update, so updated_at moves only with the status and
  // repeating the refresh changes nothing.
  if (*status == derived) return {};
  const std::string now = TAVORO_TRY(clock_now_text(ctx));
  TAVORO_TRY(sql_execute(ctx.connection,
                         "UPDATE leave_requests SET status=?,updated_at=? WHERE id=?",
                         {std::string(derived), now, std::string(request_id)}));
  return {};
}

}  // namespace

core::Status refresh_claimed_documents(BooksContext& ctx, std::span<const std::string> docs) {
  for (const std::string& doc : docs) {
    // The prefix includes the colon, so "leave:r-1" leaves the id "r-1".
    if (doc.starts_with(kLeaveKey)) {
      TAVORO_TRY(refresh_leave_request(ctx, std::string_view(doc).substr(kLeaveKey.size())));
    }
  }
  return {};
}

}  // namespace tavoro::db
