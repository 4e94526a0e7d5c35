// Ruling this device's pending claims after the space refused a batch: a claim
// built on an entry that lost loses with it, a claim whose document moved on in
// the space since its base loses as stale, a dated claim on or before the lock
// in force loses as locked; the rest stay pending to be sent again. Each loss
// is recorded and undone in a write of its own, under the lost claim's own
// transaction number so the undoing travels with the claim.
#include <charconv>
#include <map>
#include <nlohmann/json.hpp>

#include "core/identifier.hpp"
#include "core/result.hpp"
#include "db/base/books_context.hpp"
#include "db/base/store.hpp"
#include "db/base/sync/claims.hpp"
#include "db/base/write_transaction.hpp"
#include "db/sync/sync.hpp"

namespace tavoro::db {
namespace {

// Document keys with this prefix name a ledger entry. Cutting off the prefix gives the entry's id,
// which is how a claim is matched with entries that were lost.
constexpr std::string_view kEntryKind = "entry:";

// A missing row and a value that is not an integer are both storage errors, since a guessed number
// would file the undoing under the wrong transaction.
core::Result<std::int64_t> context_txn(Connection& connection) {
  const SqlValue value =
      TAVORO_TRY(query_scalar(connection, "SELECT txn FROM tavoro_sync_context WHERE singleton=1"));
  const auto* number = std::get_if<std::int64_t>(&value);
  if (number == nullptr) return std::unexpected(core::storage_error());
  return *number;
}

// Puts the adopted claim and the context's transaction number back however the
// loss ends.
class LossScope {
 public:
  // The adopted claim is copied here, so the scope must be built before record_claim_loss puts the
  // lost claim in its place.
  LossScope(BooksContext& ctx, std::int64_t saved_txn)
      : ctx_(ctx), saved_txn_(saved_txn), saved_adopted_(ctx.adopted_claim_id) {}
  LossScope(const LossScope&) = delete;
  LossScope& operator=(const LossScope&) = delete;
  ~LossScope() {
    ctx_.adopted_claim_id = saved_adopted_;
    // A failed loss reports its own error; the write it ran in is rolled back.
    (void)restore_txn();
  }

  // The flag is set before the update, so the statement runs once at most. The successful path
  // calls this itself to see an error, and the destructor then finds nothing left to do.
  core::Status restore_txn() {
    if (restored_) return {};
    restored_ = true;
    TAVORO_TRY(sql_execute(ctx_.connection,
                           "UPDATE tavoro_sync_context SET txn=? WHERE singleton=1", {saved_txn_}));
    return {};
  }

 private:
  BooksContext& ctx_;
  std::int64_t saved_txn_;
  std::optional<std::string> saved_adopted_;
  bool restored_ = false;
};

// The order matters twice. Claims come in the order of their transactions, so a claim is ruled
// after the ones it may build on, and the rows of one claim lie together for the grouping below.
// The left join keeps claims without documents, as one row with a null doc.
core::Result<std::vector<RuledClaim>> read_pending_claims(BooksContext& ctx) {
  const std::vector<RowMap> rows = TAVORO_TRY(query_all_rows(
      ctx.connection,
      "SELECT c.id,c.action,c.earliest,c.txn,d.doc,d.base FROM doc_claims c LEFT JOIN claim_docs "
      "d ON d.claim_id=c.id WHERE c.standing='pending' ORDER BY c.txn,c.rowid,d.doc"));
  std::vector<RuledClaim> claims;
  for (const RowMap& row : rows) {
    const std::string_view id = TAVORO_TRY(row_str(row, "id"));
    // Comparing with the last claim is enough because the rows are sorted. Rows A/x, A/y and
    // B/null give two claims, A with two documents and B with none.
    if (claims.empty() || claims.back().id != id) {
      RuledClaim claim;
      claim.id = std::string(id);
      const std::string_view action = TAVORO_TRY(row_str(row, "action"));
      claim.action = std::string(action);
      claim.earliest = TAVORO_TRY(row_text(row, "earliest"));
      claim.txn = TAVORO_TRY(row_int(row, "txn"));
      claims.push_back(std::move(claim));
    }
    const std::optional<std::string> doc = TAVORO_TRY(row_text(row, "doc"));
    if (!doc) continue;
    const std::optional<std::string> base = TAVORO_TRY(row_text(row, "base"));
    if (!base) return std::unexpected(core::storage_error());
    TAVORO_TRY(check_claim_doc_key(*doc));
    claims.back().documents.push_back(ClaimDoc{*doc, *base});
  }
  return claims;
}

struct ClaimEntry {
  std::string id;
  std::optional<std::string> reverses_id;
};

// Entries whose source is 'conflict' are left out, so they do not make later claims dependent on
// this one.
core::Result<std::vector<ClaimEntry>> claim_entries(BooksContext& ctx, std::string_view id) {
  const std::vector<RowMap> rows = TAVORO_TRY(query_all_rows(
      ctx.connection, "SELECT id,reverses_id FROM entries WHERE claim_id=? AND source<>'conflict'",
      {std::string(id)}));
  std::vector<ClaimEntry> entries;
  for (const RowMap& row : rows) {
    const std::string_view entry_id = TAVORO_TRY(row_str(row, "id"));
    ClaimEntry entry;
    entry.id = std::string(entry_id);
    entry.reverses_id = TAVORO_TRY(row_text(row, "reverses_id"));
    entries.push_back(std::move(entry));
  }
  return entries;
}

core::Result<std::int64_t> confirmed_lock_day(BooksContext& ctx) {
  const std::optional<std::string> stored = TAVORO_TRY(get_meta_value(ctx, kSyncLockedKey));
  // Without a stored lock the day is 0. Day numbers start at 1, so no dated claim can fall on or
  // before it.
  if (!stored) return 0;
  std::int64_t day = 0;
  const char* end = stored->data() + stored->size();
  const auto [last, error] = std::from_chars(stored->data(), end, day);
  // The whole text must be a number. "738931" is read as that day, but an empty text or "738931x"
  // marks the database as invalid instead of being taken as a lower lock or none.
  if (stored->empty() || error != std::errc() || last != end) {
    return std::unexpected(core::invalid_database());
  }
  return day;
}

core::Json detail_of_loss(const std::vector<std::string>& undone, const RuledClaim& claim) {
  core::Json docs = core::Json::array();
  for (const ClaimDoc& doc : claim.documents) docs.push_back(doc.doc);
  core::Json detail = core::Json::object();
  detail["undone"] = undone;
  detail["docs"] = std::move(docs);
  return detail;
}

}  // namespace

std::string_view claim_loss_reason_word(ClaimLossReason reason) {
  switch (reason) {
    case ClaimLossReason::Stale:
      return "stale";
    case ClaimLossReason::Locked:
      return "locked";
    case ClaimLossReason::Dependent:
      return "dependent";
  }
  // Reached only by a value outside the enumeration. The words are stored with the losses and
  // conflicts, so renaming one would split old rows from new ones.
  return "stale";
}

core::Json sync_ruling_json(const SyncRuling& ruling) {
  core::Json reply = core::Json::object();
  reply["kept"] = ruling.kept;
  reply["lost"] = ruling.lost;
  return reply;
}

// This must run inside a write of the caller, because a failure halfway relies on that write being
// rolled back. The context takes on the claim's transaction number and its id before the undoing
// starts, and both are put back at the end.
core::Status record_claim_loss(BooksContext& ctx, const RuledClaim& claim, ClaimLossReason reason,
                               std::string_view doc, std::string_view winner,
                               const ClaimUndo& undo) {
  const std::int64_t saved_txn = TAVORO_TRY(context_txn(ctx.connection));
  LossScope scope(ctx, saved_txn);
  TAVORO_TRY(sql_execute(ctx.connection, "UPDATE tavoro_sync_context SET txn=? WHERE singleton=1",
                         {claim.txn}));
  ctx.adopted_claim_id = claim.id;
  std::vector<std::string> undone;
  // The undoing runs in a nested write and collects the ids of what it undid in a variable outside
  // it, since the conflict record further down lists them.
  TAVORO_TRY(write_transaction(ctx, [&](BooksContext& books) -> Status {
    undone = TAVORO_TRY(undo.undo(books, claim.id));
    return {};
  }));
  // The claim stays adopted to the end of the loss, so nothing derived below can
  // open a claim of its own in the ruling's write.

  const std::string now = TAVORO_TRY(clock_now_text(ctx));
  TAVORO_TRY(sql_execute(
      ctx.connection, "INSERT INTO claim_losses(claim_id,winner,reason,created_at) VALUES(?,?,?,?)",
      {claim.id, std::string(winner), std::string(claim_loss_reason_word(reason)), now}));
  TAVORO_TRY(undo.settle(ctx, claim.id));
  const std::string detail = TAVORO_TRY(compact_json_text(detail_of_loss(undone, claim)));
  // The lost claim's id is also the id of the conflict, and a row already there is kept. An empty
  // winner, as for a claim lost to the lock, is stored as null here.
  TAVORO_TRY(sql_execute(
      ctx.connection,
      "INSERT OR IGNORE INTO sync_conflicts(id,at,kind,doc,action,winner,"
      "detail_json) VALUES(?,?,?,?,?,?,?)",
      {claim.id, now, std::string(claim_loss_reason_word(reason)), std::string(doc), claim.action,
       winner.empty() ? SqlValue() : SqlValue(std::string(winner)), detail}));
  std::vector<std::string> keys;
  keys.reserve(claim.documents.size());
  for (const ClaimDoc& claimed : claim.documents) keys.push_back(claimed.doc);
  TAVORO_TRY(refresh_claimed_documents(ctx, keys));
  // Called openly, although the destructor would do it too, because the destructor drops the
  // error. If the number could not be put back, the write must fail.
  return scope.restore_txn();
}

// The claims are ruled one after another against a picture of the space that moves along. A kept
// claim becomes the head of its documents, and a lost one does not. If A loses on a bill and B is
// based on A, the head is still the older one, so B is found stale as well.
core::Result<SyncRuling> rule_pending_claims(BooksContext& ctx, const ClaimUndo& undo) {
  const std::optional<SyncState> state = TAVORO_TRY(read_sync_state(ctx));
  if (!state) return std::unexpected(core::invalid_input("Sharing is off"));
  std::int64_t lock = TAVORO_TRY(confirmed_lock_day(ctx));
  const std::vector<RuledClaim> claims = TAVORO_TRY(read_pending_claims(ctx));
  std::optional<std::string> sync_key;

  // lost_entries maps an entry to the claim it was lost with. heads maps a derived document key to
  // the claim kept on it in this run, and takes precedence over sync_heads, which is not changed
  // here.
  std::map<std::string, std::string, std::less<>> lost_entries;
  std::map<std::string, std::string, std::less<>> heads;
  SyncRuling ruling;
  for (const RuledClaim& claim : claims) {
    const std::vector<ClaimEntry> entries = TAVORO_TRY(claim_entries(ctx, claim.id));
    std::optional<ClaimLossReason> reason;
    std::string doc;
    std::string winner;

    // A claim that reverses a lost entry has nothing left to reverse, so it goes too, and the
    // winner over the first claim is not looked up: the claim that lost is named as the winner.
    for (const ClaimEntry& entry : entries) {
      if (!entry.reverses_id) continue;
      if (const auto found = lost_entries.find(*entry.reverses_id); found != lost_entries.end()) {
        reason = ClaimLossReason::Dependent;
        doc = std::string(kEntryKind) + *entry.reverses_id;
        winner = found->second;
      }
    }
    for (const ClaimDoc& claimed : claim.documents) {
      if (!claimed.doc.starts_with(kEntryKind)) continue;
      const auto found = lost_entries.find(claimed.doc.substr(kEntryKind.size()));
      if (found == lost_entries.end()) continue;
      reason = ClaimLossReason::Dependent;
      doc = claimed.doc;
      winner = found->second;
    }

    std::vector<std::string> claim_keys;
    if (!reason) {
      for (const ClaimDoc& claimed : claim.documents) {
        // The sharing key is read when the first document needs it and kept for the rest, so
        // claims without documents are ruled without it.
        if (!sync_key) {
          sync_key = TAVORO_TRY(read_sync_key(ctx));
          if (!sync_key) return std::unexpected(core::invalid_input("Sharing is off"));
        }
        std::string key = sync_head_key(*sync_key, claimed.doc);
        std::string head;
        if (const auto taken = heads.find(key); taken != heads.end()) {
          head = taken->second;
        } else {
          const SqlValue stored = TAVORO_TRY(
              query_scalar(ctx.connection, "SELECT head FROM sync_heads WHERE key=?", {key}));
          if (const auto* text = std::get_if<std::string>(&stored)) head = *text;
        }
        // A missing head counts as empty, so a first claim with an empty base fits. With claim-x
        // as head and claim-h as base, the claim is stale and claim-x is the winner.
        if (claimed.base != head) {
          reason = ClaimLossReason::Stale;
          doc = claimed.doc;
          winner = head;
          break;
        }
        // The keys are gathered and not yet entered as heads, because a later document or the lock
        // may still make this claim lose.
        claim_keys.push_back(std::move(key));
      }
    }

    std::optional<std::int64_t> earliest_day;
    if (claim.earliest) earliest_day = TAVORO_TRY(claim_day_number(*claim.earliest));
    // The lock day itself is closed: with a lock on day 738931 a claim dated 738931 loses and one
    // dated 738932 stays. Lock claims and claims without a date are exempt.
    if (!reason && claim.action != kLockDocument && earliest_day && *earliest_day <= lock) {
      reason = ClaimLossReason::Locked;
      doc = claim.documents.empty() ? std::string(kLockDocument) : claim.documents.front().doc;
    }

    if (!reason) {
      ++ruling.kept;
      for (std::string& key : claim_keys) heads.insert_or_assign(std::move(key), claim.id);
      // A kept lock counts for the claims after it in this run. The stored lock day is left alone
      // until the space accepts the claim.
      if (claim.action == kLockDocument) lock = earliest_day.value_or(0);
      continue;
    }
    TAVORO_TRY(write_transaction(ctx, [&](BooksContext& books) -> Status {
      TAVORO_TRY(core::check_identifier(claim.id));
      return record_claim_loss(books, claim, *reason, doc, winner, undo);
    }));
    ++ruling.lost;
    // Done after the write has succeeded, so claims later in the order see these entries as lost.
    // The list was read before the undoing, so it holds the claim's own entries and none that the
    // undoing added.
    for (const ClaimEntry& entry : entries) lost_entries.insert_or_assign(entry.id, claim.id);
  }
  return ruling;
}

}  // namespace tavoro::db
