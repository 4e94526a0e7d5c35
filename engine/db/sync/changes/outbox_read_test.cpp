// Reading the outbox as change sets through the entry: pages under the byte
// budget, acknowledgement, changes too large to send, the wire form of the
// captured columns, the claims beside the changes, and the reading of a change
// set from another device.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "db/base/sync/claims.hpp"
#include "db/sync/sync.hpp"
#include "db/sync/testing/sync_fixture.hpp"

namespace tavoro::db::test_support {
namespace {

using OutboxReadTest = SyncTest;

// A name of n bytes, made by SQLite.
std::string long_name_sql(std::string_view id, int bytes) {
  // SQLite builds the text, so the statement stays short however long the name is. zeroblob(n/2+1)
  // becomes at least n hex zeros, each is replaced by x, and substr cuts the rest: 10 bytes take 6
  // zero bytes, 12 digits, then 10 characters. The +1 covers odd sizes, which halving rounds down.
  return "INSERT INTO contacts(id,kind,name) VALUES('" + std::string(id) +
         "','customer',substr(replace(hex(zeroblob(" + std::to_string(bytes / 2 + 1) +
         ")),'0','x'),1," + std::to_string(bytes) + "))";
}

TEST_F(OutboxReadTest, TheOutboxIsReadInPagesOfWholeTransactionsUntilAcknowledged) {
  turn_on();
  // A missing budget and a null one are both accepted. With nothing captured yet, the reply is
  // null rather than a page with an empty list.
  EXPECT_TRUE(ok("syncRead", {}).is_null());
  const std::int64_t txn_before = count("SELECT txn FROM tavoro_sync_context");
  EXPECT_TRUE(ok("syncRead", {nullptr}).is_null());
  EXPECT_EQ(count("SELECT txn FROM tavoro_sync_context"), txn_before)
      << "an empty outbox starts no transaction";

  // Three writes of about 300,000 counted bytes each; the middle one holds two changes.
  write(long_name_sql("c-1", 300'000));
  // Both inserts run in one write and so share one transaction number: four captured rows give
  // three distinct numbers. The page cut below must not fall between these two.
  write(long_name_sql("c-2", 150'000) + ";" + long_name_sql("c-3", 150'000));
  write(long_name_sql("c-4", 300'000));
  std::vector<std::int64_t> txns;
  const auto txn_rows = query_all_rows(db(), "SELECT DISTINCT txn FROM sync_outbox ORDER BY txn");
  ASSERT_TRUE(txn_rows);
  for (const RowMap& row : *txn_rows) txns.push_back(std::get<std::int64_t>(row.at("txn")));
  ASSERT_EQ(txns.size(), 3u);

  // The first transaction alone stays under the default budget, so the second is added whole. That
  // makes c-1, c-2 and c-3 one page of three changes, and c-4 waits.
  const core::Json first = ok("syncRead", {});
  EXPECT_EQ(first["through"], txns[1]) << "the count reaches the budget only after the second";
  // This is the same number read_sync_incoming accepts below, where a set carrying 7 is refused as
  // outdated. Raising it means changing both expectations.
  EXPECT_EQ(first["resolver"], 6);
  ASSERT_EQ(first["ops"].size(), 3u);
  // Ordered by transaction, then capture: the stamps rise with them.
  for (std::size_t i = 1; i < first["ops"].size(); ++i) {
    // Comparing the stamps as text gives their order because their numeric parts are padded with
    // zeros to a fixed width.
    EXPECT_LT(first["ops"][i - 1]["hlc"].get<std::string>(),
              first["ops"][i]["hlc"].get<std::string>());
  }
  EXPECT_EQ(first["ops"][1]["pk"].dump(), R"(["c-2"])");
  EXPECT_EQ(first["ops"][2]["txn"], txns[1]);
  // Reading removes nothing: the same page comes again until it is acknowledged.
  EXPECT_EQ(ok("syncRead", {}).dump(), first.dump());

  // Changes made while a page is out come after it.
  add_contact("c-5", "Later");
  // Acknowledging removes rows up to and including the given transaction. Of the five rows now
  // captured, the three of the first page go, and c-4 and c-5 remain. c-5 survives because its
  // transaction number is higher than the acknowledged one.
  EXPECT_TRUE(ok("syncAck", {first["through"]}).is_null());
  EXPECT_EQ(count("SELECT count(*) FROM sync_outbox"), 2);
  const core::Json second = ok("syncRead", {1});
  // The budget decides when to stop adding transactions and does not cut one short. Otherwise a
  // transaction larger than the budget would block the outbox for good. Here c-4 comes alone and
  // c-5 is left for the next page.
  EXPECT_EQ(second["through"], txns[2]) << "a budget of one byte takes one transaction";
  ok("syncAck", {second["through"]});
  const core::Json third = ok("syncRead", {});
  EXPECT_EQ(third["ops"][0]["pk"].dump(), R"(["c-5"])");
  ok("syncAck", {third["through"]});
  EXPECT_TRUE(ok("syncRead", {}).is_null());
  EXPECT_EQ(ok("syncInfo", {})["pending"], 0);
}

// Two kinds of refusal are told apart here: an argument of the wrong form gets the general message
// about fields, and a well-formed number outside the range gets a message of its own.
TEST_F(OutboxReadTest, ArgumentsOfReadingAndAcknowledgingAreChecked) {
  turn_on();
  constexpr std::string_view kBudget =
      "INVALID_INPUT: Choose a sync batch size between 1 byte and 32 MB";
  EXPECT_EQ(refusal("syncRead", {0}), kBudget);
  // 33,554,432 is 32 times 1,048,576 and is itself allowed, as the next check shows. One byte more
  // is refused.
  EXPECT_EQ(refusal("syncRead", {33'554'433}), kBudget);
  EXPECT_EQ(refusal("syncRead", {33'554'432}), "answered");
  EXPECT_EQ(refusal("syncRead", {"1"}), kSyncFields);
  // A negative budget counts as a malformed argument, while a negative acknowledgement below is
  // read as a number and then refused by its own message.
  EXPECT_EQ(refusal("syncRead", {-1}), kSyncFields);
  EXPECT_EQ(refusal("syncRead", {1.5}), kSyncFields);
  EXPECT_EQ(refusal("syncAck", {-1}), "INVALID_INPUT: Invalid sync acknowledgement");
  EXPECT_EQ(refusal("syncAck", {"1"}), kSyncFields);
  // Unlike the budget of syncRead, the transaction number has no default, so leaving it out is
  // refused.
  EXPECT_EQ(refusal("syncAck", {}), kSyncFields);
  add_contact("c-1", "Wanjiru");
  ok("syncAck", {0});
  EXPECT_EQ(count("SELECT count(*) FROM sync_outbox"), 1) << "0 acknowledges nothing";
}

TEST_F(OutboxReadTest, AChangeTooLargeToSendMovesToTheRejectsAndTheRestFlows) {
  turn_on();
  // Both rows belong to one transaction, and the first name is one byte over kSyncMaxTextBytes.
  // This shows that a single oversized change is taken out without holding back its neighbours.
  write(long_name_sql("big", 1'048'577) + ";" + long_name_sql("small", 10));
  const core::Json batch = ok("syncRead", {});
  ASSERT_EQ(batch["ops"].size(), 1u);
  EXPECT_EQ(batch["ops"][0]["pk"].dump(), R"(["small"])");
  // The reject is written by the read itself, before any acknowledgement. It keeps the time, the
  // message for the user, the kind of change and the key, so the user can be told which row did
  // not travel.
  EXPECT_EQ(rows_text("SELECT at,error,op,pk FROM sync_rejects"),
            "2024-03-01T09:30:00.000Z This change is too large to send to your other devices i "
            "[\"big\"]");
  // The row is moved, not copied. If it stayed in the outbox, each later read would meet and
  // reject it again.
  EXPECT_EQ(count("SELECT count(*) FROM sync_outbox WHERE pk='[\"big\"]'"), 0);
  ok("syncAck", {batch["through"]});
  EXPECT_TRUE(ok("syncRead", {}).is_null());
}

// Oversized single values are set aside one by one, but a transaction that is too large as a whole
// can't be split, since the other devices would then see part of a write.
TEST_F(OutboxReadTest, ATransactionTooLargeToSendAtOnceIsRefusedWhole) {
  turn_on();
  // 33 texts of 1 MiB each: every value fits, the transaction passes 32 MiB.
  std::string sql;
  // 33 times 1,048,576 is 34,603,008 bytes, past the limit of 33,554,432. Each name is exactly at
  // the bound for one text, so none of them is rejected by itself.
  for (int i = 0; i < 33; ++i) sql += long_name_sql("c-" + std::to_string(i), 1'048'576) + ";";
  write(sql);
  // The largest budget is asked for, so the refusal comes from the size of the transaction and not
  // from a small page.
  EXPECT_EQ(refusal("syncRead", {33'554'432}),
            "INVALID_INPUT: This change is too large to send to your other devices at once. "
            "Split large imports into smaller groups.");
  // A refused read leaves the outbox as it was, with all 33 rows still there and none moved to the
  // rejects.
  EXPECT_EQ(count("SELECT count(*) FROM sync_outbox"), 33);
  EXPECT_EQ(count("SELECT count(*) FROM sync_rejects"), 0);
}

TEST_F(OutboxReadTest, StoredColumnsTravelAsPlainBoundedValues) {
  // The rows are inserted straight into the outbox, so the stored text is exactly what the test
  // writes and capture plays no part in the result.
  turn_on();
  // Updates wrap changed values and leave unchanged ones null; reals without a
  // fraction travel as integers, and one beyond the safe range cannot travel.
  exec(R"(INSERT INTO sync_outbox(txn,hlc,tbl,pk,op,cols) VALUES
      (7,'001709285400000.000000.ab12cd34','contacts','["c-1"]','u',
       '{"name":["Wanjiru"],"phone":null,"a":[2.0],"b":[2.5],"c":[null]}'),
      (7,'001709285400000.000001.ab12cd34','contacts','["c-2"]','u','{"a":[1e300]}'),
      (7,'001709285400000.000002.ab12cd34','contacts','["c-3"]','d',NULL))");
  const core::Json batch = ok("syncRead", {});
  // In the update, phone is stored as a bare null and is left out, while c is stored as [null] and
  // is sent as null. The wrapping is what separates a column that did not change from one that
  // became null. A delete carries no cols at all.
  EXPECT_EQ(batch["ops"].dump(),
            R"([{"txn":7,"hlc":"001709285400000.000000.ab12cd34","tbl":"contacts","pk":["c-1"],)"
            R"("op":"u","cols":{"name":"Wanjiru","a":2,"b":2.5,"c":null}},)"
            R"({"txn":7,"hlc":"001709285400000.000002.ab12cd34","tbl":"contacts","pk":["c-3"],)"
            R"("op":"d"}])");
  EXPECT_EQ(rows_text("SELECT pk FROM sync_rejects"), R"(["c-2"])");
}

TEST_F(OutboxReadTest, StoredIntegersTravelUpToTheSafeRangeAndOtherValuesNever) {
  // Inserts store their values bare and updates wrap them in a list of one. So [1,255] in an
  // insert is a list of bytes, while the single element in an update is the new value itself.
  turn_on();
  // The edges of the safe range travel as signed numbers; one past either edge,
  // a boolean or an object marks its change too large; a key past the range
  // means the outbox itself is damaged.
  exec(R"(INSERT INTO sync_outbox(txn,hlc,tbl,pk,op,cols) VALUES
      (7,'001709285400000.000000.ab12cd34','contacts','[9007199254740991]','i',
       '{"a":9007199254740991,"b":-9007199254740991,"c":[1,255]}'),
      (7,'001709285400000.000001.ab12cd34','contacts','["c-2"]','i','{"a":9007199254740992}'),
      (7,'001709285400000.000002.ab12cd34','contacts','["c-3"]','u','{"a":[-9007199254740992]}'),
      (7,'001709285400000.000003.ab12cd34','contacts','["c-4"]','i','{"a":true}'),
      (7,'001709285400000.000004.ab12cd34','contacts','["c-5"]','u','{"a":[{"b":1}]}'),
      (7,'001709285400000.000005.ab12cd34','contacts','["c-6"]','i','{"a":[256]}'))");
  const core::Json batch = ok("syncRead", {});
  EXPECT_EQ(batch["ops"].dump(),
            R"([{"txn":7,"hlc":"001709285400000.000000.ab12cd34","tbl":"contacts",)"
            R"("pk":[9007199254740991],"op":"i",)"
            R"("cols":{"a":9007199254740991,"b":-9007199254740991,"c":[1,255]}}])");
  EXPECT_TRUE(batch["ops"][0]["pk"][0].is_number_integer());
  // Five of the six changes are rejected, each for one value. c-6 shows the bound of a byte: in an
  // insert [256] is read as bytes, and 256 does not fit in one.
  EXPECT_EQ(rows_text("SELECT pk FROM sync_rejects ORDER BY id"),
            R"(["c-2"]; ["c-3"]; ["c-4"]; ["c-5"]; ["c-6"])");

  // The first transaction is cleared away, so the damaged row added next is the only one the
  // following read can fail on.
  ok("syncAck", {batch["through"]});
  exec(R"(INSERT INTO sync_outbox(txn,hlc,tbl,pk,op,cols) VALUES
      (9,'001709285400000.000006.ab12cd34','contacts','[9007199254740992]','d',NULL))");
  // A column value that can't travel costs one change, but a key that can't be read fails the
  // whole read. Without its key the change can't be tied to a row. The row is a delete without
  // columns, so the key alone is at fault.
  EXPECT_EQ(refusal("syncRead", {}),
            "STORAGE_ERROR: Your books could not be read or saved. Check your storage and try "
            "again.");
}

TEST_F(OutboxReadTest, AttachmentsCarryTheirBytesAsTheyAreWhenRead) {
  turn_on();
  write("INSERT INTO attachments(id,mime,bytes,created_at) VALUES('a-1','image/png',X'01FF','t')");
  write("INSERT INTO attachments(id,mime,bytes,created_at) VALUES('a-2','image/png',X'02','t')");
  write("DELETE FROM attachments WHERE id='a-2'");
  const core::Json batch = ok("syncRead", {});
  // Three writes are captured, but two changes are sent. The insert of a-2 drops out because its
  // row, and with it the bytes, no longer exists at the time of reading.
  ASSERT_EQ(batch["ops"].size(), 2u) << batch.dump();
  // The blob X'01FF' travels as a list of byte values, 01 as 1 and FF as 255.
  EXPECT_EQ(batch["ops"][0]["cols"]["bytes"].dump(), "[1,255]");
  // The insert of a row gone by now is not sent; its delete is.
  EXPECT_EQ(batch["ops"][1]["op"], "d");
  EXPECT_EQ(batch["ops"][1]["pk"].dump(), R"(["a-2"])");
}

TEST_F(OutboxReadTest, ARowOfATableWithoutASyncRuleIsNeverSent) {
  turn_on();
  write(
      "INSERT INTO staff_pins(id,name,till_role,pin_hash,updated_at) "
      "VALUES('p-1','Amina','cashier','$argon2id$x','t')");
  // The write itself leaves nothing in the outbox: the count at the end finds just the one row
  // that is inserted by hand below.
  EXPECT_TRUE(ok("syncRead", {}).is_null());
  // An outbox row naming such a table fails the read and moves nothing.
  exec(
      "INSERT INTO sync_outbox(txn,hlc,tbl,pk,op,cols) "
      "VALUES(3,'001709285400000.000000.ab12cd34','staff_pins','[\"p-1\"]','i','{}')");
  EXPECT_EQ(refusal("syncRead", {}),
            "STORAGE_ERROR: Your books could not be read or saved. Check your storage and try "
            "again.");
  // The row stays where it is and is not treated as a reject, so a table that must not be shared
  // stops the read instead of being passed over in silence.
  EXPECT_EQ(count("SELECT count(*) FROM sync_outbox"), 1);
}

TEST_F(OutboxReadTest, PendingClaimsTravelBesideTheirChangesAndAreWonWhenAcknowledged) {
  turn_on();
  add_contact("c-1", "Wanjiru");
  // The claims below are given the number of the captured change, since that number is what places
  // a claim on the same page as its change.
  const std::int64_t txn = count("SELECT txn FROM sync_outbox");
  exec(
      "INSERT INTO doc_claims(id,node,action,earliest,effect_json,created_at,txn,standing) "
      "VALUES('claim-1','ab12cd34','post','2024-03-01','{}','t'," +
      std::to_string(txn) + ",'pending'),('claim-2','ab12cd34','lock','2024-02-15','{}','t'," +
      std::to_string(txn) +
      ",'pending');"
      "INSERT INTO claim_docs(claim_id,doc,base) VALUES('claim-1','invoice:inv-1','claim-0'),"
      "('claim-2','lock','')");
  const core::Json batch = ok("syncRead", {});
  ASSERT_EQ(batch["claims"].size(), 2u);
  const core::Json& post = batch["claims"][0];
  EXPECT_EQ(post["claimId"], "claim-1");
  // The document leaves the device under a key derived from the sharing key, not under its plain
  // name. The length checked next is kSyncClaimKeyBytes, which check_sync_claim demands of claims
  // coming in.
  EXPECT_EQ(post["key"], sync_head_key("c2VjcmV0", "invoice:inv-1"));
  EXPECT_EQ(post["key"].get<std::string>().size(), 64u);
  EXPECT_EQ(post["base"], "claim-0");
  // Day numbers count 0001-01-01 as day 1 (Python: date(2024,3,1).toordinal()).
  EXPECT_EQ(post["earliest"], 738946);
  // The lock field is written only for a lock claim. Its absence, not a false value, marks an
  // ordinary one.
  EXPECT_FALSE(post.contains("lock"));
  EXPECT_EQ(batch["claims"][1]["lock"], true);
  // 2024-02-15 lies 15 days before 2024-03-01 in a leap year, and 738946 less 15 is 738931.
  EXPECT_EQ(batch["claims"][1]["earliest"], 738931);

  ok("syncAck", {batch["through"]});
  // A claim that has won drops its transaction number, so it is no longer tied to a page and is
  // not offered again.
  EXPECT_EQ(rows_text("SELECT id,standing,txn FROM doc_claims ORDER BY id"),
            "claim-1 won null; claim-2 won null");
  const SqlValue head_key = sync_head_key("c2VjcmV0", "invoice:inv-1");
  // The head is now the claim's own id, so the next claim on this invoice is based on claim-1 and
  // no longer on claim-0.
  EXPECT_EQ(rows_text("SELECT head FROM sync_heads WHERE key=?", {head_key}), "claim-1");
  // The lock day is stored as decimal text of the day number, the form in which the ruling of
  // pending claims parses it.
  EXPECT_EQ(rows_text("SELECT value FROM meta WHERE key='sync.locked'"), "738931");
}

TEST_F(OutboxReadTest, PendingClaimsWithoutTheSharingKeyAreRefused) {
  turn_on();
  add_contact("c-1", "Wanjiru");
  exec(
      "DELETE FROM meta WHERE key='sync.key';"
      "INSERT INTO doc_claims(id,node,action,effect_json,created_at,txn,standing) "
      "VALUES('claim-1','ab12cd34','post','{}','t',(SELECT txn FROM sync_outbox),'pending')");
  // Without the sharing key the document key of a claim can't be made. The read is refused as a
  // whole, so the change does not go out without the claim made in the same transaction.
  EXPECT_EQ(refusal("syncRead", {}), "INVALID_INPUT: Sharing is off");
}

TEST(SyncIncoming, AChangeSetIsReadWholeBeforeAnythingIsApplied) {
  // An incoming change is a list read by position: transaction, stamp, table, key, kind and
  // columns. sync_op_json below writes the same change as an object with named fields.
  const core::Json op = core::Json::array(
      {4, "001709285400000.000000.ab12cd34", "contacts", core::Json::array({"c-1"}), "i",
       core::Json{{"name", "Wanjiru"}, {"n", 2.0}, {"photo", core::Json::array({0, 255})}}});
  const auto set = [&](const core::Json& ops, std::uint64_t cursor, std::uint64_t resolver) {
    return core::Json{{"ops", ops}, {"cursor", cursor}, {"resolver", resolver}};
  };
  const auto read = read_sync_incoming(set(core::Json::array({op}), 12, 6));
  ASSERT_TRUE(read) << read.error().message;
  ASSERT_EQ(read->ops.size(), 1u);
  EXPECT_EQ(sync_op_json(read->ops[0]).dump(),
            R"({"txn":4,"hlc":"001709285400000.000000.ab12cd34","tbl":"contacts","pk":["c-1"],)"
            R"("op":"i","cols":{"name":"Wanjiru","n":2,"photo":[0,255]}})");
  EXPECT_EQ(read->cursor, 12u);

  // The pointers below follow these positions: /3/0 is the first part of the key, /4 the kind of
  // change and /5 the columns. Each case spoils one place in a change that is otherwise accepted.
  const auto with_op = [&](std::string_view pointer, const core::Json& value) {
    core::Json changed = op;
    changed[core::Json::json_pointer(std::string(pointer))] = value;
    return set(core::Json::array({changed}), 0, 6);
  };
  const core::EngineError fields = core::fields_error();
  const core::EngineError too_large = core::invalid_input("This batch of changes is too large");
  struct Case {
    core::Json value;
    core::EngineError expected;
  };
  // The second and third cases hold the edge of the cursor: 9,007,199,254,740,992 is too large,
  // while one less passes and lets the wrong resolver be reported. The last case leaves the
  // resolver out, which is a malformed set and not an outdated one.
  const Case cases[] = {
      {set(core::Json::array({op}), 0, 7), core::sync_outdated()},
      {set(core::Json::array({op}), 9'007'199'254'740'992ULL, 6), too_large},
      {set(core::Json::array({op}), 9'007'199'254'740'991ULL, 7), core::sync_outdated()},
      {with_op("/3/0", true), fields},
      {with_op("/4", "x"), fields},
      {with_op("/5/photo/0", 256), fields},
      {with_op("/5/n", core::Json::object()), fields},
      {core::Json{{"ops", core::Json::array()}, {"cursor", 0}}, fields},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(read_sync_incoming(c.value), std::unexpected(c.expected))
        << c.value.dump().substr(0, 200);
  }
  // A value past its bound is read all the same, for the apply to refuse its
  // change alone.
  for (const core::Json& past :
       {core::Json(std::string(1'048'577, 'x')), core::Json(9'007'199'254'740'992ULL)}) {
    // The value must come through unaltered, neither cut nor rounded. Refusing here would lose the
    // whole set over one change, while the strict bounds are tested on read_sync_value below.
    const auto kept = read_sync_incoming(with_op("/5/n", past));
    ASSERT_TRUE(kept) << kept.error().message;
    EXPECT_EQ(sync_op_json(kept->ops[0])["cols"]["n"], past);
  }
  // A claim that decides no document has a null key and an empty base, which is the form
  // check_sync_claim accepts without a key.
  const core::Json claim{{"claimId", "claim-1"}, {"key", nullptr}, {"base", ""}};
  core::Json many = set(core::Json::array(), 0, 6);
  many["claims"] = core::Json::array();
  // A write's claim travels whole, however many documents it decides.
  for (std::size_t i = 0; i <= kMaxClaimDocuments; ++i) many["claims"].push_back(claim);
  EXPECT_EQ(read_sync_incoming(many), std::unexpected(too_large));
  many["claims"].erase(0);
  EXPECT_TRUE(read_sync_incoming(many));
  many["claims"][0]["base"] = "claim-0";
  EXPECT_EQ(read_sync_incoming(many), std::unexpected(core::sync_invalid()))
      << "a claim without a document names no base";
}

TEST(SyncValue, BoundsOfTheWireForm) {
  EXPECT_EQ(read_sync_value(9'007'199'254'740'991LL),
            SyncValue(std::int64_t{9'007'199'254'740'991}));
  // The range is the same on both sides of zero, so the first refused negative is one below
  // -9,007,199,254,740,991, although a 64-bit integer could hold far smaller ones.
  EXPECT_EQ(read_sync_value(-9'007'199'254'740'992LL),
            std::unexpected(core::invalid_input("SQLite integer is outside the safe range")));
  EXPECT_EQ(read_sync_value(1e300),
            std::unexpected(core::invalid_input("SQLite number is outside the safe range")));
  EXPECT_EQ(read_sync_value(std::string(1'048'576, 't')), SyncValue(std::string(1'048'576, 't')));
  EXPECT_EQ(read_sync_value(std::string(1'048'577, 't')),
            std::unexpected(core::invalid_input("SQLite text is too long")));
  // 1.5 MB here is 1.5 times 1,048,576, or 1,572,864 bytes, and each element of the list stands
  // for one byte. This list is one byte over, and the next check is exactly at the bound.
  EXPECT_EQ(read_sync_value(core::Json(std::vector<int>(1'572'865, 0))),
            std::unexpected(core::invalid_input("Attachment exceeds 1.5 MB")));
  EXPECT_TRUE(read_sync_value(core::Json(std::vector<int>(1'572'864, 0))));
  EXPECT_FALSE(read_sync_value(false));
}

}  // namespace
}  // namespace tavoro::db::test_support
