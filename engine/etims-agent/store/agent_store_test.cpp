/*
 * Exercises AgentStore against real SQLite files, each test in a temporary folder of its own. A
 * test opens the store through the fixture, puts rows in either through the store's operations or
 * as raw SQL, and then checks the outcome by reading the tables directly. The raw SQL reaches
 * states the operations would be slow or unable to produce, such as thousands of log rows, an
 * earlier schema or a value of the wrong kind. Opening, upgrading, refusing, pruning, rollback and
 * sharing between threads are covered. An opened store has to be asserted before use, because a
 * failed opening comes back as a null pointer.
 */
#include "etims-agent/store/agent_store.hpp"

#include <gtest/gtest.h>

#include <array>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "fakes/temp_dir.hpp"

namespace tavoro::etims {
namespace {

const EtimsAgentError kStorageError = EtimsAgentError::storage_error();

// The optional a successful read gives; a failed read fails the test.
template <class T>
std::optional<T> ok(AgentResult<std::optional<T>> read) {
  // A failed read and an absent value both come back as nullopt, so only this expectation tells
  // them apart for a test that expects nothing to be there.
  EXPECT_TRUE(read) << (read ? "" : etims_agent_error_message(read.error()));
  return read ? std::move(*read) : std::nullopt;
}

// One column of the first row the statement gives, as the store holds it.
SqlValue first_value(AgentStore& store, std::string_view sql, std::string_view column = "v") {
  SqlValue value;
  // The value is copied into the outer variable because the rows live only inside this callback.
  auto read = store.read([&](AgentConnection& connection) -> AgentStatus {
    auto rows = connection.query(sql);
    if (!rows) return std::unexpected(rows.error());
    EXPECT_FALSE(rows->empty()) << sql;
    // The expectation above records the failure without leaving the callback, so this return keeps
    // row 0 from being read out of an empty result.
    if (rows->empty()) return {};
    // Integer is tried first and text second: a count comes back as an integer, while journal_mode
    // fails as an integer and is taken as the text "wal". A column that is neither leaves the
    // default value, and the caller's std::get then decides whether that is acceptable.
    auto number = (*rows)[0].integer(column);
    if (number) {
      value = *number;
    } else {
      auto text = (*rows)[0].text(column);
      if (text) value = *text;
    }
    return {};
  });
  EXPECT_TRUE(read) << sql;
  return value;
}

// The text is pasted in straight after FROM, so callers may add a condition, as in "records WHERE
// kind = 'purchase'".
std::int64_t count_rows(AgentStore& store, std::string_view table) {
  const SqlValue value = first_value(store, "SELECT COUNT(*) AS v FROM " + std::string(table));
  return std::get<std::int64_t>(value);
}

// Keep this list in step with the schema and with the table count of 8 in the first test: the list
// proves these tables exist, the count proves there are no others.
constexpr std::array<std::string_view, 8> kTables{"device",      "docs",       "zreports", "block",
                                                  "request_log", "item_codes", "records",  "kv"};

class AgentStoreTest : public ::testing::Test {
 protected:
  // Each call opens the same folder again, so calling it twice in one test shows what was kept on
  // disk. The null return lets the caller stop with ASSERT_TRUE.
  std::unique_ptr<AgentStore> open() {
    auto store = AgentStore::open(folder.path());
    EXPECT_TRUE(store) << (store ? "" : etims_agent_error_message(store.error()));
    return store ? std::move(*store) : nullptr;
  }

  void insert(AgentStore& store, std::string_view sql) {
    auto done = store.write([&](AgentConnection& connection) { return connection.execute(sql); });
    ASSERT_TRUE(done) << sql;
  }

  // GoogleTest builds a new fixture for each test, so no rows carry over. Stores are locals of the
  // test body and close before this folder is destroyed.
  fakes::TempDir folder;
};

TEST_F(AgentStoreTest, ANewProfileGetsItsFolderFileAndEmptySchema) {
  auto store = open();
  ASSERT_TRUE(store);
  EXPECT_TRUE(std::filesystem::exists(folder.path() / "tavoro-etims" / "etims.sqlite3"));
  EXPECT_EQ(std::get<std::int64_t>(first_value(*store, "PRAGMA user_version", "user_version")),
            kAgentStoreVersion);
  for (const std::string_view table : kTables) EXPECT_EQ(count_rows(*store, table), 0) << table;
  EXPECT_EQ(count_rows(*store, "sqlite_master WHERE type = 'table'"), 8);
  EXPECT_EQ(count_rows(*store, "sqlite_master WHERE type = 'index' AND name = 'docs_state'"), 1);
  EXPECT_EQ(std::get<std::string>(first_value(*store, "PRAGMA journal_mode", "journal_mode")),
            "wal");
  // 2 is SQLite's FULL. This setting, foreign_keys and busy_timeout belong to the connection and
  // not to the file, so they have to be read through the store's own connection.
  EXPECT_EQ(std::get<std::int64_t>(first_value(*store, "PRAGMA synchronous", "synchronous")), 2);
  EXPECT_EQ(std::get<std::int64_t>(first_value(*store, "PRAGMA foreign_keys", "foreign_keys")), 1);
  EXPECT_EQ(std::get<std::int64_t>(first_value(*store, "PRAGMA busy_timeout", "timeout")), 5000);
  // Enforcement of foreign keys is on, yet no table declares one.
  EXPECT_EQ(count_rows(*store, "sqlite_master WHERE sql LIKE '%REFERENCES%'"), 0);
}

TEST_F(AgentStoreTest, AStoreIsOpenedAgainAsItIs) {
  {
    // The inner scope closes this store before the next opening, so the value read later must come
    // from the file.
    auto store = open();
    ASSERT_TRUE(store);
    ASSERT_TRUE(store->agent_kv_set("heartbeat_at", "17"));
  }
  auto again = open();
  ASSERT_TRUE(again);
  EXPECT_EQ(ok(again->agent_kv_get("heartbeat_at")), std::optional<std::string>("17"));
}

TEST_F(AgentStoreTest, AnotherVersionIsRefusedAndLeftUnchanged) {
  const auto file = AgentStore::store_path(folder.path());
  // SQLite creates a missing database file but not its folder, and this test writes the file
  // before any store has been opened there.
  std::filesystem::create_directories(file.parent_path());
  {
    auto other = AgentConnection::open(file);
    ASSERT_TRUE(other);
    ASSERT_TRUE(other->execute_script(
        "CREATE TABLE kept (x INTEGER); INSERT INTO kept VALUES (7); PRAGMA user_version = 3;"));
  }
  // The second attempt shows that the first refusal did not alter the file into something that
  // would then be accepted.
  for (int attempt = 0; attempt < 2; ++attempt) {
    auto refused = AgentStore::open(folder.path());
    ASSERT_FALSE(refused);
    EXPECT_EQ(refused.error(), kStorageError);
  }
  auto other = AgentConnection::open(file);
  ASSERT_TRUE(other);
  // There is no filter on type, so a table or an index added by a refused opening would show up as
  // a second row.
  auto tables = other->query("SELECT name FROM sqlite_master ORDER BY name");
  ASSERT_TRUE(tables);
  ASSERT_EQ(tables->size(), 1u);
  EXPECT_EQ((*tables)[0].text("name"), std::string("kept"));
  auto version = other->query("PRAGMA user_version");
  ASSERT_TRUE(version);
  EXPECT_EQ((*version)[0].integer("user_version"), 3);
}

// A store of the first version keeps its documents; they start with no
// refusals counted.
TEST_F(AgentStoreTest, AFirstVersionStoreIsTakenUpWithItsDocuments) {
  {
    auto store = open();
    ASSERT_TRUE(store);
    insert(*store,
           "INSERT INTO docs (ref, kind, invc_no, cur_rcpt_no, tot_rcpt_no, amount_cents, "
           "tax_cents, issued_at, receipt_json, sale_body, receipt_body, state, attempts) VALUES "
           "('old', 'sale', 1, 1, 1, 100, 0, 5, '{}', '{}', '{}', 'queued', 7)");
    // The older layout is made by taking a current store back: the column goes, then the version
    // is set to 1. A schema change after version 1 has to be undone here too, or the upgrade
    // starts from a layout that does not match its number.
    insert(*store, "ALTER TABLE docs DROP COLUMN refusals");
    insert(*store, "PRAGMA user_version = 1");
  }
  auto store = open();
  ASSERT_TRUE(store);
  EXPECT_EQ(std::get<std::int64_t>(first_value(*store, "PRAGMA user_version", "user_version")),
            kAgentStoreVersion);
  // 7 is not a default, so it shows the row itself survived, while the restored refusals column
  // starts at 0.
  EXPECT_EQ(std::get<std::int64_t>(first_value(*store, "SELECT attempts FROM docs", "attempts")),
            7);
  EXPECT_EQ(std::get<std::int64_t>(first_value(*store, "SELECT refusals FROM docs", "refusals")),
            0);
}

TEST_F(AgentStoreTest, AnOpeningWithoutAFolderIsAStorageError) {
  auto refused = AgentStore::open(std::filesystem::path());
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error(), kStorageError);
  // A file where the store's folder should be.
  const auto blocked = folder.path() / "blocked";
  std::filesystem::create_directories(blocked);
  // The temporary stream closes at the end of this statement, so the file is on disk before the
  // next check.
  std::ofstream(blocked / "tavoro-etims") << "not a folder";
  ASSERT_TRUE(std::filesystem::is_regular_file(blocked / "tavoro-etims"));
  EXPECT_EQ(AgentStore::open(blocked).error(), kStorageError);
}

TEST_F(AgentStoreTest, KeyValuesAreSetReplacedReadAndDeleted) {
  auto store = open();
  ASSERT_TRUE(store);
  // An unset key is a successful read that holds nothing, not an error.
  EXPECT_EQ(ok(store->agent_kv_get("codes")), std::optional<std::string>());
  ASSERT_TRUE(store->agent_kv_set("codes", "{\"a\":1}"));
  ASSERT_TRUE(store->agent_kv_set("codes", "{\"b\":2}"));
  EXPECT_EQ(ok(store->agent_kv_get("codes")), std::optional<std::string>("{\"b\":2}"));
  EXPECT_EQ(count_rows(*store, "kv"), 1);
  ASSERT_TRUE(store->agent_kv_delete("codes"));
  // Deleting a key that is already gone succeeds as well.
  ASSERT_TRUE(store->agent_kv_delete("codes"));
  EXPECT_EQ(ok(store->agent_kv_get("codes")), std::optional<std::string>());
}

TEST_F(AgentStoreTest, ARecordNumberIsAskedOfTheLedgerOnce) {
  auto store = open();
  ASSERT_TRUE(store);
  int asked = 0;
  // The answer changes with each call, 42 first and 43 second, so getting 42 twice means the
  // second number came from the records table. The record is kept under its kind, "stock", while
  // the ledger is asked under the series, "sar".
  const NextSeriesNumber ledger = [&](std::string_view series,
                                      std::string_view ref) -> AgentResult<std::int64_t> {
    ++asked;
    EXPECT_EQ(series, "sar");
    EXPECT_EQ(ref, "SM-1");
    return 41 + asked;
  };
  EXPECT_EQ(store->record_number("stock", "SM-1", ledger, "sar"), (RecordNumber{42, false}));
  EXPECT_EQ(store->record_number("stock", "SM-1", ledger, "sar"), (RecordNumber{42, false}));
  EXPECT_EQ(asked, 1);

  // A ledger that fails records nothing, and is asked again next time.
  const NextSeriesNumber down = [](std::string_view,
                                   std::string_view) -> AgentResult<std::int64_t> {
    return std::unexpected(EtimsAgentError::ledger_unavailable());
  };
  EXPECT_EQ(store->record_number("purchase", "P-1", down, "pchs").error(),
            EtimsAgentError::ledger_unavailable());
  EXPECT_EQ(count_rows(*store, "records WHERE kind = 'purchase'"), 0);
}

TEST_F(AgentStoreTest, APutRecordKeepsItsNumberAndNeverUndoesDone) {
  auto store = open();
  ASSERT_TRUE(store);
  ASSERT_TRUE(store->put_record("stock", "SM-1", 7, true));
  // Neither part of this call may take effect: the number stays 7 although 9 is given, and done
  // stays true although false is given.
  ASSERT_TRUE(store->put_record("stock", "SM-1", 9, false));
  const NextSeriesNumber never = [](std::string_view,
                                    std::string_view) -> AgentResult<std::int64_t> {
    ADD_FAILURE() << "the ledger was asked for a kept number";
    return 0;
  };
  EXPECT_EQ(store->record_number("stock", "SM-1", never, "sar"), (RecordNumber{7, true}));
  ASSERT_TRUE(store->put_record("stock", "SM-2", 8, false));
  // The flag may still go the other way, from not done to done.
  ASSERT_TRUE(store->put_record("stock", "SM-2", 8, true));
  EXPECT_EQ(store->record_number("stock", "SM-2", never, "sar"), (RecordNumber{8, true}));
}

TEST_F(AgentStoreTest, TheRequestLogKeepsItsNewestTenThousandRows) {
  auto store = open();
  ASSERT_TRUE(store);
  // 9,999 exchanges logged at once, then two more through the operation.
  insert(*store,
         "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 9999) "
         "INSERT INTO request_log (at, endpoint, request_hash, ms) "
         "SELECT i, 'saveTrnsSales', 'h', 1 FROM n");
  const RequestLogEntry entry{"saveTrnsSalesReceipt", "ab12", "cd34", 200, "000", 85};
  // This row gets id 10000 and brings the table exactly to its limit, so nothing is dropped yet.
  ASSERT_TRUE(store->log_kra_request(entry, 20'000));
  EXPECT_EQ(count_rows(*store, "request_log"), 10'000);
  // Id 10001 goes one over the limit and pushes out id 1, leaving ids 2 to 10001. Its empty
  // optionals must be stored as NULL.
  ASSERT_TRUE(store->log_kra_request(RequestLogEntry{"selectServerTime", "ef", {}, {}, {}, 30'000},
                                     20'001));
  EXPECT_EQ(count_rows(*store, "request_log"), 10'000);
  EXPECT_EQ(std::get<std::int64_t>(first_value(*store, "SELECT MIN(id) AS v FROM request_log")), 2);
  EXPECT_EQ(count_rows(*store,
                       "request_log WHERE id = 10000 AND endpoint = 'saveTrnsSalesReceipt' "
                       "AND response_hash = 'cd34' AND http_status = 200 AND result_cd = '000' "
                       "AND ms = 85 AND at = 20000"),
            1);
  EXPECT_EQ(count_rows(*store,
                       "request_log WHERE id = 10001 AND response_hash IS NULL AND "
                       "http_status IS NULL AND result_cd IS NULL"),
            1);
}

TEST_F(AgentStoreTest, ZReportsAreListedNewestDayFirstAtMostFourHundred) {
  auto store = open();
  ASSERT_TRUE(store);
  EXPECT_TRUE(store->list_z_reports()->empty());
  // i runs from 0 to 400, which makes 401 days, one more than the list gives. The last is
  // 2023-01-01 plus 400 days, 2024-02-05, with report number 401; the oldest, number 1, falls off,
  // so the list ends at 2.
  insert(*store,
         "WITH RECURSIVE n(i) AS (SELECT 0 UNION ALL SELECT i + 1 FROM n WHERE i < 400) "
         "INSERT INTO zreports (date, rpt_no, receipts, sales_cents, returns_cents, body, state, "
         "created_at) SELECT strftime('%Y%m%d', '2023-01-01', '+' || i || ' days'), i + 1, 3, "
         "100, 5, '{}', 'sent', 1 FROM n");
  auto listed = store->list_z_reports();
  ASSERT_TRUE(listed);
  ASSERT_EQ(listed->size(), 400u);
  EXPECT_EQ(listed->front().rpt_no, 401);
  EXPECT_EQ(listed->back().rpt_no, 2);
  EXPECT_EQ(listed->front().date, "20240205");
  EXPECT_EQ(zreport_row_into_view(listed->front()),
            (EtimsZReport{"20240205", 401, "sent", 3, 100, 5}));
}

TEST_F(AgentStoreTest, TheDeviceRowIsRequiredAndReadBackWithItsKinds) {
  auto store = open();
  ASSERT_TRUE(store);
  EXPECT_EQ(ok(store->load_agent_device()), std::optional<DeviceRow>());
  // Loading treats a missing device as an empty result; requiring one turns the same state into an
  // error.
  EXPECT_EQ(store->require_agent_device().error(), EtimsAgentError::not_configured());
  // server_offset_ms, ledger_json and last_sync_at are left out on purpose, so that the checks
  // below see the column default and the NULLs.
  insert(*store,
         "INSERT INTO device (id, device_id, role, install_id, api_base, environment, tin, bhf_id, "
         "serial, sdc_id, mrc_no, dvc_id, taxpayer_name, branch_name, install_date, created_at) "
         "VALUES (1, 'dev-7', 'master', 'inst-1', 'https://svc.example', 'sandbox', 'P051234567X', "
         "'00', 'SN-1', 'KRACU01', 'WIS01', 'dvc', 'Duka', 'HQ', '31052024', 5)");
  auto device = store->require_agent_device();
  ASSERT_TRUE(device);
  EXPECT_EQ(device->server_offset_ms, 0);
  EXPECT_EQ(device->ledger_json, std::nullopt);
  EXPECT_EQ(device->last_sync_at, std::nullopt);
  EXPECT_EQ(device->tin, "P051234567X");
  // A column of another kind is the store's error.
  insert(*store, "UPDATE device SET tin = X'00'");
  // SQLite stores a blob unconverted even in a text column, so the mismatch only comes to light
  // when the row is read.
  EXPECT_EQ(store->load_agent_device().error(), kStorageError);
}

TEST_F(AgentStoreTest, DocumentAndBlockRowsReadBackWithTheirFlags) {
  auto store = open();
  ASSERT_TRUE(store);
  EXPECT_EQ(ok(store->load_number_block()), std::optional<BlockRow>());
  insert(*store,
         "INSERT INTO block (id, size, first_json, totals_json, created_at) VALUES ('blk-1', 50, "
         "'{\"invcNo\":1,\"curRcptNo\":1,\"totRcptNo\":1,\"rptNo\":1}', "
         "'{\"normalCents\":0,\"returnCents\":0}', 9)");
  auto block = store->load_number_block();
  ASSERT_TRUE(block);
  ASSERT_TRUE(*block);
  EXPECT_EQ((*block)->used, 0);
  EXPECT_EQ((*block)->size, 50);

  // settled and attempts are left out and must read back as true and 0 from their defaults.
  insert(*store,
         "INSERT INTO docs (ref, kind, invc_no, cur_rcpt_no, tot_rcpt_no, amount_cents, tax_cents, "
         "issued_at, receipt_json, sale_body, receipt_body, sale_sent, state) VALUES ('INV-1', "
         "'sale', 1, 1, 1, 116000, 16000, 17, '{}', '{}', '{}', 2, 'queued')");
  DocRow doc;
  auto read = store->read([&](AgentConnection& connection) -> AgentStatus {
    auto rows = connection.query("SELECT * FROM docs WHERE ref = 'INV-1'");
    if (!rows) return std::unexpected(rows.error());
    auto row = read_doc_row(rows->at(0));
    if (!row) return std::unexpected(row.error());
    doc = *row;
    return {};
  });
  ASSERT_TRUE(read);
  EXPECT_TRUE(doc.sale_sent);  // 2 reads as sent
  EXPECT_TRUE(doc.settled);
  EXPECT_EQ(doc.attempts, 0);
  EXPECT_EQ(doc.original_ref, std::nullopt);
  EXPECT_EQ(doc.next_attempt_at, std::nullopt);

  // The invoice numbers are unique: a second row with the same number is refused.
  auto twice = store->write([](AgentConnection& connection) {
    // The reference and both receipt numbers differ from those of INV-1; only invc_no 1 repeats,
    // so that is what the refusal rests on.
    return connection.execute(
        "INSERT INTO docs (ref, kind, invc_no, cur_rcpt_no, tot_rcpt_no, amount_cents, tax_cents, "
        "issued_at, receipt_json, sale_body, receipt_body, state) VALUES ('INV-2', 'sale', 1, 2, "
        "2, 1, 0, 18, '{}', '{}', '{}', 'queued')");
  });
  EXPECT_EQ(twice.error(), kStorageError);
  EXPECT_EQ(count_rows(*store, "docs"), 1);
}

TEST_F(AgentStoreTest, AFailedWriteLeavesNothingBehind) {
  auto store = open();
  ASSERT_TRUE(store);
  // The insert succeeds and the callback then fails, so the row can only vanish by rollback. The
  // error is deliberately not a storage error, which shows that write hands back the callback's
  // own.
  auto failed = store->write([](AgentConnection& connection) -> AgentStatus {
    const std::array<SqlValue, 2> params{std::string("half"), std::string("written")};
    if (auto put = connection.execute("INSERT INTO kv (key, value) VALUES (?1, ?2)", params);
        !put) {
      return put;
    }
    return std::unexpected(EtimsAgentError::kra_unavailable());
  });
  EXPECT_EQ(failed.error(), EtimsAgentError::kra_unavailable());
  EXPECT_EQ(ok(store->agent_kv_get("half")), std::optional<std::string>());
  // The store goes on taking writes afterwards.
  ASSERT_TRUE(store->agent_kv_set("after", "1"));
  EXPECT_EQ(ok(store->agent_kv_get("after")), std::optional<std::string>("1"));
}

TEST_F(AgentStoreTest, ThreadsShareTheOneConnectionUnderItsLock) {
  auto store = open();
  ASSERT_TRUE(store);
  constexpr int kThreads = 4;
  constexpr int kWritesEach = 50;
  std::vector<std::thread> threads;
  // Each thread counts in its own element, so the counters need no lock; they are read only after
  // the joins.
  std::vector<int> failures(kThreads, 0);
  for (int t = 0; t < kThreads; ++t) {
    // t is captured by value because the loop goes on changing it while the threads run.
    threads.emplace_back([&, t] {
      for (int i = 0; i < kWritesEach; ++i) {
        // Keys such as "t2.17" are unique across threads, so a lost write shows up as a missing
        // row.
        const std::string key = "t" + std::to_string(t) + "." + std::to_string(i);
        if (!store->agent_kv_set(key, key)) ++failures[static_cast<std::size_t>(t)];
        if (!store->log_kra_request(RequestLogEntry{"saveItem", key, {}, {}, {}, 1}, i)) {
          ++failures[static_cast<std::size_t>(t)];
        }
        if (!store->agent_kv_get(key)) ++failures[static_cast<std::size_t>(t)];
      }
    });
  }
  for (std::thread& thread : threads) thread.join();
  EXPECT_EQ(failures, std::vector<int>(kThreads, 0));
  EXPECT_EQ(count_rows(*store, "kv"), kThreads * kWritesEach);
  // 4 threads of 50 writes make 200 rows, far below the log's limit, so pruning cannot affect the
  // count.
  EXPECT_EQ(count_rows(*store, "request_log"), kThreads * kWritesEach);
}

}  // namespace
}  // namespace tavoro::etims
