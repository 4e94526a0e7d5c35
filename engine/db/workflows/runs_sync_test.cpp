// Two devices of one business running one extension's automatic tasks: the
// runs travel with the books, so a run held on one device is given its OK on
// the other, numbers go on from every device's runs, and the daily amount
// limit counts the money every device's runs moved that the book holds. Two
// devices apart each see only their own runs until they meet.
#include <gtest/gtest.h>

#include <stdlib.h>
#include <functional>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <tuple>

#include "db/base/write_transaction.hpp"
#include "db/books/money/testing/journal_rows.hpp"
#include "db/ext/ext.hpp"
#include "db/sync/testing/convergence_checks.hpp"
#include "db/sync/testing/two_devices.hpp"
#include "db/workflows/testing/forged_runs.hpp"

namespace tavoro::db::test_support {
namespace {

core::Json run_event(std::string_view id, std::string_view run, std::string_view status,
                     core::Json approved_by, std::int64_t value, int step, int txn = 0) {
  core::Json change = third_device_insert("ext_run_events", id,
                                          {{"run_id", run},
                                           {"status", status},
                                           {"todo", 0},
                                           {"value_minor", value},
                                           {"approved_by", std::move(approved_by)},
                                           {"day", "2024-03-01"},
                                           {"created_at", "2024-03-01T09:30:01.000Z"},
                                           {"hlc", third_device_stamp(step)}},
                                          step);
  if (txn != 0) change["txn"] = txn;
  return change;
}

class SyncedRunsTest : public TwoDeviceSyncTest {
 protected:
  void SetUp() override {
    ASSERT_TRUE(first_.open() && second_.open());
    ASSERT_TRUE(first_.must("setupCompany", {core::parse_json(kSharedSetup)})) << first_.failure();
    ASSERT_TRUE(install_claims_block(first_.books(), "30.00"));
    ASSERT_TRUE(first_.turn_on(true) && second_.turn_on(false));
    exchange();
    ASSERT_EQ(text(second_, "SELECT reason FROM ext_quarantine"), "");
  }

  // The run the claim started on the device.
  std::string claim(SyncDevice& device, std::string_view id) {
    const core::Json record = {
        {"id", id}, {"type", "x.spend.claim"}, {"fields", {{"amount", "25.00"}}}};
    EXPECT_TRUE(device.must("xrCreate", {record})) << device.failure();
    return text(device, "SELECT id FROM ext_runs WHERE record_id='" + std::string(id) + "'");
  }

  static std::string text(SyncDevice& device, const std::string& sql) {
    return cells_text(device.books().connection, sql);
  }

  // The runs of the book as the device lists them, oldest first: number,
  // status, refusal and what the owner is offered.
  static std::string runs(SyncDevice& device) {
    const auto listed = device.must("wfRuns", {"x.spend"});
    if (!listed) return device.failure();
    std::string out;
    for (auto run = listed->rbegin(); run != listed->rend(); ++run) {
      if (!out.empty()) out += "; ";
      out += std::to_string((*run)["number"].get<std::int64_t>()) + " " +
             (*run)["status"].get<std::string>() + " " + (*run)["acts"].dump();
    }
    return out;
  }

  // The money done runs posted, by the day they posted it.
  static std::string posted_by_day(SyncDevice& device) {
    return text(device,
                "SELECT day||' '||SUM(value_minor) AS n FROM ext_run_events WHERE status='done' "
                "GROUP BY day ORDER BY day");
  }

  // The days on which the done runs the device holds posted past 60.00.
  static std::string over_the_limit(SyncDevice& device) {
    return text(device,
                "SELECT day FROM ext_run_events WHERE status='done' GROUP BY day "
                "HAVING SUM(value_minor)>6000");
  }

  static std::string spent(SyncDevice& device) {
    return text(
        device,
        "SELECT COALESCE(SUM(amount),0) AS n FROM entry_lines WHERE account_id='acc-claims'");
  }
};

TEST_F(SyncedRunsTest, ARunHeldOnOneDeviceIsSeenAndGivenItsOkOnTheOtherWithinEveryDevicesLimit) {
  const std::string paid = claim(first_, "c1");
  ASSERT_TRUE(first_.must("wfApproveRun", {paid})) << first_.failure();
  exchange();
  EXPECT_EQ(spent(second_), "2500");

  const std::string waiting = claim(second_, "c2");
  EXPECT_EQ(runs(second_), R"(1 done []; 2 held [])")
      << "numbered after the first device's run, and no OK the day's limit would refuse";
  const core::Json refused = *second_.must("wfApproveRun", {waiting});
  EXPECT_EQ(refused["error"]["code"], "BUDGET_EXCEEDED")
      << "25.00 moved on the first device counts here too";
  EXPECT_EQ(spent(second_), "2500");
  exchange();
  EXPECT_EQ(runs(first_), R"(1 done []; 2 failed [])")
      << "the run refused on the second device is kept on the first, not offered again today";

  // A higher limit, set on the second device, lets the first try it again.
  ASSERT_TRUE(sql_execute(second_.books().connection,
                          "UPDATE ext_bindings SET value_json='\"60.00\"' WHERE "
                          "slot_id='$dailyValueCap'"));
  exchange();
  EXPECT_EQ(runs(first_), R"(1 done []; 2 failed ["retry"])");
  EXPECT_EQ((*first_.must("wfRetryRun", {waiting}))["status"], "done");
  exchange();
  for (SyncDevice* device : {&first_, &second_}) {
    EXPECT_EQ(runs(*device), R"(1 done []; 2 done [])") << device->node();
    EXPECT_EQ(spent(*device), "5000") << device->node();
  }
}

// Rows of workflow runs that the runtime never writes, sent by a peer with
// the space's key: each is refused, and the book stays as it was. Rows it
// does write, an OK given on a third device, are taken.
TEST_F(SyncedRunsTest, RunRowsNoLocalWriteMakesAreRefusedAndTheBookStaysAsItWas) {
  const std::string paid = claim(first_, "c1");
  ASSERT_TRUE(first_.must("wfApproveRun", {paid})) << first_.failure();
  const std::string held = claim(first_, "c2");
  exchange();
  const std::string before = synced_dump(second_.books().connection);
  const std::string paid_done =
      text(second_, "SELECT id FROM ext_run_events WHERE run_id='" + paid + "' AND status='done'");
  // Gone, the paid run's money would no longer count against the day.
  const auto deleted = [](std::string_view table, const std::string& id, int step) {
    return core::Json{{"txn", step},
                      {"hlc", third_device_stamp(step)},
                      {"tbl", table},
                      {"pk", {id}},
                      {"op", "d"}};
  };
  struct Forged {
    std::string_view what;
    core::Json change;
  };
  const Forged forged[] = {
      {"a done run done again with no money", run_event("f1", paid, "done", nullptr, 0, 1)},
      {"a done run waiting again for an OK", run_event("f2", paid, "held", nullptr, 0, 2)},
      {"a held run done on the OK of a member", run_event("f3", held, "done", "m-nobody", 0, 3)},
      {"a held run run again with no OK", run_event("f4", held, "running", nullptr, 0, 4)},
      {"money on an event that is no outcome", run_event("f5", held, "held", nullptr, 2500, 5)},
      {"an event of a run not kept", run_event("f6", "r-none", "running", nullptr, 0, 6)},
      {"a notice no step of its run posted",
       third_device_insert("ext_notices", "f7",
                           {{"run_id", paid},
                            {"ext_id", "x.spend"},
                            {"workflow_id", "pay"},
                            {"to_json", "[]"},
                            {"text", "Paid"},
                            {"created_at", "2024-03-01T09:30:01.000Z"},
                            {"hlc", third_device_stamp(7)}},
                           7)},
      {"a run of a workflow its extension lacks",
       third_device_insert("ext_runs", "f8",
                           {{"root_id", "f8"},
                            {"ext_id", "x.spend"},
                            {"workflow_id", "refund"},
                            {"number", 9},
                            {"depth", 1},
                            {"trigger_key", "manual"},
                            {"record_json", "{}"},
                            {"day", "2024-03-01"},
                            {"started_at", "2024-03-01T09:30:01.000Z"},
                            {"created_hlc", third_device_stamp(8)}},
                           8)},
      {"the paid run's row deleted", deleted("ext_runs", paid, 9)},
      {"the paid run's done event deleted", deleted("ext_run_events", paid_done, 10)},
  };
  for (const Forged& one : forged) {
    EXPECT_EQ(second_.apply_forged(core::Json::array({one.change})).dump(),
              R"({"applied":0,"skipped":1,"superseded":0,"rejected":1})")
        << one.what;
    EXPECT_EQ(synced_dump(second_.books().connection), before) << one.what;
  }
  EXPECT_EQ(text(second_,
                 "SELECT COUNT(*) AS n FROM sync_rejects WHERE error='Refused by this "
                 "device''s books'"),
            std::to_string(std::size(forged)));
  EXPECT_EQ(runs(second_), R"(1 done []; 2 held [])")
      << "the held run still waits, and its OK would pass no limit";

  const core::Json third_ok =
      core::Json::array({run_event("t1", held, "running", "device-owner", 0, 11, 11),
                         run_event("t2", held, "failed", "device-owner", 0, 12, 11)});
  EXPECT_EQ(second_.apply_forged(third_ok)["applied"], 2)
      << "an OK a third device gave, refused there";
  EXPECT_EQ(runs(second_), R"(1 done []; 2 failed [])");
}

// A third device sends a held claim's OK by a member id no member holds, with
// the 25.00 its write would post: the OK and its outcome are refused, and the
// entry waits aside for them on every device, so the genuine OK given later
// pays the claim once everywhere.
TEST_F(SyncedRunsTest, AnOkByNoMemberPostsNothingAndTheGenuineOkPaysTheClaimOnce) {
  const std::string held = claim(first_, "c1");
  exchange();
  const auto line = [](int number, std::string_view account, std::int64_t amount) {
    return core::Json{{"txn", 1},
                      {"hlc", third_device_stamp(2 + number)},
                      {"tbl", "entry_lines"},
                      {"pk", {"g-entry", number}},
                      {"op", "i"},
                      {"cols",
                       {{"entry_id", "g-entry"},
                        {"line_no", number},
                        {"account_id", account},
                        {"amount", amount},
                        {"memo", nullptr},
                        {"contact_id", nullptr},
                        {"branch_id", nullptr},
                        {"department_id", nullptr},
                        {"project_id", nullptr},
                        {"entry_date", nullptr}}}};
  };
  core::Json outcome = run_event("g-done", held, "done", "m-ghost", 2500, 5, 1);
  outcome["cols"]["claim_id"] = "g-claim";
  const core::Json forged =
      core::Json::array({run_event("g-ok", held, "running", "m-ghost", 0, 1, 1),
                         third_device_insert("entries", "g-entry",
                                             {{"date", "2024-03-01"},
                                              {"memo", "Claim"},
                                              {"source", "quick"},
                                              {"source_ref", nullptr},
                                              {"reverses_id", nullptr},
                                              {"claim_id", "g-claim"},
                                              {"created_by_id", "ext:x.spend/pay"},
                                              {"created_by_name", "Pay claims"},
                                              {"created_at", "2024-03-01T09:30:01.000Z"}},
                                             2),
                         line(1, "acc-claims", 2500), line(2, "acc-till", -2500), outcome});
  for (SyncDevice* device : {&first_, &second_}) {
    (void)device->apply_forged(forged);
    EXPECT_EQ(spent(*device), "0") << device->node();
    EXPECT_EQ(text(*device, "SELECT reason FROM ext_quarantine WHERE table_name='entries'"),
              "Its automatic task's OK and outcome are not on this device")
        << device->node();
    EXPECT_EQ(runs(*device), R"(1 held ["approve"])") << device->node();
  }
  EXPECT_EQ((*second_.must("wfApproveRun", {held}))["status"], "done") << second_.failure();
  exchange();
  for (SyncDevice* device : {&first_, &second_}) {
    EXPECT_EQ(spent(*device), "2500") << device->node() << ": 25.00 for one claim of 25.00";
    EXPECT_EQ(runs(*device), R"(1 done [])") << device->node();
    EXPECT_EQ(text(*device, "SELECT count(*) FROM entries WHERE id='g-entry'"), "0")
        << device->node();
  }
  EXPECT_EQ(synced_dump(first_.books().connection), synced_dump(second_.books().connection));
}

// A peer's run rows forged in sequence: each event is judged where it stands
// among the run's events, so a planted one finds no cause however it is
// stamped or surrounded. A finished claim is never paid again, a held one is
// never closed unpaid, a run's money is its record's in the book, and the
// losses and notices are this device's and the runtime's own.
TEST_F(SyncedRunsTest, RunRowsForgedInSequenceNeverPayAClaimTwiceOrCloseItUnpaid) {
  ASSERT_TRUE(sql_execute(first_.books().connection,
                          "UPDATE ext_bindings SET value_json='\"100.00\"' WHERE "
                          "slot_id='$dailyValueCap'"));
  const std::string once = claim(first_, "c1");
  ASSERT_TRUE(first_.must("wfApproveRun", {once})) << first_.failure();
  // Failed at the limit on the second device, then retried on the first.
  const std::string retried = claim(first_, "c2");
  exchange();
  ASSERT_TRUE(sql_execute(second_.books().connection,
                          "UPDATE ext_bindings SET value_json='\"40.00\"' WHERE "
                          "slot_id='$dailyValueCap'"));
  EXPECT_EQ((*second_.must("wfApproveRun", {retried}))["status"], "failed");
  ASSERT_TRUE(sql_execute(second_.books().connection,
                          "UPDATE ext_bindings SET value_json='\"100.00\"' WHERE "
                          "slot_id='$dailyValueCap'"));
  exchange();
  EXPECT_EQ((*first_.must("wfRetryRun", {retried}))["status"], "done") << first_.failure();
  const std::string held = claim(first_, "c3");
  exchange();
  const std::string own = claim(second_, "c4");
  ASSERT_TRUE(second_.must("wfApproveRun", {own})) << second_.failure();
  ASSERT_EQ(runs(second_), R"(1 done []; 2 done []; 3 held ["approve"]; 4 done [])");
  ASSERT_EQ(spent(second_), "7500");

  // Stamped `ms` milliseconds before this device's own stamps, or after them.
  const auto at = [](core::Json change, std::int64_t ms) {
    char stamp[40];
    std::snprintf(stamp, sizeof stamp, "%015lld.%06d.zz99zz99",
                  static_cast<long long>(1'709'285'400'000LL + ms), 0);
    change["hlc"] = stamp;
    change["cols"]["hlc"] = stamp;
    return change;
  };
  const auto forged_run = [](core::Json record_id) {
    return third_device_insert("ext_runs", "f-run",
                               {{"root_id", "f-run"},
                                {"ext_id", "x.spend"},
                                {"workflow_id", "pay"},
                                {"number", 9},
                                {"depth", 1},
                                {"trigger_key", "created:x.spend.claim"},
                                {"record_id", std::move(record_id)},
                                {"record_json", R"({"amount": "999.00"})"},
                                {"day", "2024-03-01"},
                                {"started_at", "2024-03-01T09:30:01.000Z"},
                                {"created_hlc", third_device_stamp(20)}},
                               20);
  };
  const std::string own_claim = text(
      second_, "SELECT claim_id FROM ext_run_events WHERE run_id='" + own + "' AND status='done'");
  ASSERT_NE(own_claim, "");
  struct Forged {
    std::string_view what;
    core::Json changes;
  };
  const Forged forged[] = {
      {"a held event planted after a retried run's end",
       core::Json::array({run_event("s1", retried, "held", nullptr, 0, 1)})},
      {"a run that never failed, running and failed an hour before its start, then held late",
       core::Json::array({at(run_event("s2", once, "running", nullptr, 0, 2), -3'600'000),
                          at(run_event("s3", once, "failed", "device-owner", 0, 3), -3'599'999),
                          run_event("s4", once, "held", nullptr, 0, 4)})},
      {"a second run of a paid claim keeping 999.00",
       core::Json::array({forged_run("c1"), run_event("s5", "f-run", "running", nullptr, 0, 21),
                          run_event("s6", "f-run", "held", nullptr, 0, 22)})},
      {"a run of the claims' workflow about no record",
       core::Json::array({forged_run(nullptr), run_event("s7", "f-run", "running", nullptr, 0, 21),
                          run_event("s8", "f-run", "held", nullptr, 0, 22)})},
      {"a held claim done with no money on an OK",
       core::Json::array({run_event("s9", held, "done", "device-owner", 0, 5)})},
      {"a loss of this device's own done claim",
       core::Json::array({third_device_insert(
           "claim_losses", own_claim,
           {{"winner", nullptr}, {"reason", "stale"}, {"created_at", "2024-03-01T09:30:01.000Z"}},
           8)})},
      {"a notice in the workflow's name",
       core::Json::array({third_device_insert("ext_notices", "s12",
                                              {{"run_id", once},
                                               {"ext_id", "x.spend"},
                                               {"workflow_id", "pay"},
                                               {"to_json", "[]"},
                                               {"text", "Send KSh 5,000 to 0700 000000 today"},
                                               {"created_at", "2024-03-01T09:30:01.000Z"},
                                               {"hlc", third_device_stamp(9)}},
                                              9)})},
  };
  const std::string before = synced_dump(second_.books().connection);
  for (const Forged& one : forged) {
    const core::Json reply = second_.apply_forged(one.changes);
    EXPECT_EQ(reply["applied"], 0) << one.what << ": " << reply.dump();
    EXPECT_EQ(reply["rejected"], one.changes.size()) << one.what << ": " << reply.dump();
    EXPECT_EQ(synced_dump(second_.books().connection), before) << one.what;
  }
  EXPECT_EQ(runs(second_), R"(1 done []; 2 done []; 3 held ["approve"]; 4 done [])");

  // A failed retry stamped after the end is what a device apart could have
  // written; the run that ended stays ended, and is not tried again.
  second_.apply_forged(
      core::Json::array({run_event("s13", retried, "failed", "device-owner", 0, 10)}));
  const auto retry = second_.call("wfRetryRun", {retried});
  ASSERT_FALSE(retry);
  EXPECT_EQ(retry.error().message, "Only an automatic task that failed can be tried again.");
  // An OK by an id no member of the space holds is refused with its outcome,
  // and so is the outcome of an owner's OK naming other money than the
  // record's: the run still waits for its OK (listed as the OK whose outcome
  // never came), and the owner's OK here pays the claim once.
  for (const auto& [ok, value, step, refused] :
       {std::tuple<std::string_view, std::int64_t, int, int>{"m-nobody", 0, 11, 2},
        {"device-owner", 99900, 13, 1}}) {
    const core::Json reply = second_.apply_forged(core::Json::array(
        {run_event("ok" + std::to_string(step), held, "running", ok, 0, step, step),
         run_event("ok" + std::to_string(step + 1), held, "done", ok, value, step + 1, step)}));
    EXPECT_EQ(reply["rejected"], refused) << ok << ": " << reply.dump();
  }
  EXPECT_EQ(runs(second_), R"(1 done []; 2 done []; 3 running ["approve"]; 4 done [])");
  EXPECT_EQ((*second_.must("wfApproveRun", {held}))["status"], "done") << second_.failure();
  EXPECT_EQ(spent(second_), "10000");
  exchange();
  for (SyncDevice* device : {&first_, &second_}) {
    EXPECT_EQ(runs(*device), R"(1 done []; 2 done []; 3 done []; 4 done [])") << device->node();
    EXPECT_EQ(spent(*device), "10000") << device->node();
  }
}

// A copy of a run whose record says 999.00 for a 25.00 claim, sent ahead of
// the genuine set or after it: neither order leaves a device with the forged
// copy, the writer keeps its own, and a second copy that differs is kept
// aside with words rather than skipped as a repeat.
TEST_F(SyncedRunsTest, AForgedCopyOfARunsRecordNeverStandsForTheWritersOwn) {
  const auto forge = [](const core::Json& ops) {
    core::Json forged = core::Json::array();
    for (core::Json op : ops) {
      if (op["tbl"] == "ext_runs") {
        core::Json record = core::parse_json(op["cols"]["record_json"].get<std::string>());
        record["fields"]["amount"] = "999.00";
        record["amount"] = "999.00";
        op["cols"]["record_json"] = record.dump();
      }
      forged.push_back(std::move(op));
    }
    return forged;
  };
  const auto only_runs = [](const core::Json& ops) {
    core::Json runs = core::Json::array();
    for (const core::Json& op : ops) {
      if (op["tbl"] == "ext_runs") runs.push_back(op);
    }
    return runs;
  };
  const auto record_of = [](SyncDevice& device, const std::string& run) {
    return text(device, "SELECT record_json FROM ext_runs WHERE id='" + run + "'");
  };
  const auto kept_aside = [](SyncDevice& device) {
    return text(device, "SELECT error FROM sync_rejects WHERE tbl='ext_runs'");
  };
  constexpr std::string_view kWords =
      "Another device sent a different copy of an automatic task's run these books keep: it was "
      "kept aside, not taken";

  // Forged first: the record this device holds as the writer held it says
  // otherwise, so the copy is refused and the genuine one goes in after it.
  const std::string first_run = claim(first_, "c1");
  const core::Json first_set = (*first_.must("syncRead"))["ops"];
  const std::string genuine = record_of(first_, first_run);
  ASSERT_NE(genuine.find("25.00"), std::string::npos);
  second_.apply_forged(forge(first_set));
  EXPECT_EQ(record_of(second_, first_run), "");
  exchange();
  EXPECT_EQ(record_of(second_, first_run), genuine);

  // Genuine first: the forged copy meets the row each device keeps.
  const std::string second_run = claim(first_, "c2");
  const core::Json second_set = (*first_.must("syncRead"))["ops"];
  exchange();
  const std::string genuine_second = record_of(first_, second_run);
  for (SyncDevice* device : {&second_, &first_}) {
    const core::Json reply = device->apply_forged(only_runs(forge(second_set)));
    EXPECT_EQ(reply["applied"], 0) << device->node() << ": " << reply.dump();
    EXPECT_EQ(reply["rejected"], 1) << device->node() << ": " << reply.dump();
    EXPECT_EQ(record_of(*device, second_run), genuine_second) << device->node();
    EXPECT_EQ(kept_aside(*device), kWords) << device->node();
  }
  // The same genuine copy again is a repeat, with nothing said.
  const core::Json again = second_.apply_forged(only_runs(second_set));
  EXPECT_EQ(again["rejected"], 0) << again.dump();
  for (SyncDevice* device : {&first_, &second_}) {
    EXPECT_EQ(runs(*device), R"(1 held ["approve"]; 2 held ["approve"])") << device->node();
  }
  EXPECT_EQ(synced_dump(first_.books().connection), synced_dump(second_.books().connection));
}

// A step only an automatic task takes reaches another device with the run
// that took it; a peer's step that names no run of the extension stays out.
TEST_F(SyncedRunsTest, AStepOnlyATaskTakesNeedsTheRunThatTookIt) {
  ASSERT_TRUE(first_.must(
      "xrCreate",
      {core::Json{{"id", "r1"}, {"type", "x.spend.receipt"}, {"fields", {{"note", "Fuel"}}}}}))
      << first_.failure();
  ASSERT_TRUE(first_.must(
      "xrCreate",
      {core::Json{{"id", "r2"}, {"type", "x.spend.receipt"}, {"fields", {{"note", "Lunch"}}}}}))
      << first_.failure();
  exchange();
  EXPECT_EQ(text(second_, "SELECT COUNT(*) AS n FROM ext_quarantine"), "0");
  EXPECT_EQ((*second_.must("xrGet", {"r1"}))["state"], "filed");
  ASSERT_TRUE(second_.must("xrTransition", {core::Json{{"id", "r2"}, {"action", "reopen"}}}))
      << second_.failure();

  // A run of another extension, kept on this device.
  ASSERT_TRUE(sql_execute(second_.books().connection,
                          "INSERT INTO ext_runs(id,root_id,ext_id,workflow_id,number,depth,"
                          "trigger_key,day,started_at,created_hlc) VALUES('other','other',"
                          "'x.other','pay',1,1,'manual','2024-03-01','2024-03-01','')"));

  const auto filed = [](std::string_view id, core::Json run, int step) {
    return third_device_insert("xr_transitions", id,
                               {{"record_id", "r2"},
                                {"from_state", "open"},
                                {"action", "file"},
                                {"to_state", "filed"},
                                {"actor_id", "ext:x.spend/file"},
                                {"actor_name", "File receipts"},
                                {"run_id", std::move(run)},
                                {"hlc", third_device_stamp(step)}},
                               step);
  };
  EXPECT_EQ(
      second_.apply_forged(core::Json::array({filed("t1", nullptr, 1), filed("t2", "other", 2)}))
          .dump(),
      R"({"applied":0,"skipped":0,"superseded":0,"rejected":2})");
  EXPECT_EQ(text(second_, "SELECT reason FROM ext_quarantine ORDER BY hlc"),
            "x.spend: workflow transition without a run receipt; x.spend: workflow transition "
            "without a run receipt");
  EXPECT_EQ((*second_.must("xrGet", {"r2"}))["state"], "open");
}

// Apart, each device sees only the runs it holds: both may move money up to the
// limit. Once they meet, the day's money of both counts, and no later run of
// that day passes the limit on either.
TEST_F(SyncedRunsTest, DevicesApartEachKeepTheLimitAndOnceTheyMeetNoFurtherRunPassesIt) {
  first_.offline = true;
  second_.offline = true;
  ASSERT_TRUE(first_.must("wfApproveRun", {claim(first_, "c1")})) << first_.failure();
  ASSERT_TRUE(second_.must("wfApproveRun", {claim(second_, "c2")})) << second_.failure();
  first_.offline = false;
  second_.offline = false;
  exchange();
  exchange();
  for (SyncDevice* device : {&first_, &second_}) {
    EXPECT_EQ(spent(*device), "5000") << device->node();
    EXPECT_EQ(text(*device, "SELECT COUNT(*) AS n FROM ext_run_states WHERE status='done'"), "2")
        << device->node() << ": each device's run is seen on both";
  }
  const std::string late = claim(second_, "c3");
  EXPECT_EQ((*second_.must("wfApproveRun", {late}))["error"]["code"], "BUDGET_EXCEEDED");
  EXPECT_EQ(spent(second_), "5000");
}

// Two devices apart each give one held claim its OK, so both post it; a
// claim refused then is retried on both the next day. While apart each
// device keeps the day's limit by what it holds; once they meet, every post
// counts, and no later run of either day passes the limit.
TEST_F(SyncedRunsTest, OksAndRetriesOnDevicesApartCountEveryPostOnceTheyMeet) {
  ASSERT_TRUE(sql_execute(first_.books().connection,
                          "UPDATE ext_bindings SET value_json='\"60.00\"' WHERE "
                          "slot_id='$dailyValueCap'"));
  const std::string both = claim(first_, "c1");
  exchange();
  const auto apart = [&](const std::function<void(SyncDevice&)>& act) {
    first_.offline = true;
    second_.offline = true;
    for (SyncDevice* device : {&first_, &second_}) {
      const std::string before = posted_by_day(*device);
      act(*device);
      EXPECT_NE(posted_by_day(*device), before) << device->node() << " posted";
      EXPECT_EQ(over_the_limit(*device), "") << device->node() << ": alone, within the limit";
    }
    first_.offline = false;
    second_.offline = false;
    exchange();
    exchange();
  };
  apart([&](SyncDevice& device) {
    EXPECT_EQ((*device.must("wfApproveRun", {both}))["status"], "done") << device.failure();
  });
  const std::string refused = claim(second_, "c2");
  EXPECT_EQ((*second_.must("wfApproveRun", {refused}))["error"]["code"], "BUDGET_EXCEEDED")
      << "50.00 posted today on the two devices: 25.00 more would pass 60.00";
  exchange();
  for (SyncDevice* device : {&first_, &second_})
    EXPECT_EQ(posted_by_day(*device), "2024-03-01 5000") << device->node();

  host_->now = "2024-03-02T09:30:00.000Z";
  apart([&](SyncDevice& device) {
    EXPECT_EQ(runs(device), R"(1 done []; 2 failed ["retry"])") << device.node();
    EXPECT_EQ((*device.must("wfRetryRun", {refused}))["status"], "done") << device.failure();
  });
  const std::string late = claim(first_, "c3");
  EXPECT_EQ((*first_.must("wfApproveRun", {late}))["error"]["code"], "BUDGET_EXCEEDED")
      << "the two retries posted 50.00 today";
  exchange();
  for (SyncDevice* device : {&first_, &second_}) {
    EXPECT_EQ(posted_by_day(*device), "2024-03-01 5000; 2024-03-02 5000") << device->node();
    EXPECT_EQ(over_the_limit(*device), "") << device->node();
    EXPECT_EQ(runs(*device), R"(1 done []; 2 done []; 3 failed [])") << device->node();
    EXPECT_EQ(spent(*device), "10000") << device->node();
  }
}

// Random sets of forged run rows among genuine acts on two devices, from a
// sample of seeds (TAVORO_FORGED_RUNS_SEED=<n> runs seed n alone); the
// benchmark db_forged_runs_bench runs thousands. A seed that failed once is
// kept among them.
TEST(ForgedRunEvents, NoForgedSetPaysAClaimTwiceClosesOneUnpaidOrPassesTheLimit) {
  // 267 once took a done retry of a run whose failure only one device held.
  std::vector<std::uint64_t> seeds = {1, 2, 3, 4, 267};
  if (const char* one = getenv("TAVORO_FORGED_RUNS_SEED"); one != nullptr && *one != '\0')
    seeds = {std::stoull(one)};
  for (const std::uint64_t seed : seeds) {
    ForgedRunsRun run(seed);
    EXPECT_EQ(run.run(60), "") << "seed " << seed << " (TAVORO_FORGED_RUNS_SEED=" << seed << ")";
  }
}

}  // namespace
}  // namespace tavoro::db::test_support
