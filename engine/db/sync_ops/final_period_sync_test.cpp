// Two devices of one business deciding a leaver's last days apart, then
// meeting over the relay. Wanjiru, paid 60,000.00 a month since 2025, owes a
// 15,000.00 advance recovered 5,000.00 a run; June's run took 5,000.00 of it
// and she resigns to leave on Wednesday 15 July 2026: 11 of July's 23 working
// days, 28,695.65. Whatever each device did apart, once they have met every
// day of hers is paid once, the advance is taken back once, no line pays below
// nothing, both devices hold the same books and the one whose write lost
// lists the conflict.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "db/approvals/testing/approval_fixture.hpp"
#include "db/hr/exits/decisions/testing/final_period_writes.hpp"
#include "db/hr/exits/testing/exit_fixture.hpp"
#include "db/payroll/employees/employee_input.hpp"
#include "db/payroll/testing/payroll_fixture.hpp"
#include "db/sync/testing/convergence_checks.hpp"
#include "db/sync_ops/testing/pay_books.hpp"

namespace tavoro::db::test_support {
namespace {

using core::Json;

constexpr core::Amount kLent = 15'000'00;
constexpr core::Amount kMonth = 60'000'00;
// 1-3, 6-10 and 13-15 July of 23 working days: 28,695.652 rounded.
constexpr core::Amount kJulyDays = 28'695'65;
constexpr core::Amount kMarchMonth = 50'000'00;
// 2-6 and 9-13 March of 21 working days (Eid al-Fitr on Friday 20 March).
constexpr core::Amount kMarchDays = 23'809'52;

Json monthly_run(std::string_view period, std::string_view pay_date) {
  return Json{
      {"period", period}, {"frequency", "monthly"}, {"payDate", pay_date}, {"kind", "regular"}};
}

Json checked() {
  return Json{{"note", "Checked against the attendance sheet"}};
}

// Two devices of one space on book files of their own, and the relay.
struct Space {
  ScratchFolder folder{};
  std::shared_ptr<FixedHost> host = std::make_shared<FixedHost>();
  SyncRelay relay{};
  SeededRandom random{1};
  NetworkFaults none{};
  SyncDevice first{folder.path() / "dev0seed", "dev0seed", "", host};
  SyncDevice second{folder.path() / "dev0join", "dev0join", "B", host};
};

class FinalPeriodSyncTest : public ::testing::Test {
 protected:
  SyncDevice& first() { return space_->first; }
  SyncDevice& second() { return space_->second; }

  // A space of its own, the seed's books set up for pay, HR and exits.
  void open_space(std::string_view now) {
    space_ = std::make_unique<Space>();
    space_->host->now = std::string(now);
    ASSERT_TRUE(first().open() && second().open());
    ASSERT_EQ(open_pay_books(first(), core::parse_json(kPayrollSetup)[0]), "");
  }

  // A space of its own for each case, the seed holding her exit as a draft.
  void start() {
    ASSERT_NO_FATAL_FAILURE(open_space("2026-07-20T09:00:00.000Z"));
    SyncDevice& seed = first();
    wanjiru_ = hire(seed, "Wanjiru");
    hire(seed, "Otieno");
    const std::string bank = text(seed, "SELECT id FROM accounts WHERE code='1020'");
    ASSERT_TRUE(seed.must("recordSalaryAdvance", {Json{{"employeeId", wanjiru_},
                                                       {"amount", kLent},
                                                       {"moneyAccountId", bank},
                                                       {"date", "2026-05-15"},
                                                       {"recoverPerRun", 5'000'00},
                                                       {"note", "Rent"}}}))
        << seed.failure();
    record(seed, monthly_run("2026-06", "2026-06-30"));
    const auto started =
        seed.must("startExit", {worked_resignation(wanjiru_, "2026-06-17", "2026-07-15")});
    ASSERT_TRUE(started) << seed.failure();
    exit_ = (*started)["id"].get<std::string>();
  }

  // Amina, paid 50,000.00 a month since 2025, and Otieno shared before any
  // exit of hers exists: the other device never holds what this one starts.
  void start_unshared_exit() {
    ASSERT_NO_FATAL_FAILURE(open_space("2026-03-16T09:00:00.000Z"));
    SyncDevice& seed = first();
    wanjiru_ = hire(seed, "Amina", kMarchMonth);
    hire(seed, "Otieno", kMarchMonth);
    share();
  }

  // Her exit, last day Friday 13 March 2026, started and submitted on the device.
  void start_exit(SyncDevice& device) {
    const auto started =
        device.must("startExit", {worked_resignation(wanjiru_, "2026-02-13", "2026-03-13")});
    ASSERT_TRUE(started) << device.failure();
    exit_ = (*started)["id"].get<std::string>();
    submit(device);
  }

  void submit(SyncDevice& device) {
    ASSERT_TRUE(device.must("submitExit", {Json{{"id", exit_}, {"note", "Handover agreed"}}}))
        << device.failure();
  }

  std::string hire(SyncDevice& device, std::string name, core::Amount month = kMonth) {
    const auto hired = device.must(
        "saveEmployee", {employee_input_to_json(pay_record(std::move(name), month, "2025-01-01"))});
    EXPECT_TRUE(hired) << device.failure();
    return hired ? (*hired)["id"].get<std::string>() : std::string();
  }

  // The exit approved by a member in the Owner role.
  void approve(SyncDevice& device) {
    device.books().session_actor = approver("m-1", "Owner", {"approvals.approve", "hr.view"});
    const auto decided = device.call("decideApproval", {"exit", exit_, true, nullptr});
    device.books().session_actor.reset();
    ASSERT_TRUE(decided) << decided.error().message;
  }

  // Her resignation to leave on 15 July started, submitted and approved on
  // the seed, which then shares it.
  void exit_approved_and_shared() {
    const auto started =
        first().must("startExit", {worked_resignation(wanjiru_, "2026-06-17", "2026-07-15")});
    ASSERT_TRUE(started) << first().failure();
    exit_ = (*started)["id"].get<std::string>();
    submit(first());
    approve(first());
    share();
  }

  // Both devices share what the seed holds, then each goes its own way.
  void share() {
    ASSERT_TRUE(first().turn_on(true) && second().turn_on(false));
    exchange();
  }

  std::string record(SyncDevice& device, const Json& run) {
    const auto made = device.must("createPayrollRun", {run});
    EXPECT_TRUE(made) << device.failure();
    if (!made) return {};
    const std::string id = (*made)["id"].get<std::string>();
    EXPECT_TRUE(device.must("approvePayrollRun", {id, checked()})) << device.failure();
    return id;
  }

  // The final pay prepared on its own run and recorded.
  void settle(SyncDevice& device) {
    const auto prepared =
        device.must("settleExit", {Json{{"id", exit_}, {"note", "Final pay as agreed"}}});
    ASSERT_TRUE(prepared) << device.failure();
    ASSERT_TRUE(device.must("approvePayrollRun", {(*prepared)["payrollRunId"], checked()}))
        << device.failure();
  }

  // The devices push in the order given, each taking in what the space holds
  // first when its push is refused.
  void drain(const std::vector<SyncDevice*>& order) {
    for (SyncDevice* device : order) {
      ASSERT_TRUE(device->drain(space_->relay, space_->random, space_->none)) << device->failure();
    }
  }

  // The devices push in the order given, then each takes in the rest.
  void exchange(std::vector<SyncDevice*> order = {}) {
    if (order.empty()) order = {&first(), &second()};
    ASSERT_NO_FATAL_FAILURE(drain(order));
    for (SyncDevice* device : order) {
      device->catch_up(space_->relay, space_->random, space_->none);
      ASSERT_TRUE(device->failure().empty()) << device->failure();
    }
  }

  static std::string text(SyncDevice& device, const std::string& sql) {
    return cells_text(device.books().connection, sql);
  }

  // Over her lines of every run standing (recorded, not reversed): the basic
  // pay with the final pay's salary, and the advance taken back; and how many
  // lines of anyone's pay below nothing in net or PAYE.
  struct Paid {
    core::Amount salary = 0;
    core::Amount recovered = 0;
    int below_nothing = 0;
  };
  Paid paid(SyncDevice& device) {
    Paid out;
    const auto rows = query_all_rows(
        device.books().connection,
        "SELECT l.employee_id,l.data_json FROM payroll_lines l JOIN payroll_runs r ON "
        "r.id=l.run_id WHERE r.entry_id IS NOT NULL AND r.reversal_entry_id IS NULL AND "
        "l.removed_at IS NULL");
    EXPECT_TRUE(rows);
    if (!rows) return out;
    for (const RowMap& row : *rows) {
      const Json line = core::parse_json(std::get<std::string>(row.at("data_json")));
      const Json& result = line["result"];
      if (result["netPay"].get<core::Amount>() < 0 || result["paye"].get<core::Amount>() < 0) {
        ++out.below_nothing;
      }
      if (std::get<std::string>(row.at("employee_id")) != wanjiru_) continue;
      out.salary += line["basicAmount"].get<core::Amount>();
      for (std::size_t i = 0; i < line["input"]["items"].size(); ++i) {
        const Json& definition = line["input"]["items"][i]["definition"];
        const core::Amount amount = line["itemAmounts"][i].get<core::Amount>();
        if (definition["id"] == "exit:" + exit_ + ":salary") {
          out.salary += definition["kind"] == "deduction" ? -amount : amount;
        }
        if (definition["treatment"] == "advance") out.recovered += amount;
      }
    }
    return out;
  }

  // Her annual leave left on her last day, in thousandths of a day.
  std::int64_t leave_left(SyncDevice& device, std::string_view last_day = "2026-07-15") {
    const auto balances =
        device.must("leaveBalances", {Json{{"employeeId", wanjiru_}, {"asAt", last_day}}});
    EXPECT_TRUE(balances) << device.failure();
    if (!balances) return -1;
    for (const Json& balance : *balances) {
      if (balance["typeId"] == "lt:ke.annual") return balance["availableMilli"].get<std::int64_t>();
    }
    return -1;
  }

  // Her exit approved on both devices, the second makes a write of her before
  // it holds the final pay the first records, and the two meet.
  void settle_apart_from(const char* method, const std::function<Json()>& input) {
    ASSERT_NO_FATAL_FAILURE(start());
    submit(first());
    approve(first());
    share();
    ASSERT_TRUE(second().must(method, {input()})) << second().failure();
    settle(first());
    exchange();
  }

  // Her exit on the terms given started, submitted and approved on the seed;
  // the dues it froze.
  Json approved_on_first(const Json& terms) {
    const auto started = first().must("startExit", {terms});
    EXPECT_TRUE(started) << first().failure();
    if (!started) return Json();
    exit_ = (*started)["id"].get<std::string>();
    submit(first());
    approve(first());
    const auto frozen = first().must("getExit", {exit_});
    EXPECT_TRUE(frozen) << first().failure();
    return frozen ? (*frozen)["dues"] : Json();
  }

  // Her approved exit shared; the second device, before it holds the final pay
  // the first records, raises her to 70,000.00 from 1 July; the two meet.
  void raise_apart_from_settlement() {
    share();
    ASSERT_TRUE(second().must("recordPayChange", {Json{{"employeeId", wanjiru_},
                                                       {"effectiveDate", "2026-07-01"},
                                                       {"basicPay", 70'000'00},
                                                       {"recurringItems", Json::array()},
                                                       {"note", "Raise agreed in June"}}}))
        << second().failure();
    settle(first());
    exchange();
  }

  // What her settled exit says its settlement left apart, as the device reads it.
  std::string left_after_settlement(SyncDevice& device) {
    const auto exit = device.must("getExit", {exit_});
    EXPECT_TRUE(exit) << device.failure();
    std::string said;
    if (!exit) return said;
    for (const Json& warning : (*exit)["warnings"]) {
      if (warning["code"] == "dues_left_after_settlement") said += warning["text"];
    }
    return said;
  }

  // Both devices hold the same synced rows.
  void expect_same_books() {
    const std::string expected = synced_dump(first().books().connection);
    const std::string dump = synced_dump(second().books().connection);
    EXPECT_TRUE(dump == expected) << first_difference(expected, dump);
  }

  std::unique_ptr<Space> space_;
  std::string wanjiru_;
  std::string exit_;
};

// The final pay made on one device and July's run on the other, apart:
// whichever reaches the space first stands and the other is undone on the
// device that made it, which lists the conflict. Made again there, the
// final pay settles what the run left.
TEST_F(FinalPeriodSyncTest, AFinalPayAndTheMonthsRunMadeApartPayHerDaysOnce) {
  struct Case {
    const char* what;
    bool final_pay_first;
  };
  const Case cases[] = {{"the final pay reaches the space first", true},
                        {"July's run reaches the space first", false}};
  for (const Case& one : cases) {
    SCOPED_TRACE(one.what);
    ASSERT_NO_FATAL_FAILURE(start());
    submit(first());
    approve(first());
    share();
    settle(first());
    const std::string july = record(second(), monthly_run("2026-07", "2026-07-31"));
    SyncDevice& winner = one.final_pay_first ? first() : second();
    SyncDevice& loser = one.final_pay_first ? second() : first();
    exchange({&winner, &loser});

    EXPECT_EQ(text(winner, "SELECT count(*) FROM sync_conflicts"), "0");
    // A losing final pay loses its preparation and its recording.
    EXPECT_EQ(text(loser, "SELECT doc||' '||action FROM sync_conflicts ORDER BY action"),
              one.final_pay_first
                  ? "exit:" + exit_ + " post"
                  : "exit:" + exit_ + " exit.prepare_payroll; exit:" + exit_ + " post");
    const std::string undone =
        one.final_pay_first ? text(first(), "SELECT id FROM payroll_runs WHERE id='" + july +
                                                "' AND reversal_entry_id IS NOT NULL")
                            : text(first(), "SELECT status FROM exits WHERE id='" + exit_ + "'");
    EXPECT_EQ(undone, one.final_pay_first ? july : "approved")
        << "the losing run reads reversed; a losing final pay leaves the exit to settle again";
    if (!one.final_pay_first) {
      settle(first());
      exchange();
    }
    for (SyncDevice* device : {&first(), &second()}) {
      SCOPED_TRACE(device->node());
      const Paid total = paid(*device);
      EXPECT_EQ(total.salary, kMonth + kJulyDays) << "every day paid once";
      EXPECT_EQ(total.recovered, kLent) << "the advance taken back once";
      EXPECT_EQ(total.below_nothing, 0);
      EXPECT_EQ(text(*device, "SELECT status FROM exits"), "settled");
    }
    expect_same_books();
  }
}

// Her submitted exit shared, then apart: one device approves it (or, approved
// on both, settles it) and the other cancels it, a few minutes apart, the
// earlier write reaching the space first or last. The loser is undone where it
// was made, so both devices end as the winner left the exit: cancelled, its
// exit event reversed, her offboarding skipped, the reopening said and she on
// August's run; or approved or settled with its event and offboarding
// standing. The device that lost lists the conflict, and neither keeps aside a
// row of the other's: a step that raced a withdrawal stands with the claim
// that won, and counts for nothing with the claim that lost.
TEST_F(FinalPeriodSyncTest, AnExitApprovedOnOneDeviceAndCancelledOnTheOtherEndsAsTheWinnerLeftIt) {
  struct Case {
    const char* what;
    bool approved_before_sharing;
    bool cancelled_earlier;
    bool cancellation_first;
    const char* status;
    const char* lost;  // the loser's conflicts
  };
  constexpr const char* kDecisionLost = "stale approval.decide";
  constexpr const char* kCancellationLost = "stale exit.cancel";
  constexpr const char* kFinalPayLost = "stale exit.prepare_payroll; stale post";
  const Case cases[] = {
      {"cancelled earlier, the cancellation reaches the space first", false, true, true,
       "cancelled", kDecisionLost},
      {"cancelled earlier, the approval reaches the space first", false, true, false, "approved",
       kCancellationLost},
      {"approved earlier, the approval reaches the space first", false, false, false, "approved",
       kCancellationLost},
      {"approved earlier, the cancellation reaches the space first", false, false, true,
       "cancelled", kDecisionLost},
      {"approved on both, settled earlier, the final pay reaches the space first", true, false,
       false, "settled", kCancellationLost},
      {"approved on both, settled earlier, the cancellation reaches the space first", true, false,
       true, "cancelled", kFinalPayLost},
      {"approved on both, cancelled earlier, the final pay reaches the space first", true, true,
       false, "settled", kCancellationLost},
      {"approved on both, cancelled earlier, the cancellation reaches the space first", true, true,
       true, "cancelled", kFinalPayLost},
  };
  for (const Case& one : cases) {
    SCOPED_TRACE(one.what);
    ASSERT_NO_FATAL_FAILURE(start());
    submit(first());
    SyncDevice& approving = first();
    SyncDevice& cancelling = second();
    if (one.approved_before_sharing) approve(approving);
    share();
    const auto cancel = [&] {
      ASSERT_TRUE(cancelling.must("cancelExit", {Json{{"id", exit_}, {"note", "She stays on"}}}))
          << cancelling.failure();
    };
    const auto decide = [&] {
      if (one.approved_before_sharing) {
        settle(approving);
      } else {
        approve(approving);
      }
    };
    if (one.cancelled_earlier) {
      cancel();
      space_->host->now = "2026-07-20T09:05:00.000Z";
      decide();
    } else {
      decide();
      space_->host->now = "2026-07-20T09:05:00.000Z";
      cancel();
    }
    const bool cancelled = one.cancellation_first;
    const std::vector<SyncDevice*> order =
        cancelled ? std::vector{&cancelling, &approving} : std::vector{&approving, &cancelling};
    // The second device's push is refused: it takes in the first's set and
    // rules its claim, and whatever that ruling gives back goes in at once.
    ASSERT_NO_FATAL_FAILURE(drain(order));
    for (SyncDevice* device : order) {
      EXPECT_EQ(text(*device, "SELECT count(*) FROM ext_quarantine"), "0")
          << device->node() << " keeps a row aside once its claims are ruled";
    }
    ASSERT_NO_FATAL_FAILURE(exchange(order));

    SyncDevice& loser = cancelled ? approving : cancelling;
    SyncDevice& winner = cancelled ? cancelling : approving;
    EXPECT_EQ(text(loser,
                   "SELECT kind||' '||action FROM sync_conflicts WHERE "
                   "kind<>'superseded_edit'"),
              one.lost);
    // A loss is the loser's; the winner may only hear of edits it kept over.
    EXPECT_EQ(text(winner, "SELECT count(*) FROM sync_conflicts WHERE kind<>'superseded_edit'"),
              "0");
    for (SyncDevice* device : {&first(), &second()}) {
      SCOPED_TRACE(device->node());
      EXPECT_EQ(text(*device, "SELECT status FROM exits"), one.status);
      EXPECT_EQ(text(*device,
                     "SELECT count(*) FROM employee_events e WHERE e.kind='exit' AND NOT EXISTS("
                     "SELECT 1 FROM employee_events r WHERE r.reverses_id=e.id)"),
                cancelled ? "0" : "1");
      EXPECT_EQ(
          text(*device, "SELECT json_extract(data_json,'$.active') FROM employees WHERE id='" +
                            wanjiru_ + "'"),
          cancelled ? "1" : "0");
      EXPECT_EQ(text(*device, "SELECT count(*)>0 FROM hr_tasks WHERE source_id='" + exit_ +
                                  "' AND status='open'"),
                cancelled ? "0" : "1")
          << "the offboarding of the approval that stands";
      EXPECT_EQ(text(*device,
                     "SELECT group_concat(json_extract(data_json,'$.reason')) FROM "
                     "exit_actions WHERE kind='reopened'"),
                cancelled ? "Undone: this exit was changed first on another device" : "-");
      const auto state = device->must("approvalState", {"exit", exit_});
      ASSERT_TRUE(state) << device->failure();
      EXPECT_EQ((*state)["status"], cancelled ? "withdrawn" : "approved");
      EXPECT_EQ(text(*device, "SELECT count(*) FROM ext_quarantine") + " " +
                    text(*device, "SELECT count(*) FROM sync_rejects"),
                "0 0")
          << "nothing kept aside or refused";
    }
    expect_same_books();
    const auto august = first().must("createPayrollRun", {monthly_run("2026-08", "2026-08-31")});
    ASSERT_TRUE(august) << first().failure();
    int lines = 0;
    for (const Json& line : (*august)["lines"]) lines += line["employee"]["id"] == wanjiru_ ? 1 : 0;
    EXPECT_EQ(lines, cancelled ? 1 : 0) << "she is on August's run while employed";
  }
}

// Her exit shared as a draft; apart, one device pays out two days of her leave
// and the other submits the exit, which freezes her leave in its dues, then
// approves and settles it, the settlement taking the leave frozen. When the
// settlement reaches the space first the pay-out is given back where it was
// made; when the pay-out does, the submission, the approval and the final pay
// on them are undone and the exit is a draft again, whose next submission
// freezes what the pay-out left. Either way no day of leave is paid twice nor
// left owed below nothing.
TEST_F(FinalPeriodSyncTest, ALeavePayOutAndTheExitsSettlementMadeApartTakeEachDayOnce) {
  struct Case {
    const char* what;
    bool settlement_first;
  };
  const Case cases[] = {{"the settlement reaches the space first", true},
                        {"the pay-out reaches the space first", false}};
  for (const Case& one : cases) {
    SCOPED_TRACE(one.what);
    ASSERT_NO_FATAL_FAILURE(start());
    share();
    const std::int64_t before = leave_left(first());
    ASSERT_GT(before, 2'000);
    submit(first());
    approve(first());
    settle(first());
    ASSERT_TRUE(second().must("encashLeave", {Json{{"employeeId", wanjiru_},
                                                   {"typeId", "lt:ke.annual"},
                                                   {"daysMilli", 2'000},
                                                   {"effectiveDate", "2026-07-10"},
                                                   {"leaveYear", "2026"},
                                                   {"note", "Paid out on request"}}}))
        << second().failure();
    if (one.settlement_first) {
      exchange({&first(), &second()});
    } else {
      exchange({&second(), &first()});
    }

    EXPECT_EQ(text(one.settlement_first ? second() : first(),
                   "SELECT group_concat(action,', ') FROM (SELECT DISTINCT action FROM "
                   "sync_conflicts ORDER BY action)"),
              one.settlement_first ? "leave.encash"
                                   : "approval.decide, exit.prepare_payroll, exit.submit, post");
    for (SyncDevice* device : {&first(), &second()}) {
      SCOPED_TRACE(device->node());
      EXPECT_EQ(text(*device,
                     "SELECT status||', dues '||iif(dues_json='{}','open','frozen') "
                     "FROM exits"),
                one.settlement_first ? "settled, dues frozen" : "draft, dues open");
      EXPECT_EQ(leave_left(*device), one.settlement_first ? 0 : before - 2'000);
    }
    expect_same_books();
    if (one.settlement_first) continue;
    submit(first());
    approve(first());
    settle(first());
    exchange();
    for (SyncDevice* device : {&first(), &second()}) {
      SCOPED_TRACE(device->node());
      EXPECT_EQ(text(*device, "SELECT status FROM exits"), "settled");
      EXPECT_EQ(leave_left(*device), 0) << "the settlement took every day left, once";
      EXPECT_EQ(paid(*device).recovered, kLent);
    }
    expect_same_books();
  }
}

// Her exit made and its final pay recorded on one device, March's run recorded
// on the other before it ever held the exit: the two pay the same days and
// meet as a conflict in either order, the loser's writes undone on both
// devices, which then agree, and 73,809.52 is never paid for 23,809.52 owed.
TEST_F(FinalPeriodSyncTest, AFinalPayAndARunOfADeviceWithoutTheExitMeetAsAConflict) {
  struct Case {
    const char* what;
    bool final_pay_first;
    core::Amount standing;
  };
  const Case cases[] = {{"the final pay reaches the space first", true, kMarchDays},
                        {"March's run reaches the space first", false, kMarchMonth}};
  for (const Case& one : cases) {
    SCOPED_TRACE(one.what);
    ASSERT_NO_FATAL_FAILURE(start_unshared_exit());
    ASSERT_NO_FATAL_FAILURE(start_exit(first()));
    approve(first());
    settle(first());
    ASSERT_EQ(paid(first()).salary, kMarchDays);
    record(second(), monthly_run("2026-03", "2026-03-31"));
    ASSERT_EQ(paid(second()).salary, kMarchMonth);
    SyncDevice& winner = one.final_pay_first ? first() : second();
    SyncDevice& loser = one.final_pay_first ? second() : first();
    exchange({&winner, &loser});

    EXPECT_EQ(text(winner, "SELECT count(*) FROM sync_conflicts"), "0");
    EXPECT_NE(text(loser, "SELECT count(*) FROM sync_conflicts"), "0")
        << "the person whose write lost is told";
    for (SyncDevice* device : {&first(), &second()}) {
      SCOPED_TRACE(device->node());
      EXPECT_EQ(paid(*device).salary, one.standing) << "the lost write pays nothing";
      EXPECT_EQ(paid(*device).below_nothing, 0);
    }
    expect_same_books();
  }
}

// Two days of her leave paid out on one device and her exit made on the other,
// whose submission freezes the leave to pay: the two spend one balance and
// meet as a conflict in either order, so the dues never count a day the
// pay-out took.
TEST_F(FinalPeriodSyncTest, ALeavePayOutAndAnExitTheDeviceNeverHeldMeetAsAConflict) {
  for (const bool pay_out_first : {true, false}) {
    SCOPED_TRACE(pay_out_first ? "the pay-out reaches the space first"
                               : "the exit reaches the space first");
    ASSERT_NO_FATAL_FAILURE(start_unshared_exit());
    ASSERT_TRUE(first().must("encashLeave", {Json{{"employeeId", wanjiru_},
                                                  {"typeId", "lt:ke.annual"},
                                                  {"daysMilli", 2'000},
                                                  {"effectiveDate", "2026-03-05"},
                                                  {"leaveYear", "2026"},
                                                  {"note", "Paid out on request"}}}))
        << first().failure();
    ASSERT_NO_FATAL_FAILURE(start_exit(second()));
    SyncDevice& winner = pay_out_first ? first() : second();
    SyncDevice& loser = pay_out_first ? second() : first();
    exchange({&winner, &loser});

    EXPECT_EQ(text(winner, "SELECT count(*) FROM sync_conflicts"), "0");
    EXPECT_EQ(text(loser,
                   "SELECT group_concat(action,', ') FROM (SELECT DISTINCT action FROM "
                   "sync_conflicts ORDER BY action)"),
              pay_out_first ? "exit.submit" : "leave.encash");
    for (SyncDevice* device : {&first(), &second()}) {
      SCOPED_TRACE(device->node());
      EXPECT_EQ(text(*device,
                     "SELECT status||', dues '||iif(dues_json='{}','open','frozen') "
                     "FROM exits"),
                pay_out_first ? "draft, dues open" : "submitted, dues frozen");
      if (!pay_out_first) {
        EXPECT_EQ(text(*device, "SELECT json_extract(dues_json,'$.leaveDaysMilli') FROM exits"),
                  std::to_string(leave_left(*device, "2026-03-13")))
            << "the dues freeze the balance the lost pay-out left whole";
      }
    }
    expect_same_books();
  }
}

// Leave pay-outs made apart from her settlement that do not stand to her last
// day are paid by no final pay. Amina's exit (last day Fri 13 Mar 2026)
// settled on the first device; on the second, not yet holding it, two days
// paid out dated Mon 16 Mar, after her last day, reach the space first: her
// exit is a draft again, and settled again it pays her balance to the last
// day once and not the two days besides. Or two days paid out on 10 Mar lose
// to the settlement and stand reversed: her final pay reversed and settled
// again does not pay them either.
TEST_F(FinalPeriodSyncTest, ALeavePayOutThatDoesNotStandToTheLastDayIsPaidByNoFinalPay) {
  struct Case {
    const char* what;
    const char* paid_out_on;
    bool pay_out_first;
  };
  const Case cases[] = {
      {"paid out after the last day, reaching the space first", "2026-03-16", true},
      {"paid out before it, losing to the settlement", "2026-03-10", false}};
  for (const Case& one : cases) {
    SCOPED_TRACE(one.what);
    ASSERT_NO_FATAL_FAILURE(start_unshared_exit());
    ASSERT_NO_FATAL_FAILURE(start_exit(first()));
    approve(first());
    settle(first());
    ASSERT_TRUE(second().must("encashLeave", {Json{{"employeeId", wanjiru_},
                                                   {"typeId", "lt:ke.annual"},
                                                   {"daysMilli", 2'000},
                                                   {"effectiveDate", one.paid_out_on},
                                                   {"leaveYear", "2026"},
                                                   {"note", "Paid out on request"}}}))
        << second().failure();
    if (one.pay_out_first) {
      exchange({&second(), &first()});
      ASSERT_EQ(text(first(), "SELECT status FROM exits"), "draft");
      submit(first());
      approve(first());
    } else {
      exchange({&first(), &second()});
      ASSERT_EQ(text(first(), "SELECT status FROM exits"), "settled");
      const std::string run = text(first(), "SELECT payroll_run_id FROM exits");
      const std::string posted =
          text(first(),
               "SELECT e.date FROM payroll_runs r JOIN entries e ON e.id=r.entry_id WHERE r.id='" +
                   run + "'");
      ASSERT_TRUE(first().must("reversePayrollRun", {run, posted})) << first().failure();
    }
    settle(first());
    exchange();
    for (SyncDevice* device : {&first(), &second()}) {
      SCOPED_TRACE(device->node());
      EXPECT_EQ(text(*device, "SELECT status FROM exits"), "settled");
      EXPECT_EQ(text(*device,
                     "SELECT count(*) FROM payroll_lines l JOIN payroll_runs r ON r.id=l.run_id, "
                     "json_each(l.data_json,'$.input.items') i WHERE r.entry_id IS NOT NULL AND "
                     "r.reversal_entry_id IS NULL AND l.removed_at IS NULL AND "
                     "json_extract(i.value,'$.definition.id') LIKE 'leave:%'"),
                "0")
          << "no pay-out is paid besides the balance";
      EXPECT_EQ(paid(*device).below_nothing, 0);
    }
    expect_same_books();
  }
}

// Her exit approved on both devices; three days of annual leave granted on
// the second before it held her settlement, which the first recorded: the
// final pay paid out the balance it froze, and once the devices meet both
// read the three days still in her ledger to the last day and say their pay
// apart, with no conflict: the leave was granted and the pay-out stands.
TEST_F(FinalPeriodSyncTest, LeaveGrantedApartFromTheSettlementIsSaidApartOnBothDevices) {
  ASSERT_NO_FATAL_FAILURE(settle_apart_from("adjustLeave", [&] {
    return Json{{"employeeId", wanjiru_}, {"typeId", "lt:ke.annual"},
                {"daysMilli", 3'000},     {"effectiveDate", "2026-07-10"},
                {"leaveYear", "2026"},    {"note", "Stocktake weekends"}};
  }));
  for (SyncDevice* device : {&first(), &second()}) {
    SCOPED_TRACE(device->node());
    EXPECT_EQ(text(*device, "SELECT status FROM exits"), "settled");
    EXPECT_EQ(leave_left(*device), 3'000) << "the days granted apart are in her ledger";
    const std::string said = left_after_settlement(*device);
    // 60,000.00 x 12 / 260 working days a day of leave, for 3 days: 8,307.692.
    EXPECT_EQ(said,
              "Leave to the last day has moved since the final pay paid it out: pay 8,307.69 "
              "apart.");
  }
  expect_same_books();
}

// A day of her leave, Wednesday 8 July, recorded and her exit settled on one
// device; the other, holding neither, makes 8 July a company holiday. Once
// they meet, the day is back in her leave on both, and both say its pay apart
// (where, without a recount as the holiday arrived, it stayed leave taken).
TEST_F(FinalPeriodSyncTest,
       AHolidaySavedApartOverLeaveTheSettlementCountedIsSaidApartOnBothDevices) {
  ASSERT_NO_FATAL_FAILURE(start());
  share();
  ASSERT_TRUE(
      first().must("recordLeave", {annual_leave_day(wanjiru_, "lt:ke.annual", "2026-07-08")}))
      << first().failure();
  submit(first());
  approve(first());
  settle(first());
  ASSERT_TRUE(second().must("saveHoliday", {company_holiday("2026-07-08")})) << second().failure();
  exchange();
  exchange();
  for (SyncDevice* device : {&first(), &second()}) {
    SCOPED_TRACE(device->node());
    EXPECT_EQ(text(*device, "SELECT status FROM exits"), "settled");
    EXPECT_EQ(text(*device,
                   "SELECT count(*) FROM leave_requests r WHERE (SELECT sum(days_milli) "
                   "FROM leave_ledger l WHERE l.source_id=r.id)=0"),
              "1")
        << "the day takes nothing";
    EXPECT_EQ(leave_left(*device), 1'000);
    // 60,000.00 x 12 / 260 working days, for the day: 2,769.230.
    EXPECT_EQ(left_after_settlement(*device),
              "Leave to the last day has moved since the final pay paid it out: pay 2,769.23 "
              "apart.");
  }
  expect_same_books();
}

// Her exit approved on both devices, B lends her 2,000.00 before it holds the
// final pay that A recorded, which took back the rest of her first advance.
// No run will ever recover it: once they meet, both say to recover it apart.
TEST_F(FinalPeriodSyncTest, AnAdvanceLentApartFromTheSettlementIsSaidApartOnBothDevices) {
  ASSERT_NO_FATAL_FAILURE(settle_apart_from("recordSalaryAdvance", [&] {
    return Json{{"employeeId", wanjiru_},
                {"amount", 2'000'00},
                {"moneyAccountId", text(second(), "SELECT id FROM accounts WHERE code='1020'")},
                {"date", "2026-07-10"},
                {"recoverPerRun", 1'000'00},
                {"note", "Bus fare"}};
  }));
  for (SyncDevice* device : {&first(), &second()}) {
    SCOPED_TRACE(device->node());
    EXPECT_EQ(text(*device, "SELECT status FROM exits"), "settled");
    const std::string said = left_after_settlement(*device);
    EXPECT_EQ(said,
              "Salary advances of 2,000.00 are taken back by no standing run or final pay: "
              "recover 2,000.00 apart.");
  }
  expect_same_books();
}

// Her notice paid in lieu: given on 1 July for a last day of 15 July, 14 of
// the 28 days' notice unserved, 14 × 60,000.00 ÷ 30 = 28,000.00 frozen with
// the dues. The other device, not yet holding the settlement, raises her to
// 70,000.00 from 1 July; once they meet, the notice pay her terms come to is
// 14 × 70,000.00 ÷ 30 = 32,666.67 and the final pay paid 28,000.00: both
// say to pay the 4,666.67 apart, as the final period says her salary. Her
// 31.5 days of leave paid out at 60,000.00 × 12 ÷ 260, 87,230.77, are worth
// 101,769.23 at the raised pay: 14,538.46 more, said apart as well.
TEST_F(FinalPeriodSyncTest, NoticePayARaiseApartFromTheSettlementMovesIsSaidApartOnBothDevices) {
  ASSERT_NO_FATAL_FAILURE(open_space("2026-07-20T09:00:00.000Z"));
  SyncDevice& seed = first();
  wanjiru_ = hire(seed, "Wanjiru");
  hire(seed, "Otieno");
  record(seed, monthly_run("2026-06", "2026-06-30"));
  Json terms = worked_resignation(wanjiru_, "2026-07-01", "2026-07-15");
  terms["noticeMode"] = "paid_in_lieu";
  ASSERT_EQ(approved_on_first(terms)["noticePay"]["amount"], 28'000'00);
  ASSERT_NO_FATAL_FAILURE(raise_apart_from_settlement());
  for (SyncDevice* device : {&first(), &second()}) {
    SCOPED_TRACE(device->node());
    EXPECT_EQ(text(*device, "SELECT status FROM exits"), "settled");
    EXPECT_EQ(left_after_settlement(*device),
              "Leave to the last day has moved since the final pay paid it out: pay 14,538.46 "
              "apart. Notice pay, severance and service pay to the last day come to 32,666.67 "
              "and the final pay pays 28,000.00: pay 4,666.67 apart.");
    // 11 of July's 23 working days at 70,000.00 and at 60,000.00; no run was
    // reversed, so none is offered to be made again.
    const auto read = device->must("getExit", {exit_});
    ASSERT_TRUE(read) << device->failure();
    std::string salary_left;
    for (const Json& warning : (*read)["warnings"]) {
      if (warning["code"] == "final_period_left_apart") salary_left += warning["text"];
    }
    EXPECT_EQ(salary_left,
              "The final period's salary comes to 33,478.26 and the standing runs and final pay "
              "pay 28,695.65: pay 4,782.61 apart.");
  }
  expect_same_books();
}

// Four hours of her overtime on Friday 10 July approved and frozen with her
// dues at 60,000.00 × 12 ÷ (45 × 52) an hour × 1.5: 1,846.15, which her final
// pay pays. The other device, not yet holding the settlement, raises her to
// 70,000.00 from 1 July: the hours are worth 2,153.85 at the raised pay, and
// both devices say the 307.70 apart beside her leave (as the notice pay case).
TEST_F(FinalPeriodSyncTest, OvertimeTheFinalPayPaidARaiseApartMovesIsSaidApartOnBothDevices) {
  ASSERT_NO_FATAL_FAILURE(open_space("2026-07-20T09:00:00.000Z"));
  SyncDevice& seed = first();
  wanjiru_ = hire(seed, "Wanjiru");
  hire(seed, "Otieno");
  ASSERT_TRUE(seed.must("setModuleEnabled", {"attendance", true})) << seed.failure();
  ASSERT_TRUE(seed.must(
      "saveApprovalPolicy",
      {Json{{"docKind", "overtime"}, {"minAmount", 0}, {"steps", Json::array({role_step("HR")})}}}))
      << seed.failure();
  record(seed, monthly_run("2026-06", "2026-06-30"));
  const auto claim = seed.must("submitOvertime", {overtime_claim(wanjiru_, "2026-07-10", 4'000)});
  ASSERT_TRUE(claim) << seed.failure();
  seed.books().session_actor = approver("m-9", "HR", {"approvals.approve", "hr.view"});
  const auto decided = seed.call("decideApproval", {"overtime", (*claim)["id"], true, nullptr});
  seed.books().session_actor.reset();
  ASSERT_TRUE(decided) << decided.error().message;
  const Json frozen = approved_on_first(worked_resignation(wanjiru_, "2026-06-17", "2026-07-15"));
  ASSERT_EQ(frozen["overtimeDue"]["amount"], 1'846'15);
  ASSERT_NO_FATAL_FAILURE(raise_apart_from_settlement());
  for (SyncDevice* device : {&first(), &second()}) {
    SCOPED_TRACE(device->node());
    EXPECT_EQ(text(*device, "SELECT status FROM exits"), "settled");
    EXPECT_EQ(left_after_settlement(*device),
              "The overtime the final pay paid, 1,846.15, comes to 2,153.85 at the pay as it now "
              "stands: pay 307.70 apart. Leave to the last day has moved since the final pay "
              "paid it out: pay 14,538.46 apart.");
  }
  expect_same_books();
}

// A house allowance of 6,000.00 a month on her record from June; her exit
// approved on both devices, and the final pay recorded on one pays 11 of
// July's 23 working days of it, 2,869.57. The other device, not yet holding
// the settlement, takes the allowance off from 1 July, or raises it to
// 9,000.00 (11/23 of it 4,304.35): once they meet, both say what the final
// pay paid past what the allowance comes to, or short of it, apart. Taken
// off from 8 July on the settling device first, the final pay pays 1-7 July,
// 5/23 of it, 1,304.35, from a record that holds it no longer on her last
// day; the other device's taking it off from 1 July leaves that to recover.
TEST_F(FinalPeriodSyncTest, AnAllowanceChangedApartFromTheSettlementIsSaidApartOnBothDevices) {
  struct Case {
    const char* what;
    core::Amount house;
    const char* said;
    const char* off_before_settling = nullptr;
  };
  const Case cases[] = {
      {"taken off", 0,
       "House allowance to the last day comes to 0.00 and the standing runs and final pay pay "
       "2,869.57: recover 2,869.57 apart."},
      {"raised", 9'000'00,
       "House allowance to the last day comes to 4,304.35 and the standing runs and final pay "
       "pay 2,869.57: pay 1,434.78 apart."},
      {"taken off earlier than the final pay knew", 0,
       "House allowance to the last day comes to 0.00 and the standing runs and final pay pay "
       "1,304.35: recover 1,304.35 apart.",
       "2026-07-08"}};
  const auto pay_from = [&](const char* day, core::Amount house) {
    Json recurring = Json::array();
    if (house > 0) recurring.push_back(house_allowance(house));
    return Json{{"employeeId", wanjiru_},
                {"effectiveDate", day},
                {"basicPay", kMonth},
                {"recurringItems", recurring},
                {"note", "Housing reviewed"}};
  };
  for (const Case& one : cases) {
    SCOPED_TRACE(one.what);
    ASSERT_NO_FATAL_FAILURE(open_space("2026-07-20T09:00:00.000Z"));
    SyncDevice& seed = first();
    wanjiru_ = hire(seed, "Wanjiru");
    hire(seed, "Otieno");
    ASSERT_TRUE(seed.must("recordPayChange", {pay_from("2026-06-01", 6'000'00)})) << seed.failure();
    ASSERT_NO_FATAL_FAILURE(exit_approved_and_shared());
    ASSERT_TRUE(second().must("recordPayChange", {pay_from("2026-07-01", one.house)}))
        << second().failure();
    if (one.off_before_settling != nullptr) {
      ASSERT_TRUE(first().must("recordPayChange", {pay_from(one.off_before_settling, 0)}))
          << first().failure();
    }
    settle(first());
    exchange();
    for (SyncDevice* device : {&first(), &second()}) {
      SCOPED_TRACE(device->node());
      EXPECT_EQ(text(*device, "SELECT status FROM exits"), "settled");
      EXPECT_EQ(left_after_settlement(*device), one.said);
    }
    expect_same_books();
  }
}

// A laptop of 6,000.00 in Wanjiru's hands, her exit approved on both
// devices, and her final pay (11 July days and her leave, far above 6,000.00)
// recorded on one: once they meet, both read the laptop sold to her and gone
// from the register, its cost out of the books and its 6,000.00 owed and taken
// back in staff advances, and her clearance handed over. Her final pay
// reversed on the other device brings the laptop back on both.
TEST_F(FinalPeriodSyncTest, AnAssetTheFinalPayRecoversLeavesTheRegisterOnBothDevices) {
  ASSERT_NO_FATAL_FAILURE(open_space("2026-07-20T09:00:00.000Z"));
  SyncDevice& seed = first();
  wanjiru_ = hire(seed, "Wanjiru");
  hire(seed, "Otieno");
  ASSERT_TRUE(seed.must("setModuleEnabled", {"assets", true})) << seed.failure();
  const std::pair<const char*, const char*> accounts[] = {{"1500", "Computers"},
                                                          {"1510", "Computers depreciation"},
                                                          {"6500", "Depreciation"},
                                                          {"4900", "Disposal gain or loss"}};
  for (const auto& [code, name] : accounts) {
    const char* type = code[0] == '1' ? "asset" : code[0] == '6' ? "expense" : "income";
    ASSERT_TRUE(seed.must("createAccount", {Json{{"code", code}, {"name", name}, {"type", type}}}))
        << seed.failure();
  }
  const auto id_of = [&](SyncDevice& device, const char* code) {
    return text(device, "SELECT id FROM accounts WHERE code='" + std::string(code) + "'");
  };
  const auto computers =
      seed.must("saveAssetClass", {Json{{"name", "Computers"},
                                        {"method", "straight_line"},
                                        {"lifeMonths", 36},
                                        {"annualRateBps", 0},
                                        {"residualBps", 0},
                                        {"costAccount", id_of(seed, "1500")},
                                        {"accumulatedAccount", id_of(seed, "1510")},
                                        {"expenseAccount", id_of(seed, "6500")},
                                        {"gainLossAccount", id_of(seed, "4900")}}});
  ASSERT_TRUE(computers) << seed.failure();
  const auto laptop = seed.must("createAsset", {Json{{"name", "Laptop"},
                                                     {"classId", (*computers)["id"]},
                                                     {"acquisitionDate", "2026-06-01"},
                                                     {"cost", 6'000'00},
                                                     {"custodianEmployee", wanjiru_},
                                                     {"fundingAccount", id_of(seed, "1020")}}});
  ASSERT_TRUE(laptop) << seed.failure();
  const std::string asset = (*laptop)["id"].get<std::string>();
  ASSERT_NO_FATAL_FAILURE(exit_approved_and_shared());
  space_->host->now = "2026-07-31T09:00:00.000Z";
  settle(first());
  exchange();
  const auto reads = [&](SyncDevice& device) {
    const std::string loans =
        text(device, "SELECT id FROM accounts WHERE role='staffLoans' AND archived=0");
    const auto balance = [&](const std::string& account_id) {
      return text(device, "SELECT COALESCE(SUM(amount),0) FROM entry_lines WHERE account_id='" +
                              account_id + "'");
    };
    const auto register_row = device.must(
        "assetRegister", {Json{{"asAt", "2026-08-31"}, {"classId", nullptr}, {"branch", nullptr}}});
    std::string status = "absent";
    const Json rows = register_row.value_or(Json::array());
    for (const Json& row : rows) {
      if (row["asset"]["id"] == asset) status = row["status"].get<std::string>();
    }
    const Json exit = device.must("getExit", {Json(exit_)}).value_or(Json::object());
    std::string cleared;
    for (const Json& item : exit.value("clearance", Json::array())) {
      if (item["source"] == "asset:" + asset) cleared = item["status"].get<std::string>();
    }
    return status + ", cost " + balance(id_of(device, "1500")) + ", staff advances " +
           balance(loans) + ", gain or loss " + balance(id_of(device, "4900")) + ", clearance " +
           cleared;
  };
  for (SyncDevice* device : {&first(), &second()}) {
    SCOPED_TRACE(device->node());
    EXPECT_EQ(reads(*device), "disposed, cost 0, staff advances 0, gain or loss 0, clearance done");
  }
  expect_same_books();

  space_->host->now = "2026-08-03T09:00:00.000Z";
  const std::string final_run = text(second(), "SELECT payroll_run_id FROM exits");
  const auto run = second().must("payrollRun", {Json(final_run)});
  ASSERT_TRUE(run) << second().failure();
  ASSERT_TRUE(second().must("reversePayrollRun", {Json(final_run), (*run)["postingDate"]}))
      << second().failure();
  exchange({&second(), &first()});
  for (SyncDevice* device : {&first(), &second()}) {
    SCOPED_TRACE(device->node());
    EXPECT_EQ(reads(*device),
              "active, cost 600000, staff advances 0, gain or loss 0, clearance open");
    EXPECT_EQ(text(*device, "SELECT status FROM exits"), "approved");
  }
  expect_same_books();
}

// Amina's exit started and submitted on each device apart, a minute apart;
// the later one approved and settled with its final pay (and that final pay
// reversed, or not) where it was made. The earlier submission reaches the
// space first and stands: the other exit goes back to a draft on both
// devices with everything that followed it undone, its leave settled given
// back, its final pay paying nothing, and its maker told of the conflict.
TEST_F(FinalPeriodSyncTest, TwoExitsOfOnePersonStartedApartLeaveOneStanding) {
  struct Case {
    const char* what;
    bool final_pay_reversed;
  };
  const Case cases[] = {{"the losing exit's final pay stands where it was made", false},
                        {"the losing exit's final pay reversed where it was made", true}};
  for (const Case& one : cases) {
    SCOPED_TRACE(one.what);
    ASSERT_NO_FATAL_FAILURE(start_unshared_exit());
    const std::int64_t whole = leave_left(first(), "2026-03-13");
    ASSERT_GT(whole, 0);
    ASSERT_NO_FATAL_FAILURE(start_exit(first()));
    const std::string standing = exit_;
    space_->host->now = "2026-03-16T09:01:00.000Z";
    ASSERT_NO_FATAL_FAILURE(start_exit(second()));
    const std::string lost = exit_;
    approve(second());
    settle(second());
    if (one.final_pay_reversed) {
      const std::string run =
          text(second(), "SELECT payroll_run_id FROM exits WHERE id='" + lost + "'");
      const auto copy = second().must("reversePayrollRun", {Json(run), Json("2026-03-31")});
      ASSERT_TRUE(copy) << second().failure();
      ASSERT_TRUE(second().must("discardPayrollRun", {(*copy)["id"]})) << second().failure();
    }
    exchange({&first(), &second()});

    EXPECT_EQ(text(first(), "SELECT count(*) FROM sync_conflicts"), "0");
    EXPECT_NE(text(second(), "SELECT count(*) FROM sync_conflicts WHERE action='exit.submit'"), "0")
        << "the person whose exit lost is told";
    for (SyncDevice* device : {&first(), &second()}) {
      SCOPED_TRACE(device->node());
      EXPECT_EQ(text(*device, "SELECT status FROM exits WHERE id='" + standing + "'"), "submitted");
      EXPECT_EQ(text(*device, "SELECT status FROM exits WHERE id='" + lost + "'"), "draft");
      EXPECT_EQ(leave_left(*device, "2026-03-13"), whole) << "her leave given back whole";
      EXPECT_EQ(paid(*device).salary, 0) << "the lost exit's final pay pays nothing";
    }
    expect_same_books();
  }
}

// Amina (no leave to pay) has all of March paid on the 16th and leaves on the
// 13th: her final pay only claws back salary paid ahead, which it cannot, so
// it is nil. Settled on both devices apart, the later settlement loses: its
// run of nil stops standing on both devices, and the exit stays settled by
// the run that won.
TEST_F(FinalPeriodSyncTest, AFinalPayOfNilSettledOnBothDevicesApartLeavesOneStanding) {
  ASSERT_NO_FATAL_FAILURE(open_space("2026-03-16T09:00:00.000Z"));
  SyncDevice& seed = first();
  ASSERT_TRUE(sql_execute(seed.books().connection, "UPDATE leave_types SET entitlement_milli=0"));
  wanjiru_ = hire(seed, "Amina", kMarchMonth);
  hire(seed, "Otieno", kMarchMonth);
  record(seed, monthly_run("2026-03", "2026-03-16"));
  ASSERT_NO_FATAL_FAILURE(start_exit(seed));
  approve(seed);
  share();
  settle(first());
  const std::string won = text(first(), "SELECT payroll_run_id FROM exits");
  space_->host->now = "2026-03-16T09:05:00.000Z";
  settle(second());
  const std::string lost = text(second(), "SELECT payroll_run_id FROM exits");
  ASSERT_NE(won, lost);
  ASSERT_EQ(text(second(), "SELECT entry_id IS NULL FROM payroll_runs WHERE id='" + lost + "'"),
            "1")
      << "a final pay of nil";
  exchange({&first(), &second()});
  // A loss is the loser's; the winner may only hear of edits it kept over.
  EXPECT_EQ(text(first(), "SELECT count(*) FROM sync_conflicts WHERE kind<>'superseded_edit'"),
            "0");
  EXPECT_EQ(text(second(),
                 "SELECT group_concat(action,', ') FROM (SELECT DISTINCT action FROM "
                 "sync_conflicts WHERE kind<>'superseded_edit' ORDER BY action)"),
            "exit.prepare_payroll, post");
  for (SyncDevice* device : {&first(), &second()}) {
    SCOPED_TRACE(device->node());
    EXPECT_EQ(text(*device, "SELECT status||' '||payroll_run_id FROM exits"), "settled " + won);
    EXPECT_EQ(text(*device, "SELECT status FROM payroll_runs WHERE id='" + lost + "'"), "discarded")
        << "the losing run of nil stands nowhere";
  }
  expect_same_books();
}

// Wanjiru's exit, approved and shared, is settled with a final pay on each
// device apart, each writing her leave off to her last day. The later loses:
// undoing its run gives back only the days it wrote off, so on both devices
// her leave stands written off once, by the standing final pay, and the exit
// says nothing is left of it to pay.
TEST_F(FinalPeriodSyncTest, AFinalPaySettledOnBothDevicesApartWritesHerLeaveOffOnce) {
  ASSERT_NO_FATAL_FAILURE(start());
  submit(first());
  approve(first());
  share();
  settle(first());
  const std::string won = text(first(), "SELECT payroll_run_id FROM exits");
  space_->host->now = "2026-07-20T09:05:00.000Z";
  settle(second());
  exchange({&first(), &second()});
  for (SyncDevice* device : {&first(), &second()}) {
    SCOPED_TRACE(device->node());
    EXPECT_EQ(text(*device, "SELECT status||' '||payroll_run_id FROM exits"), "settled " + won);
    EXPECT_EQ(leave_left(*device), 0) << "written off once";
    const auto exit = device->must("getExit", {exit_});
    ASSERT_TRUE(exit) << device->failure();
    for (const Json& warning : (*exit)["warnings"]) {
      EXPECT_NE(warning["code"], "dues_left_after_settlement") << warning["text"];
    }
  }
  expect_same_books();
}

// Baraka, a director on no salary, is on March's regular run, whose every
// account nets to nil: it is recorded with no entry. Each device records the
// month apart; the one that reaches the space later loses its claim on his
// month, so its run of nil stops standing on both devices as a lost run that
// posted reads reversed, and the device that recorded it lists the conflict.
TEST_F(FinalPeriodSyncTest, ARegularRunOfNilRecordedUnderALostClaimStandsNowhere) {
  struct Case {
    const char* what;
    bool first_reaches_first;
  };
  const Case cases[] = {{"the first device's run reaches the space first", true},
                        {"the second device's run reaches the space first", false}};
  for (const Case& one : cases) {
    SCOPED_TRACE(one.what);
    ASSERT_NO_FATAL_FAILURE(open_space("2026-03-31T09:00:00.000Z"));
    const std::string baraka = hire(first(), "Baraka", 0);
    share();
    const std::string mine = record(first(), monthly_run("2026-03", "2026-03-31"));
    space_->host->now = "2026-03-31T09:05:00.000Z";
    const std::string theirs = record(second(), monthly_run("2026-03", "2026-03-31"));
    ASSERT_EQ(text(second(), "SELECT status||' '||(entry_id IS NULL) FROM payroll_runs WHERE id='" +
                                 theirs + "'"),
              "paid 1")
        << "a run of nil, recorded with no entry";
    SyncDevice& winner = one.first_reaches_first ? first() : second();
    SyncDevice& loser = one.first_reaches_first ? second() : first();
    const std::string won = one.first_reaches_first ? mine : theirs;
    const std::string lost = one.first_reaches_first ? theirs : mine;
    exchange({&winner, &loser});

    EXPECT_EQ(text(winner, "SELECT count(*) FROM sync_conflicts WHERE kind<>'superseded_edit'"),
              "0");
    EXPECT_EQ(text(loser,
                   "SELECT doc||' '||action FROM sync_conflicts WHERE "
                   "kind<>'superseded_edit'"),
              "payroll:" + baraka + "@2026-03 post")
        << "the device whose run lost is told";
    for (SyncDevice* device : {&first(), &second()}) {
      SCOPED_TRACE(device->node());
      EXPECT_EQ(text(*device, "SELECT id||' '||status FROM payroll_runs ORDER BY status"),
                lost + " discarded; " + won + " paid")
          << "the losing run of nil stands nowhere";
      const auto runs = device->must("payrollRuns", {});
      ASSERT_TRUE(runs) << device->failure();
      EXPECT_EQ(runs->dump().find(lost), std::string::npos) << "nor is it listed";
      EXPECT_EQ(text(*device, "SELECT count(*) FROM entries WHERE source='payroll'"), "0");
    }
    expect_same_books();
  }
}

// A recorded run of nil is history as a run that posted is: a peer's change
// to it, as a third device holding the space's key could forge it (its period
// moved, its line rewritten, either removed), is refused by this device's
// books, listed as an edit the row as it stands supersedes, and the book
// stays as it was.
TEST_F(FinalPeriodSyncTest, APeersChangeToARecordedRunOfNilIsRefused) {
  ASSERT_NO_FATAL_FAILURE(open_space("2026-03-31T09:00:00.000Z"));
  hire(first(), "Baraka", 0);
  share();
  const std::string run = record(first(), monthly_run("2026-03", "2026-03-31"));
  exchange();
  ASSERT_EQ(text(second(), "SELECT status||' '||(entry_id IS NULL) FROM payroll_runs"), "paid 1");
  const std::string of_run = " FROM payroll_lines WHERE run_id='" + run + "'";
  const std::string line = text(second(), "SELECT id" + of_run);
  const std::string rewritten =
      text(second(), "SELECT json_set(data_json,'$.basicAmount',5000000)" + of_run);
  const std::string last = text(second(), "SELECT max(hlc) FROM sync_clock");
  const std::string before = synced_dump(second().books().connection);
  int step = 0;
  const auto forged = [&](std::string_view table, std::string_view id, std::string_view op,
                          Json cols) {
    Json change = third_device_insert(table, id, std::move(cols), ++step);
    change["op"] = op;
    change["hlc"] = stamp_from(last, 1, step);
    return change;
  };
  // Each in a set of its own, so no later change of a set stands for it. The
  // books refuse each, and as every change they refuse of a row they hold,
  // it is listed as an edit superseded by the row as it stands.
  for (const Json& change : {
           forged("payroll_runs", run, "u", Json{{"period", "2026-04"}}),
           forged("payroll_lines", line, "u",
                  Json{{"data_json", rewritten},
                       {"branch_id", nullptr},
                       {"department_id", nullptr},
                       {"project_id", nullptr}}),
           forged("payroll_lines", line, "d", nullptr),
           forged("payroll_runs", run, "d", nullptr),
       }) {
    const Json reply = second().apply_forged(Json::array({change}));
    EXPECT_EQ(reply["superseded"], 1) << change.dump() << " " << reply.dump();
    EXPECT_EQ(reply["rejected"], 0) << change.dump() << " " << reply.dump();
  }
  EXPECT_EQ(text(second(),
                 "SELECT doc||' '||json_extract(detail_json,'$.column') FROM sync_conflicts WHERE "
                 "kind='superseded_edit' ORDER BY doc,json_extract(detail_json,'$.column')"),
            "payroll_lines:[\"" + line + "\"] _del; payroll_lines:[\"" + line +
                "\"] data_json; payroll_runs:[\"" + run + "\"] _del; payroll_runs:[\"" + run +
                "\"] period");
  EXPECT_EQ(synced_dump(second().books().connection), before);
}

}  // namespace
}  // namespace tavoro::db::test_support
