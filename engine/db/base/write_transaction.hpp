// Every change to a book runs inside write_transaction: one transaction holding
// the write lock, one savepoint per nesting level, so a failed inner level undoes only itself. The
// outermost level stamps the sync context and records the write's sync claim. The domain states'
// write hooks (db/base/domain_states.hpp) run as levels open and roll back and as the outermost
// write opens and ends. Also the per-connection sync context and the one-time work a host may defer
// to the first write.
#pragma once

#include <cstdint>
#include <functional>
#include <string_view>

#include "core/error.hpp"
#include "core/result.hpp"
#include "db/base/books_context.hpp"

namespace tavoro::db {

using WriteBody = std::function<Status(BooksContext&)>;

// Runs the body inside a savepoint; its error is returned unchanged after the
// rollback (only a failed rollback replaces it). The outermost level begins
// IMMEDIATE, so the body runs with the book's write lock held and what it checks
// stays true until it commits; another writer is waited for up to the busy
// timeout, and after that the write fails with STORAGE_ERROR and changes nothing.
Status write_transaction(BooksContext& ctx, const WriteBody& body);

// The same for a step that hands back what it wrote: its checks and rows in one
// write transaction, the step's record returned once it commits.
template <class Record, class Step>
core::Result<Record> write_transaction_returning(BooksContext& ctx, Step step) {
  Record done{};
  TAVORO_TRY(write_transaction(ctx, [&](BooksContext& inner) -> Status {
    done = TAVORO_TRY(step(inner));
    return {};
  }));
  return done;
}

// Runs the deferred integrity check; once nothing is deferred any more the
// connection leaves query-only mode.
Status allow_writes(BooksContext& ctx);

// The deferred integrity check passed on another connection to the same file
// while this one could not write (a host proves a large book beside its first
// reads): as allow_writes, without checking again.
Status accept_integrity_check(BooksContext& ctx);

// Installs the sync capture triggers when their installation was deferred.
Status install_sync_triggers_once(BooksContext& ctx);

// Stamps the wall clock of the write and takes the next transaction number; a
// time above 999,999,999,999,999 ms is
// INVALID_INPUT "Invalid clock time".
Status begin_sync_txn(Connection& connection, std::int64_t wall_ms);

// Creates the connection's sync context (temporary table tavoro_sync_context):
// transaction number after the outbox's last, capture on with the clock restored
// when the book holds a sync state, else the clock lifted above stored extension
// stamps; then the capture triggers. All or nothing.
Status init_sync_context(Connection& connection, std::int64_t now_ms);

}  // namespace tavoro::db
