/*
 * Drives the chain check through the engine's own methods and compares its JSON reports with
 * expected text. Chains are built and hashed in memory, then written straight into the event
 * table, past the engine that would otherwise append them. Damage is made by SQL once the guarding
 * triggers are dropped, so the stored hashes stay as they were and disagree with the changed rows.
 * The tests then follow one path: report the findings, acknowledge them, and report again to see
 * what is still open. Tests that loop over cases rebuild the book for each case, since damage and
 * acknowledgements would otherwise carry over.
 */
#include "db/bank/chain/recon_chain_check.hpp"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <string>
#include <utility>
#include <vector>

#include "core/recon_chain.hpp"
#include "db/bank/testing/bank_fixture.hpp"

namespace tavoro::db {
namespace {

using core::Json;
using core::ReconEvent;
using test_support::BankTest;

// Compared with the whole dumped report, so a member added, dropped or moved fails the test as
// surely as a wrong value.
constexpr std::string_view kIntact =
    R"({"ok":true,"brokenLinks":[],"missingHeads":[],"snapshotMismatches":[],)"
    R"("refusedEvents":0,"acknowledged":0})";

// The defaults make an ordinary, valid event that claims no heads; plain_chain relies on them.
struct Step {
  std::string action = "match";
  std::string detail = "{}";
};

// A device's chain of the given steps, seq 1 upwards, each event linked to the
// one before and hashed as any copy of the book would.
std::vector<ReconEvent> device_chain(const std::string& device, const std::vector<Step>& steps) {
  std::vector<ReconEvent> events;
  // The first event has nothing before it, so it links to the fixed genesis hash rather than to an
  // empty one.
  std::string previous(core::kReconGenesisHash);
  for (const Step& step : steps) {
    ReconEvent event;
    // Taken before the push, so the first event gets 0 + 1 = 1 and the id of device A's third is
    // A-3, which the SQL in the tests names.
    event.seq = static_cast<std::int64_t>(events.size()) + 1;
    event.id = device + "-" + std::to_string(event.seq);
    event.device_id = device;
    event.at = "2024-03-01T10:00:00.000Z";
    event.action = step.action;
    event.detail = step.detail;
    event.prev_hash = previous;
    // Hashed last, once prev_hash and the other fields are set; a field filled in after this would
    // leave the event broken from the start.
    event.hash = *core::recon_event_hash(event);
    previous = event.hash;
    events.push_back(event);
  }
  return events;
}

std::vector<ReconEvent> plain_chain(const std::string& device, std::size_t length) {
  return device_chain(device, std::vector<Step>(length));
}

// A sign-off event's detail whose snapshot claims one head.
Step lock_claiming(std::string_view device, std::int64_t seq, std::string_view hash) {
  // For A, 7 and f00d the detail comes out as
  // {"snapshot":{"reconciliation":{"id":"rec-1"},"heads":{"A":{"seq":7,"hash":"f00d"}}}}. No
  // reconciliation rec-1 is stored; only the claimed head matters to the tests.
  Json snapshot = {{"reconciliation", {{"id", "rec-1"}}},
                   {"heads", {{device, {{"seq", seq}, {"hash", hash}}}}}};
  return Step{"lock", Json{{"snapshot", snapshot}}.dump()};
}

class ReconChainTest : public BankTest {
 protected:
  // Events as the device sync leaves them: written straight into the table.
  void insert(const std::vector<ReconEvent>& events) {
    // Rows go in as the list gives them, so a test can store events out of seq order or leave a
    // gap.
    for (const ReconEvent& e : events) {
      const auto done =
          sql_execute(db(),
                      "INSERT INTO recon_events(id,device_id,seq,at,action,detail,prev_hash,hash) "
                      "VALUES(?,?,?,?,?,?,?,?)",
                      {e.id, e.device_id, e.seq, e.at, e.action, e.detail, e.prev_hash, e.hash});
      // A fatal assertion here leaves only this helper; the calling test goes on and reports its
      // own failures as well.
      ASSERT_TRUE(done) << done.error().message;
    }
  }

  // A change to the stored events or frozen items made past the engine, which
  // refuses any.
  void tamper(std::string_view sql) {
    // The triggers stay dropped for the rest of the test's book, and IF EXISTS lets a test tamper
    // a second time.
    exec(
        "DROP TRIGGER IF EXISTS recon_events_kept_u; DROP TRIGGER IF EXISTS recon_events_kept_d; "
        "DROP TRIGGER IF EXISTS reconciliation_snapshot_items_kept_u; "
        "DROP TRIGGER IF EXISTS reconciliation_snapshot_items_kept_d;");
    exec(sql);
  }

  // A reconciliation of one statement line, locked through the engine as a book
  // without sign-off steps locks it; its id.
  std::string lock_one() {
    // The line is left unmatched, so the lock freezes it as an item of the snapshot, which the
    // later cases change, delete or copy.
    add_line({.id = "in", .account = "1020", .amount = 100, .date = "2024-01-10"});
    const auto saved = call_with(
        "saveReconciliation",
        {{{"moneyAccountId", account("1020")}, {"asAt", "2024-01-31"}, {"statementBalance", 0}}});
    EXPECT_TRUE(saved) << saved.error().message;
    // Without a saved reconciliation there is no id to read, and reading the failed reply would be
    // undefined behaviour.
    if (!saved) return {};
    const std::string id = (*saved)["id"].get<std::string>();
    const auto locked = call_with("signReconciliation",
                                  {{{"reconciliationId", id}, {"status", "locked"}, {"name", ""}}});
    EXPECT_TRUE(locked) << locked.error().message;
    return id;
  }

  // A frozen item of the reconciliation under a snapshot hash of its own.
  void freeze_beside(const std::string& id, std::string_view hash, std::int64_t position) {
    // The numbered parameters let three values fill several columns. The row id joins all three,
    // so it cannot clash with the item frozen by the lock, and the age of 21 days is 10 to 31
    // January.
    const auto done = sql_execute(
        db(),
        "INSERT INTO reconciliation_snapshot_items(id,reconciliation_id,snapshot_hash,position,"
        "side,item_id,date,description,amount,age_days,cleared,linked) "
        "VALUES(?1||?2||?3,?1,?2,?3,'statement','in','2024-01-10','line',100,21,0,0)",
        {id, std::string(hash), position});
    ASSERT_TRUE(done) << done.error().message;
  }

  // The hlc and pk end up in the finding's key, as in refused|0001|["e1"], so rejects meant to be
  // told apart need different values here.
  void reject(std::string_view table, std::string_view hlc, std::string_view pk) {
    const auto done = sql_execute(
        db(), "INSERT INTO sync_rejects(at,hlc,tbl,pk,op,error) VALUES(?,?,?,?,'i',?)",
        {std::string(test_support::kFixedNow), std::string(hlc), std::string(table),
         std::string(pk),
         std::string("This bank matching record does not follow on from its device's history")});
    ASSERT_TRUE(done) << done.error().message;
  }

  // A failed check is recorded as a test failure and gives a null value, so the caller's
  // comparisons fail too instead of reading an error as a report.
  Json report() {
    const auto reply = call("verifyReconChain");
    EXPECT_TRUE(reply) << reply.error().message;
    return reply ? *reply : Json();
  }

  std::int64_t events() { return count("SELECT COUNT(*) FROM recon_events"); }
};

TEST_F(ReconChainTest, AnEmptyLogIsIntact) {
  // The fixture itself must write no events, or the exact counts and texts in the other tests
  // would be off.
  ASSERT_EQ(events(), 0);
  EXPECT_EQ(call("reconEvents")->dump(), "[]");
  EXPECT_EQ(report().dump(), kIntact);
  EXPECT_EQ(error_of("acknowledgeReconEvidence", "[]"), "There is nothing to acknowledge");
}

TEST_F(ReconChainTest, ListsEachDevicesEventsInSeqOrderDeviceAfterDevice) {
  const std::vector<ReconEvent> b = plain_chain("B", 2);
  const std::vector<ReconEvent> a = plain_chain("A", 2);
  // Stored as B2, A2, B1, A1, so neither insertion order nor its reverse can produce the expected
  // listing by chance.
  insert({b[1], a[1], b[0], a[0]});
  const Json listed = *call("reconEvents");
  ASSERT_EQ(listed.size(), 4u);
  std::string order;
  for (const Json& event : listed) {
    order += event["deviceId"].get<std::string>() + std::to_string(event["seq"].get<int>()) + " ";
  }
  EXPECT_EQ(order, "A1 A2 B1 B2 ");
  EXPECT_EQ(listed[1].dump(), Json({{"id", "A-2"},
                                    {"deviceId", "A"},
                                    {"seq", 2},
                                    {"at", a[1].at},
                                    {"action", "match"},
                                    {"detail", "{}"},
                                    {"prevHash", a[0].hash},
                                    {"hash", a[1].hash}})
                                  .dump());
  EXPECT_EQ(report().dump(), kIntact);
}

TEST_F(ReconChainTest, OneDamagedEventIsOneBrokenLinkAndTheChainResumesAfterIt) {
  struct Case {
    const char* name;
    // Zero-based positions in ascending order: 2 leaves out the event with seq 3.
    std::vector<std::size_t> left_out;  // events of A's chain of five never stored
    const char* change;                 // made to the stored rows afterwards
    const char* broken;
  };
  // An event is judged by its own hash and by its link to the stored hash before it. Changing
  // A-3's detail leaves its hash column alone, so A-4 still links to it and only seq 3 is
  // reported. With seq 3 gone, A-4 follows A-2 and is the one reported, while A-5 still links to
  // A-4.
  const Case cases[] = {
      {"one character of a detail",
       {},
       "UPDATE recon_events SET detail='{\"x\":1}' WHERE id='A-3'",
       R"([{"deviceId":"A","seq":3}])"},
      {"seq 3 missing", {2}, "", R"([{"deviceId":"A","seq":4}])"},
      {"a relinked event",
       {},
       "UPDATE recon_events SET prev_hash=(SELECT hash FROM recon_events WHERE id='A-1') "
       "WHERE id='A-4'",
       R"([{"deviceId":"A","seq":4}])"},
      {"two damaged events",
       {},
       "UPDATE recon_events SET action='post' WHERE id IN ('A-2','A-5')",
       R"([{"deviceId":"A","seq":2},{"deviceId":"A","seq":5}])"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Run by hand to give each case a fresh book within the one test; the framework does it only
    // between tests.
    TearDown();
    SetUp();
    std::vector<ReconEvent> a = plain_chain("A", 5);
    // Erased from the back, so that removing one event does not shift the positions still to be
    // removed.
    for (auto at = c.left_out.rbegin(); at != c.left_out.rend(); ++at) {
      a.erase(a.begin() + static_cast<std::ptrdiff_t>(*at));
    }
    insert(a);
    // A second, whole chain shows that damage to A's events is not charged to another device.
    insert(plain_chain("B", 3));
    if (*c.change != '\0') tamper(c.change);
    const Json found = report();
    EXPECT_EQ(found["brokenLinks"].dump(), c.broken);
    EXPECT_FALSE(found["ok"].get<bool>());
  }
}

TEST_F(ReconChainTest, HeadsClaimedBySignOffsMustBeInTheLog) {
  const std::vector<ReconEvent> a = plain_chain("A", 5);
  insert(a);
  // B's sign-offs saw A at seq 7, under two different hashes, and A's real head.
  insert(device_chain("B", {lock_claiming("A", 7, "f00d"), lock_claiming("A", 7, "beef"),
                            lock_claiming("A", 5, a[4].hash)}));
  Json found = report();
  // The report names a head by device and seq alone, so the two claims at seq 7 fold into one
  // entry. The claim at seq 5 carries the hash that is logged there and gives no finding.
  EXPECT_EQ(found["missingHeads"].dump(), R"([{"deviceId":"A","seq":7}])");
  EXPECT_EQ(found["brokenLinks"].dump(), "[]");
  EXPECT_FALSE(found["ok"].get<bool>());

  // Both claims are findings of their own: acknowledging covers the two.
  EXPECT_EQ((*call("acknowledgeReconEvidence"))["acknowledged"], 2);
  // The acknowledgement is an event in the log itself, with the keys it covers in its detail. They
  // come out sorted by hash, beef before f00d, although the claims were stored the other way
  // round.
  const auto keys = query_scalar(db(),
                                 "SELECT json_extract(detail,'$.findings') FROM recon_events "
                                 "WHERE action='evidence-acknowledged'");
  EXPECT_EQ(std::get<std::string>(*keys), R"(["head|A|7|beef","head|A|7|f00d"])");

  // A head naming a logged seq under another hash is missing too.
  insert({device_chain("C", {lock_claiming("A", 5, "cafe")})});
  // The claims at seq 7 stay covered by the earlier acknowledgement, so only the new one is
  // listed.
  EXPECT_EQ(report()["missingHeads"].dump(), R"([{"deviceId":"A","seq":5}])");
}

TEST_F(ReconChainTest, SignOffDetailsThatDoNotReadArePassedOver) {
  // Brackets that balance, so the text is well formed and only its depth can make it unreadable.
  std::string deep(200, '[');
  deep += std::string(200, ']');
  // In turn: text that is not JSON, a member given twice, nesting too deep, a seq given as text,
  // and heads given as a list. The last claim reads perfectly well but sits in a match event,
  // which is no sign-off, so its head is not looked for.
  insert(device_chain("B", {{"lock", "{not json"},
                            {"review", R"({"snapshot":{"heads":{"A":{"seq":7,"hash":"x"}}},)"
                                       R"("snapshot":{}})"},
                            {"prepare", R"({"snapshot":)" + deep + "}"},
                            {"lock", R"({"snapshot":{"heads":{"A":{"seq":"7","hash":"x"}}}})"},
                            {"lock", R"({"snapshot":{"heads":[1,2]}})"},
                            {"match", R"({"snapshot":{"heads":{"A":{"seq":7,"hash":"x"}}}})"}}));
  EXPECT_EQ(report().dump(), kIntact);
}

TEST_F(ReconChainTest, AcknowledgingCoversExactlyTheFindingsItNames) {
  insert(plain_chain("A", 3));
  // Only the detail changes. The stored hash remains, and the finding's key is built from it
  // below.
  tamper("UPDATE recon_events SET detail='{\"y\":1}' WHERE id='A-2'");
  EXPECT_EQ(error_with("acknowledgeReconEvidence", {Json(7)}),
            "Check the fields, kind and valid dates. Amounts must be whole minor units greater "
            "than zero where required.");

  const Json after = *call("acknowledgeReconEvidence", R"(["  Checked with the bank  "])");
  EXPECT_EQ(after.dump(), R"({"ok":true,"brokenLinks":[],"missingHeads":[],)"
                          R"("snapshotMismatches":[],"refusedEvents":0,"acknowledged":1})");
  // The key holds the hash as stored, not one worked out again from the damaged row.
  const std::string hash = rows_text("SELECT hash FROM recon_events WHERE id='A-2'");
  EXPECT_EQ(rows_text("SELECT detail FROM recon_events WHERE action='evidence-acknowledged'"),
            R"({"findings":["link|A|2|)" + hash + R"("],"note":"Checked with the bank"})");
  EXPECT_EQ(rows_text("SELECT detail FROM audit_log "
                      "WHERE action='reconciliation.evidence-acknowledge'"),
            R"({"findings":1,"note":"Checked with the bank"})");
  // The reply to an acknowledgement is the report as it stands afterwards, so asking again must
  // give the same text.
  EXPECT_EQ(report().dump(), after.dump());

  EXPECT_EQ(error_of("acknowledgeReconEvidence", "[]"), "There is nothing to acknowledge");
  // The refused second call must not have left an event behind.
  EXPECT_EQ(count("SELECT COUNT(*) FROM recon_events WHERE action='evidence-acknowledged'"), 1);

  // A new finding is reported beside the acknowledged one, and a blank note
  // is stored as none.
  tamper("UPDATE recon_events SET detail='{\"y\":2}' WHERE id='A-3'");
  EXPECT_EQ(report()["brokenLinks"].dump(), R"([{"deviceId":"A","seq":3}])");
  // The count takes in findings covered earlier: A-2 from the first acknowledgement and A-3 from
  // this one.
  EXPECT_EQ((*call("acknowledgeReconEvidence", R"(["   "])"))["acknowledged"], 2);
  // Holds both for a note stored as null and for one left out. The highest seq picks the later of
  // the two acknowledgements.
  EXPECT_EQ(rows_text("SELECT json_extract(detail,'$.note') IS NULL FROM recon_events "
                      "WHERE action='evidence-acknowledged' ORDER BY seq DESC LIMIT 1"),
            "1");
}

TEST_F(ReconChainTest, EventsTheSyncRefusedCountUntilAcknowledged) {
  // The rejected match_groups row is there to be left out: four rejects are stored and three are
  // counted.
  reject("recon_events", "0001", R"(["e1"])");
  reject("match_groups", "0002", R"(["g1"])");
  reject("recon_events", "0003", R"(["e2"])");
  reject("recon_events", "0004", R"(["e3"])");
  Json found = report();
  EXPECT_EQ(found["refusedEvents"], 3);
  EXPECT_FALSE(found["ok"].get<bool>());

  // Another device acknowledged one of them; only the text keys of its list
  // count, and an acknowledgement that does not read names nothing.
  insert(device_chain(
      "B", {{"evidence-acknowledged", R"({"findings":["refused|0001|[\"e1\"]",5,null]})"},
            {"evidence-acknowledged", R"({"findings":"refused|0003|[\"e2\"]"})"},
            {"evidence-acknowledged", "not json"}}));
  found = report();
  // Only the first of B's events covers anything. The second names 0003 in a bare string instead
  // of a list, so that reject stays open along with 0004.
  EXPECT_EQ(found["refusedEvents"], 2);
  EXPECT_EQ(found["acknowledged"], 1);

  found = *call("acknowledgeReconEvidence");
  EXPECT_TRUE(found["ok"].get<bool>());
  // One covered by B's event and two by this call.
  EXPECT_EQ(found["acknowledged"], 3);
}

TEST_F(ReconChainTest, ASignedReconciliationChangedAfterItsSignOffIsFoundUntilAcknowledged) {
  const std::string id = lock_one();
  const std::string mismatch = Json::array({id}).dump();
  EXPECT_EQ(report().dump(), kIntact);

  // The snapshot still holds the balance that was signed, so the row no longer agrees with it.
  tamper("UPDATE reconciliations SET book_balance=book_balance+1");
  Json found = report();
  EXPECT_EQ(found["snapshotMismatches"].dump(), mismatch);
  EXPECT_FALSE(found["ok"].get<bool>());
  found = *call("acknowledgeReconEvidence");
  EXPECT_TRUE(found["ok"].get<bool>());
  EXPECT_EQ(found["acknowledged"], 1);
  EXPECT_EQ(error_of("acknowledgeReconEvidence", "[]"), "There is nothing to acknowledge");

  // The acknowledgement covered that state only: the row changed again, or a
  // frozen row of another snapshot beside it, is found anew.
  tamper("UPDATE reconciliations SET book_balance=book_balance+1");
  found = report();
  EXPECT_EQ(found["snapshotMismatches"].dump(), mismatch);
  // The count is of present findings that are covered, not of keys ever named. The first
  // acknowledgement's key matches no finding now, so it adds nothing.
  EXPECT_EQ(found["acknowledged"], 0);
  ASSERT_TRUE(call("acknowledgeReconEvidence"));
  // The new item alone would not be a mismatch, as the last case of the next test shows. The
  // reconciliation already disagrees, though, and the extra row changes the state that was
  // acknowledged, so the finding opens again.
  freeze_beside(id, std::string(64, 'e'), 0);
  EXPECT_EQ(report()["snapshotMismatches"].dump(), mismatch);

  // Reopened to a draft without a snapshot, it agrees again.
  ASSERT_TRUE(call_with("unreconcile", {id, nullptr}));
  EXPECT_EQ(report().dump(), kIntact);
}

TEST_F(ReconChainTest, ARowFrozenItemOrSnapshotThatNoLongerAddsUpIsAMismatch) {
  std::string deep(200, '[');
  deep += std::string(200, ']');
  // The updates need no WHERE because each book holds a single reconciliation. Heads are read from
  // the stored snapshot as well as from sign-off events, which is why the case that claims Z at
  // seq 9 expects a missing head on top of the mismatch.
  const struct {
    const char* name;
    std::string change;
    bool mismatch;
    const char* missing_heads = "[]";
  } cases[] = {
      {"the book balance", "UPDATE reconciliations SET book_balance=book_balance+1", true},
      {"the status", "UPDATE reconciliations SET status='reviewed'", true},
      {"a reviewer named", "UPDATE reconciliations SET reviewed_by='Otieno'", true},
      {"a lock note in the snapshot only",
       R"(UPDATE reconciliations SET snapshot_json=)"
       R"(replace(snapshot_json,'"lockedNote":null','"lockedNote":"Fine"'))",
       true},
      {"a snapshot that is not JSON", "UPDATE reconciliations SET snapshot_json='{'", true},
      {"a snapshot with a member of its own",
       R"(UPDATE reconciliations SET snapshot_json=replace(snapshot_json,'"heads":','"x":1,"heads":'))",
       true},
      {"a snapshot nested past the limits",
       "UPDATE reconciliations SET snapshot_json='" + deep + "'", true},
      {"no snapshot", "UPDATE reconciliations SET snapshot_json=NULL", true},
      {"a draft with a leftover snapshot", "UPDATE reconciliations SET status='draft'", true},
      {"a frozen item changed", "UPDATE reconciliation_snapshot_items SET description='Changed'",
       true},
      {"a frozen item gone", "DELETE FROM reconciliation_snapshot_items", true},
      {"a frozen item that does not read",
       "UPDATE reconciliation_snapshot_items SET date='2024-02-30'", true},
      {"a frozen item added under the signed hash",
       "INSERT INTO reconciliation_snapshot_items SELECT id||'x',reconciliation_id,snapshot_hash,"
       "1,side,item_id,date,description,amount,age_days,cleared,linked "
       "FROM reconciliation_snapshot_items",
       true},
      {"a head the log lacks claimed by the stored snapshot",
       R"(UPDATE reconciliations SET snapshot_json=)"
       R"(replace(snapshot_json,'"heads":{','"heads":{"Z":{"seq":9,"hash":"f00d"},'))",
       true, R"([{"deviceId":"Z","seq":9}])"},
      {"frozen items of another snapshot beside",
       "INSERT INTO reconciliation_snapshot_items SELECT id||'x',reconciliation_id,"
       "substr(snapshot_hash,2)||'0',position,side,item_id,date,description,amount,age_days,"
       "cleared,linked FROM reconciliation_snapshot_items",
       false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TearDown();
    SetUp();
    const std::string id = lock_one();
    tamper(c.change);
    const Json found = report();
    EXPECT_EQ(found["snapshotMismatches"].dump(), c.mismatch ? Json::array({id}).dump() : "[]");
    EXPECT_EQ(found["missingHeads"].dump(), c.missing_heads);
    // The cases touch only the reconciliation and its frozen items, so the event chain must stay
    // whole throughout.
    EXPECT_EQ(found["brokenLinks"].dump(), "[]");
  }
}

TEST_F(ReconChainTest, ASeqPastTheLargestIsAStorageError) {
  std::vector<ReconEvent> a = plain_chain("A", 1);
  // One past the limit, set after hashing. The outcome must be an error, not a broken link for the
  // hash that no longer fits.
  a[0].seq = core::kMaxReconSeq + 1;
  insert(a);
  // All three methods read the log, so one unreadable seq stops each of them, and nothing can be
  // acknowledged either.
  for (const char* method : {"reconEvents", "verifyReconChain", "acknowledgeReconEvidence"}) {
    const auto reply = call(method);
    // Fatal, because asking a successful reply for its error on the next line would be undefined
    // behaviour.
    ASSERT_FALSE(reply) << method;
    EXPECT_EQ(reply.error().code, "STORAGE_ERROR") << method;
  }
}

}  // namespace
}  // namespace tavoro::db
