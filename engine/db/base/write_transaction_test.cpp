/*
 * Runs write_transaction and init_sync_context against SQLite books and reads the outcome back
 * from the tables. Rows in meta show which levels were kept, tavoro_sync_context shows the
 * transaction number and the clock, and doc_claims with claim_docs shows what a write claimed. The
 * WriteTest cases start from a fixture whose sync context already exists. The SyncContextTest
 * cases get a prepared connection without one, because the rows that init_sync_context restores
 * from must be stored before it runs.
 */
#include "db/base/write_transaction.hpp"

#include <gtest/gtest.h>

#include <limits>
#include <string>

#include "core/damaged_record.hpp"
#include "core/result.hpp"
#include "db/base/store.hpp"
#include "db/base/sync/hlc.hpp"
#include "db/base/sync/sync_clock.hpp"
#include "db/base/sync/sync_state.hpp"
#include "db/base/testing/books_fixture.hpp"

namespace tavoro::db {
namespace {

using WriteTest = test_support::BooksTest;

// Its message differs from the engine's own errors used here, so comparing with it proves that a
// body's error came through the rollback unchanged.
const core::EngineError kOwnError = core::invalid_input("The body refuses");
// A state that parse_sync_state accepts. Its node, ab12cd34, is the value expected later in the
// claim row and in the sync context.
const char* kSyncStateText =
    R"({"v":1,"spaceId":"space-1","businessId":"duka2024","node":"ab12cd34","series":"A","cursor":0})";

// Given only an id, the claim has no document, entry or earliest date, and record_claim drops such
// a claim without writing a row.
PendingClaim claim(std::string id, std::vector<ClaimDoc> documents = {},
                   std::vector<std::string> entry_ids = {},
                   std::optional<std::string> earliest = std::nullopt) {
  PendingClaim pending;
  pending.id = std::move(id);
  pending.documents = std::move(documents);
  pending.entry_ids = std::move(entry_ids);
  pending.earliest = std::move(earliest);
  return pending;
}

// Leaves a marker row: whether the key is still in meta afterwards tells whether the level that
// wrote it was kept.
Status put_meta(BooksContext& ctx, const std::string& key) {
  TAVORO_TRY(sql_execute(ctx.connection, "INSERT INTO meta(key,value) VALUES(?,'v')", {key}));
  return {};
}

// Writes before it fails, so the rollback has something to undo. The key is captured by value
// because the returned function outlives this call's parameter.
WriteBody failing_after(std::string key) {
  return [key](BooksContext& ctx) -> Status {
    TAVORO_TRY(put_meta(ctx, key));
    return std::unexpected(kOwnError);
  };
}

// Reads the connection's own temporary table, so inside a body it sees the number the running
// write has taken. The table's CHECK allows a single row, hence no WHERE, and the column is
// spliced in because SQL cannot bind a name.
std::int64_t context_value(Connection& db, const std::string& column) {
  return test_support::query_int(db, "SELECT " + column + " FROM tavoro_sync_context");
}

TEST_F(WriteTest, AFailedInnerLevelIsUndoneAlone) {
  const Status result = write_transaction(*ctx, [](BooksContext& c) -> Status {
    TAVORO_TRY(put_meta(c, "outer.before"));
    // The outer body checks this error but does not return it, so the outer level goes on and
    // commits. Only the inner savepoint is rolled back.
    EXPECT_EQ(write_transaction(c, failing_after("inner")), std::unexpected(kOwnError));
    // The depth goes from 1 to 2 and must come back to 1 on failure too. A depth left too high
    // would make the next outermost write look nested.
    EXPECT_EQ(c.write_depth, 1u);
    return put_meta(c, "outer.after");
  });
  ASSERT_TRUE(result);
  EXPECT_EQ(ctx->write_depth, 0u);
  EXPECT_EQ(count("SELECT count(*) FROM meta WHERE key IN ('outer.before','outer.after')"), 2);
  EXPECT_EQ(count("SELECT count(*) FROM meta WHERE key='inner'"), 0);
}

TEST_F(WriteTest, AFailedOuterLevelUndoesEveryLevelAndReturnsTheBodysError) {
  const Status result = write_transaction(*ctx, [](BooksContext& c) -> Status {
    TAVORO_TRY(put_meta(c, "outer"));
    // This level succeeds and releases its savepoint, yet its row still belongs to the enclosing
    // transaction and goes when that one rolls back.
    TAVORO_TRY(write_transaction(c, [](BooksContext& inner) { return put_meta(inner, "inner"); }));
    return std::unexpected(kOwnError);
  });
  EXPECT_EQ(result, std::unexpected(kOwnError));
  EXPECT_EQ(count("SELECT count(*) FROM meta"), 0);
  EXPECT_EQ(ctx->write_depth, 0u);
}

// The number is taken before BEGIN IMMEDIATE, so rolling the write back does not return it. With a
// start of 1, the failed write sees 2 and the next one sees 3.
TEST_F(WriteTest, EveryOutermostAttemptTakesTheNextTransactionNumber) {
  const std::int64_t start = context_value(db(), "txn");
  std::int64_t seen_first = 0;
  std::int64_t seen_second = 0;
  EXPECT_FALSE(write_transaction(*ctx, [&](BooksContext& c) -> Status {
    seen_first = context_value(c.connection, "txn");
    return std::unexpected(kOwnError);
  }));
  // Moving the clock between the writes shows that each outermost write stamps its own time: this
  // instant is 1,709,285,401,250 ms, the value expected in wall below.
  host->now = "2024-03-01T09:30:01.250Z";
  ASSERT_TRUE(write_transaction(*ctx, [&](BooksContext& c) -> Status {
    seen_second = context_value(c.connection, "txn");
    // A nested level shares the outermost write's number.
    return write_transaction(c, [&](BooksContext& inner) -> Status {
      EXPECT_EQ(context_value(inner.connection, "txn"), seen_second);
      return {};
    });
  }));
  EXPECT_EQ(seen_first, start + 1);
  EXPECT_EQ(seen_second, start + 2);
  EXPECT_EQ(context_value(db(), "wall"), 1'709'285'401'250);
}

// Inserting through the same connection is enough to play the other writer, since the lift looks
// only at the largest txn in sync_outbox.
TEST_F(WriteTest, ATransactionNumberPassesWhatAnotherWriterCommitted) {
  const std::int64_t start = context_value(db(), "txn");
  // Another process writing the same book committed its transaction start + 10.
  ASSERT_TRUE(sql_execute(db(),
                          "INSERT INTO sync_outbox(txn,hlc,tbl,pk,op) VALUES(?,?,'meta','[]','i')",
                          {start + 10, std::string("000000000000005.000000.ab12cd34")}));
  std::int64_t seen = 0;
  ASSERT_TRUE(write_transaction(*ctx, [&](BooksContext& c) -> Status {
    seen = context_value(c.connection, "txn");
    return {};
  }));
  // The write first takes start + 1. That is not above the outbox's start + 10, so the number is
  // lifted to one past it.
  EXPECT_EQ(seen, start + 11);
  ASSERT_TRUE(write_transaction(*ctx, [&](BooksContext& c) -> Status {
    seen = context_value(c.connection, "txn");
    return {};
  }));
  // The plain increment gives start + 12, already past start + 10, so the lifting UPDATE matches
  // no row.
  EXPECT_EQ(seen, start + 12);
}

// The clock is read before the number is taken, the transaction opened or the depth raised, so a
// failure there has nothing to undo and all three stay as they were.
TEST_F(WriteTest, AnUnreadableClockStopsTheWriteBeforeAnythingOpens) {
  const std::int64_t txn = context_value(db(), "txn");
  host->now = "yesterday";
  bool ran = false;
  EXPECT_EQ(write_transaction(*ctx,
                              [&ran](BooksContext&) -> Status {
                                ran = true;
                                return {};
                              }),
            std::unexpected(core::invalid_input("Invalid clock time")));
  EXPECT_FALSE(ran);
  EXPECT_EQ(context_value(db(), "txn"), txn);
  EXPECT_EQ(ctx->write_depth, 0u);
}

TEST_F(WriteTest, TransactionClockAndDepthLimits) {
  // The largest time accepted, fifteen digits. One millisecond more is refused before the context
  // row is touched.
  EXPECT_TRUE(begin_sync_txn(db(), 999'999'999'999'999));
  EXPECT_EQ(begin_sync_txn(db(), 1'000'000'000'000'000),
            std::unexpected(core::invalid_input("Invalid clock time")));
  // Any depth but 0 takes the nested branch, which refuses at the maximum. Incrementing it would
  // wrap to 0, and a deeper level would then pass for an outermost write.
  ctx->write_depth = std::numeric_limits<std::uint32_t>::max();
  EXPECT_EQ(write_transaction(*ctx, [](BooksContext&) -> Status { return {}; }).error().code,
            "STORAGE_ERROR");
}

TEST_F(WriteTest, ClaimRowsOnlyForWritesThatClaimed) {
  ASSERT_TRUE(write_transaction(*ctx, [](BooksContext& c) -> Status {
    c.pending_claim = claim("claim-empty");
    return {};
  }));
  EXPECT_EQ(count("SELECT count(*) FROM doc_claims"), 0);

  ASSERT_TRUE(write_transaction(*ctx, [](BooksContext& c) -> Status {
    // Listed with invoice:2 first, so the query ordered by rowid below can show that documents are
    // stored in the order given, not sorted.
    c.pending_claim = claim("claim-1", {{"invoice:2", "v2"}, {"invoice:1", "v1"}});
    c.pending_claim->action = "issue";
    c.pending_claim->effect_json = R"({"undo":"void"})";
    // What a failed nested level adds stays in the outermost write's claim.
    EXPECT_FALSE(write_transaction(c, [](BooksContext& inner) -> Status {
      // The pending claim lives in the context, not in the database, so rolling back the savepoint
      // does not remove this document.
      inner.pending_claim->documents.push_back({"payment:9", "v9"});
      return std::unexpected(kOwnError);
    }));
    return {};
  }));
  EXPECT_FALSE(ctx->pending_claim);
  const auto claim_row = query_first_row(db(), "SELECT * FROM doc_claims WHERE id='claim-1'");
  // Two checks: the first that the query ran, the second that it found a row.
  ASSERT_TRUE(claim_row && *claim_row);
  const RowMap& row = **claim_row;
  // Without a sync state there is nothing to wait for: the claim stands as won at once, with an
  // empty node and a NULL txn.
  EXPECT_EQ(row.at("standing"), SqlValue{std::string("won")});
  EXPECT_EQ(row.at("node"), SqlValue{std::string()});
  EXPECT_EQ(row.at("txn"), SqlValue{});
  EXPECT_EQ(row.at("action"), SqlValue{std::string("issue")});
  EXPECT_EQ(row.at("earliest"), SqlValue{});
  EXPECT_EQ(row.at("effect_json"), SqlValue{std::string(R"({"undo":"void"})")});
  EXPECT_EQ(row.at("created_at"), SqlValue{std::string(test_support::kFixedNow)});
  const auto docs = query_all_rows(db(), "SELECT doc, base FROM claim_docs ORDER BY rowid");
  ASSERT_TRUE(docs);
  ASSERT_EQ(docs->size(), 3u);
  EXPECT_EQ((*docs)[0].at("doc"), SqlValue{std::string("invoice:2")});
  EXPECT_EQ((*docs)[2].at("base"), SqlValue{std::string("v9")});

  // Posted entries or an earliest date alone are worth a claim too.
  ASSERT_TRUE(write_transaction(*ctx, [](BooksContext& c) -> Status {
    // The date alone keeps record_claim from dropping the claim, though it names no document and
    // no entry.
    c.pending_claim = claim("claim-2", {}, {}, "2024-02-29");
    return {};
  }));
  EXPECT_EQ(count("SELECT count(*) FROM doc_claims WHERE id='claim-2'"), 1);
}

// The state is stored after the connection's sync context was made. record_claim reads it from the
// book itself, so the claim is pending although init_sync_context does not run again.
TEST_F(WriteTest, WithSyncOnTheClaimWaitsForTheSpacesRuling) {
  ASSERT_TRUE(
      sql_execute(db(), "INSERT INTO meta VALUES('sync.state',?)", {std::string(kSyncStateText)}));
  std::int64_t txn = 0;
  ASSERT_TRUE(write_transaction(*ctx, [&txn](BooksContext& c) -> Status {
    txn = context_value(c.connection, "txn");
    c.pending_claim = claim("claim-s", {}, {"je-1"});
    return {};
  }));
  const auto row = query_first_row(db(), "SELECT node, txn, standing FROM doc_claims");
  ASSERT_TRUE(row && *row);
  EXPECT_EQ((*row)->at("standing"), SqlValue{std::string("pending")});
  EXPECT_EQ((*row)->at("node"), SqlValue{std::string("ab12cd34")});
  // record_claim reads the number inside the same transaction as the body, so the row carries the
  // one the body saw.
  EXPECT_EQ((*row)->at("txn"), SqlValue{txn});

  // A cut-off JSON text makes the state unreadable. The claim is recorded after the body has
  // succeeded, so the failure arises there and still has to take the body's row with it.
  ASSERT_TRUE(sql_execute(db(), "UPDATE meta SET value='{' WHERE key='sync.state'"));
  EXPECT_EQ(write_transaction(*ctx,
                              [](BooksContext& c) -> Status {
                                TAVORO_TRY(put_meta(c, "lost"));
                                c.pending_claim = claim("claim-t", {}, {"je"});
                                return {};
                              }),
            std::unexpected(core::damaged_record(kSyncStateRecordName)));
  EXPECT_EQ(count("SELECT count(*) FROM meta WHERE key='lost'"), 0);
}

// Sets up by hand what a deferring host leaves behind. With both flags set, the passed integrity
// check leaves query-only mode on, and installing the triggers is what turns it off.
TEST_F(WriteTest, DeferredOneTimeWorkRunsAtTheFirstWrite) {
  ASSERT_TRUE(sql_execute_batch(db(), "PRAGMA query_only=ON"));
  ctx->integrity_check_pending = true;
  ctx->sync_triggers_pending = true;
  ASSERT_TRUE(write_transaction(*ctx, [](BooksContext& c) { return put_meta(c, "first"); }));
  EXPECT_FALSE(ctx->integrity_check_pending);
  EXPECT_FALSE(ctx->sync_triggers_pending);
  EXPECT_EQ(count("PRAGMA query_only"), 0);
}

// The planted row names a claim that does not exist, which needs foreign keys off while it is
// inserted. It also has to go in before query_only is switched on, as no write passes after that.
TEST_F(WriteTest, AFailedDeferredIntegrityCheckKeepsTheBookReadOnly) {
  ASSERT_TRUE(sql_execute_batch(
      db(),
      "PRAGMA foreign_keys=OFF; INSERT INTO claim_docs VALUES('none','invoice:1','v');"
      "PRAGMA foreign_keys=ON; PRAGMA query_only=ON;"));
  ctx->integrity_check_pending = true;
  EXPECT_EQ(write_transaction(*ctx, [](BooksContext& c) { return put_meta(c, "first"); }),
            std::unexpected(core::invalid_database()));
  // The flag is cleared only after a passed check, so the next write runs the check again instead
  // of slipping past it.
  EXPECT_TRUE(ctx->integrity_check_pending);
  EXPECT_EQ(count("PRAGMA query_only"), 1);
}

class SyncContextTest : public ::testing::Test {
 protected:
  void SetUp() override {
    auto opened = Connection::open_memory();
    ASSERT_TRUE(opened);
    auto configured = configure_books_connection(std::move(*opened));
    ASSERT_TRUE(configured && prepare_books_database(*configured));
    // Replaces any connection already held, so calling SetUp again inside a test gives a fresh
    // in-memory book with no sync context.
    db.emplace(std::move(*configured));
  }

  std::int64_t value(const std::string& column) { return context_value(*db, column); }

  std::optional<Connection> db;
};

// The number continues from the outbox, 41 + 1 = 42. The outbox stamp at 5 ms leaves the clock at
// 0, because without a sync state the clock is not restored from the outbox.
TEST_F(SyncContextTest, OpensAfterTheOutboxsLastTransactionWithCaptureOff) {
  ASSERT_TRUE(sql_execute(*db,
                          "INSERT INTO sync_outbox(txn,hlc,tbl,pk,op) VALUES(41,?,'meta','[]','i')",
                          {std::string("000000000000005.000000.ab12cd34")}));
  ASSERT_TRUE(init_sync_context(*db, 1'000));
  EXPECT_EQ(value("txn"), 42);
  EXPECT_EQ(value("enabled"), 0);
  EXPECT_EQ(value("ms"), 0);
  EXPECT_EQ(query_scalar(*db, "SELECT node FROM tavoro_sync_context"),
            SqlValue{std::string("aaaaaaaa")});
}

TEST_F(SyncContextTest, AStoredSyncStateSwitchesCaptureOnWithTheClockRestored) {
  const std::int64_t now_ms = 1'709'285'400'000;
  const std::int64_t two_days_ms = 2 * 86'400'000;
  ASSERT_TRUE(
      sql_execute(*db, "INSERT INTO meta VALUES('sync.state',?)", {std::string(kSyncStateText)}));
  const auto stamp = [](std::int64_t ms, int counter) {
    return *format_hlc(
        SyncClock{"zz99zz99", static_cast<std::uint64_t>(ms), static_cast<std::uint32_t>(counter)});
  };
  // The newest stamp in the book, but two days past now_ms. Restoring from it would put the clock
  // at now_ms + 172,800,000.
  ASSERT_TRUE(sql_execute(*db, "INSERT INTO sync_clock VALUES('meta','[1]','*',?)",
                          {stamp(now_ms + two_days_ms, 0)}));
  ASSERT_TRUE(sql_execute(*db,
                          "INSERT INTO sync_outbox(txn,hlc,tbl,pk,op) VALUES(3,?,'meta','[]','i')",
                          {stamp(now_ms - 5, 7)}));
  // Must follow the inserts: the state, the stamps and the last transaction number are read once,
  // here.
  ASSERT_TRUE(init_sync_context(*db, now_ms));
  EXPECT_EQ(value("enabled"), 1);
  EXPECT_EQ(value("wall"), now_ms);
  // The stamp two days ahead is ignored; the outbox's newest stamp restores the clock.
  EXPECT_EQ(value("ms"), now_ms - 5);
  EXPECT_EQ(value("counter"), 7);
  EXPECT_EQ(query_scalar(*db, "SELECT node FROM tavoro_sync_context"),
            SqlValue{std::string("ab12cd34")});
}

TEST_F(SyncContextTest, StampsDaysAheadHideNoneOfTheStampsTheClockRestoresFrom) {
  // A row another device stamped two days ahead, and this device's change of it
  // stamped above that: the newest stamps of both tables are beyond the day.
  const std::int64_t now_ms = 1'709'285'400'000;
  const std::int64_t two_days_ms = 2 * 86'400'000;
  // Takes the node as well, so that stamps of this device, ab12cd34, and of another can be told
  // apart.
  const auto stamp = [](std::int64_t ms, int counter, std::string node) {
    return *format_hlc(SyncClock{std::move(node), static_cast<std::uint64_t>(ms),
                                 static_cast<std::uint32_t>(counter)});
  };
  ASSERT_TRUE(
      sql_execute(*db, "INSERT INTO meta VALUES('sync.state',?)", {std::string(kSyncStateText)}));
  // The second row is the one to restore from. It is not the newest of its table, so a search that
  // looked only at each table's maximum would miss it.
  for (const auto& [pk, hlc] : {std::pair{"[1]", stamp(now_ms + two_days_ms, 0, "zz99zz99")},
                                std::pair{"[2]", stamp(now_ms - 3, 4, "zz99zz99")}}) {
    ASSERT_TRUE(sql_execute(*db, "INSERT INTO sync_clock VALUES('contacts',?,'phone',?)",
                            {std::string(pk), hlc}));
  }
  ASSERT_TRUE(sql_execute(
      *db, "INSERT INTO sync_outbox(txn,hlc,tbl,pk,op) VALUES(3,?,'contacts','[1]','u')",
      {stamp(now_ms + two_days_ms, 1, "ab12cd34")}));
  ASSERT_TRUE(init_sync_context(*db, now_ms));
  // Both stamps two days ahead are passed over, which leaves now_ms - 3 with counter 4, that is
  // 1,709,285,399,997 ms.
  EXPECT_EQ(value("ms"), now_ms - 3);
  EXPECT_EQ(value("counter"), 4);
}

TEST_F(SyncContextTest, AnUnreadableSyncStateStillOpensWithCaptureOff) {
  // The book must open so that the user can read it and restore; the writes
  // that need the state refuse, naming it.
  for (const char* stored : {R"({"v":1})", "garbage", R"(["sync.state","garbage"])"}) {
    // The three values fail differently: an object without the needed fields, text that is not
    // JSON, and an array where an object belongs.
    ASSERT_TRUE(sql_execute(*db, "INSERT OR REPLACE INTO meta VALUES('sync.state',?)",
                            {std::string(stored)}));
    // A state that does not parse is no error here. The context keeps its initial enabled = 0 and
    // the triggers are still installed.
    ASSERT_TRUE(init_sync_context(*db, 1'000)) << stored;
    EXPECT_EQ(value("enabled"), 0) << stored;
    // The connection's capture triggers read its context: each case opens anew.
    SetUp();
  }
}

TEST_F(SyncContextTest, TheClockFloorOnlyRises) {
  ASSERT_TRUE(init_sync_context(*db, 1'000));
  struct Step {
    std::uint64_t ms;
    std::uint32_t counter;
    std::int64_t expected_ms;
    std::int64_t expected_counter;
  };
  // The steps build on one another, comparing ms first and then counter. {5,1} and {4,9} change
  // nothing, the latter despite its higher counter. {5,8} raises the counter within the same ms,
  // and {6,0} wins by its ms and takes the counter back to 0.
  const Step steps[] = {{5, 3, 5, 3}, {5, 1, 5, 3}, {4, 9, 5, 3}, {5, 8, 5, 8}, {6, 0, 6, 0}};
  for (const Step& s : steps) {
    ASSERT_TRUE(raise_clock_floor(*db, SyncClock{"aaaaaaaa", s.ms, s.counter}));
    EXPECT_EQ(value("ms"), s.expected_ms) << s.ms << "." << s.counter;
    EXPECT_EQ(value("counter"), s.expected_counter) << s.ms << "." << s.counter;
  }
}

}  // namespace
}  // namespace tavoro::db
