// Change capture with sync on: what each insert, update and delete of a synced
// table records, the columns an update carries, the tables and keys that are
// never captured, and the seed of an existing book.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "db/base/sync/synced_tables.hpp"
#include "db/books/testing/journal_fixture.hpp"
#include "db/sync/sync.hpp"
#include "db/sync/testing/sync_fixture.hpp"

namespace tavoro::db::test_support {
namespace {

using CaptureTest = SyncTest;

// The columns stand in the order the capture of an insert writes them, which differs from the byte
// order the seed uses. The comparison is on exact text, so a change of order or of a default such
// as payment_terms_days 0 fails the test. The name goes in unescaped, so pass one that needs no
// JSON escaping.
std::string contact_cols(std::string_view name) {
  return R"({"payment_terms_days":0,"id":"c-1","kind":"customer","name":")" + std::string(name) +
         R"(","tax_id":null,"phone":null,"email":null,"origin":"manual",)"
         R"("created_by":"device-owner","updated_by":"device-owner","external_ref":null})";
}

TEST_F(CaptureTest, InsertsUpdatesAndDeletesOfASyncedTableAreCapturedWithTheirStamps) {
  add_contact("c-0", "Before");
  EXPECT_EQ(count("SELECT count(*) FROM sync_outbox"), 0) << "capture is off before sync";
  // c-0 already exists here, and the four rows expected below show that turning sync on without
  // the seed does not send it.
  turn_on();

  add_contact("c-1", "Wanjiru");
  // Three updates in one write leave two outbox rows: name and phone together, then phone to null.
  // The third sets the name it already has.
  write(
      "UPDATE contacts SET name='Wanjiru K', phone='0700' WHERE id='c-1';"
      "UPDATE contacts SET phone=NULL WHERE id='c-1';"
      "UPDATE contacts SET name='Wanjiru K' WHERE id='c-1'");
  write("DELETE FROM contacts WHERE id='c-1'");

  // Ordering by id gives the order of capture: row 0 is the insert, rows 1 and 2 the updates, row
  // 3 the delete.
  const auto rows = query_all_rows(db(), "SELECT txn,hlc,pk,op,cols FROM sync_outbox ORDER BY id");
  ASSERT_TRUE(rows);
  ASSERT_EQ(rows->size(), 4u);
  // Anything that is not a string reads as "null" here, integers included, so the transaction
  // numbers below are taken from the variant directly.
  const auto text = [&](std::size_t i, const char* column) {
    const auto& value = (*rows)[i].at(column);
    return std::holds_alternative<std::string>(value) ? std::get<std::string>(value)
                                                      : std::string("null");
  };
  EXPECT_EQ(text(0, "op"), "i");
  EXPECT_EQ(text(0, "pk"), R"(["c-1"])");
  EXPECT_EQ(text(0, "cols"), contact_cols("Wanjiru"));
  // In an update, a bare null means the column did not change, while a changed value comes wrapped
  // in an array of one.
  EXPECT_EQ(text(1, "cols"),
            R"({"payment_terms_days":null,"id":null,"kind":null,"name":["Wanjiru K"],)"
            R"("tax_id":null,"phone":["0700"],"email":null,"origin":null,"created_by":null,)"
            R"("updated_by":null,"external_ref":null})");
  // A column set to null is told apart from an unchanged one; an update to the
  // same value records nothing.
  EXPECT_NE(text(2, "cols").find(R"("phone":[null])"), std::string::npos) << text(2, "cols");
  EXPECT_EQ(text(3, "op"), "d");
  EXPECT_EQ(text(3, "cols"), "null");

  // One write: one transaction number and stamps counting on in one millisecond.
  EXPECT_EQ((*rows)[1].at("txn"), (*rows)[2].at("txn"));
  EXPECT_LT(std::get<std::int64_t>((*rows)[0].at("txn")),
            std::get<std::int64_t>((*rows)[1].at("txn")));
  // The middle part of the stamp is a counter that runs on across writes: the insert took 0, and
  // the next write continues with 1 and 2 instead of starting again.
  EXPECT_EQ(text(0, "hlc"), "001709285400000.000000.ab12cd34");
  EXPECT_EQ(text(1, "hlc"), "001709285400000.000001.ab12cd34");
  EXPECT_EQ(text(2, "hlc"), "001709285400000.000002.ab12cd34");

  // An insert is stamped once under `*` and a delete under `_del`, and both outlive the row
  // itself. The name keeps counter 1 because its repeated update recorded nothing; the phone moved
  // from 1 to 2 with the second update.
  EXPECT_EQ(rows_text("SELECT col,hlc FROM sync_clock WHERE tbl='contacts' AND pk='[\"c-1\"]' "
                      "ORDER BY col"),
            "* 001709285400000.000000.ab12cd34; _del 001709285400000.000003.ab12cd34; "
            "name 001709285400000.000001.ab12cd34; phone 001709285400000.000002.ab12cd34")
      << "stamps of the row's insert, delete and changed columns";
}

TEST_F(CaptureTest, ARolledBackWriteTakesItsCapturedChangesWithIt) {
  turn_on();
  // The insert itself succeeds; it is the error returned after it that rolls the transaction back,
  // so capture has already run by then.
  const Status failed = write_transaction(*ctx, [](BooksContext& books) -> Status {
    TAVORO_TRY(sql_execute_batch(
        books.connection, "INSERT INTO contacts(id,kind,name) VALUES('c-1','customer','A')"));
    return std::unexpected(core::invalid_input("Stopped"));
  });
  EXPECT_EQ(failed, std::unexpected(core::invalid_input("Stopped")));
  EXPECT_EQ(count("SELECT count(*) FROM sync_outbox"), 0);
  EXPECT_EQ(count("SELECT count(*) FROM sync_clock"), 0);
  // The clock's ticks went back with the write: the next change takes counter 0.
  add_contact("c-2", "B");
  EXPECT_EQ(rows_text("SELECT hlc FROM sync_outbox"), "001709285400000.000000.ab12cd34");
}

TEST_F(CaptureTest, GroupColumnsTravelInEveryUpdateAndLocalColumnsNever) {
  // Written before sync is on, so the outbox below holds the update alone and the clock has no `*`
  // stamp for this row.
  exec("INSERT INTO dimensions(id,kind,code,name) VALUES('d-1','branch','NBO','Nairobi')");
  turn_on();
  write("UPDATE dimensions SET name='Nairobi CBD' WHERE id='d-1'");
  // Only the name was set, yet archived and is_default travel with their current value 0 and are
  // stamped in the clock as well.
  EXPECT_EQ(rows_text("SELECT cols FROM sync_outbox"),
            R"({"id":null,"kind":null,"code":null,"name":["Nairobi CBD"],"archived":[0],)"
            R"("is_default":[0]})");
  EXPECT_EQ(rows_text("SELECT col FROM sync_clock WHERE tbl='dimensions' ORDER BY col"),
            "archived; is_default; name");

  // Emptied here and again after the item's insert, so that the counts below concern the two stock
  // updates alone.
  exec("DELETE FROM sync_outbox");
  exec(
      "INSERT INTO stock_items(id,key,name,created_at,updated_at) "
      "VALUES('s-1','sugar','Sugar','t','t')");
  exec("DELETE FROM sync_outbox");
  write("UPDATE stock_items SET quantity=5 WHERE id='s-1'");
  EXPECT_EQ(count("SELECT count(*) FROM sync_outbox"), 0) << "only a local column changed";
  // A mixed update is still captured, but without the local column: quantity is missing
  // altogether, not listed as an unchanged null.
  write("UPDATE stock_items SET quantity=6, name='White sugar' WHERE id='s-1'");
  EXPECT_EQ(count("SELECT count(*) FROM sync_outbox WHERE cols LIKE '%\"quantity\"%'"), 0);
  EXPECT_EQ(count("SELECT count(*) FROM sync_outbox"), 1);
}

TEST_F(CaptureTest, LocalTablesDeviceMetaKeysAndRowsWrittenOnceAreLeftOut) {
  turn_on();
  // The backup secret and the device's own id never leave it, changed or not.
  write(
      "INSERT INTO staff_pins(id,name,till_role,pin_hash,updated_at) "
      "VALUES('p-1','Amina','cashier','$argon2id$x','t');"
      "INSERT INTO meta(key,value) VALUES('sync.locked','5');"
      "INSERT OR REPLACE INTO meta(key,value) VALUES('backup.secret','s3cret');"
      "INSERT OR REPLACE INTO meta(key,value) VALUES('recon.device','dev-1');"
      "UPDATE meta SET value='s4cret' WHERE key='backup.secret';"
      "DELETE FROM meta WHERE key='recon.device';"
      "INSERT INTO meta(key,value) VALUES('company.note','x')");
  // The key prints before the table name because a row's columns come in byte order of their
  // names, not in the order of the SELECT.
  EXPECT_EQ(rows_text("SELECT tbl,pk FROM sync_outbox"), R"(["company.note"] meta)");
  // A table whose rows never change gets an insert trigger alone.
  EXPECT_EQ(count("SELECT count(*) FROM sqlite_temp_master WHERE type='trigger' AND name LIKE "
                  "'tavoro_sync_recon_events_%'"),
            1);
  // One trigger each for insert, update and delete. They are temporary triggers, which SQLite
  // keeps per connection and drops when it closes.
  EXPECT_EQ(count("SELECT count(*) FROM sqlite_temp_master WHERE type='trigger' AND name LIKE "
                  "'tavoro_sync_contacts_%'"),
            3);
}

TEST_F(CaptureTest, AttachmentBytesStayOutOfTheCapturedColumns) {
  turn_on();
  write("INSERT INTO attachments(id,mime,bytes,created_at) VALUES('a-1','image/png',X'0102','t')");
  write("UPDATE attachments SET bytes=X'0304' WHERE id='a-1'");
  // The insert leaves bytes out entirely, while the update carries `[1]` for it: a mark that the
  // content changed, not the content.
  EXPECT_EQ(rows_text("SELECT op,cols FROM sync_outbox ORDER BY id"),
            R"({"id":"a-1","entry_id":null,"mime":"image/png","created_at":"t","scope":"money",)"
            R"("branch_id":null} i; {"id":null,"entry_id":null,"mime":null,"bytes":[1],)"
            R"("created_at":null,"scope":null,"branch_id":null} u)");
}

TEST_F(CaptureTest, TheSeedSendsEveryRowInTransactionsOfTwoHundred) {
  // All of this is written before sync is on, so any outbox row for it comes from the seed.
  exec(
      "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i+1 FROM n WHERE i<450) "
      "INSERT INTO contacts(id,kind,name) SELECT printf('c-%03d',i),'customer','C' FROM n;"
      "INSERT INTO meta(key,value) VALUES('company.note','x');"
      "INSERT INTO meta(key,value) VALUES('sync.other','5');"
      "INSERT OR REPLACE INTO meta(key,value) VALUES('backup.secret','s3cret');"
      "INSERT OR REPLACE INTO meta(key,value) VALUES('recon.device','dev-1');"
      "INSERT INTO recon_events(id,device_id,seq,at,action,detail,prev_hash,hash) "
      "VALUES('e-1','dev',1,'t','a','{}','p','h')");
  turn_on(true);

  // The seed checks its count before each row and opens a new transaction once it has reached 200,
  // so rows 201 and 401 start new ones: 450 = 200 + 200 + 50.
  EXPECT_EQ(rows_text("SELECT count(*) AS n FROM sync_outbox WHERE tbl='contacts' GROUP BY txn "
                      "ORDER BY txn"),
            "200; 200; 50");
  EXPECT_EQ(count("SELECT count(*) FROM sync_outbox WHERE tbl='meta' AND (pk LIKE '[\"sync.%' OR "
                  "pk IN ('[\"backup.secret\"]','[\"recon.device\"]'))"),
            0);
  EXPECT_EQ(count("SELECT count(*) FROM sync_outbox WHERE pk='[\"company.note\"]'"), 1);
  // Seeded columns in byte order of their names; stamps only for rows that change.
  EXPECT_EQ(rows_text("SELECT cols FROM sync_outbox WHERE pk='[\"c-001\"]'"),
            R"({"created_by":"device-owner","email":null,"external_ref":null,"id":"c-001",)"
            R"("kind":"customer","name":"C","origin":"manual","payment_terms_days":0,)"
            R"("phone":null,"tax_id":null,"updated_by":"device-owner"})");
  // Each seeded contact gets a single `*` stamp, as a captured insert does. The recon event goes
  // to the outbox without one, since its table's rows never change.
  EXPECT_EQ(count("SELECT count(*) FROM sync_clock WHERE tbl='contacts' AND col='*'"), 450);
  EXPECT_EQ(count("SELECT count(*) FROM sync_clock WHERE tbl='recon_events'"), 0);
  EXPECT_EQ(count("SELECT count(*) FROM sync_outbox WHERE tbl='recon_events'"), 1);
  // Every table starts its own transaction, and later writes come after the seed.
  EXPECT_EQ(count("SELECT count(DISTINCT txn) FROM sync_outbox WHERE tbl='meta' AND txn IN "
                  "(SELECT txn FROM sync_outbox WHERE tbl='contacts')"),
            0);
  // The seed ends by beginning one more transaction, so its last number is not shared with changes
  // that follow.
  add_contact("c-999", "Later");
  EXPECT_EQ(count("SELECT (SELECT txn FROM sync_outbox WHERE pk='[\"c-999\"]') > "
                  "(SELECT MAX(txn) FROM sync_outbox WHERE pk<>'[\"c-999\"]')"),
            1);
}

using SeedJournalTest = JournalTest;

TEST_F(SeedJournalTest, AnEntryAndItsLinesShareOneTransactionOfTheSeed) {
  // Posted before sync is on, each entry with two lines, so each adds three rows to the seed's
  // count.
  for (int i = 0; i < 70; ++i) ok("postEntry", {core::parse_json(draft_text())});
  ok("syncTurnOn", {turn_on_json(true)});
  // Lines count towards the 200 but never leave their entry's transaction: the
  // 67th entry takes the count to 201.
  EXPECT_EQ(rows_text("SELECT count(*) AS n FROM sync_outbox WHERE tbl IN "
                      "('entries','entry_lines') GROUP BY txn ORDER BY txn"),
            "201; 9");
  // 70 entries with two lines each. The count is checked only before an entry: after 66 it stands
  // at 198, so the 67th still joins and makes 201, and the last three form the 9.
  EXPECT_EQ(count("SELECT count(*) FROM sync_outbox WHERE tbl='entry_lines'"), 140);
  // The first part of a line's key is its entry's id, which pairs the two; any pair with differing
  // transaction numbers would be counted.
  EXPECT_EQ(count("SELECT count(*) FROM sync_outbox l JOIN sync_outbox e ON e.tbl='entries' AND "
                  "json_extract(e.pk,'$[0]')=json_extract(l.pk,'$[0]') "
                  "WHERE l.tbl='entry_lines' AND l.txn<>e.txn"),
            0);
  // The chain of this device's journal stays its own.
  EXPECT_EQ(count("SELECT count(*) FROM sync_outbox WHERE tbl='entries' AND (cols LIKE "
                  "'%\"hash\"%' OR cols LIKE '%\"seq\"%')"),
            0);
}

}  // namespace
}  // namespace tavoro::db::test_support
