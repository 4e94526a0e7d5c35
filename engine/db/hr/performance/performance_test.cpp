// Performance reviews: goal weights, the weighted score and its print, the
// signatures' order, and an employee reaching only their own review.
#include "db/hr/performance/perf_reviews.hpp"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "db/hr/performance/perf_internals.hpp"
#include "db/hr/testing/hr_fixture.hpp"

namespace tavoro::db {
namespace {

using core::Json;
using test_support::member_actor;
using test_support::person;

// A review id is the cycle id and the employee id joined by a colon, so the second employee's
// review in this cycle is "c-1:e-2".
constexpr std::string_view kReview = "c-1:e-1";

// Each test starts with one draft cycle holding unrated reviews of two employees, both linked to
// member accounts so that the employee's own methods can find them.
class Performance : public test_support::HrTest {
 public:
  void SetUp() override {
    HrTest::SetUp();
    set_module("hr", true);
    set_module("performance", true);
    put("e-1", person("Alex Worker"));
    put("e-2", person("Otieno"));
    exec("UPDATE employees SET user_id='m-1' WHERE id='e-1'");
    exec("UPDATE employees SET user_id='m-2' WHERE id='e-2'");
    ok("savePerfCycle",
       {Json{{"name", "2025 H1"}, {"periodStart", "2024-01-01"}, {"periodEnd", "2024-06-30"}}});
    // The UPDATE needs no WHERE because only one cycle exists yet. It must run before the reviews
    // are added, since their ids are built from the cycle id and kReview relies on "c-1".
    exec("UPDATE perf_cycles SET id='c-1'");
    ok("addPerfReviews", {Json{{"cycleId", "c-1"}}});
  }

  // Goes back to the identity SetUp runs under. Tests call it after as_employee, as HR's methods
  // are then needed again.
  void as_owner() { ctx->session_actor.reset(); }

  static Json goal(std::string_view title, std::uint32_t weight) {
    return Json{{"title", title}, {"weight", weight}};
  }

  // Goals are saved without ids, and these ratings rely on the save numbering them by position:
  // the first goal is g1, the second g2.
  static Json ratings(int first, int second) {
    return Json::array(
        {Json{{"goalId", "g1"}, {"rating", first}}, Json{{"goalId", "g2"}, {"rating", second}}});
  }

  // Goals of 60 and 40 percent on the review of e-1, in an open cycle.
  void set_goals() {
    ok("savePerfGoals", {Json{{"reviewId", kReview},
                              {"goals", Json::array({goal("Sales", 60), goal("Stock", 40)})}}});
    // Opening comes last because the employee's methods answer "Review not found" while the cycle
    // is a draft. A test that calls self_review needs this step first.
    ok("openPerfCycle", {Json("c-1")});
  }

  // The overall rating stays at 4 whatever the two goal ratings are, so a change in the weighted
  // score comes from the goals alone.
  Json manager_review(int first, int second) {
    return ok("submitManagerReview", {Json{{"reviewId", kReview},
                                           {"goals", ratings(first, second)},
                                           {"rating", 4},
                                           {"comment", "Steady work"}}});
  }

  // Switches to the employee and back, so the caller carries on as the owner. It needs set_goals
  // first, for the goals to rate and the open cycle.
  void self_review() {
    as_employee("m-1");
    ok("mySelfReview", {Json{{"reviewId", kReview}, {"goals", ratings(3, 3)}}});
    as_owner();
  }
};

TEST_F(Performance, GoalWeightsAddUpToOneHundredPercent) {
  struct Case {
    Json goals;
    std::string expected;
  };
  // Each case breaks one rule. The weights 0 and 100 do add up to 100, so only the limit on a
  // single goal can refuse them, and the empty list is refused for its count, not for a sum of 0.
  for (const Case& c : {
           Case{Json::array({goal("A", 50), goal("B", 30), goal("C", 10)}),
                "INVALID_INPUT: Goal weights add up to 100 percent; these add up to 90"},
           Case{Json::array({goal("A", 0), goal("B", 100)}),
                "INVALID_INPUT: Each goal weighs between 1 and 100 percent"},
           Case{Json::array({goal(" ", 100)}), "INVALID_INPUT: Give each goal a title"},
           Case{Json::array(), "INVALID_INPUT: Set between 1 and 20 goals"},
       }) {
    EXPECT_EQ(refusal("savePerfGoals", {Json{{"reviewId", kReview}, {"goals", c.goals}}}),
              c.expected)
        << c.goals.dump();
  }
  // None of the refused saves may leave a partial list behind: the column still holds the empty
  // array.
  EXPECT_EQ(rows_text("SELECT goals_json FROM perf_reviews WHERE id=?", {std::string(kReview)}),
            "[]");
}

// Weights 60 and 40 rated 4 and 3 give 3.6, kept in thousandths and printed
// with two decimals.
TEST_F(Performance, TheManagerReviewGivesTheWeightedScoreAndItsPrint) {
  set_goals();
  const Json review = manager_review(4, 3);
  // The weights are percentages: 60 * 4 + 40 * 3 = 360 hundredths, which is 3600 thousandths. The
  // overall rating of 4 plays no part.
  EXPECT_EQ(review["weightedScoreMilli"], 3600);
  // The manager's part alone leaves the review at in_review, because the employee has not sent a
  // self-review here. That is also why the print shows a dash for Self.
  EXPECT_EQ(review["status"], "in_review");
  const PerfReview loaded = *get_perf_review(books(), kReview);
  const std::vector<std::string> lines = *render_review_text(books(), loaded);
  EXPECT_NE(std::ranges::find(lines, "Weighted goal score: 3.60 of 5"), lines.end());
  EXPECT_NE(std::ranges::find(lines, "  Self: -   Manager: 4 of 5"), lines.end());
  EXPECT_EQ(ok("perfReviewPdf", {Json(kReview)})["name"], "review-alex-worker-2025-h1.pdf");
}

// A changed manager review asks the employee to sign again; both signatures
// complete the review.
TEST_F(Performance, ALaterManagerReviewClearsTheEmployeesSignature) {
  set_goals();
  // With both the self-review and the manager review in, the status is sign_off. It rests on those
  // two reviews, which is why clearing a signature further down does not move it back.
  self_review();
  manager_review(4, 3);
  as_employee("m-1");
  const Json signed_once =
      ok("signMyReview", {Json{{"reviewId", kReview}, {"comment", " Agreed "}}});
  EXPECT_EQ(signed_once["employeeSignComment"], "Agreed");
  EXPECT_EQ(signed_once["status"], "sign_off");

  as_owner();
  const Json changed = manager_review(5, 3);
  EXPECT_TRUE(changed["employeeSignedAt"].is_null());
  EXPECT_TRUE(changed["employeeSignComment"].is_null());
  EXPECT_EQ(changed["status"], "sign_off");
  // The reviewer's signature alone does not complete the review, since the changed manager review
  // wiped the employee's earlier one.
  EXPECT_EQ(ok("signPerfReview", {Json{{"reviewId", kReview}}})["status"], "sign_off");

  as_employee("m-1");
  const Json done = ok("signMyReview", {Json{{"reviewId", kReview}}});
  EXPECT_EQ(done["status"], "completed");
  // Signing without a comment stores an empty text, while a cleared signature reads as null, so
  // the two states stay distinguishable.
  EXPECT_EQ(done["employeeSignComment"], "");
  as_owner();
  // Two reviews are counted because SetUp also added one for e-2. That one has no goals or
  // ratings, so the other counts stay at 1.
  EXPECT_EQ(
      ok("getPerfCycle", {Json("c-1")})["progress"],
      (Json{
          {"completed", 1}, {"goalsSet", 1}, {"managerDone", 1}, {"reviews", 2}, {"selfDone", 1}}));
}

// Another employee's review, and one in a draft cycle, are answered exactly
// like one that does not exist.
TEST_F(Performance, AnEmployeeReachesOnlyTheirOwnReview) {
  as_employee("m-1");
  // This is the employee's own review, but its cycle is still a draft.
  EXPECT_EQ(refusal("myReviewPdf", {Json(kReview)}), "NOT_FOUND: Review not found");
  as_owner();
  set_goals();
  const std::string theirs = "c-1:e-2";
  as_employee("m-1");
  const Json check_in = Json{{"reviewId", theirs}, {"onDate", "2024-03-01"}, {"note", "Hello"}};
  // Both ids must give the same words, or the answer would tell an employee that a colleague's
  // review exists.
  for (const std::string& id : {theirs, std::string("no-such")}) {
    EXPECT_EQ(refusal("myReviewPdf", {Json(id)}), "NOT_FOUND: Review not found") << id;
    EXPECT_EQ(refusal("signMyReview", {Json{{"reviewId", id}}}), "NOT_FOUND: Review not found");
    // The empty ratings would be refused on their own account, so this also shows that the review
    // is looked up before its ratings are checked.
    EXPECT_EQ(refusal("mySelfReview", {Json{{"reviewId", id}, {"goals", Json::array()}}}),
              "NOT_FOUND: Review not found");
  }
  EXPECT_EQ(refusal("addMyCheckIn", {check_in}), "NOT_FOUND: Review not found");
  EXPECT_EQ(rows_text("SELECT count(*) FROM perf_checkins"), "0");
  const Json mine = ok("myGoals", {});
  // The open cycle holds two reviews, and the list carries just the one linked to m-1.
  ASSERT_EQ(mine.size(), 1U);
  EXPECT_EQ(mine[0]["id"], kReview);
  EXPECT_EQ(ok("myReviewPdf", {Json(kReview)})["mime"], "application/pdf");
}

// 21:30Z is half past midnight of the next day in Nairobi, the book's zone.
TEST_F(Performance, ACheckInIsDatedTodayOrEarlierInTheBooksOwnDay) {
  // Nairobi is three hours ahead, so the book's day is already 2024-03-01 while the UTC date is
  // still 2024-02-29. A check against the UTC date would wrongly refuse the check-in of 2024-03-01
  // below.
  host->now = "2024-02-29T21:30:00.000Z";
  // refusal gives "answered" when the call succeeds, so one helper serves both outcomes. The cycle
  // is never opened here: HR may add check-ins to a draft.
  const auto check_in = [&](std::string_view on_date, Json progress) {
    return refusal("addPerfCheckIn", {Json{{"reviewId", kReview},
                                           {"onDate", on_date},
                                           {"note", " Stock counted "},
                                           {"progress", std::move(progress)}}});
  };
  EXPECT_EQ(check_in("2024-03-02", nullptr), "INVALID_INPUT: A check-in is dated today or earlier");
  EXPECT_EQ(check_in("2024-03-01", 101), "INVALID_INPUT: Progress goes from 0 to 100 percent");
  EXPECT_EQ(check_in("2024-03-01", 100), "answered");
  EXPECT_EQ(check_in("2024-02-29", nullptr), "answered");
  // Only the two accepted check-ins are stored, with the note trimmed. A null progress stays NULL
  // in the table and is shown as a dash, and by_employee is 0 because HR's method wrote them.
  EXPECT_EQ(rows_text("SELECT on_date AS a,note AS b,coalesce(progress,'-') AS c,by_employee AS d "
                      "FROM perf_checkins "
                      "ORDER BY on_date"),
            "2024-02-29 Stock counted - 0; 2024-03-01 Stock counted 100 0");
}

TEST(PerfGoalRatings, EachGoalIsRatedOnceFromOneToFiveInStoredOrder) {
  const std::vector<StoredGoal> goals{{.id = "g1", .title = "Sales", .detail = "", .weight = 60},
                                      {.id = "g2", .title = "Stock", .detail = "", .weight = 40}};
  const auto rated = [](std::string id, std::uint8_t rating) {
    return PerfGoalRating{.goal_id = std::move(id), .rating = rating, .comment = " Fine "};
  };
  struct Case {
    std::vector<StoredGoal> goals;
    std::vector<PerfGoalRating> ratings;
    std::string expected;
  };
  // The cases pin which message wins. Goals are taken in stored order: two ratings for g2 still
  // report the missing g1, while two for g1 report the duplicate before the missing g2. A rating
  // for an unknown goal is reported once the real goals are all rated.
  for (const Case& c : {
           Case{{}, {rated("g1", 3)}, "Set the goals first"},
           Case{goals, {}, "Rate the goal \"Sales\""},
           Case{goals, {rated("g2", 3), rated("g2", 4)}, "Rate the goal \"Sales\""},
           Case{goals, {rated("g1", 3), rated("g1", 4)}, "Rate each goal once"},
           Case{goals, {rated("g1", 0), rated("g2", 3)}, "Ratings go from 1 to 5"},
           Case{goals, {rated("g1", 6), rated("g2", 3)}, "Ratings go from 1 to 5"},
           Case{goals,
                {rated("g1", 3), rated("g2", 3), rated("g9", 3)},
                "Rate only this review's goals"},
       }) {
    const auto checked = check_goal_ratings(c.goals, c.ratings);
    EXPECT_EQ(checked ? "checked" : checked.error().message, c.expected) << c.ratings.size();
  }
  // The ratings go in as g2, g1 and come back as g1, g2, so the result lines up with the goals
  // whatever order the caller used.
  const auto kept = check_goal_ratings(goals, {{rated("g2", 5), rated("g1", 1)}});
  ASSERT_TRUE(kept);
  EXPECT_EQ(*kept, (std::vector<StoredRating>{{.goal_id = "g1", .rating = 1, .comment = "Fine"},
                                              {.goal_id = "g2", .rating = 5, .comment = "Fine"}}));
}

// A draft opens once, closes only once open, and a closed cycle takes no more
// writes; saving again keeps the status.
TEST_F(Performance, ACycleMovesFromDraftToOpenToClosed) {
  const Json close = Json{{"id", "c-1"}, {"note", ""}};
  EXPECT_EQ(refusal("closePerfCycle", {close}),
            "INVALID_INPUT: Open the review cycle before closing it");
  EXPECT_EQ(ok("openPerfCycle", {Json("c-1")})["status"], "open");
  // Opening an open cycle succeeds without doing anything more, which the single audit row checked
  // below confirms.
  EXPECT_EQ(ok("openPerfCycle", {Json("c-1")})["status"], "open");
  // Passing the id edits the cycle in place and keeps its reviews. A period that starts and ends
  // on the same day is accepted.
  const Json renamed = ok("savePerfCycle", {Json{{"id", "c-1"},
                                                 {"name", " 2025 H1 (shops) "},
                                                 {"periodStart", "2024-01-01"},
                                                 {"periodEnd", "2024-01-01"}}});
  EXPECT_EQ(renamed["name"], "2025 H1 (shops)");
  EXPECT_EQ(renamed["status"], "open");
  EXPECT_EQ(renamed["progress"]["reviews"], 2);
  EXPECT_EQ(rows_text("SELECT count(*) FROM audit_log WHERE action='hr.perf.cycle.opened'"), "1");
  EXPECT_EQ(ok("closePerfCycle", {close})["status"], "closed");
  const std::string closed = "INVALID_INPUT: This review cycle is closed";
  EXPECT_EQ(refusal("addPerfReviews", {Json{{"cycleId", "c-1"}}}), closed);
  EXPECT_EQ(refusal("savePerfGoals",
                    {Json{{"reviewId", kReview}, {"goals", Json::array({goal("A", 100)})}}}),
            closed);
  EXPECT_EQ(refusal("addPerfCheckIn",
                    {Json{{"reviewId", kReview}, {"onDate", "2024-03-01"}, {"note", "Hi"}}}),
            closed);
  as_employee("m-1");
  // Closing stops writes, not reading: the employee still sees the goals, and signing is refused
  // as closed rather than as not found.
  EXPECT_EQ(ok("myGoals", {}).size(), 1U);
  EXPECT_EQ(refusal("signMyReview", {Json{{"reviewId", kReview}}}), closed);
}

TEST_F(Performance, ACycleIsNamedAndItsDatesFollowItsStart) {
  const Json base =
      Json{{"name", "Q1"}, {"periodStart", "2024-01-01"}, {"periodEnd", "2024-03-31"}};
  // Changes one field of a valid cycle at a time, so each message can only come from that field.
  const auto with = [&](std::string_view key, Json value) {
    Json input = base;
    input[std::string(key)] = std::move(value);
    return refusal("savePerfCycle", {input});
  };
  EXPECT_EQ(with("name", std::string(121, 'n')),
            "INVALID_INPUT: This text is too long. Shorten it and try again.");
  EXPECT_EQ(with("name", "   "), "INVALID_INPUT: Name the review cycle");
  EXPECT_EQ(with("periodEnd", "2023-12-31"), "INVALID_INPUT: The period ends after it starts");
  EXPECT_EQ(with("selfReviewDue", "2023-12-31"),
            "INVALID_INPUT: Due dates fall after the period starts");
  // An unknown id is refused rather than used to create a cycle under it.
  EXPECT_EQ(with("id", "no-such"), "NOT_FOUND: Review cycle not found");
  EXPECT_EQ(with("periodEnd", "2024-01-01"), "answered");
}

// A member linked to the reviewed employee may add check-ins through HR's
// methods but not write or sign their own review as its reviewer.
TEST_F(Performance, NoOneReviewsTheirOwnPerformance) {
  core::Actor actor = member_actor({"hr.view", "hr.edit"});
  // The id matches the user_id SetUp gave e-1, which makes this HR member the reviewed employee.
  actor.id = "m-1";
  ctx->session_actor = actor;
  EXPECT_EQ(refusal("savePerfGoals",
                    {Json{{"reviewId", kReview}, {"goals", Json::array({goal("A", 100)})}}}),
            "INVALID_INPUT: Someone else reviews your own performance");
  EXPECT_EQ(refusal("addPerfCheckIn",
                    {Json{{"reviewId", kReview}, {"onDate", "2024-03-01"}, {"note", "Hi"}}}),
            "answered");
  // The same member and call succeed for e-2, so the refusal above comes from the link to e-1 and
  // not from missing permissions.
  EXPECT_EQ(refusal("savePerfGoals",
                    {Json{{"reviewId", "c-1:e-2"}, {"goals", Json::array({goal("A", 100)})}}}),
            "answered");
}

TEST(PerfReviewFileName, KeepsAsciiLettersAndDigitsAndTrimsTheDashes) {
  struct Case {
    std::string employee;
    std::string cycle;
    std::string stem;
  };
  // Inner dashes are not merged, so two spaces give two dashes. The accented letters are UTF-8
  // bytes outside ASCII, leaving only the cycle name once the dashes are trimmed. The "review-"
  // prefix is not trimmed, even when both names are empty.
  for (const Case& c : {
           Case{"Alex Worker", "2025 H1", "review-alex-worker-2025-h1"},
           Case{"Alex  Worker", "Q1", "review-alex--worker-q1"},
           Case{"\xC3\xA9\xC3\xA9", "Q1", "review-q1"},
           Case{"", "", "review-"},
       }) {
    PerfReview review;
    review.employee_name = c.employee;
    review.cycle_name = c.cycle;
    EXPECT_EQ(perf_review_file_name(review), c.stem) << c.employee;
  }
}

}  // namespace
}  // namespace tavoro::db
