// Shift swaps on a Kenyan book whose clock reads 09:30 UTC (12:30 in Nairobi)
// on Friday 1 March 2024, with the week of Monday 4 March published: a swap
// asked, agreed and approved, who may decide, the rules of answering and
// withdrawing, the self-service link of the caller, a shift that has started on
// the book's own clock, the approvals' path, and a lost decision undone.
#include "db/hr/swaps/shift_swaps.hpp"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "db/approvals/testing/approval_fixture.hpp"
#include "db/base/sync/claims.hpp"
#include "db/base/sync/sync_key.hpp"
#include "db/hr/shifts/shifts.hpp"
#include "db/hr/testing/hr_fixture.hpp"
#include "db/sync/testing/sync_fixture.hpp"

namespace tavoro::db {
namespace {

using core::Json;
using test_support::approver;

// The deciding login. by() gives the manager's grants to this id alone, and no employee in these
// tests is linked to it, so the rule against deciding one's own swap cannot catch it by accident.
constexpr std::string_view kManager = "m-9";

// Every test starts with two hired employees, Wanjiru (e-1, login m-1) and Baraka (e-2, login
// m-2), one shift each in a published week and no approval policy. A test that needs an approval
// rule adds it before the colleague answers, because the answer is where the policy is looked up.
class ShiftSwapsTest : public test_support::ApprovalTest<test_support::HrTest> {
 public:
  void SetUp() override {
    ApprovalTest::SetUp();
    // Attendance has to be on for a decision that comes through the approvals, since
    // on_shift_swap_decision asks for that feature first.
    for (const std::string_view id : {"hr", "attendance", "leave"}) set_module(id, true);
    hire("e-1", "Wanjiru", "m-1");
    hire("e-2", "Baraka", "m-2");
    // The week of Monday 26 February holds Friday 1 March, today by the clock, and the week of 4
    // March holds s-1 and s-2. A shift in an unpublished week is refused before its start time is
    // looked at, so both rows are needed.
    for (const std::string_view week : {"2024-02-26", "2024-03-04"}) {
      ASSERT_TRUE(sql_execute(db(),
                              "INSERT INTO shift_weeks(id,week_start,branch_key,published_at,"
                              "published_by) VALUES(?,?,'*','2024-02-20T08:00:00.000Z','m-9')",
                              {shift_week_id(week), std::string(week)}));
    }
    // Minutes count from midnight, so 480 to 960 is 08:00 to 16:00. The shifts fall on Tuesday and
    // Wednesday, which leaves each person free at the time of the other's shift.
    shift("s-1", "e-1", "2024-03-05", 480, 960);
    shift("s-2", "e-2", "2024-03-06", 480, 960);
  }

  // Hires the person well before the shift dates and then links the login in the row itself. With
  // no branch given, the employee matches the shifts below, which have no branch either, as
  // eligible_colleague requires.
  void hire(std::string_view id, std::string name, std::string_view user,
            std::optional<std::string> branch = std::nullopt) {
    EmployeeInput record = test_support::person(name, "2023-01-01");
    record.email = name + "@example.com";
    record.dims.branch = std::move(branch);
    put(id, record);
    record_event(id, EventKind::Hire, "2023-01-01");
    exec("UPDATE employees SET user_id='" + std::string(user) + "' WHERE id='" + std::string(id) +
         "'");
  }

  // Writes the shift row directly, without the rota's own rules, so a test can place a shift that
  // has already started. The note is the same on each shift, which lets the tests tell a view that
  // shows it from one that blanks it.
  void shift(std::string_view id, std::string_view employee, std::string_view date,
             std::int64_t start, std::int64_t end) {
    const auto done = sql_execute(
        db(),
        "INSERT INTO shifts(id,employee_id,date,start_minute,end_minute,break_minutes,overnight,"
        "label,colour,note,status,created_by,created_at,updated_by,updated_at) "
        "VALUES(?,?,?,?,?,0,0,'','slate','Bring the keys','active','m-9',?,'m-9',?)",
        {std::string(id), std::string(employee), std::string(date), start, end,
         std::string(test_support::kFixedNow), std::string(test_support::kFixedNow)});
    ASSERT_TRUE(done) << done.error().message;
  }

  // Runs the method as the member (their own id, no grants), or as the manager;
  // a null argument is none.
  core::Result<Json> by(std::string_view user, std::string_view method, Json argument) {
    std::vector<Json> args;
    if (!argument.is_null()) args.push_back(std::move(argument));
    const bool manager = user == kManager;
    return as(approver(std::string(user), manager ? "Manager" : "Staff",
                       manager ? std::vector<std::string>{"attendance.record", "hr.view"}
                               : std::vector<std::string>{}),
              method, std::move(args));
  }

  // Asks as Wanjiru's login, so the shift offered has to be hers. A refusal is recorded as a test
  // failure and gives back an empty id, and the test runs on from there.
  std::string ask(Json input) {
    const auto reply = by("m-1", "requestShiftSwap", std::move(input));
    EXPECT_TRUE(reply) << reply.error().message;
    return reply ? (*reply)["id"].get<std::string>() : std::string();
  }

  // The full two-way request. The spaces around the note are deliberate input: the first test
  // expects them trimmed away.
  std::string swap_of_s1_for_s2() {
    return ask({{"shiftId", "s-1"},
                {"kind", "swap"},
                {"colleagueId", "e-2"},
                {"colleagueShiftId", "s-2"},
                {"note", " Family visit "}});
  }

  // Answers as Baraka's login unless told otherwise. On a refusal the test is marked failed and
  // the result is a null Json.
  Json answer(std::string_view id, bool accept, std::string_view user = "m-2") {
    const auto reply = by(user, "respondShiftSwap", {{"id", id}, {"accept", accept}});
    EXPECT_TRUE(reply) << reply.error().message;
    return reply ? *reply : Json();
  }

  std::string status(std::string_view id) {
    return rows_text("SELECT status FROM shift_swaps WHERE id=?", {std::string(id)});
  }

  // Gives one line for the whole rota, such as "s-1=e-1/0; s-2=e-2/0" before a decision. The digit
  // after the slash is changed_after_publish, which turns to 1 when an approved swap moves the
  // shift or the rota removes it.
  std::string shift_owners() {
    return rows_text(
        "SELECT id||'='||employee_id||'/'||changed_after_publish AS r FROM shifts "
        "ORDER BY id");
  }

  static std::string code_and_message(const core::Result<Json>& reply) { return code_of(reply); }

  // One step of a scripted sequence. The steps share one database, so an expected outcome depends
  // on the steps before it and the order in a list matters.
  struct Call {
    std::string user;
    std::string method;
    Json argument;
    std::string outcome;  // "answered", or "<CODE>: <message>"
  };

  // Makes the calls in order, each with its outcome.
  void expect_calls(const std::vector<Call>& calls) {
    for (const Call& each : calls) {
      // A mismatch does not stop the loop, so the later calls still run and report. The user,
      // method and argument are printed because this line is the same for the whole list.
      EXPECT_EQ(code_and_message(by(each.user, each.method, each.argument)), each.outcome)
          << each.user << " " << each.method << " " << each.argument.dump();
    }
  }
};

// No approval policy is set, so the accepted swap waits for decideShiftSwap and not for the
// approvals.
TEST_F(ShiftSwapsTest, AnAgreedSwapApprovedByAManagerMovesBothShiftsAndTellsEveryone) {
  const std::string id = swap_of_s1_for_s2();
  const Json accepted = answer(id, true);
  EXPECT_EQ(accepted["status"], "accepted");
  // The employees' own views never show the rota's shift notes.
  EXPECT_EQ(accepted["shift"]["note"], "");
  EXPECT_EQ(accepted["colleagueShift"]["id"], "s-2");
  EXPECT_EQ(accepted["note"], "Family visit");

  const auto decided = by(kManager, "decideShiftSwap", {{"id", id}, {"approve", true}});
  ASSERT_TRUE(decided) << decided.error().message;
  EXPECT_EQ((*decided)["status"], "approved");
  EXPECT_EQ((*decided)["decidedBy"], kManager);
  EXPECT_EQ((*decided)["shift"]["note"], "Bring the keys");
  // Both owners have changed places, and both shifts carry the mark of a change made after
  // publishing.
  EXPECT_EQ(shift_owners(), "s-1=e-2/1; s-2=e-1/1");
  // Row order is the order of posting: the colleague is asked, the requester hears of the
  // agreement, then decide_shift_swap tells the requester before the colleague. Both are given the
  // date of the requester's shift.
  EXPECT_EQ(rows_text("SELECT kind||' '||employee_id||': '||text AS r FROM hr_notices "
                      "ORDER BY rowid"),
            "shift_swap_asked e-2: Wanjiru asks you to swap their shift on 2024-03-05. Open Me "
            "to answer.; "
            "shift_swap_accepted e-1: Baraka agreed to your swap. A manager decides next.; "
            "shift_swap_decided e-1: Your shift swap for 2024-03-05 was approved.; "
            "shift_swap_decided e-2: Your shift swap for 2024-03-05 was approved.");
  // The request itself leaves no decision row, as it is made without a claim. The history
  // therefore starts with the colleague's answer.
  EXPECT_EQ(rows_text("SELECT status FROM shift_swap_decisions ORDER BY rowid"),
            "accepted; approved");
  // The colleague finds the swap in their own list as well, still there after it was approved.
  const auto mine = by("m-2", "myShiftSwaps", nullptr);
  ASSERT_TRUE(mine) << mine.error().message;
  ASSERT_EQ(mine->size(), 1U);
  EXPECT_EQ((*mine)[0]["requesterName"], "Wanjiru");
}

TEST_F(ShiftSwapsTest, SomeoneInTheSwapCannotDecideIt) {
  const std::string id = swap_of_s1_for_s2();
  answer(id, true);
  // The requester's login, then the login linked to the colleague's record,
  // each holding the manager's grants.
  for (const std::string_view user : {"m-1", "m-2"}) {
    const auto reply = as(approver(std::string(user), "Manager", {"attendance.record", "hr.view"}),
                          "decideShiftSwap", {Json{{"id", id}, {"approve", true}}});
    EXPECT_EQ(code_and_message(reply),
              "HR_FORBIDDEN: Someone in the swap can't decide it. Ask another manager.")
        << user;
  }
  // The refusal comes before the claimed write, so the swap still waits for another manager and
  // neither shift has moved or been marked.
  EXPECT_EQ(status(id), "accepted");
  EXPECT_EQ(shift_owners(), "s-1=e-1/0; s-2=e-2/0");
}

TEST_F(ShiftSwapsTest, AnsweringWithdrawingAndDecidingKeepToTheirTurn) {
  // Chebet takes no part in the swap. She is told it does not exist, which gives away nothing
  // about other people's swaps.
  hire("e-3", "Chebet", "m-3");
  const std::string asked = swap_of_s1_for_s2();
  // The calls walk one swap through its life. A manager is refused while it is asked; the
  // colleague agrees once and cannot answer again; a rejection whose note is two spaces counts as
  // having no reason and leaves the swap accepted. That is why the colleague can still withdraw in
  // the next call, after which both a second withdrawal and a decision meet a closed swap.
  expect_calls({
      {"m-3", "respondShiftSwap", {{"id", asked}, {"accept", true}}, "NOT_FOUND: Swap not found"},
      {"m-3", "withdrawShiftSwap", {{"id", asked}}, "NOT_FOUND: Swap not found"},
      {std::string(kManager),
       "decideShiftSwap",
       {{"id", asked}, {"approve", true}},
       "INVALID_INPUT: The colleague has to agree first"},
      {"m-2", "respondShiftSwap", {{"id", asked}, {"accept", true}}, "answered"},
      {"m-2",
       "respondShiftSwap",
       {{"id", asked}, {"accept", false}},
       "INVALID_INPUT: This swap has already been answered"},
      {std::string(kManager),
       "decideShiftSwap",
       {{"id", asked}, {"approve", false}, {"note", "  "}},
       "INVALID_INPUT: Add a reason for turning the swap down"},
      {"m-2", "withdrawShiftSwap", {{"id", asked}, {"note", "Changed my mind"}}, "answered"},
      {"m-1", "withdrawShiftSwap", {{"id", asked}}, "INVALID_INPUT: This swap is already closed"},
      {std::string(kManager),
       "decideShiftSwap",
       {{"id", asked}, {"approve", true}},
       "INVALID_INPUT: This swap is already closed"},
  });
  // The note given on withdrawal is kept in decision_note, the column a manager's reason would
  // use, and not in colleague_note.
  EXPECT_EQ(rows_text("SELECT status||' '||decision_note AS r FROM shift_swaps"),
            "withdrawn Changed my mind");
  EXPECT_EQ(shift_owners(), "s-1=e-1/0; s-2=e-2/0");
}

TEST_F(ShiftSwapsTest, TheSwapMethodsServeOnlyTheCallersOwnLinkedRecord) {
  hire("e-3", "Chebet", "m-3");
  // Cuts the link that hire() has just made, leaving an employee whose login leads to no record.
  exec("UPDATE employees SET user_id=NULL WHERE id='e-3'");
  hire("e-4", "Otieno", "m-4");
  // The exit is dated the day before the clock's Friday, so the employment has already ended when
  // the calls are made.
  record_event("e-4", EventKind::Exit, "2024-02-29", R"({"reason":"resignation"})");
  const Json give_away = {{"shiftId", "s-1"}, {"kind", "giveAway"}, {"colleagueId", "e-2"}};
  // No swap sw-1 exists, yet the leaver is told that self-service is read-only and not that the
  // swap is missing: the caller's own standing is settled before the swap is looked up.
  expect_calls({
      {"m-3", "myShiftSwaps", nullptr,
       "NOT_LINKED: Your login isn't linked to an employee record. Ask HR to link it."},
      {"m-3", "requestShiftSwap", give_away,
       "NOT_LINKED: Your login isn't linked to an employee record. Ask HR to link it."},
      {"m-4", "requestShiftSwap", give_away,
       "LEAVER_READ_ONLY: Your employment has ended, so self-service is read-only."},
      {"m-4",
       "withdrawShiftSwap",
       {{"id", "sw-1"}},
       "LEAVER_READ_ONLY: Your employment has ended, so self-service is read-only."},
      // Someone else's shift is not the caller's to offer.
      {"m-2", "requestShiftSwap", give_away, "NOT_FOUND: Shift not found"},
  });
  EXPECT_EQ(rows_text("SELECT count(*) FROM shift_swaps"), "0");
}

TEST_F(ShiftSwapsTest, AManagerSeesAndDecidesOnlyTheSwapsOfTheirOwnBranch) {
  // A second branch, which neither the shifts nor their owners belong to.
  exec("INSERT INTO dimensions(id,kind,code,name) VALUES('b-2','branch','B2','Thika')");
  hire("e-5", "Otieno", "m-5", "b-2");
  const std::string id = swap_of_s1_for_s2();
  answer(id, true);
  // The supervisor holds the grant to decide, and the record linked to m-5 sits in b-2. What stops
  // them is therefore the branch and not a missing grant.
  const auto supervisor = approver("m-5", "Supervisor", {"attendance.record"});
  const auto listed = as(supervisor, "shiftSwaps", {});
  ASSERT_TRUE(listed) << listed.error().message;
  // The list leaves the swap out without an error, whereas deciding it by id is refused by name.
  EXPECT_EQ(listed->size(), 0U);
  EXPECT_EQ(
      code_and_message(as(supervisor, "decideShiftSwap", {Json{{"id", id}, {"approve", true}}})),
      "BRANCH_FORBIDDEN: This is outside the branches you work in.");
  // The status filter takes the stored word.
  for (const auto& [word, count] :
       std::vector<std::pair<std::string, std::size_t>>{{"accepted", 1}, {"pendingApproval", 0}}) {
    const auto found = by(kManager, "shiftSwaps", {{"status", word}});
    ASSERT_TRUE(found) << found.error().message;
    EXPECT_EQ(found->size(), count) << word;
  }
}

TEST_F(ShiftSwapsTest, AShiftHasStartedByTheBooksOwnClock) {
  // 11:00 today is after 09:30 by the UTC text's digits, yet it has started at
  // 12:30 in Nairobi; so has 12:30 itself, and 12:31 has not.
  shift("s-3", "e-1", "2024-03-01", 660, 700);
  // 750 minutes is 12:30, exactly the time in Nairobi, and pins the boundary: a shift that starts
  // this minute has started.
  shift("s-4", "e-1", "2024-03-01", 750, 800);
  shift("s-5", "e-1", "2024-03-01", 751, 800);
  // Runs from 11:00 to 11:40. It must be missing from what Baraka can offer in return, and it ends
  // before s-5 starts at 12:31, so he still counts as free.
  shift("s-6", "e-2", "2024-03-01", 660, 700);
  for (const auto& [shift_id, outcome] : std::vector<std::pair<std::string, std::string>>{
           {"s-3", "INVALID_INPUT: This shift has already started"},
           {"s-4", "INVALID_INPUT: This shift has already started"},
           {"s-5", "answered"}}) {
    EXPECT_EQ(code_and_message(by("m-1", "shiftSwapOptions", shift_id)), outcome) << shift_id;
  }
  // Baraka's own shift this morning has started too, so only the one on
  // Wednesday is offered, without its rota note.
  const auto options = by("m-1", "shiftSwapOptions", "s-5");
  ASSERT_TRUE(options) << options.error().message;
  ASSERT_EQ(options->size(), 1U);
  const Json& baraka = (*options)[0];
  EXPECT_EQ(baraka["id"], "e-2");
  EXPECT_EQ(baraka["free"], true);
  ASSERT_EQ(baraka["shifts"].size(), 1U);
  EXPECT_EQ(baraka["shifts"][0]["shift"]["id"], "s-2");
  EXPECT_EQ(baraka["shifts"][0]["shift"]["note"], "");
  // The return shift suits Wanjiru, whose own shifts are on 1 and 5 March and leave 6 March open.
  EXPECT_EQ(baraka["shifts"][0]["fits"], true);
}

TEST_F(ShiftSwapsTest, RemovingAShiftCancelsItsOpenSwapAndItsApproval) {
  // With this policy the colleague's acceptance goes on to the approvals, so there is a pending
  // submission for the removal to close.
  policy("shift_swap", 0, Json::array({test_support::role_step("Manager")}));
  const std::string id = swap_of_s1_for_s2();
  answer(id, true);
  // Removes the colleague's shift, not the requester's, which shows that a swap is found from
  // either side.
  const auto removed = write_transaction(*ctx, [](BooksContext& books) -> core::Status {
    const StoredShift shift = TAVORO_TRY(load_shift(books, "s-2"));
    return remove_shift(books, shift, "Closed for stock-taking");
  });
  ASSERT_TRUE(removed) << removed.error().message;
  EXPECT_EQ(rows_text("SELECT status||' '||decision_note AS r FROM shift_swaps"),
            "cancelled The shift was removed");
  // Acceptance and submission leave a row each from the single answer, and the cancellation adds
  // the third.
  EXPECT_EQ(rows_text("SELECT status FROM shift_swap_decisions ORDER BY rowid"),
            "accepted; pending_approval; cancelled");
  EXPECT_EQ(state("shift_swap", id)["status"], "withdrawn");
  // Ownership stays as it was. The mark on s-2 comes from its removal and not from the swap.
  EXPECT_EQ(shift_owners(), "s-1=e-1/0; s-2=e-2/1");
}

TEST_F(ShiftSwapsTest, AnApprovalRuleDecidesTheSwapThroughTheApprovals) {
  policy("shift_swap", 0, Json::array({test_support::role_step("Manager")}));
  const std::string id = ask({{"shiftId", "s-1"}, {"kind", "giveAway"}, {"colleagueId", "e-2"}});
  // One answer takes the swap through two statuses: it is accepted, then the approval hook moves
  // it to pending before the reply is built.
  EXPECT_EQ(answer(id, true)["status"], "pendingApproval");
  EXPECT_EQ(code_and_message(by(kManager, "decideShiftSwap", {{"id", id}, {"approve", true}})),
            "INVALID_INPUT: An approval rule covers this swap. Decide it in Approvals.");
  // The same person now decides under the approvals grant, and the note reaches the swap by way of
  // the approval's state.
  const auto decided = decide(approver(std::string(kManager), "Manager", {"approvals.approve"}),
                              "shift_swap", id, true, "Covered");
  ASSERT_TRUE(decided) << decided.error().message;
  EXPECT_EQ(rows_text("SELECT status||' '||decision_note||' '||decided_by AS r FROM shift_swaps"),
            "approved Covered m-9");
  // A give-away moves a single shift, so s-2 keeps both its owner and its unchanged mark.
  EXPECT_EQ(shift_owners(), "s-1=e-2/1; s-2=e-2/0");
  EXPECT_EQ(rows_text("SELECT status FROM shift_swap_decisions ORDER BY rowid"),
            "accepted; pending_approval; approved");
}

TEST_F(ShiftSwapsTest, ALostDecisionIsUndoneFromTheDecisionsThatStand) {
  const std::string id = swap_of_s1_for_s2();
  answer(id, true);
  // Sync is turned on after the acceptance and before the decision, so the decision is the step
  // whose claim can be lost.
  ok("syncTurnOn", {test_support::turn_on_json(false)});
  ASSERT_TRUE(by(kManager, "decideShiftSwap", {{"id", id}, {"approve", true}}));
  ASSERT_EQ(shift_owners(), "s-1=e-2/1; s-2=e-1/1");
  // Another device's decision on the swap was confirmed first.
  const auto key = read_sync_key(books());
  ASSERT_TRUE(key && *key);
  // Puts another claim at the head of this swap's document. The local decision claimed the same
  // document, so it can no longer stand.
  ASSERT_TRUE(sql_execute(db(), "INSERT INTO sync_heads(key,head) VALUES(?,'other-claim')",
                          {sync_head_key(**key, "shiftswap:" + id)}));
  // Exactly one local claim loses, the manager's decision.
  EXPECT_EQ(ok("syncRule", {})["lost"], 1);
  // The swap is back as the acceptance left it: m-2 is still the one who agreed, while the decider
  // and the decision note are empty again.
  EXPECT_EQ(rows_text("SELECT status||'|'||colleague_note||'|'||submitted_by||'|'||"
                      "coalesce(decided_by,'-')||'|'||decision_note AS r FROM shift_swaps"),
            "accepted||m-2|-|");
  // The owners are back too. The comparison leaves out changed_after_publish, unlike
  // shift_owners().
  EXPECT_EQ(rows_text("SELECT id||'='||employee_id AS r FROM shifts ORDER BY id"),
            "s-1=e-1; s-2=e-2");
}

}  // namespace
}  // namespace tavoro::db
