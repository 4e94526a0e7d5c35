// HR writes from two processes at once on one book file: each check that
// guards a write is made inside it, so the second writer sees what the first
// committed. A leave cancel racing its approval, two devices punching one
// clock, and two handovers of one asset.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <nlohmann/json.hpp>
#include <string>
#include <thread>
#include <vector>

#include "core/dates.hpp"
#include "db/approvals/testing/approval_fixture.hpp"
#include "db/entry/bound_methods.hpp"
#include "db/hr/attendance/testing/attendance_fixture.hpp"
#include "db/hr/testing/shared_books.hpp"
#include "db/hr_links/testing/employee_rows.hpp"
#include "forked_pair.hpp"

namespace tavoro::db {
namespace {

using core::Json;

// How much later the second writer starts each round than the round before,
// fine enough that some rounds land inside the other writer's window.
constexpr std::chrono::microseconds kLeaveStagger{250};
constexpr std::chrono::microseconds kPunchStagger{25};
constexpr std::chrono::microseconds kHandoverStagger{10};

constexpr std::string_view kStudyLeave =
    "INSERT INTO leave_types(id,name,unit,entitlement_milli,accrual,pay_tiers_json,"
    "requires_document,archived) VALUES('study','Study leave','working_days',0,'none','[]',0,0)";

// The employee cancels while the manager approves, from two processes: the
// cancel either comes first (nothing is booked) or after the approval (the
// days it booked are given back); never a cancel answered while the leave
// stays approved with its days taken.
class LeaveCancelProcessTest : public test_support::ForkedPairTest {};

TEST_F(LeaveCancelProcessTest, ACancelRacingAnApprovalNeverLeavesTheDaysTaken) {
  constexpr int kTrials = 24;
  std::vector<std::string> ids;
  {
    auto books = open("s-");
    ASSERT_TRUE(books) << books.error().message;
    test_support::set_up_leave_book(*books, kStudyLeave);
    books->session_actor = test_support::member_actor({});
    for (int week = 0; week < kTrials; ++week) {
      const std::string monday = *core::add_days("2024-03-11", 7 * week);
      const std::string friday = *core::add_days(monday, 4);
      const std::vector<Json> request{test_support::study_leave(monday, friday)};
      const auto submitted = bound_body("requestLeave")(*books, "requestLeave", request);
      ASSERT_TRUE(submitted) << submitted.error().message;
      ids.push_back((*submitted)["id"]);
    }
  }
  for (std::size_t trial = 0; trial < ids.size(); ++trial) {
    const std::string& id = ids[trial];
    const auto outcomes = race(
        [&](BooksContext& books, int child) {
          // The cancel starts later each trial, so some land while the approval
          // is being written.
          if (child == 1) {
            books.session_actor = test_support::member_actor({});
            const std::vector<Json> args = {Json{{"id", id}}};
            return outcome(bound_body("cancelMyLeave")(books, "cancelMyLeave", args));
          }
          books.session_actor = test_support::approver("m-2", "Manager", {"approvals.approve"});
          const std::vector<Json> args = {Json("leave_request"), Json(id), Json(true), nullptr};
          return outcome(dispatch(books, "decideApproval", args));
        },
        kLeaveStagger * static_cast<int>(trial));
    EXPECT_EQ(outcomes[1], "ok") << "the cancel is never refused: the leave has not started";
  }
  auto books = open("c-");
  ASSERT_TRUE(books) << books.error().message;
  EXPECT_EQ(test_support::query_int(books->connection,
                                    "SELECT COUNT(*) FROM leave_requests WHERE status='cancelled'"),
            kTrials);
  EXPECT_EQ(test_support::query_int(books->connection,
                                    "SELECT COALESCE(SUM(days_milli),0) FROM leave_ledger"),
            0)
      << "every day an approval took is given back";
}

// Two devices of one employee punching at the same instant, from two
// processes: one punch is kept and the other refused, so the punches still
// alternate and never two fall at one instant.
class ClockProcessTest : public test_support::ForkedPairTest {};

TEST_F(ClockProcessTest, TwoDevicesPunchingAtOnceKeepOnePunch) {
  constexpr int kRounds = 24;
  {
    auto books = open("s-");
    ASSERT_TRUE(books) << books.error().message;
    test_support::set_up_shared_book(*books, {"hr", "attendance"});
    test_support::insert_linked_employee(*books, "e-1", test_support::worker("Wanjiku"), "m-1");
  }
  for (int round = 0; round < kRounds; ++round) {
    host->now =
        "2024-02-26T05:" + std::string(round < 10 ? "0" : "") + std::to_string(round) + ":00.000Z";
    const std::string method = round % 2 == 0 ? "clockIn" : "clockOut";
    auto outcomes = race(
        [&](BooksContext& books, int) {
          books.session_actor = test_support::member_actor({});
          const std::vector<Json> args = {Json{{"deviceId", nullptr}}};
          return outcome(bound_body(method)(books, method, args));
        },
        kPunchStagger * round);
    std::ranges::sort(outcomes);
    const std::string refused = round % 2 == 0 ? "You're already clocked in" : "Clock in first";
    EXPECT_EQ(outcomes, (std::array<std::string, 2>{refused, "ok"})) << method << " " << round;
  }
  auto books = open("c-");
  ASSERT_TRUE(books) << books.error().message;
  EXPECT_EQ(test_support::query_int(books->connection, "SELECT COUNT(*) FROM clock_events"),
            kRounds);
  EXPECT_EQ(
      test_support::query_int(
          books->connection,
          "SELECT COUNT(*) FROM (SELECT kind,at,LAG(kind) OVER (ORDER BY at,id) AS kind_before,"
          "LAG(at) OVER (ORDER BY at,id) AS at_before FROM clock_events) WHERE "
          "kind=kind_before OR at=at_before"),
      0);
}

// Two people hand one asset on at the same moment, from two processes: each
// handover starts from the custodian the other left, so the history runs as
// one chain and ends with the asset where its last handover put it.
class AssetHandoverProcessTest : public test_support::ForkedPairTest {};

TEST_F(AssetHandoverProcessTest, TwoHandoversAtOnceEachStartWhereTheOtherEnded) {
  constexpr int kRounds = 24;
  {
    auto books = open("s-");
    ASSERT_TRUE(books) << books.error().message;
    test_support::set_up_shared_book(*books, {"assets"});
    for (const char* id : {"emp-1", "emp-2", "emp-3"}) {
      test_support::insert_employee_row(books->connection, id, id);
    }
    ASSERT_TRUE(sql_execute(books->connection,
                            "INSERT INTO assets(id,tag,data,custodian_employee_id) "
                            "VALUES('a-1','LAP-07','{}','emp-1')"));
  }
  for (int round = 0; round < kRounds; ++round) {
    const auto outcomes = race(
        [&](BooksContext& books, int child) {
          const Json input{{"assetId", "a-1"},
                           {"toEmployeeId", child == 0 ? "emp-2" : "emp-3"},
                           {"onDate", "2024-03-01"},
                           {"note", "Shift change"}};
          return outcome(dispatch(books, "handoverAsset", std::vector<Json>{input}));
        },
        kHandoverStagger * round);
    EXPECT_EQ(outcomes, (std::array<std::string, 2>{"ok", "ok"}));
  }
  auto books = open("c-");
  ASSERT_TRUE(books) << books.error().message;
  EXPECT_EQ(test_support::query_int(books->connection, "SELECT COUNT(*) FROM asset_handovers"),
            2 * kRounds);
  EXPECT_EQ(test_support::query_int(
                books->connection,
                "SELECT COUNT(*) FROM (SELECT from_employee_id,LAG(to_employee_id,1,'emp-1') OVER "
                "(ORDER BY created_at,rowid) AS before FROM asset_handovers) WHERE "
                "from_employee_id IS NOT before"),
            0)
      << "every handover starts where the one before it ended";
}

}  // namespace
}  // namespace tavoro::db
