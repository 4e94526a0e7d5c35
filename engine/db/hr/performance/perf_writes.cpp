// The steps that change cycles and reviews, and the guards run before them.
// Each side writes only its own columns, so the employee's device and a
// manager's device merge; the one crossing is a new manager review clearing
// the employee's signature, since they signed something that has changed.
#include <nlohmann/json.hpp>

#include "core/enum_words.hpp"
#include "core/result.hpp"
#include "db/approvals/branch_scope.hpp"
#include "db/base/audit.hpp"
#include "db/base/text_rules.hpp"
#include "db/base/write_transaction.hpp"
#include "db/books/company/books_today.hpp"
#include "db/books/company/module_switches.hpp"
#include "db/hr/leave_requests/leave_requests.hpp"
#include "db/hr/performance/perf_internals.hpp"
#include "db/hr_links/date_room.hpp"

namespace tavoro::db {
namespace {

const AuditAction kAuditHrPerfManagerReview{"hr.perf.manager_review", FieldClass::General};
const AuditAction kAuditHrPerfSelfReview{"hr.perf.self_review", FieldClass::General};
const AuditAction kAuditHrPerfCycleSaved{"hr.perf.cycle.saved", kAuditOpen};
const AuditAction kAuditHrPerfReviewsAdded{"hr.perf.reviews.added", FieldClass::General};
const AuditAction kAuditHrPerfGoalsSaved{"hr.perf.goals.saved", FieldClass::General};
const AuditAction kAuditHrPerfCheckin{"hr.perf.checkin", FieldClass::General};
const AuditAction kAuditHrPerfSigned{"hr.perf.signed", FieldClass::General};

// Shared by the comment on a goal rating and the note of a check-in, so raising it loosens both.
constexpr std::size_t kPerfNoteMaxBytes = 2000;

std::string_view cycle_word(PerfCycleStatus status) {
  return core::enum_word(kPerfCycleStatusWords, status);
}

// Both sides store this same shape, the employee's in self_json and the manager's in manager_json.
// The manager's overall rating isn't part of it and goes to a column of its own, manager_rating.
core::Result<std::string> stored_review_text(const StoredReview& review) {
  core::Json goals = core::Json::array();
  for (const StoredRating& rating : review.goals) {
    goals.push_back(core::Json{
        {"goalId", rating.goal_id}, {"rating", rating.rating}, {"comment", rating.comment}});
  }
  return compact_json_text(core::Json{{"goals", std::move(goals)}, {"comment", review.comment}});
}

core::Status audit_review(BooksContext& books, const AuditAction& action, std::string_view id) {
  return write_audit_log(books, action, core::Json{{"reviewId", id}});
}

}  // namespace

// Hands back the loaded row so callers can go on checking its columns without a second read. A
// draft cycle passes, so goals can be set before the cycle opens; submit_manager_review_body,
// which needs an open one, checks that itself.
core::Result<RowMap> require_review_not_closed(BooksContext& books, std::string_view id) {
  RowMap row = TAVORO_TRY(load_perf_review_row(books, id));
  const PerfCycleStatus status = TAVORO_TRY(perf_row_cycle_status(row));
  if (status == PerfCycleStatus::Closed) {
    return std::unexpected(core::invalid_input("This review cycle is closed"));
  }
  return row;
}

// Refuses when the row's user_id is the current actor. With no session actor, or no user_id on the
// row, there are no two users to compare and the check passes. Goals, the manager review and the
// manager's signature go through it.
core::Status forbid_own_review(BooksContext& books, const RowMap& row) {
  if (!books.session_actor) return {};
  const std::optional<std::string> user = TAVORO_TRY(row_text(row, "user_id"));
  if (user && *user == current_actor(books).id) {
    return std::unexpected(core::invalid_input("Someone else reviews your own performance"));
  }
  return {};
}

// Works out who is asking from the session and accepts the row only if it belongs to that
// employee, so knowing an id is not enough. for_write adds the closed check: a closed review can
// still be printed but takes no further changes.
core::Result<RowMap> load_my_review_row(BooksContext& books, std::string_view id, bool for_write) {
  const HrEmployee employee = TAVORO_TRY(self_service_employee(books));
  const bool module_on = TAVORO_TRY(module_enabled(books, "performance"));
  if (!module_on) {
    return std::unexpected(core::module_off("Performance"));
  }
  RowMap row = TAVORO_TRY(load_perf_review_row(books, id));
  const PerfCycleStatus cycle = TAVORO_TRY(perf_row_cycle_status(row));
  const std::string_view owner = TAVORO_TRY(row_str(row, "employee_id"));
  // Someone else's review and one in a draft cycle get the same answer, which gives away nothing
  // about the row. It comes before the closed check, or another person's closed review would
  // answer that its cycle is closed.
  if (owner != employee.id || cycle == PerfCycleStatus::Draft) {
    return std::unexpected(core::not_found("Review not found"));
  }
  if (for_write && cycle == PerfCycleStatus::Closed) {
    return std::unexpected(core::invalid_input("This review cycle is closed"));
  }
  return row;
}

// Walks the goals rather than the ratings, so the result is in goal order whatever order the
// caller sent. The kept entries are copies and don't depend on either span after the return.
core::Result<std::vector<StoredRating>> check_goal_ratings(
    std::span<const StoredGoal> goals, std::span<const PerfGoalRating> ratings) {
  // Without this, no goals and no ratings would pass both the loop and the size check, and a
  // review with nothing rated would be stored.
  if (goals.empty()) return std::unexpected(core::invalid_input("Set the goals first"));
  std::vector<StoredRating> kept;
  for (const StoredGoal& goal : goals) {
    const auto same_goal = [&](const PerfGoalRating& r) { return r.goal_id == goal.id; };
    const auto first = std::ranges::find_if(ratings, same_goal);
    if (first == ratings.end()) {
      return std::unexpected(core::invalid_input("Rate the goal \"" + goal.title + "\""));
    }
    if (std::find_if(std::next(first), ratings.end(), same_goal) != ratings.end()) {
      return std::unexpected(core::invalid_input("Rate each goal once"));
    }
    if (first->rating < 1 || first->rating > 5) {
      return std::unexpected(core::invalid_input("Ratings go from 1 to 5"));
    }
    TAVORO_TRY(check_text_limit(first->comment, kPerfNoteMaxBytes));
    kept.push_back(StoredRating{
        .goal_id = goal.id, .rating = first->rating, .comment = perf_trimmed(first->comment)});
  }
  // By now each goal has exactly one rating, so a different size means ratings for ids that aren't
  // goals here. With goals g1 and g2 and ratings g1, g2 and g9, the loop keeps two and 3 against 2
  // is refused.
  if (ratings.size() != goals.size()) {
    return std::unexpected(core::invalid_input("Rate only this review's goals"));
  }
  return kept;
}

// Inserts a cycle, or updates the one with this id. An update leaves status, created_by and
// created_at alone, so editing an open cycle doesn't send it back to draft. cycle.status is not
// read here. The caller opens the transaction that holds this write and its audit entry.
core::Result<PerfCycle> save_perf_cycle(BooksContext& books, const PerfCycle& cycle,
                                        std::string_view actor_id, std::string_view now) {
  // A missing due date binds an empty SqlValue. On an update that replaces the stored date, so
  // leaving the field out clears it.
  const auto date = [](const std::optional<std::string>& text) {
    return text ? SqlValue(*text) : SqlValue();
  };
  TAVORO_TRY(sql_execute(
      books.connection,
      "INSERT INTO perf_cycles(id,name,period_start,period_end,self_review_due,"
      "manager_review_due,status,created_by,created_at,updated_at) "
      "VALUES(?,?,?,?,?,?,'draft',?,?,?) ON CONFLICT(id) DO UPDATE SET name=excluded.name,"
      "period_start=excluded.period_start,period_end=excluded.period_end,"
      "self_review_due=excluded.self_review_due,manager_review_due=excluded.manager_review_due,"
      "updated_at=excluded.updated_at",
      {SqlValue(cycle.id), SqlValue(perf_trimmed(cycle.name)), SqlValue(cycle.period_start),
       SqlValue(cycle.period_end), date(cycle.self_review_due), date(cycle.manager_review_due),
       SqlValue(std::string(actor_id)), SqlValue(std::string(now)), SqlValue(std::string(now))}));
  TAVORO_TRY(write_audit_log(books, kAuditHrPerfCycleSaved, core::Json{{"cycleId", cycle.id}}));
  return load_perf_cycle(books, cycle.id);
}

// Moves a cycle from one status to the next, under the audit action the caller picks. The WHERE
// clause also asks for the from status, so a close, which passes Open, can't touch a draft. Both
// callers read the status first inside the transaction from checked_in_write.
core::Status set_perf_cycle_status(BooksContext& books, std::string_view id, PerfCycleStatus from,
                                   PerfCycleStatus to, const AuditAction& action) {
  const std::string now = TAVORO_TRY(clock_now_text(books));
  return write_transaction(books, [&](BooksContext& inner) -> core::Status {
    TAVORO_TRY(sql_execute(inner.connection,
                           "UPDATE perf_cycles SET status=?,updated_at=? WHERE id=? AND status=?",
                           {SqlValue(std::string(cycle_word(to))), SqlValue(now),
                            SqlValue(std::string(id)), SqlValue(std::string(cycle_word(from)))}));
    return write_audit_log(inner, action, core::Json{{"cycleId", id}});
  });
}

// The id is built from cycle and employee: c1 and e7 give c1:e7. The same person added twice, in
// one list or on two devices, lands on the same id, and DO NOTHING keeps the existing row with its
// goals. The reply covers the whole cycle, and the audit count is the number of ids passed in.
core::Result<std::vector<PerfReview>> add_perf_reviews(BooksContext& books,
                                                       std::string_view cycle_id,
                                                       std::span<const std::string> employee_ids,
                                                       std::string_view now) {
  for (const std::string& employee_id : employee_ids) {
    TAVORO_TRY(sql_execute(
        books.connection,
        "INSERT INTO perf_reviews(id,cycle_id,employee_id,created_at,updated_at) "
        "VALUES(?,?,?,?,?) ON CONFLICT(id) DO NOTHING",
        {SqlValue(std::string(cycle_id) + ":" + employee_id), SqlValue(std::string(cycle_id)),
         SqlValue(employee_id), SqlValue(std::string(now)), SqlValue(std::string(now))}));
  }
  TAVORO_TRY(write_audit_log(books, kAuditHrPerfReviewsAdded,
                             core::Json{{"cycleId", cycle_id}, {"count", employee_ids.size()}}));
  return find_perf_reviews(books, std::string(cycle_id), std::nullopt);
}

// Replaces the whole list and merges nothing. Whether goals may still change is decided earlier,
// in save_perf_goals_body.
core::Result<PerfReview> save_perf_goals(BooksContext& books, std::string_view review_id,
                                         std::span<const StoredGoal> goals, std::string_view now) {
  core::Json list = core::Json::array();
  for (const StoredGoal& goal : goals) {
    list.push_back(core::Json{
        {"id", goal.id}, {"title", goal.title}, {"detail", goal.detail}, {"weight", goal.weight}});
  }
  const std::string text = TAVORO_TRY(compact_json_text(list));
  TAVORO_TRY(
      sql_execute(books.connection, "UPDATE perf_reviews SET goals_json=?,updated_at=? WHERE id=?",
                  {SqlValue(text), SqlValue(std::string(now)), SqlValue(std::string(review_id))}));
  TAVORO_TRY(write_audit_log(books, kAuditHrPerfGoalsSaved,
                             core::Json{{"reviewId", review_id}, {"goals", goals.size()}}));
  return get_perf_review(books, review_id);
}

// Inserts a row of its own and leaves the review row alone, so check-ins from two devices sit side
// by side. by_employee comes from the calling binding, not from the input, so a caller can't write
// as the other side.
core::Status add_perf_checkin(BooksContext& books, const PerfCheckInInput& input,
                              bool by_employee) {
  TAVORO_TRY(check_required_text(input.note, kPerfNoteMaxBytes, "Write what was discussed"));
  // 0 is a real value and is stored as 0, while a missing progress binds an empty SqlValue. 100
  // passes and 101 is refused.
  if (input.progress && *input.progress > 100) {
    return std::unexpected(core::invalid_input("Progress goes from 0 to 100 percent"));
  }
  TAVORO_TRY(check_hr_date_room(input.on_date));
  const std::string today = TAVORO_TRY(books_today(books));
  // A text comparison, which follows the calendar when both dates are written year first with
  // padded months and days: 2025-03-09 sorts before 2025-03-10.
  if (input.on_date > today) {
    return std::unexpected(core::invalid_input("A check-in is dated today or earlier"));
  }
  const core::Actor actor = current_actor(books);
  return write_transaction(books, [&](BooksContext& inner) -> core::Status {
    const std::string id = TAVORO_TRY(new_id(inner));
    const std::string now = TAVORO_TRY(clock_now_text(inner));
    TAVORO_TRY(sql_execute(
        inner.connection,
        "INSERT INTO perf_checkins(id,review_id,on_date,note,progress,by_employee,actor_id,"
        "actor_name,created_at) VALUES(?,?,?,?,?,?,?,?,?)",
        {SqlValue(id), SqlValue(input.review_id), SqlValue(input.on_date),
         SqlValue(perf_trimmed(input.note)),
         input.progress ? SqlValue(static_cast<std::int64_t>(*input.progress)) : SqlValue(),
         SqlValue(static_cast<std::int64_t>(by_employee ? 1 : 0)), SqlValue(actor.id),
         SqlValue(actor.name), SqlValue(now)}));
    return write_audit_log(inner, kAuditHrPerfCheckin,
                           core::Json{{"reviewId", input.review_id}, {"byEmployee", by_employee}});
  });
}

// One statement writes the manager's columns and empties the employee's signature, so no reader
// sees the new text under the old signature. manager_signed_at needs no clearing, because
// submit_manager_review_body refuses once it is set.
core::Result<PerfReview> save_manager_review(BooksContext& books, std::string_view review_id,
                                             const StoredReview& review, std::uint8_t rating,
                                             std::string_view now) {
  const std::string text = TAVORO_TRY(stored_review_text(review));
  const core::Actor actor = current_actor(books);
  TAVORO_TRY(sql_execute(
      books.connection,
      "UPDATE perf_reviews SET manager_json=?,manager_rating=?,manager_by=?,manager_name=?,"
      "manager_submitted_at=?,employee_signed_at=NULL,employee_sign_comment=NULL,updated_at=? "
      "WHERE id=?",
      {SqlValue(text), SqlValue(static_cast<std::int64_t>(rating)), SqlValue(actor.id),
       SqlValue(actor.name), SqlValue(std::string(now)), SqlValue(std::string(now)),
       SqlValue(std::string(review_id))}));
  TAVORO_TRY(audit_review(books, kAuditHrPerfManagerReview, review_id));
  return get_perf_review(books, review_id);
}

// Would overwrite an earlier signature if called again. The first one stands because
// sign_perf_review_body returns before this call when manager_signed_at is set.
core::Result<PerfReview> sign_review_as_manager(BooksContext& books, std::string_view review_id,
                                                std::string_view signer, std::string_view now) {
  TAVORO_TRY(sql_execute(
      books.connection,
      "UPDATE perf_reviews SET manager_signed_at=?,manager_signed_by=?,updated_at=? WHERE id=?",
      {SqlValue(std::string(now)), SqlValue(std::string(signer)), SqlValue(std::string(now)),
       SqlValue(std::string(review_id))}));
  TAVORO_TRY(write_audit_log(books, kAuditHrPerfSigned,
                             core::Json{{"reviewId", review_id}, {"side", "manager"}}));
  return get_perf_review(books, review_id);
}

// Overwrites whatever self_json holds; the rule that a self-review goes in once is kept by
// my_self_review_body.
core::Status save_self_review(BooksContext& books, std::string_view review_id,
                              const StoredReview& review, std::string_view now) {
  const std::string text = TAVORO_TRY(stored_review_text(review));
  TAVORO_TRY(
      sql_execute(books.connection,
                  "UPDATE perf_reviews SET self_json=?,self_submitted_at=?,updated_at=? WHERE id=?",
                  {SqlValue(text), SqlValue(std::string(now)), SqlValue(std::string(now)),
                   SqlValue(std::string(review_id))}));
  return audit_review(books, kAuditHrPerfSelfReview, review_id);
}

// Fills the two columns that save_manager_review empties, so after a rewritten manager review the
// employee can sign again.
core::Status sign_review_as_employee(BooksContext& books, std::string_view review_id,
                                     std::string_view comment, std::string_view now) {
  TAVORO_TRY(sql_execute(books.connection,
                         "UPDATE perf_reviews SET employee_signed_at=?,employee_sign_comment=?,"
                         "updated_at=? WHERE id=?",
                         {SqlValue(std::string(now)), SqlValue(perf_trimmed(comment)),
                          SqlValue(std::string(now)), SqlValue(std::string(review_id))}));
  return write_audit_log(books, kAuditHrPerfSigned,
                         core::Json{{"reviewId", review_id}, {"side", "employee"}});
}

}  // namespace tavoro::db
