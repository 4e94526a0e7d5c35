// Applying change sets from another device: two books of one business, one's
// change sets read with syncRead and applied to the other with syncApply; the
// per-table merge rules, refusals recorded while the rest applies, journal
// entries posted again on the receiver's chain, and the sets refused whole.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <set>

#include "core/recon_chain.hpp"
#include "core/stable_id.hpp"
#include "db/base/sync/synced_tables.hpp"
#include "db/books/testing/journal_fixture.hpp"
#include "db/budgets/budgets.hpp"
#include "db/entry/entry.hpp"
#include "db/payroll/employees/employee_input.hpp"
#include "db/payroll/testing/payroll_fixture.hpp"
#include "db/sales/testing/sales_fixture.hpp"
#include "db/sync/apply/apply.hpp"
#include "db/sync/testing/sync_device.hpp"
#include "db/sync/testing/sync_fixture.hpp"
#include "db/sync_ops/sync_apply_services.hpp"

namespace tavoro::db::test_support {
namespace {

// The node id forms the last part of each stamp a device writes. These two name the books that
// talk to each other here, while peer_stamp's default zz99zz99 belongs to neither, so a change
// stamped with it reads as one from a further device.
constexpr std::string_view kSenderNode = "ab12cd34";
constexpr std::string_view kReceiverNode = "ef56gh78";
// The columns already stand in alphabetical order, the order rows_of prints them in, and the sort
// by id lets the two books' texts be compared directly.
constexpr std::string_view kContacts = "SELECT id,kind,name,phone FROM contacts ORDER BY id";

// A stamp of another device at the fixed host's millisecond plus `step`.
std::string peer_stamp(int step, std::string_view node = "zz99zz99") {
  // 15 digits, a dot, 6 digits, a dot and the closing zero make 24 bytes, so 40 leave room to
  // spare.
  char text[40];
  // Zero padding makes text order equal number order, which stamps compared as text depend on.
  // Step 10 gives 001709285400010.000000.zz99zz99. The middle counter stays 0, so two calls with
  // the same step and node give equal stamps, and the tests of ties rely on that.
  std::snprintf(text, sizeof text, "%015lld.%06d.", 1'709'285'400'000LL + step, 0);
  return std::string(text) + std::string(node);
}

// Builds one change as it travels in a set. The key is a list in the order of the table's key
// columns, so a contact has one part and an entry line has two. Changes that leave txn at 1 count
// as one transaction of the sender, and within it the stamps alone decide the order of applying.
core::Json sync_change(std::string_view table, core::Json pk, std::string_view op, core::Json cols,
                       std::string hlc, std::int64_t txn = 1) {
  core::Json value = core::Json::object();
  value["txn"] = txn;
  value["hlc"] = std::move(hlc);
  value["tbl"] = table;
  value["pk"] = std::move(pk);
  value["op"] = op;
  // A delete passes null and so carries no cols field at all, which differs from an update with an
  // empty object.
  if (!cols.is_null()) value["cols"] = std::move(cols);
  return value;
}

// A complete set of contact columns, so an insert built from it fails for no other reason than the
// one a test puts in. A kind outside the schema's list, such as alien, is the way to get a row the
// books refuse.
core::Json contact_columns(std::string_view name, std::string_view kind = "customer") {
  return core::Json{{"kind", kind},
                    {"name", name},
                    {"email", nullptr},
                    {"phone", nullptr},
                    {"tax_id", nullptr},
                    {"payment_terms_days", 0},
                    {"external_ref", nullptr},
                    {"origin", "manual"},
                    {"created_by", "device-owner"},
                    {"updated_by", "device-owner"}};
}

// The envelope around the changes. With claims left null the field is absent, as for a set that
// settles no claim. Resolver 6 is the number the receiver accepts; a set saying 7 is refused as
// coming from a newer app.
core::Json change_set(core::Json ops, std::uint64_t cursor = 1, core::Json claims = nullptr) {
  core::Json value = core::Json::object();
  value["ops"] = std::move(ops);
  if (!claims.is_null()) value["claims"] = std::move(claims);
  value["cursor"] = cursor;
  value["resolver"] = 6u;
  return value;
}

// Each row of the query as its columns in name order joined by " ", rows
// joined by "; ", a null as "null" (the dispatch fixture's rows_text, over any
// book's connection).
std::string rows_of(Connection& connection, std::string_view sql) {
  const auto rows = query_all_rows(connection, sql);
  EXPECT_TRUE(rows) << sql;
  std::string text;
  if (!rows) return text;
  for (const RowMap& row : *rows) {
    if (!text.empty()) text += "; ";
    std::string cells;
    for (const auto& [name, value] : row) {
      if (!cells.empty()) cells += " ";
      if (const auto* number = std::get_if<std::int64_t>(&value)) {
        cells += std::to_string(*number);
      } else if (const auto* word = std::get_if<std::string>(&value)) {
        cells += *word;
      } else {
        // Whatever is neither a 64-bit integer nor text ends up here, so a real number prints as
        // null too. Queries on stock quantities therefore cast quantity*1000 to an integer before
        // they are read through this helper.
        cells += "null";
      }
    }
    text += cells;
  }
  return text;
}

// The sender is the fixture's book; the receiver is a second book of the same
// business with the same chart, sharing the host so ids never repeat.
class SyncApplyTest : public JournalTest {
 public:
  // The base fixture comes first, since the second book is opened on its host. A fatal failure in
  // here keeps the test body from running, so the tests may use the receiver without asking
  // whether it holds a book.
  void SetUp() override {
    JournalTest::SetUp();
    auto opened = open_memory_test_books(host);
    ASSERT_TRUE(opened) << opened.error().code;
    receiver.emplace(std::move(*opened));
    for (std::string_view sql :
         {"INSERT INTO accounts(id,code,name,type,archived) VALUES('cash','1000','cash "
          "account','asset',0)",
          "INSERT INTO accounts(id,code,name,type,archived) VALUES('sales','4000','sales "
          "account','income',0)",
          "INSERT INTO accounts(id,code,name,type,archived) VALUES('rent','6000','rent "
          "account','expense',0)"}) {
      // The chart goes in before sync is turned on, and turn_on_both asks for no seed, so these
      // rows do not show up in the receiver's outbox. Tests that expect an empty outbox after an
      // apply depend on this order.
      ASSERT_TRUE(sql_execute_batch(receiver->connection, sql));
    }
  }

  // Writes to the sender inside a write transaction of its own, so each call becomes a separate
  // transaction in the sender's outbox. The assertion leaves this helper only; a test goes on
  // after a failed write, with the failure recorded.
  void write(std::string_view sql) {
    const auto done = write_transaction(
        *ctx, [&](BooksContext& books) { return sql_execute_batch(books.connection, sql); });
    ASSERT_TRUE(done) << sql << ": " << done.error().message;
  }

  // The values are joined into the SQL text as they are, so an id or name with an apostrophe would
  // end the literal early. The phone is not given and reads back as null.
  void add_contact(std::string_view id, std::string_view name) {
    write("INSERT INTO contacts(id,kind,name) VALUES('" + std::string(id) + "','customer','" +
          std::string(name) + "')");
  }

  // Both books join the same space with the same key and differ in their node alone. Seed false
  // means rows written before this call are not sent, so the first change set holds just what a
  // test writes afterwards.
  void turn_on_both() {
    ok("syncTurnOn", {core::Json{{"state", test_state_json("space-1", kSenderNode)},
                                 {"key", "c2VjcmV0"},
                                 {"seed", false}}});
    at_receiver_ok("syncTurnOn", {core::Json{{"state", test_state_json("space-1", kReceiverNode)},
                                             {"key", "c2VjcmV0"},
                                             {"seed", false}}});
  }

  core::Result<core::Json> at_receiver(std::string_view method, std::vector<core::Json> args) {
    return dispatch(*receiver, method, args);
  }

  // On a failure this records it and returns a null value, so the test continues and its
  // comparison of the counts fails as well. The error is read only when the expectation fails,
  // because gtest evaluates the streamed message in that branch alone.
  core::Json at_receiver_ok(std::string_view method, std::vector<core::Json> args) {
    const auto reply = at_receiver(method, std::move(args));
    EXPECT_TRUE(reply) << method << ": " << reply.error().message;
    return reply ? *reply : core::Json();
  }

  // A set that is accepted gives the word answered, which matches no error text, so a comparison
  // with an expected refusal fails instead of passing by accident.
  std::string apply_refusal(const core::Json& set) {
    const auto reply = at_receiver("syncApply", {set});
    return reply ? "answered" : reply.error().code + ": " + reply.error().message;
  }

  // The sender's next change set as the transport hands it on.
  core::Json next_set() {
    // Reading does not empty the sender's outbox, since nothing is acknowledged here.
    // SyncJoinTest's deliver adds the syncAck that lets a loop of reads come to an end.
    const core::Json batch = ok("syncRead", {});
    EXPECT_FALSE(batch.is_null());
    // Counted up before use, so the first set carries cursor 1 and stands above the 0 a freshly
    // turned on device has stored.
    ++cursor;
    return change_set(batch["ops"], cursor, batch["claims"]);
  }

  std::string receiver_rows(std::string_view sql) { return rows_of(receiver->connection, sql); }

  std::int64_t receiver_count(std::string_view sql) { return query_int(receiver->connection, sql); }

  // Held as an optional because the book exists only once SetUp has opened it.
  std::optional<BooksContext> receiver;
  std::uint64_t cursor = 0;
};

// Five writes on the sender cover an insert, an update and a delete, including a row that is both
// made and removed within one set. The test then replays the set to show that applying twice is
// the same as applying once.
TEST_F(SyncApplyTest, AnotherDevicesChangesMakeTheSyncedTablesEqualAndApplyOnce) {
  turn_on_both();
  add_contact("c-1", "Wanjiru");
  add_contact("c-2", "Otieno");
  write("UPDATE contacts SET phone='0722000111' WHERE id='c-1'");
  write("DELETE FROM contacts WHERE id='c-2'");
  add_contact("c-3", "Baraka");
  const core::Json set = next_set();

  const core::Json applied = at_receiver_ok("syncApply", {set});
  // The five are the inserts of c-1, c-2 and c-3, the update of c-1's phone and the delete of c-2.
  // The insert of c-2 counts as applied although its row is gone by the end of the set.
  EXPECT_EQ(applied.dump(), R"({"applied":5,"skipped":0,"superseded":0,"rejected":0})");
  EXPECT_EQ(receiver_rows(kContacts), rows_text(kContacts));
  EXPECT_EQ(receiver_rows(kContacts), "c-1 customer Wanjiru 0722000111; c-3 customer Baraka null");
  EXPECT_EQ(receiver_count("SELECT count(*) FROM sync_outbox"), 0)
      << "nothing the apply writes is sent back out";
  EXPECT_EQ(receiver_count("SELECT json_extract(value,'$.cursor') FROM meta WHERE "
                           "key='sync.state'"),
            1);
  // The stamps kept on the receiver are the sender's, so the clock passed them.
  EXPECT_EQ(receiver_rows("SELECT col FROM sync_clock WHERE pk='[\"c-2\"]' ORDER BY col"),
            "*; _del");

  // The same set again changes nothing, and an older cursor never lowers the stored one.
  const std::string before = receiver_rows("SELECT tbl,pk,col,hlc FROM sync_clock ORDER BY 1,2,3");
  // The copy is sent with cursor 0, below the stored 1, so one call checks both the repeated
  // changes and the cursor. All five are skipped, as none carries a stamp newer than the one
  // already kept.
  core::Json again = set;
  again["cursor"] = 0u;
  EXPECT_EQ(at_receiver_ok("syncApply", {again}).dump(),
            R"({"applied":0,"skipped":5,"superseded":0,"rejected":0})");
  EXPECT_EQ(receiver_rows(kContacts), rows_text(kContacts));
  EXPECT_EQ(receiver_rows("SELECT tbl,pk,col,hlc FROM sync_clock ORDER BY 1,2,3"), before);
  EXPECT_EQ(receiver_count("SELECT json_extract(value,'$.cursor') FROM meta WHERE "
                           "key='sync.state'"),
            1);
  // Capture is back on after the apply: the receiver's own writes are sent.
  ASSERT_TRUE(write_transaction(*receiver, [](BooksContext& books) {
    return sql_execute_batch(books.connection,
                             "INSERT INTO contacts(id,kind,name) VALUES('c-9','customer','Local')");
  }));
  EXPECT_EQ(receiver_count("SELECT count(*) FROM sync_outbox WHERE pk='[\"c-9\"]'"), 1);
}

// An entry cannot be copied row for row, because its number and hash belong to the chain of the
// book that holds it. The test checks that the content arrives unchanged while each book numbers
// and links the entries for itself.
TEST_F(SyncApplyTest, JournalEntriesArePostedAgainOnTheReceiversOwnChain) {
  turn_on_both();
  // The receiver's own entry comes first on its chain.
  at_receiver_ok("postEntry", {core::parse_json(draft_text("2024-02-01"))});
  const std::string first = posted_id(draft_text("2024-02-10"));
  const std::string second = posted_id(draft_text(
      "2024-02-11", R"([{"accountId":"rent","amount":300},{"accountId":"cash","amount":-120},)"
                    R"({"accountId":"cash","amount":-180}])"));

  // The six applied are 2 entries, 2 claims and 2 matching events. The five skipped are the lines,
  // 2 of the first entry and 3 of the second, which are stored through their entry and so not
  // counted as changes of their own.
  const core::Json set = next_set();
  // Two entries, their claims and the bank-matching events of the sender's
  // chain apply; the five lines go in with their entries. The sender's own
  // matching device id is never sent.
  EXPECT_EQ(at_receiver_ok("syncApply", {set}).dump(),
            R"({"applied":6,"skipped":5,"superseded":0,"rejected":0})");
  // Matching events keep their sender's number and hash, unlike journal entries, so these columns
  // can be compared across the books. The receiver's own events are filtered out by its device id,
  // since its local posting made some too.
  EXPECT_EQ(receiver_rows("SELECT id,seq,hash FROM recon_events WHERE device_id<>(SELECT value "
                          "FROM meta WHERE key='recon.device') ORDER BY id"),
            rows_text("SELECT id,seq,hash FROM recon_events ORDER BY id"));
  for (const std::string& id : {first, second}) {
    const std::string lines = "SELECT line_no,account_id,amount FROM entry_lines WHERE entry_id='" +
                              id + "' ORDER BY line_no";
    EXPECT_EQ(receiver_rows(lines), rows_text(lines)) << id;
    // The entry's seq and hash are left out of the comparison on purpose. The sender's first entry
    // is number 1 at home and number 2 here, behind the receiver's own.
    const std::string content =
        "SELECT date,memo,source,claim_id,created_at FROM entries WHERE id='" + id + "'";
    EXPECT_EQ(receiver_rows(content), rows_text(content)) << id;
  }
  // One local entry and two received ones make an unbroken run, and the sender's later entry takes
  // the last number.
  EXPECT_EQ(receiver_rows("SELECT seq FROM entries ORDER BY seq"), "1; 2; 3");
  EXPECT_EQ(receiver_rows("SELECT seq FROM entries WHERE id='" + second + "'"), "3");
  EXPECT_EQ(ok("verifyChain", {}).dump(), R"({"ok":true})");
  EXPECT_EQ(at_receiver_ok("verifyChain", {}).dump(), R"({"ok":true})");
  // The claim of each entry came with it, and the space's head of its document
  // is the claim the sender made.
  EXPECT_EQ(receiver_count("SELECT count(*) FROM doc_claims WHERE node='ab12cd34'"), 2);
  EXPECT_EQ(receiver_count("SELECT count(*) FROM sync_heads"), 0)
      << "entries posted without a document claim name no document";

  // An entry already here is not posted again.
  EXPECT_EQ(at_receiver_ok("syncApply", {set})["applied"], 0);
  EXPECT_EQ(receiver_count("SELECT count(*) FROM entries"), 3);

  // The other way round: the receiver's own entry reaches the sender's chain.
  const core::Json back = at_receiver_ok("syncRead", {});
  // The receiver's outbox holds its own posting but none of the applied rows, so what comes back
  // is new to the sender. Were the answer null there would be nothing to index below, hence the
  // fatal check.
  ASSERT_FALSE(back.is_null());
  EXPECT_EQ(ok("syncApply", {change_set(back["ops"], 1, back["claims"])})["rejected"], 0);
  EXPECT_EQ(rows_text("SELECT seq FROM entries ORDER BY seq"), "1; 2; 3");
  // The seq is missing from this list because the books disagree about it: the receiver's entry is
  // number 1 on its own chain and number 3 on the sender's. The ids, dates, memos and claims must
  // agree.
  const std::string both = "SELECT id,date,memo,claim_id FROM entries ORDER BY id";
  EXPECT_EQ(rows_text(both), receiver_rows(both));
  EXPECT_EQ(ok("verifyChain", {}).dump(), R"({"ok":true})");
}

// The lines are separate changes that the entry needs before it can be posted, so the apply has to
// gather them from anywhere in the set. A set that lacks some fails as a whole, because a journal
// entry is not something a book may quietly go without.
TEST_F(SyncApplyTest, LinesArriveInAnyOrderAndAnEntryWithoutItsLinesFailsTheSet) {
  turn_on_both();
  const std::string id = posted_id(draft_text(
      "2024-02-11", R"([{"accountId":"rent","amount":300},{"accountId":"cash","amount":-120},)"
                    R"({"accountId":"cash","amount":-180}])"));
  core::Json set = next_set();
  core::Json& ops = set["ops"];
  // Lines 3, 1, 2 after the entry.
  std::vector<core::Json> lines;
  core::Json entry;
  // Picks the entry and its lines out of the sender's set and leaves the claim and matching events
  // behind. The sets built below therefore hold one countable change, the entry.
  for (const core::Json& op : ops) {
    if (op["tbl"] == "entries") entry = op;
    if (op["tbl"] == "entry_lines") lines.push_back(op);
  }
  ASSERT_EQ(lines.size(), 3u);
  const core::Json reordered = core::Json::array({entry, lines[2], lines[0], lines[1]});

  // The contact added in front is a good change that would apply alone. Finding no contact
  // afterwards shows that the failing entry undoes the whole set and not just itself.
  core::Json one_line = set;
  one_line["ops"] = core::Json::array(
      {sync_change("contacts", {"c-7"}, "i", contact_columns("Kept back"), peer_stamp(1)), entry,
       lines[0]});
  EXPECT_EQ(apply_refusal(one_line), "INVALID_INPUT: A journal entry arrived without its lines");
  EXPECT_EQ(receiver_count("SELECT count(*) FROM contacts"), 0) << "nothing of the set stays";
  // A set that fails leaves no reject row either. Rejects are for single refused changes in a set
  // that otherwise goes through.
  EXPECT_EQ(receiver_count("SELECT count(*) FROM sync_rejects"), 0);

  // The same entry now comes with its three lines and is posted, so the failed attempt left
  // nothing behind that would make it look like a repeat.
  set["ops"] = reordered;
  EXPECT_EQ(at_receiver_ok("syncApply", {set})["applied"], 1);
  EXPECT_EQ(receiver_rows("SELECT line_no,amount FROM entry_lines WHERE entry_id='" + id +
                          "' ORDER BY line_no"),
            "300 1; -120 2; -180 3");
}

// Stamps are kept per column, with a separate one for the delete of a row. The cases run in order
// on the one contact c-1, so each starts from the stamps and values the case before it left.
TEST_F(SyncApplyTest, TheNewerStampWinsEachColumnAndTombstonesHoldOlderChangesBack) {
  turn_on_both();
  const core::Json pk = {"c-1"};
  ASSERT_EQ(at_receiver_ok(
                "syncApply",
                {change_set(core::Json::array({sync_change(
                    "contacts", pk, "i", contact_columns("Amina"), peer_stamp(10))}))})["applied"],
            1);
  struct Case {
    std::string_view name;
    core::Json op;
    std::string_view counts;  // applied skipped superseded rejected
    std::string_view row;     // the contact afterwards ("" when gone)
  };
  // After the insert name and phone both stand at step 10. The phone moves to 20, so the update at
  // 15 wins the name and loses the phone, yet counts as one applied change. The delete at 40 holds
  // back the insert at 35. A tie at 40 goes to an insert over the tombstone, while a tie between
  // two values of a column keeps the stored one.
  const Case cases[] = {
      {"an older update loses", sync_change("contacts", pk, "u", {{"name", "Old"}}, peer_stamp(5)),
       "0 1 0 0", "Amina null"},
      {"an equal stamp keeps the stored value",
       sync_change("contacts", pk, "u", {{"name", "Same"}}, peer_stamp(10)), "0 1 0 0",
       "Amina null"},
      {"a newer update wins its column only",
       sync_change("contacts", pk, "u", {{"phone", "0700"}}, peer_stamp(20)), "1 0 0 0",
       "Amina 0700"},
      {"a column stamped newer keeps against an update older than it",
       sync_change("contacts", pk, "u", {{"phone", "0711"}, {"name", "Baraka"}}, peer_stamp(15)),
       "1 0 0 0", "Baraka 0700"},
      {"unknown, key and local columns are dropped",
       sync_change("contacts", pk, "u", {{"nickname", "x"}, {"id", "c-2"}}, peer_stamp(25)),
       "0 1 0 0", "Baraka 0700"},
      {"an update of a row not held creates nothing",
       sync_change("contacts", {"c-2"}, "u", {{"name", "Ghost"}}, peer_stamp(30)), "0 1 0 0",
       "Baraka 0700"},
      {"a delete stamped newer removes the row",
       sync_change("contacts", pk, "d", nullptr, peer_stamp(40)), "1 0 0 0", ""},
      {"an insert stamped below the tombstone is ignored",
       sync_change("contacts", pk, "i", contact_columns("Late"), peer_stamp(35)), "0 1 0 0", ""},
      {"an insert stamped at the tombstone comes back",
       sync_change("contacts", pk, "i", contact_columns("Back"), peer_stamp(40)), "1 0 0 0",
       "Back null"},
      {"an update at or below the tombstone stays ignored",
       sync_change("contacts", pk, "u", {{"name", "Stale"}}, peer_stamp(40)), "0 1 0 0",
       "Back null"},
  };
  // The insert above used cursor 1, so the cases go on from 2.
  std::uint64_t next_cursor = 2;
  for (const Case& c : cases) {
    const core::Json reply =
        at_receiver_ok("syncApply", {change_set(core::Json::array({c.op}), next_cursor++)});
    const std::string counts = std::to_string(reply["applied"].get<int>()) + " " +
                               std::to_string(reply["skipped"].get<int>()) + " " +
                               std::to_string(reply["superseded"].get<int>()) + " " +
                               std::to_string(reply["rejected"].get<int>());
    EXPECT_EQ(counts, c.counts) << c.name;
    EXPECT_EQ(receiver_rows("SELECT name,phone FROM contacts WHERE id='c-1'"), c.row) << c.name;
  }
  // A delete of a row never held still leaves its tombstone.
  at_receiver_ok(
      "syncApply",
      {change_set(core::Json::array(
          {sync_change("contacts", {"c-5"}, "d", nullptr, peer_stamp(50)),
           sync_change("contacts", {"c-5"}, "i", contact_columns("Early"), peer_stamp(45), 2)}))});
  // The insert is given transaction 2 so that it runs after the delete, although its stamp 45 is
  // older than 50. In one transaction the stamps would put the insert first, and the delete would
  // simply remove the row without the tombstone being tried.
  EXPECT_EQ(receiver_count("SELECT count(*) FROM contacts WHERE id='c-5'"), 0);
}

// A decision on a document is stored once and stays as it was made. The test separates two ways of
// sending it again: an insert is a harmless repeat and just skipped, while an update is refused
// and recorded.
TEST_F(SyncApplyTest, ARowOfATableWrittenOnceNeverChanges) {
  turn_on_both();
  // The bill's submission the decision takes, its one step m-1's.
  ASSERT_TRUE(sql_execute(
      receiver->connection,
      "INSERT INTO approval_submissions(id,doc_kind,doc_id,submission_id,policy_json,fingerprint,"
      "requester_id,submitted_at) VALUES('approval|bill|b-1','bill','b-1','s-1',"
      "'{\"id\":\"p-1\",\"docKind\":\"bill\",\"minAmount\":0,\"branchId\":null,"
      "\"steps\":[{\"kind\":\"person\",\"id\":\"m-1\"}],\"allowSelf\":false,"
      "\"active\":true}','f-1','m-2','2024-02-01T00:00:00Z')"));
  core::Json approval = {{"doc_kind", "bill"},     {"doc_id", "b-1"},
                         {"submission_id", "s-1"}, {"step", 1},
                         {"status", "approved"},   {"actor_id", "m-1"},
                         {"actor_name", "Akinyi"}, {"at", "2024-02-01T00:00:00Z"},
                         {"note", nullptr},        {"claim_id", "k-1"}};
  // m-1 is a member of the space who may approve, as its list says.
  core::Json decided = change_set(
      core::Json::array({sync_change("approvals", {"a-1"}, "i", approval, peer_stamp(1))}));
  // The decision is taken on the strength of the members list in its own set: m-1 is the person
  // the submission's single step names, and the list grants that member the right to approve.
  decided["members"] = core::Json::array(
      {core::Json{{"id", "m-1"}, {"role", nullptr}, {"grants", {"approvals.approve"}}}});
  ASSERT_EQ(at_receiver_ok("syncApply", {decided})["applied"], 1);
  // The resent changes say rejected where the stored row says approved, so a write that got
  // through would be visible. Their stamp at step 9 is newer than the stored one at step 1, which
  // rules out the stamp as the reason for holding them back.
  approval["status"] = "rejected";
  // The same insert again is a repeat; an update no local write makes.
  for (const auto& [op, result] :
       {std::pair<std::string_view, std::string_view>{
            "i", R"({"applied":0,"skipped":1,"superseded":0,"rejected":0})"},
        {"u", R"({"applied":0,"skipped":1,"superseded":0,"rejected":1})"}}) {
    // A refused change counts under skipped as well as under rejected. The repeated insert counts
    // under skipped alone.
    EXPECT_EQ(
        at_receiver_ok("syncApply", {change_set(core::Json::array({sync_change(
                                        "approvals", {"a-1"}, op, approval, peer_stamp(9))}))})
            .dump(),
        result)
        << op;
  }
  EXPECT_EQ(receiver_rows("SELECT status FROM approvals WHERE id='a-1'"), "approved");
}

// A value no local write of the column could store: text in a number column,
// else a number in a text column; a table of keys alone gets a row naming
// rows the book lacks.
core::Json impossible_columns(Connection& connection, const SyncTable& table) {
  // The columns are read from the schema itself, so a new table or column is covered without a
  // list to maintain here.
  const auto columns = query_all_rows(connection, "SELECT name,type FROM pragma_table_info(?)",
                                      {SqlValue(std::string(table.name))});
  if (!columns) return core::Json::object();
  // Remembers the first text column as a fallback, used when the table turns out to have no number
  // column. SQLite would turn the 7 into the text '7' in a TEXT column, so the column type by
  // itself does not refuse it.
  std::optional<std::pair<std::string, core::Json>> text_column;
  for (const RowMap& column : *columns) {
    const std::string& name = std::get<std::string>(column.at("name"));
    const std::string& type = std::get<std::string>(column.at("type"));
    // Key columns are left out because the key travels separately, and local ones because an
    // arriving value for them is dropped. A bad value in either would prove nothing about the
    // checks.
    const bool key = std::ranges::find(table.key_columns, name) != table.key_columns.end();
    if (key || table.is_local(name)) continue;
    if (type.find("INT") != std::string::npos || type.find("REAL") != std::string::npos)
      return core::Json{{name, "x"}};
    if (type.find("TEXT") != std::string::npos && !text_column)
      text_column.emplace(name, core::Json(7));
  }
  // A table with neither kind of column outside its key gets an empty object. Its insert must then
  // be refused because of the rows its key names.
  if (!text_column) return core::Json::object();
  return core::Json{{text_column->first, text_column->second}};
}

// Every table of the catalogue: a peer's update or delete of a row written
// once is refused, as no local write makes one, while on a table whose rows
// change the same change is one a local write makes; and a new row holding a
// value its column never holds from a local write is refused, into the
// rejects or with its whole set. Each leaves the book as it was.
TEST_F(SyncApplyTest, EverySyncedTableRefusesWhatNoLocalWriteOfItMakes) {
  // Walks the whole catalogue so that a table added later falls under the same rules without a
  // test of its own. For each table it tries an update, a delete and then an impossible insert, in
  // that order.
  turn_on_both();
  int step = 0;
  // Taken before the first change and compared at the end. The reject rows gathered on the way are
  // not part of it, or the two texts could not be equal.
  const std::string before = synced_dump(receiver->connection);
  const auto outcome = [&](const SyncTable& table, std::string_view op, core::Json cols) {
    // Reject rows pile up over the loop, so the lambda compares the count before and after its own
    // change to learn whether this one added a row.
    const std::int64_t rejects = receiver_count("SELECT count(*) FROM sync_rejects");
    // One part per key column, each with the same made-up value, so the key has the length the
    // table asks for and names a row the book does not hold.
    const core::Json key = core::Json(std::vector<std::string>(table.key_columns.size(), "k-1"));
    const auto reply =
        at_receiver("syncApply", {change_set(core::Json::array({sync_change(
                                     table.name, key, op, std::move(cols), peer_stamp(++step))}))});
    if (!reply) return std::string("refused with its set");
    // Whatever the kind of refusal, a change that gets an answer must not have counted as applied.
    EXPECT_EQ((*reply)["applied"], 0) << table.name << " " << op;
    const bool rejected = receiver_count("SELECT count(*) FROM sync_rejects") > rejects;
    // The count and the reject row together tell the outcomes apart. Both present is a refusal by
    // the books; a count without a row is an extension row put in quarantine; a row without a
    // count is a change that could not be read; neither means the change was accepted as
    // legitimate and simply had no row to act on.
    if ((*reply)["rejected"] != 0) return std::string(rejected ? "rejected" : "quarantined");
    return std::string(rejected ? "unreadable" : "taken");
  };
  std::size_t written_once = 0;
  std::vector<std::string_view> wide_keys;
  for (const SyncTable& table : synced_tables()) {
    // On a table whose rows change, an update or delete of a row not held is an ordinary thing to
    // receive and is taken without complaint. On one written once it is refused even though the
    // row does not exist.
    const std::string refused_change = table.mutable_rows ? "taken" : "rejected";
    EXPECT_EQ(outcome(table, "u", core::Json::object()), refused_change) << table.name;
    EXPECT_EQ(outcome(table, "d", nullptr), refused_change) << table.name;
    if (!table.mutable_rows) ++written_once;
    if (table.key_columns.size() > 2) wide_keys.push_back(table.name);
    // The insert follows the delete with a higher step, so the tombstone that delete may have left
    // is older and cannot be what stops the insert.
    const core::Json impossible = impossible_columns(receiver->connection, table);
    // Lines wait for their entry, which is refused with its whole set.
    if (table.name == "entry_lines") continue;
    EXPECT_NE(outcome(table, "i", impossible), "taken") << table.name << " " << impossible.dump();
  }
  // The number guards the catalogue: marking a table as written once, or adding such a table,
  // changes it and makes this line fail until the new count is entered.
  EXPECT_EQ(written_once, 53u);
  // Keys of three columns are walked like the rest.
  EXPECT_EQ(wide_keys, std::vector<std::string_view>{"hr_policy_acks"});
  EXPECT_EQ(synced_dump(receiver->connection), before);
}

// A change that cannot be understood costs only itself, so that one faulty row does not stop the
// sharing. Eight of the nine changes fail, for different reasons, and the ninth still has to
// arrive.
TEST_F(SyncApplyTest, ChangesThatCannotBeReadOrStayLocalAreSkippedWithTheirReasons) {
  turn_on_both();
  // One character more than the 256 an identifier may have.
  const std::string long_key(257, 'k');
  core::Json wide = core::Json::object();
  for (int i = 0; i < 65; ++i) wide["c" + std::to_string(i)] = i;
  // In order these try a table that is not synced, a key with too many parts, a key with too few,
  // a key part that is too long, too many columns, and a stamp that does not parse. Two settings
  // that stay on the device follow, then a good contact.
  const core::Json set = change_set(core::Json::array({
      sync_change("sync_outbox", {1}, "i", {{"tbl", "x"}}, peer_stamp(1)),
      sync_change("contacts", {"a", "b", "c"}, "i", contact_columns("Three"), peer_stamp(2)),
      sync_change("hr_policy_acks", {"p-1", 1}, "i", {{"method", "self"}}, peer_stamp(2)),
      sync_change("contacts", {long_key}, "i", contact_columns("Long"), peer_stamp(3)),
      sync_change("contacts", {"c-w"}, "i", wide, peer_stamp(4)),
      sync_change("contacts", {"c-s"}, "i", contact_columns("Bad stamp"), "not-a-stamp"),
      sync_change("meta", {"sync.state"}, "u", {{"value", "{}"}}, peer_stamp(5)),
      sync_change("meta", {"backup.secret"}, "i", {{"value", "x"}}, peer_stamp(6)),
      sync_change("contacts", {"c-ok"}, "i", contact_columns("Fine"), peer_stamp(7)),
  }));
  // All eight count as skipped and none as rejected, because rejected is kept for changes that
  // were read and then turned down.
  EXPECT_EQ(at_receiver_ok("syncApply", {set}).dump(),
            R"({"applied":1,"skipped":8,"superseded":0,"rejected":0})");
  // Six rows and not eight: the two meta changes are readable but local, so they are dropped
  // without a record. The key is stored as an empty list for the others.
  EXPECT_EQ(receiver_rows("SELECT tbl,pk,error FROM sync_rejects ORDER BY id"),
            "Unreadable change [] sync_outbox; Unreadable change [] contacts; Unreadable change [] "
            "hr_policy_acks; Unreadable change [] contacts; Unreadable change [] contacts; "
            "Unreadable change [] contacts");
  EXPECT_EQ(receiver_count("SELECT count(*) FROM sync_conflicts"), 0);
  EXPECT_EQ(receiver_count("SELECT count(*) FROM meta WHERE key='backup.secret'"), 0);
  // The change to sync.state carried an empty object. Had it been taken, this device would have
  // lost its node, its key and its place in the feed.
  EXPECT_EQ(receiver_count("SELECT json_extract(value,'$.node')='ef56gh78' FROM meta WHERE "
                           "key='sync.state'"),
            1);
}

// The two refusals stand between good changes, so the test shows that the apply goes on after each
// of them. A refusal must leave neither a row nor a stamp, or a later correct version could be
// held back by a change that never took effect.
TEST_F(SyncApplyTest, AChangeTheBooksRefuseIsRecordedAndCountedWhileTheRestApplies) {
  turn_on_both();
  const core::Json set = change_set(core::Json::array({
      sync_change("contacts", {"c-1"}, "i", contact_columns("Before"), peer_stamp(1)),
      // The schema allows only its own kinds of contact.
      sync_change("contacts", {"c-2"}, "i", contact_columns("Wrong kind", "alien"), peer_stamp(2)),
      // A money column must be whole minor units.
      sync_change("invoices", {"i-1"}, "i", {{"total", 12.5}}, peer_stamp(3)),
      sync_change("contacts", {"c-3"}, "i", contact_columns("After"), peer_stamp(4)),
  }));
  // Contacts c-1 and c-3 are the two applied; the alien contact and the fractional total are the
  // two refused, and they count under both skipped and rejected.
  EXPECT_EQ(at_receiver_ok("syncApply", {set}).dump(),
            R"({"applied":2,"skipped":2,"superseded":0,"rejected":2})");
  EXPECT_EQ(receiver_rows("SELECT id FROM contacts ORDER BY id"), "c-1; c-3");
  EXPECT_EQ(receiver_rows("SELECT tbl,pk,op,error FROM sync_rejects ORDER BY id"),
            "Refused by this device's books i [\"c-2\"] contacts; Refused by this device's books "
            "i [\"i-1\"] invoices");
  // Printed in name order, the first word is the action, then come the detail, the document and
  // last the kind. So edit is the action and rejected the kind.
  EXPECT_EQ(receiver_rows("SELECT kind,doc,action,detail_json FROM sync_conflicts ORDER BY doc"),
            "edit {\"table\":\"contacts\",\"op\":\"i\"} contacts:[\"c-2\"] rejected; edit "
            "{\"table\":\"invoices\",\"op\":\"i\"} invoices:[\"i-1\"] rejected");
  EXPECT_EQ(receiver_count("SELECT count(*) FROM sync_clock WHERE pk IN ('[\"c-2\"]','[\"i-1\"]')"),
            0)
      << "a refused change leaves no stamp";

  // Received again: a second reject row, but the conflict is listed once.
  EXPECT_EQ(at_receiver_ok("syncApply", {set})["rejected"], 2);
  // Two refusals in each of two deliveries give four reject rows, while the conflict list a user
  // sees stays at two because it is keyed to the document.
  EXPECT_EQ(receiver_count("SELECT count(*) FROM sync_rejects"), 4);
  EXPECT_EQ(receiver_count("SELECT count(*) FROM sync_conflicts"), 2);
}

// A third device that reads the newest set first meets a row before the row
// it needs; once the whole feed brings both, the row is applied and its
// refusal is no longer listed.
TEST_F(SyncApplyTest, ARowRefusedForComingFirstIsNoLongerListedOnceItIsApplied) {
  turn_on_both();
  // Payment details belong to a contact and c-9 is not here yet, so the books refuse the row on
  // its first arrival.
  const core::Json details = sync_change("supplier_payment_details", {"c-9"}, "i",
                                         {{"details_json", R"({"method":"cash"})"}}, peer_stamp(2));
  EXPECT_EQ(at_receiver_ok("syncApply", {change_set(core::Json::array({details}))})["rejected"], 1);
  EXPECT_EQ(receiver_rows("SELECT tbl,pk FROM sync_rejects"), "[\"c-9\"] supplier_payment_details");
  EXPECT_EQ(receiver_count("SELECT count(*) FROM sync_conflicts WHERE kind='rejected'"), 1);

  // The details are the very same change with the same stamp. They can apply now because the
  // earlier refusal stored no stamp; with one kept, the equal stamp would have skipped them.
  const core::Json feed = change_set(core::Json::array(
      {sync_change("contacts", {"c-9"}, "i", contact_columns("Supplier"), peer_stamp(1)),
       details}));
  EXPECT_EQ(at_receiver_ok("syncApply", {feed}).dump(),
            R"({"applied":2,"skipped":0,"superseded":0,"rejected":0})");
  EXPECT_EQ(receiver_rows("SELECT contact_id FROM supplier_payment_details"), "c-9");
  // Applying the row clears its earlier reject and its conflict, so neither list shows a problem
  // that has solved itself.
  EXPECT_EQ(receiver_count("SELECT count(*) FROM sync_rejects"), 0);
  EXPECT_EQ(receiver_count("SELECT count(*) FROM sync_conflicts"), 0);
}

// A value its writer replaced before the set left may name a row that never
// travelled; the later change that replaces it is the row's state, so the
// earlier is superseded rather than refused. Alone, it is refused.
TEST_F(SyncApplyTest, AChangeALaterOneReplacesIsSupersededNotRefused) {
  turn_on_both();
  // The schema does not know the kind nobody, so a change to it fails, while both is a kind it
  // accepts. The two therefore make a bad value and the good one that replaces it.
  const auto kind = [](std::string_view value, int stamp) {
    return sync_change("contacts", {"c-9"}, "u", {{"kind", value}}, peer_stamp(stamp));
  };
  const core::Json feed = change_set(core::Json::array(
      {sync_change("contacts", {"c-9"}, "i", contact_columns("Supplier"), peer_stamp(1)),
       kind("nobody", 2), kind("both", 3)}));
  // The insert and the last update are the two applied. The update at step 2 is refused by the
  // books, but the one at step 3 writes the same column later in the set, so it counts as skipped
  // and superseded and leaves no reject row.
  EXPECT_EQ(at_receiver_ok("syncApply", {feed}).dump(),
            R"({"applied":2,"skipped":1,"superseded":1,"rejected":0})");
  EXPECT_EQ(receiver_rows("SELECT kind FROM contacts WHERE id='c-9'"), "both");
  EXPECT_EQ(receiver_count("SELECT count(*) FROM sync_rejects"), 0);
  // At step 4 the bad value is newer than the stored one and nothing after it replaces it, so this
  // time it is a true refusal.
  EXPECT_EQ(
      at_receiver_ok("syncApply", {change_set(core::Json::array({kind("nobody", 4)}))})["rejected"],
      1);
}

// What a local write of the same row refuses, the apply refuses too: the
// change, not the book, and a journal entry with the whole set.
TEST_F(SyncApplyTest, WhatALocalWriteRefusesASyncedChangeIsRefused) {
  turn_on_both();
  // The receiver's books: a company, an issued invoice with its entry and a
  // payment of it with its own.
  const std::string sale =
      at_receiver_ok("postEntry", {core::parse_json(draft_text("2024-02-01"))})["id"];
  const std::string paid =
      at_receiver_ok("postEntry", {core::parse_json(draft_text("2024-02-02"))})["id"];
  for (const std::string& sql : {
           std::string(R"(INSERT INTO meta(key,value) VALUES('company','{"name":"Duka",)"
                       R"("packId":"ke","packVersion":"1","currency":"KES","fiscalYearStart":)"
                       R"("01-01","createdAt":"2024-01-01T00:00:00.000Z","startDate":)"
                       R"("2024-01-01","lockDate":null}'))"),
           std::string("INSERT INTO contacts(id,kind,name) VALUES('c-1','customer','Amina')"),
           "INSERT INTO invoices(id,number,contact_id,customer_name,issue_date,due_date,status,"
           "lines_json,subtotal,tax,total,amount_paid,entry_id) VALUES('i-1','INV-1','c-1',"
           "'Amina','2024-02-01','2024-02-28','partially_paid','[]',500,0,500,200,'" +
               sale + "')",
           "INSERT INTO invoice_payments(id,invoice_id,entry_id,amount,date,money_account_id) "
           "VALUES('p-1','i-1','" +
               paid + "',200,'2024-02-02','cash')",
       }) {
    ASSERT_TRUE(sql_execute_batch(receiver->connection, sql)) << sql;
  }
  // The lines share stamp step 100 and transaction 1 with their entry, so the set reads like one
  // posting.
  const auto line = [](std::string_view entry, std::int64_t no, std::string_view account,
                       std::int64_t amount) {
    return sync_change("entry_lines", {entry, no}, "i",
                       {{"account_id", account},
                        {"amount", amount},
                        {"memo", nullptr},
                        {"contact_id", nullptr},
                        {"branch_id", nullptr},
                        {"department_id", nullptr},
                        {"project_id", nullptr}},
                       peer_stamp(100));
  };
  // This is 2^53 - 1, the largest whole number up to which a double still tells neighbours apart.
  // The two lines are its plus and minus, so they balance and the refusal can only be about their
  // size.
  const std::int64_t safe_most = 9'007'199'254'740'991;
  // A number where text belongs. SQLite would store it as the text 42 without an error, so the
  // refusal has to come before the write.
  core::Json numbered_name = contact_columns("x");
  numbered_name["name"] = 42;
  // The status says issued but entry_id is null, so the invoice claims a sale that the journal
  // does not contain.
  const core::Json issued_bare = {{"number", "INV-9"},
                                  {"contact_id", "c-1"},
                                  {"customer_name", "Amina"},
                                  {"issue_date", "2024-02-05"},
                                  {"due_date", "2024-02-28"},
                                  {"status", "issued"},
                                  {"lines_json", "[]"},
                                  {"subtotal", 100},
                                  {"tax", 0},
                                  {"total", 100},
                                  {"entry_id", nullptr}};
  const core::Json replaced_company = {{"value",
                                        R"({"name":"Other","packId":"ke","packVersion":"1",)"
                                        R"("currency":"USD","fiscalYearStart":"01-01",)"
                                        R"("createdAt":"2024-01-01T00:00:00.000Z",)"
                                        R"("startDate":"2024-01-01","lockDate":null})"}};
  // Against the stored record this one changes the name and nothing else, while the one above also
  // turns the currency from KES to USD. The pair shows that the field decides the outcome, not the
  // record as such.
  core::Json renamed_company = replaced_company;
  renamed_company["value"] = R"({"name":"Kiosk","packId":"ke","packVersion":"1",)"
                             R"("currency":"KES","fiscalYearStart":"01-01",)"
                             R"("createdAt":"2024-01-01T00:00:00.000Z",)"
                             R"("startDate":"2024-01-01","lockDate":null})";
  struct Case {
    std::string_view name;
    core::Json ops;
    core::Json claims;
    std::string_view outcome;  // the counts, or the error failing the set
    std::string_view check;    // a query of the receiver...
    std::string_view rows;     // ...and what it answers afterwards
  };
  // Four endings occur. The oversized entry fails its whole set. The bare invoice, the new
  // currency and the numeric name are rejected. The deletes of the invoice and the payment, and
  // the account's new type, count as superseded, since the books keep their own version. The new
  // company name is applied, with the same stamp as the refused record before it, as a refusal
  // leaves none. The lock claim without its record changes no count and sets no lock.
  const Case cases[] = {
      {"an entry of the most a line may hold",
       {sync_change("entries", {"e-9"}, "i",
                    {{"date", "2024-02-03"},
                     {"memo", "Huge"},
                     {"source", "manual"},
                     {"source_ref", nullptr},
                     {"reverses_id", nullptr},
                     {"claim_id", "k-9"},
                     {"created_at", "2024-03-01T09:30:00.000Z"},
                     {"created_by_id", nullptr},
                     {"created_by_name", nullptr}},
                    peer_stamp(100)),
        line("e-9", 1, "cash", safe_most), line("e-9", 2, "sales", -safe_most)},
       nullptr,
       "INVALID_AMOUNT: Amount must be a safe integer of minor units",
       "SELECT count(*) FROM entries",
       "2"},
      {"an issued invoice without its entry",
       {sync_change("invoices", {"i-9"}, "i", issued_bare, peer_stamp(101))},
       nullptr,
       R"({"applied":0,"skipped":1,"superseded":0,"rejected":1})",
       "SELECT count(*) FROM invoices WHERE id='i-9'",
       "0"},
      {"a delete of an issued invoice",
       {sync_change("invoices", {"i-1"}, "d", nullptr, peer_stamp(102))},
       nullptr,
       R"({"applied":0,"skipped":1,"superseded":1,"rejected":0})",
       "SELECT id,status FROM invoices WHERE id='i-1'",
       "i-1 partially_paid"},
      {"a delete of a payment",
       {sync_change("invoice_payments", {"p-1"}, "d", nullptr, peer_stamp(103))},
       nullptr,
       R"({"applied":0,"skipped":1,"superseded":1,"rejected":0})",
       "SELECT i.amount_paid,i.status FROM invoice_payments p JOIN invoices i ON i.id=p.invoice_id",
       "200 partially_paid"},
      {"the company record replaced",
       {sync_change("meta", {"company"}, "u", replaced_company, peer_stamp(104))},
       nullptr,
       R"({"applied":0,"skipped":1,"superseded":0,"rejected":1})",
       "SELECT json_extract(value,'$.name')||' '||json_extract(value,'$.currency') FROM meta "
       "WHERE key='company'",
       "Duka KES"},
      {"a new name alone, as a local update makes",
       {sync_change("meta", {"company"}, "u", renamed_company, peer_stamp(104))},
       nullptr,
       R"({"applied":1,"skipped":0,"superseded":0,"rejected":0})",
       "SELECT json_extract(value,'$.name')||' '||json_extract(value,'$.currency') FROM meta "
       "WHERE key='company'",
       "Kiosk KES"},
      {"a lock claim with no record of it",
       core::Json::array(),
       {{{"claimId", "k-5"},
         {"key", std::string(64, 'd')},
         {"base", ""},
         {"earliest", 739'000},
         {"lock", true}}},
       R"({"applied":0,"skipped":0,"superseded":0,"rejected":0})",
       "SELECT count(*) FROM meta WHERE key='sync.locked'",
       "0"},
      {"a bank account turned to income",
       {sync_change("accounts", {"cash"}, "u", {{"type", "income"}}, peer_stamp(105))},
       nullptr,
       R"({"applied":0,"skipped":1,"superseded":1,"rejected":0})",
       "SELECT type FROM accounts WHERE id='cash'",
       "asset"},
      {"a number as a contact's name",
       {sync_change("contacts", {"c-9"}, "i", numbered_name, peer_stamp(106))},
       nullptr,
       R"({"applied":0,"skipped":1,"superseded":0,"rejected":1})",
       "SELECT count(*) FROM contacts WHERE id='c-9'",
       "0"},
  };
  std::uint64_t next_cursor = 1;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const auto reply = at_receiver("syncApply", {change_set(c.ops, next_cursor++, c.claims)});
    // Either the counts or the error, as one text, so the cases can list both kinds of ending in
    // the same field.
    EXPECT_EQ(reply ? reply->dump() : reply.error().code + ": " + reply.error().message, c.outcome);
    EXPECT_EQ(receiver_rows(c.check), c.rows);
  }
}

// A value past the wire's bounds costs only its change: the set is read, that
// change refused and listed, and the device moves past the set.
TEST_F(SyncApplyTest, OneOversizedValueRefusesOnlyItsChange) {
  // The bounds are checked change by change. Were an oversized value to fail the whole set, the
  // device would meet that set again and again and could not get past it.
  turn_on_both();
  // More than the 1,048,576 characters allowed for synced text.
  core::Json long_name = contact_columns(std::string(1'153'434, 'n'));
  core::Json huge_terms = contact_columns("Huge terms");
  // 2^60 fits a 64-bit integer but lies beyond 2^53 - 1, so it is refused although SQLite could
  // store it.
  huge_terms["payment_terms_days"] = std::int64_t{1} << 60;
  const core::Json set = change_set(
      core::Json::array({
          sync_change("contacts", {"c-1"}, "i", contact_columns("Before"), peer_stamp(1)),
          sync_change("contacts", {"c-2"}, "i", long_name, peer_stamp(2)),
          sync_change("contacts", {"c-3"}, "i", huge_terms, peer_stamp(3)),
          sync_change("contacts", {std::int64_t{1} << 60}, "i", contact_columns("Big key"),
                      peer_stamp(4)),
          sync_change("contacts", {"c-5"}, "i", contact_columns("After"), peer_stamp(5)),
      }),
      7);
  // c-1 and c-5 apply. The long name and the huge terms are rejected, and the oversized key makes
  // its change unreadable, so it counts under skipped alone: three skipped, two rejected.
  EXPECT_EQ(at_receiver_ok("syncApply", {set}).dump(),
            R"({"applied":2,"skipped":3,"superseded":0,"rejected":2})");
  EXPECT_EQ(receiver_rows("SELECT id FROM contacts ORDER BY id"), "c-1; c-5");
  EXPECT_EQ(receiver_rows("SELECT pk,error FROM sync_rejects ORDER BY id"),
            "Refused by this device's books [\"c-2\"]; Refused by this device's books [\"c-3\"]; "
            "Unreadable change []");
  // The set was given cursor 7, far from the default, and the stored value proves that the device
  // counts the set as dealt with in spite of the refusals.
  EXPECT_EQ(receiver_count("SELECT json_extract(value,'$.cursor') FROM meta WHERE "
                           "key='sync.state'"),
            7);
  // What the check says of each refused value.
  EXPECT_EQ(check_synced_column("contacts", "name", std::string(1'153'434, 'n')).error().message,
            "Synced text is too large");
  EXPECT_EQ(
      check_synced_column("contacts", "payment_terms_days", std::int64_t{1} << 60).error().message,
      "SQLite integer is outside the safe range");
}

// These checks need no book and no sharing: the rule is chosen by the table and column names, and
// the value is judged against it. The table below is where to add a case when a column gets a rule
// of its own.
TEST_F(SyncApplyTest, ValuesAreCheckedByTheirColumnsNames) {
  struct Case {
    std::string_view name;
    std::string_view table;
    std::string_view column;
    SyncValue value;
    std::string_view error;  // "" when it passes
  };
  const std::string most_text(1'048'576, 't');
  // Most bounds come in pairs, the last value that passes and the first that does not: 1,048,576
  // characters and one more, 1,572,864 bytes and one more, 1,000,000,000 units and one more. The
  // money case uses 2^53, one above the largest amount. 2024-02-30 has the right form but names no
  // day, and 0099 is a four-digit year that lies below 0100.
  const Case cases[] = {
      {"text at its bound", "contacts", "name", most_text, ""},
      {"text past its bound", "contacts", "name", most_text + "t",
       "INVALID_INPUT: Synced text is too large"},
      {"bytes at their bound", "attachments", "bytes", Blob(1'572'864), ""},
      {"bytes past their bound", "attachments", "bytes", Blob(1'572'865),
       "INVALID_INPUT: Synced attachment is too large"},
      {"a real that is not finite", "contacts", "payment_terms_days", std::nan(""),
       "INVALID_INPUT: Invalid synced number"},
      {"a null identifier", "contacts", "contact_id", SyncValue(), ""},
      {"an identifier that is a number", "invoices", "contact_id", std::int64_t{4},
       "INVALID_INPUT: Invalid synced value"},
      {"an identifier too long", "invoices", "contact_id", std::string(257, 'i'),
       "INVALID_INPUT: Identifier must contain 1 to 256 printable characters"},
      {"the 30th of February", "invoices", "date", "2024-02-30",
       "INVALID_INPUT: Enter a valid date in YYYY-MM-DD format"},
      {"the year 99", "invoices", "due_date", "0099-01-01",
       "INVALID_INPUT: Date year must be between 0100 and 9999"},
      {"a reorder level below zero", "stock_items", "reorder_level", std::int64_t{-1},
       "INVALID_INPUT: Stock quantities must be between zero and 1,000,000,000"},
      {"a reorder level at the top", "stock_items", "reorder_level", std::int64_t{1'000'000'000},
       ""},
      {"a reorder level past the top", "stock_items", "reorder_level", std::int64_t{1'000'000'001},
       "INVALID_INPUT: Stock quantities must be between zero and 1,000,000,000"},
      {"a quantity as text", "stock_moves", "quantity", "5",
       "INVALID_INPUT: Invalid stock quantity"},
      {"money as a real", "invoices", "total", 12.5, "INVALID_INPUT: Invalid synced value"},
      {"money past the safe range", "invoices", "total", std::int64_t{9'007'199'254'740'992},
       "INVALID_AMOUNT: Amount must be a safe integer of minor units"},
      {"a null employee record", "employees", "data_json", SyncValue(),
       "INVALID_INPUT: Invalid synced value"},
      {"an employee named only by spaces", "employees", "data_json",
       R"({"name":"   ","basicPay":100})", "INVALID_INPUT: Invalid synced payroll record"},
      {"an employee paid below zero", "employees", "data_json", R"({"name":"Amina","basicPay":-1})",
       "INVALID_INPUT: Invalid synced payroll record"},
  };
  for (const Case& c : cases) {
    const auto checked = check_synced_column(c.table, c.column, c.value);
    EXPECT_EQ(checked ? std::string() : checked.error().code + ": " + checked.error().message,
              c.error)
        << c.name;
  }
}

// These faults concern the set and not one row of it, so nothing from it may stay. Each broken set
// starts from the same good contact, which makes the contact count at the end a check on all of
// them.
TEST_F(SyncApplyTest, SetsThatCannotBeTrustedAreRefusedWholeWithTheirMessages) {
  const core::Json good =
      sync_change("contacts", {"c-1"}, "i", contact_columns("Amina"), peer_stamp(1));
  // Run before turn_on_both on purpose: with sharing off, even a well-formed set is turned away.
  EXPECT_EQ(apply_refusal(change_set(core::Json::array({good}))), "INVALID_INPUT: Sharing is off");
  turn_on_both();

  core::Json newer = change_set(core::Json::array({good}));
  newer["resolver"] = 7u;
  // A field the envelope does not know is a refusal, so a set with something extra is not applied
  // in part.
  core::Json extra = change_set(core::Json::array({good}));
  extra["note"] = "x";
  core::Json bad_value = change_set(core::Json::array({good}));
  // A key part may be text or a number. A true in its place breaks the form of the set, unlike a
  // key of the wrong length, which only costs its own change.
  bad_value["ops"][0]["pk"] = core::Json::array({true});
  // 2^53 is one above the largest whole number that JSON numbers carry exactly, so a cursor this
  // high could not be relied on to come back unchanged.
  core::Json far_cursor = change_set(core::Json::array({good}), 9'007'199'254'740'992u);
  core::Json many = change_set(core::Json::array());
  for (int i = 0; i < 100'001; ++i) many["ops"].push_back(good);
  core::Json bad_claim = change_set(core::Json::array({good}), 1,
                                    core::Json::array({{{"claimId", "has space"}, {"base", ""}}}));
  core::Json claim_after_the_calendar =
      change_set(core::Json::array({good}), 1,
                 core::Json::array({{{"claimId", "k-1"},
                                     {"key", std::string(64, 'a')},
                                     {"base", ""},
                                     {"earliest", 3'652'060}}}));
  const std::string fields(kSyncFields);
  const std::string invalid =
      "SYNC_INVALID: A change from another device couldn't be read. Sharing stopped so nothing is "
      "lost.";
  EXPECT_EQ(apply_refusal(newer),
            "SYNC_OUTDATED: Another device has a newer Tavoro. Update this app to keep sharing.");
  EXPECT_EQ(apply_refusal(extra), fields);
  EXPECT_EQ(apply_refusal(bad_value), fields);
  EXPECT_EQ(apply_refusal(far_cursor), "INVALID_INPUT: This batch of changes is too large");
  // Through the entry the request's own size guard answers first; the command
  // itself names the batch.
  const auto too_many = sync_apply_command(*receiver, sync_apply_services(), many);
  EXPECT_EQ(too_many ? "answered" : too_many.error().message, "This batch of changes is too large");
  EXPECT_EQ(apply_refusal(bad_claim), invalid);
  EXPECT_EQ(apply_refusal(claim_after_the_calendar), invalid);
  EXPECT_EQ(receiver_count("SELECT count(*) FROM contacts"), 0);
  // The cursor is still 0 after all these refusals, so the device would ask for the same changes
  // again and lose none of them.
  EXPECT_EQ(receiver_count("SELECT json_extract(value,'$.cursor') FROM meta WHERE "
                           "key='sync.state'"),
            0);

  // A claim row of the set that does not carry its own stamp's node fails the
  // set too, after the changes before it ran.
  const core::Json claim = {{"claimId", "k-2"}, {"base", ""}};
  // The claim row says node other123 while its stamp ends in zz99zz99, so the two disagree about
  // who made it. The contact before it has the older stamp and runs first, which makes this a test
  // of undoing work already done.
  core::Json foreign_node =
      change_set(core::Json::array({good, sync_change("doc_claims", {"k-2"}, "i",
                                                      {{"node", "other123"},
                                                       {"action", "post"},
                                                       {"earliest", nullptr},
                                                       {"effect_json", "{}"},
                                                       {"created_at", "2024-03-01T09:30:00.000Z"}},
                                                      peer_stamp(2))}),
                 1, core::Json::array({claim}));
  EXPECT_EQ(apply_refusal(foreign_node), invalid);
  EXPECT_EQ(receiver_count("SELECT count(*) FROM contacts"), 0);
}

// The claims list says which claims the space accepted, and the doc_claims change brings the
// record of one of them. A lock takes effect here because both parts are present.
TEST_F(SyncApplyTest, AcceptedClaimsOfAnotherDeviceSetHeadsAndTheLock) {
  turn_on_both();
  const std::string key(64, 'b');
  const core::Json claims =
      core::Json::array({{{"claimId", "k-1"}, {"key", key}, {"base", ""}, {"earliest", 738'000}},
                         {{"claimId", "k-2"},
                          {"key", std::string(64, 'c')},
                          {"base", "k-1"},
                          {"earliest", 739'000},
                          {"lock", true}}});
  // The lock claim's own record comes with it.
  const core::Json lock_row = sync_change("doc_claims", {"k-2"}, "i",
                                          {{"node", "zz99zz99"},
                                           {"action", "lock"},
                                           {"earliest", "2024-05-31"},
                                           {"effect_json", R"({"date":"2024-05-31"})"},
                                           {"created_at", "2024-03-01T09:30:00.000Z"}},
                                          peer_stamp(1));
  // Claims do not show in the counts: the single applied change is the lock claim's record. The
  // cursor is 3 so that the stored value below can only come from this set.
  EXPECT_EQ(
      at_receiver_ok("syncApply", {change_set(core::Json::array({lock_row}), 3, claims)}).dump(),
      R"({"applied":1,"skipped":0,"superseded":0,"rejected":0})");
  // Each claim becomes the head of its own key. The key of b's sorts before the key of c's, so k-1
  // comes first.
  EXPECT_EQ(receiver_rows("SELECT head FROM sync_heads ORDER BY key"), "k-1; k-2");
  // The lock takes the earliest value of the claim marked as a lock, 739000. The other claim's
  // 738000 is not a lock and has no part in it.
  EXPECT_EQ(receiver_rows("SELECT value FROM meta WHERE key='sync.locked'"), "739000");
  EXPECT_EQ(receiver_count("SELECT json_extract(value,'$.cursor') FROM meta WHERE "
                           "key='sync.state'"),
            3);
}

// Two branches made apart can carry the same code, which one book does not allow. Refusing one
// would lose a row that others may point to, so the later one is kept under a changed code.
TEST_F(SyncApplyTest, TwoDevicesDimensionsOfOneCodeBothStayUnderDifferentCodes) {
  turn_on_both();
  const std::string code(40, 'd');
  auto dimension = [&](std::string_view id, int step) {
    return sync_change(
        "dimensions", {id}, "i",
        {{"kind", "branch"}, {"code", code}, {"name", id}, {"archived", 0}, {"is_default", 0}},
        peer_stamp(step));
  };
  const core::Json reply = at_receiver_ok(
      "syncApply", {change_set(core::Json::array({dimension("d-1", 1), dimension("d-2", 2)}))});
  EXPECT_EQ(reply["applied"], 2);
  // The code is cut to 31 characters to make room for a dash and an id. That id is worked out from
  // the row's own id, not drawn at random, so the same row gets the same code wherever this is
  // computed.
  const std::string renamed = code.substr(0, 31) + "-" + core::stable_id("d-2");
  EXPECT_EQ(receiver_rows("SELECT id,code FROM dimensions WHERE kind='branch' ORDER BY id"),
            "" + code + " d-1; " + renamed + " d-2");
  // The changed row is listed so that someone can give it a better code; the kind is renamed and
  // the document is the row that gave way.
  EXPECT_EQ(receiver_rows("SELECT kind,doc FROM sync_conflicts"), "dimensions:d-2 renamed");
  // The new code is not sent out as a change of this device, which would otherwise go round to the
  // others as if someone had edited the branch.
  EXPECT_EQ(receiver_count("SELECT count(*) FROM sync_outbox"), 0);
}

}  // namespace
}  // namespace tavoro::db::test_support

namespace tavoro::db::test_support {
namespace {

TEST_F(SyncApplyTest, NewExtensionRowsThatFailThisDevicesChecksAreQuarantined) {
  turn_on_both();
  // The first transition names a record not held here, and the second gives a number as the
  // record's id. An enabling needs a decision: one event names none, and the other names a-9,
  // which this book lacks. The version comes without its manifest. Only e-3, which disables, needs
  // no decision and applies.
  const core::Json set = change_set(core::Json::array({
      sync_change("xr_transitions", {"t-1"}, "i",
                  {{"record_id", "r-1"}, {"action", "approve"}, {"to_state", "done"}},
                  peer_stamp(1)),
      sync_change("xr_transitions", {"t-2"}, "i", {{"record_id", 7}}, peer_stamp(2)),
      sync_change("ext_install_events", {"e-1"}, "i",
                  {{"ext_id", "x.fleet"}, {"action", "enabled"}}, peer_stamp(3)),
      sync_change("ext_install_events", {"e-2"}, "i",
                  {{"ext_id", "x.fleet"}, {"action", "enabled"}, {"decision_id", "a-9"}},
                  peer_stamp(4)),
      sync_change("ext_install_events", {"e-3"}, "i",
                  {{"ext_id", "x.fleet"},
                   {"version", "1.0.0"},
                   {"action", "disabled"},
                   {"hlc", peer_stamp(5)}},
                  peer_stamp(5)),
      sync_change("ext_versions", {"x.fleet", "1.0.0"}, "i", {{"ext_id", "x.fleet"}},
                  peer_stamp(6)),
  }));
  // Quarantined rows count under rejected but not under skipped, unlike a refusal by the books,
  // which counts under both.
  EXPECT_EQ(at_receiver_ok("syncApply", {set}).dump(),
            R"({"applied":1,"skipped":0,"superseded":0,"rejected":5})");
  EXPECT_EQ(receiver_rows("SELECT table_name,pk_json,reason FROM ext_quarantine ORDER BY hlc"),
            "[\"t-1\"] x: transition of an unknown record xr_transitions; [\"t-2\"] x: unreadable "
            "transition xr_transitions; [\"e-1\"] x.fleet: enabled without an activation decision "
            "ext_install_events; [\"e-2\"] x.fleet: enabled without a matching activation "
            "decision ext_install_events; [\"x.fleet\",\"1.0.0\"] x.fleet: manifest missing "
            "ext_versions");
  // Received again: still one row each, counted again.
  EXPECT_EQ(at_receiver_ok("syncApply", {set})["rejected"], 5);
  // A repeat counts five again but adds no rows, so receiving the feed more than once does not
  // make the quarantine grow.
  EXPECT_EQ(receiver_count("SELECT count(*) FROM ext_quarantine"), 5);
  EXPECT_EQ(receiver_count("SELECT count(*) FROM sync_rejects"), 0);
}

// A version is stored only if its manifest names that same version and gives the stated hash when
// hashed here. Otherwise the sender's word alone would decide what an extension id stands for.
TEST_F(SyncApplyTest, AnArrivingManifestIsKeptOnlyWhenItValidatesAndHashesHereToo) {
  turn_on_both();
  // The manifest hash of the x.route text, as an install on any device stores it.
  constexpr std::string_view kRouteHash =
      "7f5f9b51a6b1edce2cdf474ced72aa74d17fcbb5da356f9a12a312e6895049c1";
  // The hash above belongs to this text with x.route in it. A change to any field here needs a new
  // hash, or the good row would land in quarantine with the others.
  const auto manifest_text = [](std::string_view id) {
    return R"({"catalogue":44,"id":")" + std::string(id) +
           R"(","manifest":1,"name":"Routes","place":"Home","summary":"Routes driven.",)"
           R"("version":"1.0.0"})";
  };
  // Every row carries the x.route hash. x.route is right in both respects, x.other brings a
  // manifest whose hash fits but which names x.route, and x.trail names itself but does not fit
  // the hash. Each bad row thus fails exactly one of the two checks.
  const auto version = [&](const char* row_id, const char* manifest_id, int step) {
    return sync_change("ext_versions", {row_id, "1.0.0"}, "i",
                       {{"ext_id", row_id},
                        {"version", "1.0.0"},
                        {"manifest_json", manifest_text(manifest_id)},
                        {"sha256", kRouteHash},
                        {"catalogue", 44},
                        {"added_at", "2024-03-01T09:30:00.000Z"}},
                       peer_stamp(step));
  };
  const core::Json set = change_set(core::Json::array({
      version("x.route", "x.route", 1),
      version("x.other", "x.route", 2),
      version("x.trail", "x.trail", 3),
  }));
  EXPECT_EQ(at_receiver_ok("syncApply", {set})["rejected"], 2);
  EXPECT_EQ(receiver_rows("SELECT ext_id FROM ext_versions"), "x.route");
  EXPECT_EQ(receiver_rows("SELECT reason FROM ext_quarantine ORDER BY hlc"),
            "x.other: manifest names another version; x.trail: manifest does not match its hash");
}

TEST_F(SyncApplyTest, ArrivingInstallEventsRebuildTheInstallState) {
  turn_on_both();
  // The stamp appears twice, as the change's own and as the event's hlc column, and both are made
  // from the same step so that they agree.
  const auto event = [](const char* id, const char* action, int step) {
    return sync_change("ext_install_events", {id}, "i",
                       {{"ext_id", "x.fleet"},
                        {"version", "1.0.0"},
                        {"action", action},
                        {"detail_json", R"({"roles":{"clerk":["x.fleet.view"]}})"},
                        {"hlc", peer_stamp(step)}},
                       peer_stamp(step));
  };
  // Arriving out of order, the events are replayed in their stamps' order.
  at_receiver_ok(
      "syncApply",
      {change_set(core::Json::array({event("e-2", "disabled", 2), event("e-1", "installed", 1)}))});
  // Printed in name order: enabled, roles_json, uninstalled, version. The disabling at step 2
  // comes last in the replay, so enabled is 0, though it stood first in the set.
  EXPECT_EQ(receiver_rows("SELECT version,enabled,roles_json,uninstalled FROM ext_installs"),
            "0 {\"clerk\":[\"x.fleet.view\"]} 0 1.0.0");
  at_receiver_ok("syncApply", {change_set(core::Json::array({event("e-3", "uninstalled", 3)}))});
  // Uninstalling keeps the row and its version, sets uninstalled to 1 and empties the roles, so
  // nobody keeps a right that came from the extension.
  EXPECT_EQ(receiver_rows("SELECT version,enabled,roles_json,uninstalled FROM ext_installs"),
            "0 {} 1 1.0.0");
}

TEST_F(SyncApplyTest, TheDrainAnswersNothingWhenNoRunWaits) {
  // The answer is the number 0 and not an error, although sync has not been turned on in this
  // test.
  EXPECT_EQ(ok("wfDrain", {}), 0);
}

}  // namespace
}  // namespace tavoro::db::test_support

namespace tavoro::db::test_support {
namespace {

TEST_F(SyncApplyTest, AClaimWrittenOnceTakesNoEditOrDeleteFromAPeer) {
  turn_on_both();
  // The node equals the one at the end of peer_stamp's default. A claim whose node and stamp
  // disagree would fail its whole set, and the edits below would have nothing to act on.
  const core::Json claim = {{"node", "zz99zz99"},
                            {"action", "post"},
                            {"earliest", nullptr},
                            {"effect_json", "{}"},
                            {"created_at", "2024-03-01T09:30:00.000Z"}};
  ASSERT_EQ(at_receiver_ok("syncApply",
                           {change_set(core::Json::array({sync_change(
                               "doc_claims", {"k-1"}, "i", claim, peer_stamp(1))}))})["applied"],
            1);
  // No local write changes or removes a claim, so neither travels: both are
  // refused, set after set, without failing the set as a claim's error would.
  const core::Json edit = change_set(core::Json::array(
      {sync_change("doc_claims", {"k-1"}, "u", {{"action", "lock"}, {"earliest", "2024-01-01"}},
                   peer_stamp(5)),
       sync_change("doc_claims", {"k-1"}, "d", nullptr, peer_stamp(6))}));
  EXPECT_EQ(at_receiver_ok("syncApply", {edit}).dump(),
            R"({"applied":0,"skipped":2,"superseded":0,"rejected":2})");
  EXPECT_EQ(receiver_rows("SELECT action,earliest FROM doc_claims"), "post null");
  // The update and the delete leave one reject row each, in the order of their stamps.
  EXPECT_EQ(receiver_rows("SELECT op,tbl FROM sync_rejects ORDER BY id"),
            "u doc_claims; d doc_claims");
  EXPECT_EQ(receiver_count("SELECT count(*) FROM sync_clock WHERE pk='[\"k-1\"]' AND col<>'*'"), 0)
      << "a refused delete moves no stamp";
  EXPECT_EQ(at_receiver_ok("syncApply", {edit})["rejected"], 2);
  EXPECT_EQ(receiver_count("SELECT count(*) FROM sync_conflicts"), 2)
      << "refused again, each listed once";
}

// What travels is the movements; quantities, balances and numbers are worked out again by each
// device. The item and the movements arrive with misleading values for these, to show that the
// receiver ignores them.
TEST_F(SyncApplyTest, IncomingMovementsKeepTheItemsQuantityAndStockOnHand) {
  turn_on_both();
  const core::Json location = {
      {"kind", "branch"}, {"code", "MAIN"}, {"name", "Main"}, {"archived", 0}, {"is_default", 0}};
  // The 999 is the sender's running total. Taking it would count the stock twice once the
  // movements below are applied.
  const core::Json item = {{"key", "sugar"},
                           {"name", "Sugar"},
                           {"quantity", 999},
                           {"created_at", "2024-03-01T09:30:00.000Z"},
                           {"updated_at", "2024-03-01T09:30:00.000Z"}};
  // The seq of 77 and the balance of 5 are the same for all movements and stand for the sender's
  // own bookkeeping, so a copied value would be easy to spot.
  auto movement = [](std::string_view id, std::string_view kind, double quantity,
                     std::int64_t unit_cost) {
    return core::Json{{"location_id", "loc-1"},
                      {"item_id", "it-1"},
                      {"date", "2024-02-10"},
                      {"kind", kind},
                      {"quantity", quantity},
                      {"unit_cost", unit_cost},
                      {"seq", 77},
                      {"balance", 5},
                      {"created_at", "2024-03-01T09:30:00.000Z"},
                      {"id", id}};
  };
  EXPECT_EQ(
      at_receiver_ok(
          "syncApply",
          {change_set(core::Json::array(
              {sync_change("dimensions", {"loc-1"}, "i", location, peer_stamp(1)),
               sync_change("stock_items", {"it-1"}, "i", item, peer_stamp(2)),
               sync_change("stock_moves", {"m-1"}, "i", movement("m-1", "purchase", 5, 100),
                           peer_stamp(3)),
               sync_change("stock_moves", {"m-2"}, "i", movement("m-2", "sale", 1.5, 100),
                           peer_stamp(4)),
               sync_change("stock_moves", {"m-3"}, "i", movement("m-3", "transfer_in", 2, 100),
                           peer_stamp(5))}))})["applied"],
      5);
  // The item's own quantity is this device's, kept from its movements.
  EXPECT_EQ(receiver_count("SELECT CAST(quantity*1000 AS INTEGER) FROM stock_items WHERE "
                           "id='it-1'"),
            3500);
  // The purchase of 5 gives 5, the sale of 1.5 leaves 3.5, and the transfer in of 2 does not
  // change the item's total. The figures are in thousandths, as integers, because rows_of prints a
  // real as null.
  EXPECT_EQ(receiver_rows("SELECT id,CAST(balance*1000 AS INTEGER) AS b FROM stock_moves ORDER BY "
                          "id"),
            "5000 m-1; 3500 m-2; 3500 m-3");
  EXPECT_EQ(receiver_count("SELECT count(DISTINCT seq) FROM stock_moves WHERE seq<>77"), 3)
      << "movement numbers are this device's own";
  // The location counts the transfer: 5 - 1.5 + 2 = 5.5, held as 5500 thousandths. It is 2 above
  // the item's total because the matching transfer out is not part of this set.
  EXPECT_EQ(receiver_rows("SELECT location_id,thousandths FROM stock_on_hand WHERE item_id='it-1'"),
            "loc-1 5500")
      << "a transfer in adds at its location while the item's total stays";

  // An edit the books keep in part: the note goes in, the kept cost becomes a
  // superseded edit, retried column by column.
  EXPECT_EQ(
      at_receiver_ok("syncApply", {change_set(core::Json::array({sync_change(
                                      "stock_moves", {"m-1"}, "u",
                                      {{"note", "Checked"}, {"unit_cost", 90}}, peer_stamp(20))}))})
          .dump(),
      R"({"applied":1,"skipped":0,"superseded":1,"rejected":0})");
  // The cost stays at 100 and the note is taken. The change counts once as applied and once as
  // superseded, and not as skipped, since part of it went in.
  EXPECT_EQ(receiver_rows("SELECT note,unit_cost FROM stock_moves WHERE id='m-1'"), "Checked 100");
  // Only the note receives a stamp. The cost has none from step 20, so the clock does not claim a
  // value that the book did not store.
  EXPECT_EQ(receiver_rows("SELECT col FROM sync_clock WHERE tbl='stock_moves' AND pk='[\"m-1\"]' "
                          "ORDER BY col"),
            "*; note");
  EXPECT_EQ(receiver_rows("SELECT json_extract(detail_json,'$.column') AS c FROM sync_conflicts"),
            "unit_cost");

  // A movement the books refuse fails the whole set: stock must never lose one.
  const auto refused = at_receiver(
      "syncApply",
      {change_set(core::Json::array(
          {sync_change("contacts", {"c-1"}, "i", contact_columns("Amina"), peer_stamp(6)),
           sync_change("stock_moves", {"m-4"}, "i", movement("m-4", "sale", 1, -5),
                       peer_stamp(7))}))});
  // A unit cost of -5 breaks a rule of the schema. The contact in the same set has the older stamp
  // and was written first, so its absence below shows that the whole set was undone.
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error().code, "CONSTRAINT");
  EXPECT_EQ(receiver_count("SELECT count(*) FROM contacts"), 0);
  EXPECT_EQ(receiver_count("SELECT count(*) FROM stock_moves"), 3);
  EXPECT_EQ(receiver_count("SELECT count(*) FROM sync_rejects"), 0);
  // A movement that would take the item past the limit is refused with its message.
  const auto beyond = at_receiver(
      "syncApply", {change_set(core::Json::array({sync_change(
                       "stock_moves", {"m-5"}, "i", movement("m-5", "purchase", 1'000'000'000, 1),
                       peer_stamp(8))}))});
  ASSERT_FALSE(beyond);
  // 3.5 on hand plus 1,000,000,000 passes the limit on stock quantities, and the quantity read
  // next is still 3500 thousandths.
  EXPECT_EQ(beyond.error().message, "This movement would exceed the stock quantity limit");
  EXPECT_EQ(receiver_count("SELECT CAST(quantity*1000 AS INTEGER) FROM stock_items WHERE "
                           "id='it-1'"),
            3500);
}

}  // namespace
}  // namespace tavoro::db::test_support

namespace tavoro::db::test_support {
namespace {

// Goes through the same input type and JSON writer as a local save, so the record has the fields
// and spelling that the receiver expects.
core::Json employee_record(std::string_view name, core::Amount basic_pay,
                           std::optional<std::string> staff_number) {
  EmployeeInput input = pay_record(std::string(name), basic_pay);
  input.staff_number = std::move(staff_number);
  return employee_input_to_json(input);
}

// The staff number is stored twice, inside the record and as a column, and this copies it from one
// to the other; a record without one gives a null column. The clock holds a stamp for each field
// of the record, so one column can carry edits of several ages.
core::Json employee_columns(const core::Json& record, const core::Json& clock) {
  return core::Json{
      {"data_json", record.dump()},
      {"data_clock_json", clock.dump()},
      {"staff_number", record.value("staffNumber", core::Json()).is_string() ? record["staffNumber"]
                                                                             : core::Json(nullptr)},
      {"branch_id", nullptr},
      {"department_id", nullptr},
      {"project_id", nullptr},
      {"manager_id", nullptr},
      {"created_at", "2024-03-01T09:30:00.000Z"},
      {"updated_at", "2024-03-01T09:30:00.000Z"}};
}

TEST_F(SyncApplyTest, AnEmployeesRecordMergesFieldByFieldByItsOwnClock) {
  turn_on_both();
  const core::Json pk = {"emp-1"};
  const core::Json first = employee_record("Wanjiru", 10'000'000, "S-1");
  // The insert gives all three fields step 1. The later changes are measured field by field
  // against these stamps, not against the stamp of the row.
  at_receiver_ok("syncApply", {change_set(core::Json::array({sync_change(
                                  "employees", pk, "i",
                                  employee_columns(first, {{"name", peer_stamp(1)},
                                                           {"basicPay", peer_stamp(1)},
                                                           {"staffNumber", peer_stamp(1)}}),
                                  peer_stamp(1))}))});
  const auto stored = [&](std::string_view field) {
    return receiver_rows("SELECT json_extract(data_json,'$." + std::string(field) +
                         "') AS v FROM employees WHERE id='emp-1'");
  };
  ASSERT_EQ(stored("name"), "Wanjiru");

  // One device renames her and raises her pay: the name is taken, the pay never
  // comes from another device's record.
  at_receiver_ok("syncApply",
                 {change_set(core::Json::array({sync_change(
                     "employees", pk, "u",
                     employee_columns(employee_record("Wanjiru Kamau", 20'000'000, "S-1"),
                                      {{"name", peer_stamp(5)}, {"basicPay", peer_stamp(5)}}),
                     peer_stamp(5))}))});
  EXPECT_EQ(stored("name"), "Wanjiru Kamau");
  // The pay stays at 10,000,000 although the incoming clock puts it at step 5, above the stored
  // step 1. A newer stamp is not enough for this field.
  EXPECT_EQ(stored("basicPay"), "10000000");

  // Another device edited the name earlier and the staff number later: only
  // the staff number is newer, and the column follows the merged record.
  at_receiver_ok("syncApply",
                 {change_set(core::Json::array({sync_change(
                     "employees", pk, "u",
                     employee_columns(employee_record("Old name", 10'000'000, "S-9"),
                                      {{"name", peer_stamp(3)}, {"staffNumber", peer_stamp(6)}}),
                     peer_stamp(6, "yy88yy88"))}))});
  // The name in this change is from step 3 and loses to the stored step 5, while the staff number
  // at step 6 beats step 1. The change as a whole is the newest so far, which shows that its own
  // stamp does not decide for the fields.
  EXPECT_EQ(stored("name"), "Wanjiru Kamau");
  EXPECT_EQ(stored("staffNumber"), "S-9");
  // The column must say the same as the merged record. If it kept S-1, a search by staff number
  // and the record itself would disagree.
  EXPECT_EQ(receiver_rows("SELECT staff_number FROM employees"), "S-9");

  // A record whose clock holds only older stamps is not written, whatever its
  // staff number column says (its plain columns still merge by their stamps).
  const core::Json stale =
      employee_columns(employee_record("Stale", 10'000'000, "S-0"), {{"name", peer_stamp(2)}});
  at_receiver_ok(
      "syncApply",
      {change_set(core::Json::array({sync_change("employees", pk, "u", stale, peer_stamp(9))}))});
  EXPECT_EQ(receiver_rows("SELECT staff_number FROM employees"), "S-9");
  EXPECT_EQ(stored("name"), "Wanjiru Kamau");
}

TEST_F(SyncApplyTest, DimensionGroupsTravelWholeAndOneDefaultStands) {
  turn_on_both();
  // The code doubles as the name, so a later change of the name alone can be seen in the rows.
  auto branch = [](std::string_view code, int is_default) {
    return core::Json{{"kind", "branch"},
                      {"code", code},
                      {"name", code},
                      {"archived", 0},
                      {"is_default", is_default}};
  };
  at_receiver_ok("syncApply",
                 {change_set(core::Json::array(
                     {sync_change("dimensions", {"d-1"}, "i", branch("ONE", 1), peer_stamp(1)),
                      sync_change("dimensions", {"d-2"}, "i", branch("TWO", 0), peer_stamp(2))}))});
  // An update without the whole group is refused; the set goes on.
  EXPECT_EQ(at_receiver_ok("syncApply",
                           {change_set(core::Json::array({sync_change(
                               "dimensions", {"d-2"}, "u", {{"name", "Two"}}, peer_stamp(3))}))})
                .dump(),
            R"({"applied":0,"skipped":1,"superseded":0,"rejected":1})");
  // The newer choice of default is the default; the other row gives it up.
  EXPECT_EQ(at_receiver_ok("syncApply",
                           {change_set(core::Json::array({sync_change(
                               "dimensions", {"d-2"}, "u", {{"archived", 0}, {"is_default", 1}},
                               peer_stamp(4))}))})["applied"],
            1);
  // Carrying archived and is_default together is enough for the update, where the name alone was
  // refused just before. Its choice at step 4 is newer than d-1's at step 1, so d-1 drops to 0
  // without a change of its own.
  EXPECT_EQ(receiver_rows("SELECT id,is_default FROM dimensions ORDER BY id"), "d-1 0; d-2 1");
  // An older choice loses the default but its other columns still go in.
  core::Json older = branch("ONE", 1);
  // Differs from the stored ONE in case alone, which is enough to show that this column is written
  // while the default in the same change is not.
  older["name"] = "One";
  at_receiver_ok(
      "syncApply",
      {change_set(core::Json::array(
          {sync_change("dimensions", {"d-1"}, "u", older, peer_stamp(3)),
           sync_change("dimensions", {"d-3"}, "i", branch("THREE", 1), peer_stamp(2))}))});
  // The standing choice is from step 4. d-1 asks at step 3 and d-3 at step 2, so both end with 0.
  // d-1 still takes the new name, and d-3 is still created. d-2 keeps the name TWO, since its
  // renaming was refused.
  EXPECT_EQ(receiver_rows("SELECT id,is_default,name FROM dimensions ORDER BY id"),
            "d-1 0 One; d-2 1 TWO; d-3 0 THREE");
}

}  // namespace
}  // namespace tavoro::db::test_support

namespace tavoro::db::test_support {
namespace {

// The sender's transaction comes first in the sort and the stamp second, because a row has to
// exist before a later transaction can change it, whatever order the set lists them in.
TEST_F(SyncApplyTest, ChangesApplyInTheSendersTransactionOrderThenByStamp) {
  turn_on_both();
  // Given out of order, the update of stamp b would find no row before the
  // insert of transaction 3, and the older update a would win after it.
  const core::Json set = change_set(core::Json::array({
      sync_change("contacts", {"c-1"}, "u", {{"name", "B"}}, peer_stamp(20), 5),
      sync_change("contacts", {"c-1"}, "i", contact_columns("First"), peer_stamp(30), 3),
      sync_change("contacts", {"c-1"}, "u", {{"phone", "0700"}}, peer_stamp(10), 5),
  }));
  // Sorted, the insert of transaction 3 at step 30 runs first. The updates at steps 10 and 20 then
  // find the row but are older than its columns, so both are skipped and the contact stays as
  // inserted.
  EXPECT_EQ(at_receiver_ok("syncApply", {set}).dump(),
            R"({"applied":1,"skipped":2,"superseded":0,"rejected":0})")
      << "both updates are stamped below the insert";
  // Sorted, this runs as the insert at 40, then Earlier at 45, then Later at 50, and each is newer
  // than what it meets. In the listed order Later would find no row, so a count of three proves
  // the sorting.
  const core::Json later = change_set(core::Json::array({
      sync_change("contacts", {"c-2"}, "u", {{"name", "Later"}}, peer_stamp(50), 5),
      sync_change("contacts", {"c-2"}, "i", contact_columns("First"), peer_stamp(40), 3),
      sync_change("contacts", {"c-2"}, "u", {{"name", "Earlier"}}, peer_stamp(45), 5),
  }));
  EXPECT_EQ(at_receiver_ok("syncApply", {later})["applied"], 3);
  EXPECT_EQ(receiver_rows("SELECT name FROM contacts WHERE id='c-2'"), "Later");
}

TEST_F(SyncApplyTest, AClaimOfThisDeviceThatTheSpaceAcceptedIsWon) {
  turn_on_both();
  at_receiver_ok("postEntry", {core::parse_json(draft_text("2024-02-01"))});
  // The receiver's own posting made a claim that waits for the space. It is looked up by its
  // standing because the id is drawn when the entry is posted.
  const std::string claim = receiver_rows("SELECT id FROM doc_claims WHERE standing='pending'");
  ASSERT_FALSE(claim.empty());
  at_receiver_ok("syncApply",
                 {change_set(core::Json::array(), 1,
                             core::Json::array({{{"claimId", claim}, {"base", ""}}}))});
  // The accepted claim turns from pending to won and its txn is cleared. The set holds no changes
  // at all, so the claims list alone brings this about.
  EXPECT_EQ(receiver_rows("SELECT standing,txn FROM doc_claims WHERE id='" + claim + "'"),
            "won null");
}

TEST_F(SyncApplyTest, AFailedSetLeavesCaptureAsItWas) {
  turn_on_both();
  // The claim's node does not match its stamp, an error that fails the set after the apply has
  // begun.
  const core::Json set = change_set(
      core::Json::array(
          {sync_change("doc_claims", {"k-9"}, "i", {{"node", "other123"}}, peer_stamp(1))}),
      1, core::Json::array({{{"claimId", "k-9"}, {"base", ""}}}));
  ASSERT_FALSE(at_receiver("syncApply", {set}));
  ASSERT_TRUE(write_transaction(*receiver, [](BooksContext& books) {
    return sql_execute_batch(books.connection,
                             "INSERT INTO contacts(id,kind,name) VALUES('c-9','customer','Local')");
  }));
  EXPECT_EQ(receiver_count("SELECT count(*) FROM sync_outbox WHERE pk='[\"c-9\"]'"), 1);
  // Capture is off while an apply writes, so that received rows are not sent back. If a failure
  // left it at 0, this device's later writes would go unsent without a sign, which is why both the
  // flag and a real write are checked.
  EXPECT_EQ(receiver_count("SELECT enabled FROM tavoro_sync_context"), 1);
}

}  // namespace
}  // namespace tavoro::db::test_support

namespace tavoro::db::test_support {
namespace {

// Runs single changes below the level of syncApply, where a refusal is still an error with its own
// message. Through a whole set it would be folded into a count and a general reject text.
class SyncApplyBankTest : public SyncApplyTest {
 public:
  // One change run straight through the per-table rules: its outcome, or its
  // error with the message the refusal would carry.
  std::string apply_alone(const core::Json& op) {
    // Goes through the same reader as a real set, so a change that could not travel shows up here
    // as unreadable and does not reach the rules.
    auto ops = read_sync_ops(core::Json::array({op}));
    EXPECT_TRUE(ops);
    if (!ops) return "unreadable";
    const SyncTable* table = synced_table(op["tbl"].get<std::string>());
    // The table is used right after this check, so the change must name one from the synced
    // catalogue.
    EXPECT_NE(table, nullptr);
    // A real apply uses these to collect the claims, invoices and items that need work once the
    // changes are in. Here they are dropped at the end of the call, so that later work does not
    // take place.
    std::set<std::string> claims, invoices, items;
    std::uint64_t superseded = 0;
    const auto applied =
        apply_sync_change(*receiver, sync_apply_services(), *table, ops->front(),
                          ChangeTargets{nullptr, &claims, &invoices, &items, &superseded});
    if (!applied) return applied.error().code + ": " + applied.error().message;
    // Not applied is no error: the change was valid but lost to what the book already holds.
    return *applied ? "applied" : "not applied";
  }

  static core::Json reconciliation(std::string_view status, std::int64_t epoch,
                                   std::string_view notes) {
    // The figures agree with each other, 500 against 500 with a difference of 0. The snapshot and
    // the signatures are null, which suits a draft; a signed status built from this is refused for
    // lack of a snapshot.
    return core::Json{{"money_account_id", "cash"},
                      {"as_at", "2024-02-29"},
                      {"statement_balance", 500},
                      {"book_balance", 500},
                      {"cleared_total", 500},
                      {"difference", 0},
                      {"status", status},
                      {"sign_epoch", epoch},
                      {"notes", notes},
                      {"prepared_by", nullptr},
                      {"prepared_device", nullptr},
                      {"prepared_at", nullptr},
                      {"reviewed_by", nullptr},
                      {"reviewed_device", nullptr},
                      {"reviewed_at", nullptr},
                      {"snapshot_json", nullptr},
                      {"created_at", "2024-03-01T09:30:00.000Z"}};
  }

  static core::Json event(std::string_view id, std::string_view device, std::int64_t seq,
                          std::string prev_hash, bool true_hash = true) {
    // The hash starts empty because it is worked out from the other fields, the previous event's
    // hash among them. That link is what makes the events a chain.
    core::ReconEvent row{.id = std::string(id),
                         .device_id = std::string(device),
                         .seq = seq,
                         .at = "2024-03-01T09:30:00.000Z",
                         .action = "match",
                         .detail = "{}",
                         .prev_hash = std::move(prev_hash),
                         .hash = {}};
    const auto hash = core::recon_event_hash(row);
    EXPECT_TRUE(hash);
    // The id is not among the columns, since it travels as the key. With true_hash false the row
    // gets 64 f's instead, a hash of the right shape that does not belong to the event.
    return core::Json{{"device_id", row.device_id},
                      {"seq", row.seq},
                      {"at", row.at},
                      {"action", row.action},
                      {"detail", row.detail},
                      {"prev_hash", row.prev_hash},
                      {"hash", true_hash ? *hash : std::string(64, 'f')}};
  }
};

TEST_F(SyncApplyBankTest, AReconciliationsIdFitsItsAccountAndDateAndItsStandingDecidesItsGroup) {
  turn_on_both();
  // The id is worked out from the account and date, so two devices that start the same
  // reconciliation get one row and not two.
  const std::string id = reconciliation_id("cash", "2024-02-29");
  // The key is made for the 28th while the columns say the 29th. Taking it would put a second row
  // under an id that no other device would give that date.
  EXPECT_EQ(apply_alone(sync_change("reconciliations", {reconciliation_id("cash", "2024-02-28")},
                                    "i", reconciliation("draft", 0, ""), peer_stamp(1))),
            "INVALID_INPUT: This reconciliation's id does not match its account and date");
  core::Json undated = reconciliation("draft", 0, "");
  undated.erase("as_at");
  EXPECT_EQ(apply_alone(sync_change("reconciliations", {id}, "i", undated, peer_stamp(1))),
            "INVALID_INPUT: Invalid reconciliation");
  // The draft at step 1 is the row the cases below work on, hence the fatal check.
  ASSERT_EQ(apply_alone(sync_change("reconciliations", {id}, "i", reconciliation("draft", 0, ""),
                                    peer_stamp(1))),
            "applied");

  struct Case {
    std::string_view name;
    std::string_view setup;  // run on the receiver first
    core::Json cols;
    int step;
    std::string_view outcome;
    std::string_view stored;  // notes, sign_epoch and status afterwards
  };
  // Standing is compared before the stamp. The draft at step 5 beats the equal draft at step 1.
  // Then the row is locked by hand in epoch 1, and a review of that epoch loses in spite of step
  // 9. A draft of epoch 2 wins although its step 2 is older. The last two are refused as
  // incomplete, so the row stays as the third case left it.
  const Case cases[] = {
      {"a newer draft of the same standing wins", "", reconciliation("draft", 0, "checked"), 5,
       "applied", "checked 0 draft"},
      {"a reviewed one does not overwrite a locked one of its epoch",
       "UPDATE reconciliations SET status='locked', sign_epoch=1",
       reconciliation("reviewed", 1, "late review"), 9, "not applied", "checked 1 locked"},
      {"a newer epoch overwrites a locked one, even stamped older", "",
       reconciliation("draft", 2, "reopened"), 2, "applied", "reopened 2 draft"},
      {"a signed status without its snapshot is refused", "",
       reconciliation("prepared", 3, "signed"), 12, "INVALID_INPUT: Invalid synced reconciliation",
       "reopened 2 draft"},
      {"an update without its whole group is refused", "", core::Json{{"notes", "only notes"}}, 13,
       "INVALID_INPUT: Invalid synced reconciliation", "reopened 2 draft"},
  };
  for (const Case& c : cases) {
    if (!c.setup.empty()) {
      ASSERT_TRUE(sql_execute_batch(receiver->connection, c.setup)) << c.name;
    }
    core::Json cols = c.cols;
    // The group alone: the plain columns would merge by their own stamps.
    for (std::string_view plain : {"created_at", "money_account_id", "as_at"})
      cols.erase(std::string(plain));
    EXPECT_EQ(apply_alone(sync_change("reconciliations", {id}, "u", cols, peer_stamp(c.step))),
              c.outcome)
        << c.name;
    EXPECT_EQ(receiver_rows("SELECT notes,sign_epoch,status FROM reconciliations"), c.stored)
        << c.name;
  }
}

TEST_F(SyncApplyBankTest, ABankMatchingEventMustExtendItsOwnDevicesChain) {
  turn_on_both();
  // Gives the receiver a known matching identity, so that one of the cases can pose as this very
  // device.
  ASSERT_TRUE(sql_execute_batch(receiver->connection,
                                "INSERT OR REPLACE INTO meta(key,value) VALUES('recon.device',"
                                "'dev-here')"));
  // The first event of a device has number 1 and points back to the fixed genesis hash. Its own
  // hash is what the next event has to name.
  const core::Json first = event("ev-1", "dev-x", 1, std::string(core::kReconGenesisHash));
  const std::string broken =
      "INVALID_INPUT: This bank matching record does not follow on from its device's history";
  core::Json unsigned_event = event("ev-2", "dev-x", 2, first["hash"].get<std::string>());
  unsigned_event.erase("hash");
  struct Case {
    std::string_view name;
    std::string_view id;
    core::Json cols;
    std::string outcome;
  };
  // The order matters, as each case meets the chain the ones before it left. ev-0 comes with
  // number 2 while nothing is held, and ev-3 skips number 2. The two bad forms of ev-2 are refused
  // without using up its place, so the proper ev-2 can still follow ev-1 at the end.
  const Case cases[] = {
      {"a first event that is not number 1", "ev-0",
       event("ev-0", "dev-x", 2, std::string(core::kReconGenesisHash)), broken},
      {"the first event", "ev-1", first, "applied"},
      {"a gap in the numbers", "ev-3", event("ev-3", "dev-x", 3, first["hash"].get<std::string>()),
       broken},
      {"a hash that is not the event's", "ev-2",
       event("ev-2", "dev-x", 2, first["hash"].get<std::string>(), false), broken},
      {"an event without its hash", "ev-2", unsigned_event, broken},
      {"an event under this device's identity", "ev-9",
       event("ev-9", "dev-here", 1, std::string(core::kReconGenesisHash)),
       "INVALID_INPUT: A bank matching record arrived under this device's identity"},
      {"the next event", "ev-2", event("ev-2", "dev-x", 2, first["hash"].get<std::string>()),
       "applied"},
  };
  int step = 1;
  for (const Case& c : cases) {
    EXPECT_EQ(apply_alone(sync_change("recon_events", {c.id}, "i", c.cols, peer_stamp(step++))),
              c.outcome)
        << c.name;
  }
  // Only the two proper events were stored, in an unbroken run.
  EXPECT_EQ(receiver_rows("SELECT id FROM recon_events WHERE device_id='dev-x' ORDER BY seq"),
            "ev-1; ev-2");
}

}  // namespace
}  // namespace tavoro::db::test_support

namespace tavoro::db::test_support {
namespace {

// A device that joins an existing business: its book is new, takes the seed of
// every row of the first device, and then follows its daily work.
class SyncJoinTest : public SalesTest {
 public:
  // Unlike the receiver of SyncApplyTest, this book gets no accounts of its own. Its chart has to
  // come from the seed, or the entries that follow would have no accounts to post to.
  void SetUp() override {
    SalesTest::SetUp();
    auto opened = open_memory_test_books(host);
    ASSERT_TRUE(opened) << opened.error().code;
    joined.emplace(std::move(*opened));
  }

  core::Json at_joined(std::string_view method, std::vector<core::Json> args) {
    const auto reply = dispatch(*joined, method, args);
    EXPECT_TRUE(reply) << method << ": " << reply.error().message;
    return reply ? *reply : core::Json();
  }

  // Every change set of the first device, applied on the joined one and
  // acknowledged, as the transport does while both are online.
  void deliver() {
    // The bound turns an outbox that does not empty into a failed test instead of an endless loop.
    // A null answer from syncRead is the normal way out.
    for (int round = 0; round < 100; ++round) {
      const core::Json batch = ok("syncRead", {});
      if (batch.is_null()) return;
      ++cursor;
      const core::Json reply = at_joined("syncApply", {core::Json{{"ops", batch["ops"]},
                                                                  {"claims", batch["claims"]},
                                                                  {"cursor", cursor},
                                                                  {"resolver", 6u}}});
      // Checked for each set, because a refusal in an early one could be hidden by later sets that
      // go through.
      EXPECT_EQ(reply["rejected"], 0) << reply.dump();
      // Acknowledged after the apply and up to the point the batch reached, so the next read goes
      // on from there. The other order could drop changes from the sender's outbox before the
      // other device holds them.
      ok("syncAck", {batch["through"]});
    }
    ADD_FAILURE() << "the outbox never emptied";
  }

  // Compares the two books and returns the first device's text, so a caller can also hold it
  // against a literal. Equal but empty answers would pass, which is why the first use asks for
  // something that is not empty.
  std::string both(std::string_view sql) {
    const std::string there = rows_of(joined->connection, sql);
    const std::string here = rows_of(db(), sql);
    EXPECT_EQ(there, here) << sql;
    return here;
  }

  std::optional<BooksContext> joined;
  std::uint64_t cursor = 0;
};

TEST_F(SyncJoinTest, AJoiningDeviceTakesTheSeedAndThenTheDailyWork) {
  // Only the first device seeds, since it has the existing books. The joining one has nothing to
  // offer and just receives.
  ok("syncTurnOn",
     {core::Json{
         {"state", test_state_json("space-1", kSenderNode)}, {"key", "c2VjcmV0"}, {"seed", true}}});
  at_joined("syncTurnOn", {core::Json{{"state", test_state_json("space-1", kReceiverNode)},
                                      {"key", "c2VjcmV0"},
                                      {"seed", false}}});
  // The seed has to arrive before the daily work: the invoice and payment below post to accounts
  // that the new book gets from it.
  deliver();
  EXPECT_NE(both("SELECT id,code,name,type,role FROM accounts ORDER BY id"), "");

  // Two at 1,000 make 2,000, and tax of 16 percent adds 320, which gives the total of 2,320
  // expected below.
  const std::string invoice = created(invoice_input({line(1'000, 1'600, 2)}))["id"];
  const auto bank = query_scalar(db(), "SELECT id FROM accounts WHERE code='1020'");
  ASSERT_TRUE(bank);
  ok("recordInvoicePayment", {invoice, core::Json{{"date", "2024-02-05"},
                                                  {"moneyAccountId", std::get<std::string>(*bank)},
                                                  {"amount", 500}}});
  deliver();
  // In name order these are the amount paid, the credited amount, the id, the status and the
  // total. 500 of 2,320 is paid, so the invoice is partially paid on both devices.
  EXPECT_EQ(both("SELECT id,total,amount_paid,credited,status FROM invoices"),
            "500 0 " + invoice + " partially_paid 2320");
  both("SELECT id,date,memo,source,claim_id FROM entries ORDER BY id");
  both("SELECT entry_id,line_no,account_id,amount FROM entry_lines ORDER BY entry_id,line_no");
  both("SELECT id,name,kind FROM contacts ORDER BY id");
  // The chains are verified one by one and not compared, because each book links the entries for
  // itself.
  EXPECT_EQ(ok("verifyChain", {}).dump(), R"({"ok":true})");
  EXPECT_EQ(at_joined("verifyChain", {}).dump(), R"({"ok":true})");
}

}  // namespace
}  // namespace tavoro::db::test_support

namespace tavoro::db::test_support {
namespace {

TEST_F(SyncApplyBankTest, ABudgetsApprovalDecidesItsGroupBeforeTheStamps) {
  turn_on_both();
  // Writes the budget through budget_json, as the receiver expects it. Any status word but
  // approved gives a draft.
  const auto data = [](std::uint32_t epoch, std::string_view status) {
    Budget budget;
    budget.id = budget.family_id = "b1";
    budget.name = "Plan";
    budget.year = 2025;
    budget.fiscal_start = "01-01";
    budget.approval_epoch = epoch;
    budget.status = status == "approved" ? BudgetStatus::Approved : BudgetStatus::Draft;
    return budget_json(budget).dump();
  };
  ASSERT_EQ(apply_alone(
                sync_change("budgets", {"b1"}, "i", {{"data", data(1, "draft")}}, peer_stamp(10))),
            "applied");
  struct Case {
    std::string_view name;
    std::string data;
    int step;
    std::string_view outcome;
    std::string_view stored;  // epoch, status and the group's stamp step afterwards
  };
  // The epoch is compared first, then the approval, then the stamp. From a draft at step 10, step
  // 5 loses and step 15 wins. The approval at 12 beats the draft at 15, and the draft at 30 cannot
  // undo it. Epoch 2 wins at step 11, and the approval of epoch 1 loses even at step 40.
  const Case cases[] = {
      {"equal standing, an older stamp loses", data(1, "draft"), 5, "not applied", "1 draft"},
      {"equal standing, a newer stamp wins", data(1, "draft"), 15, "applied", "1 draft"},
      {"an approval wins though stamped older", data(1, "approved"), 12, "applied", "1 approved"},
      {"a newer draft of the same epoch loses to it", data(1, "draft"), 30, "not applied",
       "1 approved"},
      {"a higher epoch wins whatever its stamp", data(2, "draft"), 11, "applied", "2 draft"},
      {"a lower epoch loses", data(1, "approved"), 40, "not applied", "2 draft"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(
        apply_alone(sync_change("budgets", {"b1"}, "u", {{"data", c.data}}, peer_stamp(c.step))),
        c.outcome)
        << c.name;
    EXPECT_EQ(receiver_rows("SELECT json_extract(data,'$.approvalEpoch') AS e,"
                            "json_extract(data,'$.status') AS s FROM budgets"),
              c.stored)
        << c.name;
  }
  // The group's stamp follows the content that won it, even downwards.
  EXPECT_EQ(receiver_rows("SELECT hlc FROM sync_clock WHERE tbl='budgets' AND col='data'"),
            peer_stamp(11));
}

}  // namespace
}  // namespace tavoro::db::test_support
