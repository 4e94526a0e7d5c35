// Write transactions over the savepoint tavoro_write, the claim row of each
// outermost write, the domain states' write hooks, and the per-connection sync
// context created at open.
#include "db/base/write_transaction.hpp"

#include <sqlite3.h>

#include <limits>
#include <utility>
#include <variant>
#include <vector>

#include "core/result.hpp"
#include "db/base/book_open.hpp"
#include "db/base/store.hpp"
#include "db/base/sync/capture.hpp"
#include "db/base/sync/claims.hpp"
#include "db/base/sync/hlc.hpp"
#include "db/base/sync/sync_clock.hpp"
#include "db/base/sync/sync_state.hpp"

namespace tavoro::db {
namespace {

// The outermost write takes the write lock as it begins: a deferred transaction
// that reads first fails at once, without waiting out the busy timeout, when
// another connection wrote in between, and whatever it checked before the lock
// was held may no longer be true when it writes.
constexpr std::string_view kBeginWrite = "BEGIN IMMEDIATE";
constexpr std::string_view kCommitWrite = "COMMIT";
constexpr std::string_view kRollbackWrite = "ROLLBACK";
constexpr std::string_view kSavepoint = "SAVEPOINT tavoro_write";
constexpr std::string_view kRelease = "RELEASE tavoro_write";
constexpr std::string_view kUndoLevel = "ROLLBACK TO tavoro_write; RELEASE tavoro_write";
constexpr std::string_view kPassCommittedTxn =
    "UPDATE tavoro_sync_context SET txn=(SELECT MAX(txn)+1 FROM sync_outbox) "
    "WHERE singleton=1 AND txn<=(SELECT MAX(txn) FROM sync_outbox)";
constexpr std::string_view kQueryOnlyOff = "PRAGMA query_only=OFF";
constexpr std::string_view kQueryOnlyOn = "PRAGMA query_only=ON";

constexpr std::string_view kCreateSyncContext =
    "CREATE TEMP TABLE tavoro_sync_context(singleton INTEGER PRIMARY KEY CHECK(singleton=1), "
    "enabled INTEGER NOT NULL, txn INTEGER NOT NULL, wall INTEGER NOT NULL, ms INTEGER NOT NULL, "
    "counter INTEGER NOT NULL, node TEXT NOT NULL); "
    "INSERT INTO tavoro_sync_context VALUES(1,0,1,0,0,0,'aaaaaaaa');";

// Opens or releases a level. Every write runs both, so they come from the
// statement cache instead of being parsed again each time.
Status run_level_statement(Connection& connection, std::string_view sql) {
  TAVORO_TRY(sql_execute(connection, sql));
  return {};
}

// Undoes the innermost level. The level's own failure is returned, unless the
// undo fails too: then the book may hold more than the level did, and that
// failure is the one to report.
Status undo_level(Connection& connection, Status failure) {
  if (auto undone = sql_execute_batch(connection, kUndoLevel); !undone) return undone;
  return failure;
}

Result<std::int64_t> integer_value(Connection& connection, std::string_view sql) {
  const SqlValue value = TAVORO_TRY(query_scalar(connection, sql));
  const auto* number = std::get_if<std::int64_t>(&value);
  if (number == nullptr) return std::unexpected(core::storage_error());
  return *number;
}

Status record_claim(BooksContext& ctx) {
  if (!ctx.pending_claim) return {};
  const PendingClaim claim = std::move(*std::exchange(ctx.pending_claim, std::nullopt));
  if (claim.documents.empty() && claim.entry_ids.empty() && !claim.earliest) return {};

  const std::optional<SyncState> state = TAVORO_TRY(read_sync_state(ctx));
  SqlValue txn;
  if (state) {
    txn = TAVORO_TRY(
        integer_value(ctx.connection, "SELECT txn FROM tavoro_sync_context WHERE singleton=1"));
  }
  const std::string created_at = TAVORO_TRY(clock_now_text(ctx));
  TAVORO_TRY(sql_execute(ctx.connection,
                         "INSERT INTO doc_claims(id,node,action,earliest,effect_json,created_at,"
                         "txn,standing) VALUES(?,?,?,?,?,?,?,?)",
                         {claim.id, state ? state->node : std::string(), claim.action,
                          sql_optional_text(claim.earliest), claim.effect_json, created_at, txn,
                          std::string(state ? "pending" : "won")}));
  std::vector<std::string> keys;
  keys.reserve(claim.documents.size());
  for (const ClaimDoc& doc : claim.documents) {
    TAVORO_TRY(sql_execute(ctx.connection,
                           "INSERT INTO claim_docs(claim_id,doc,base) VALUES(?,?,?)",
                           {claim.id, doc.doc, doc.base}));
    keys.push_back(doc.doc);
  }
  return refresh_claimed_documents(ctx, keys);
}

// Ends the transaction prepare_outermost opened: committed when the write
// succeeded, else rolled back. A failed commit is rolled back and reported.
Status finish_outermost(Connection& connection, Status result) {
  if (result) {
    result = run_level_statement(connection, kCommitWrite);
    if (result) return {};
  }
  if (sqlite3_get_autocommit(connection.handle()) != 0) return result;
  if (auto undone = sql_execute_batch(connection, kRollbackWrite); !undone) return undone;
  return result;
}

// Opens the transaction of an outermost write, the write lock held. Waiting for
// another writer is bounded by the connection's busy timeout. Every attempt
// takes its transaction number first, whether or not it then commits; once the
// lock is held the number is lifted past any another connection committed to
// the outbox since this one opened, so two processes writing one book never
// share one. A connection that is already inside a transaction (a caller's own)
// keeps it, and the write's level is a savepoint in it.
Result<bool> prepare_outermost(BooksContext& ctx) {
  TAVORO_TRY(allow_writes(ctx));
  TAVORO_TRY(install_sync_triggers_once(ctx));
  const std::int64_t now_ms = TAVORO_TRY(clock_now_ms(ctx));
  TAVORO_TRY(begin_sync_txn(ctx.connection, now_ms));
  const bool owns_transaction = sqlite3_get_autocommit(ctx.connection.handle()) != 0;
  if (owns_transaction) TAVORO_TRY(run_level_statement(ctx.connection, kBeginWrite));
  if (Status lifted = run_level_statement(ctx.connection, kPassCommittedTxn); !lifted) {
    if (owns_transaction) lifted = finish_outermost(ctx.connection, std::move(lifted));
    return std::unexpected(std::move(lifted).error());
  }
  ctx.pending_claim.reset();
  for (std::size_t i = 0; i < ctx.domain_states.size(); ++i) {
    if (DomainStateHooks* hooks = ctx.domain_states.hooks_at(i)) hooks->outermost_write_begun(ctx);
  }
  return owns_transaction;
}

// The marks the domain states gave a level as it opened. A state created inside
// the level has no mark and nothing of it is cut back.
struct LevelMark {
  DomainStateHooks* hooks;
  std::size_t mark;
};

std::vector<LevelMark> mark_level(const BooksContext& ctx) {
  std::vector<LevelMark> marks;
  for (std::size_t i = 0; i < ctx.domain_states.size(); ++i) {
    if (DomainStateHooks* hooks = ctx.domain_states.hooks_at(i)) {
      marks.push_back({hooks, hooks->write_level_begun()});
    }
  }
  return marks;
}

void end_outermost(BooksContext& ctx, bool rolled_back) {
  for (std::size_t i = 0; i < ctx.domain_states.size(); ++i) {
    if (DomainStateHooks* hooks = ctx.domain_states.hooks_at(i)) {
      hooks->outermost_write_ended(ctx, rolled_back);
    }
  }
}

// A level that owns the transaction opens no savepoint: its failure rolls the
// whole transaction back. An open savepoint would keep every page the write
// touches in SQLite's in-memory sub-journal, which each nested level's release
// walks from its start, so a write of many documents (an import) would slow
// with every document it adds.
Status run_level(BooksContext& ctx, const WriteBody& body, bool outermost, bool owns_transaction) {
  if (owns_transaction) {
    Status result = body(ctx);
    if (result) result = record_claim(ctx);
    return result;
  }
  // A savepoint that did not open must not be rolled back: the name would
  // address the enclosing level's savepoint.
  TAVORO_TRY(run_level_statement(ctx.connection, kSavepoint));
  Status result = body(ctx);
  if (result && outermost) result = record_claim(ctx);
  if (!result) return undo_level(ctx.connection, std::move(result));
  if (auto released = run_level_statement(ctx.connection, kRelease); !released) {
    return undo_level(ctx.connection, std::move(released));
  }
  return {};
}

Status fill_sync_context(Connection& connection, std::int64_t now_ms) {
  TAVORO_TRY(register_tick_functions(connection));
  TAVORO_TRY(sql_execute_batch(connection, kCreateSyncContext));
  const std::int64_t txn =
      TAVORO_TRY(integer_value(connection, "SELECT COALESCE(MAX(txn),0)+1 FROM sync_outbox"));
  TAVORO_TRY(
      sql_execute(connection, "UPDATE tavoro_sync_context SET txn=? WHERE singleton=1", {txn}));
  const SqlValue stored =
      TAVORO_TRY(query_scalar(connection, "SELECT value FROM meta WHERE key='sync.state'"));
  const auto* text = std::get_if<std::string>(&stored);
  // A damaged state leaves capture off but still opens the book, so the user can
  // read it and restore a backup; a write that records a claim reads the state
  // again and is refused there, naming the damaged settings.
  const Result<SyncState> state =
      text ? parse_sync_state(*text) : Result<SyncState>(std::unexpected(core::storage_error()));
  if (state) {
    TAVORO_TRY(enable_sync_clock(connection, *state, now_ms));
  } else if (text == nullptr) {
    TAVORO_TRY(raise_clock_floor_from_extension_stamps(connection));
  }
  return sync_trigger_sql(connection);
}

}  // namespace

Status allow_writes(BooksContext& ctx) {
  if (!ctx.integrity_check_pending) return {};
  TAVORO_TRY(check_database_integrity(ctx.connection));
  return accept_integrity_check(ctx);
}

Status accept_integrity_check(BooksContext& ctx) {
  if (!ctx.integrity_check_pending) return {};
  ctx.integrity_check_pending = false;
  if (!ctx.sync_triggers_pending) return sql_execute_batch(ctx.connection, kQueryOnlyOff);
  return {};
}

Status install_sync_triggers_once(BooksContext& ctx) {
  if (!ctx.sync_triggers_pending) return {};
  TAVORO_TRY(sql_execute_batch(ctx.connection, kQueryOnlyOff));
  if (auto opened = run_level_statement(ctx.connection, kSavepoint); !opened) {
    (void)sql_execute_batch(ctx.connection, kQueryOnlyOn);
    return opened;
  }
  Status installed = sync_trigger_sql(ctx.connection);
  if (installed) installed = run_level_statement(ctx.connection, kRelease);
  if (!installed) {
    Status failure = undo_level(ctx.connection, std::move(installed));
    if (auto query_only = sql_execute_batch(ctx.connection, kQueryOnlyOn); !query_only) {
      failure = std::move(query_only);
    }
    return failure;
  }
  ctx.sync_triggers_pending = false;
  return {};
}

Status begin_sync_txn(Connection& connection, std::int64_t wall_ms) {
  if (wall_ms < 0 || static_cast<std::uint64_t>(wall_ms) > kMaxHlcMs) {
    return std::unexpected(core::invalid_input("Invalid clock time"));
  }
  // Changes made outside a write, or in the transaction's earlier part, ticked
  // the connection's clock only.
  keep_ticked_clock(connection);
  TAVORO_TRY(sql_execute(
      connection, "UPDATE tavoro_sync_context SET wall=?, txn=txn+1 WHERE singleton=1", {wall_ms}));
  return {};
}

Status init_sync_context(Connection& connection, std::int64_t now_ms) {
  TAVORO_TRY(run_level_statement(connection, kSavepoint));
  if (auto filled = fill_sync_context(connection, now_ms); !filled) {
    return undo_level(connection, std::move(filled));
  }
  if (auto released = run_level_statement(connection, kRelease); !released) {
    return undo_level(connection, std::move(released));
  }
  return {};
}

Status write_transaction(BooksContext& ctx, const WriteBody& body) {
  const bool outermost = ctx.write_depth == 0;
  bool owns_transaction = false;
  if (outermost) {
    owns_transaction = TAVORO_TRY(prepare_outermost(ctx));
  } else if (ctx.write_depth == std::numeric_limits<std::uint32_t>::max()) {
    return std::unexpected(core::storage_error());
  }
  const std::uint32_t depth_at_entry = ctx.write_depth;
  const std::vector<LevelMark> marks = mark_level(ctx);
  ++ctx.write_depth;
  Status result = run_level(ctx, body, outermost, owns_transaction);
  if (owns_transaction) result = finish_outermost(ctx.connection, std::move(result));
  ctx.write_depth = depth_at_entry;
  if (!result) {
    for (const LevelMark& level : marks) level.hooks->write_level_undone(level.mark);
  }
  if (outermost) {
    // The write's ticks stand or go back with its changes. An inner level's
    // stay taken: the write's later stamps still follow them, with a gap.
    if (result) {
      keep_ticked_clock(ctx.connection);
    } else {
      forget_ticked_clock(ctx.connection);
    }
    ctx.pending_claim.reset();
    end_outermost(ctx, !result.has_value());
  }
  return result;
}

}  // namespace tavoro::db
