// Cycles and reviews read back from their rows, and written out as replies.
#include <nlohmann/json.hpp>

#include "core/enum_words.hpp"
#include "core/result.hpp"
#include "db/base/text_util.hpp"
#include "db/hr/performance/perf_internals.hpp"
#include "db/hr/performance/perf_reviews.hpp"
#include "db/payroll/payroll_text.hpp"

namespace tavoro::db {
namespace {

// A missing or NULL column gives an empty optional, not an error. A number outside 0 to 255 is
// refused before the cast, which would otherwise wrap it: 256 would read as 0.
core::Result<std::optional<std::uint8_t>> row_optional_byte(const RowMap& row,
                                                            std::string_view column) {
  if (!perf_column_set(row, column)) return std::nullopt;
  const std::int64_t value = TAVORO_TRY(row_int(row, column));
  if (value < 0 || value > 255) return std::unexpected(core::storage_error());
  return static_cast<std::uint8_t>(value);
}

// Reading is all or nothing: one malformed goal fails the whole list, so callers never work with
// part of the goals. An empty array is valid and means that no goals are set. A weight must be a
// non-negative whole number, so -5 or 2.5 is a storage error.
core::Result<std::vector<StoredGoal>> parse_stored_goals(std::string_view text) {
  const core::Json parsed = core::parse_json(text);
  if (!parsed.is_array()) return std::unexpected(core::storage_error());
  std::vector<StoredGoal> goals;
  goals.reserve(parsed.size());
  for (const core::Json& item : parsed) {
    // Each contains test must stay ahead of its lookup, because operator[] on a const JSON object
    // is undefined for a missing key. The weight is compared as 64 bits before it is narrowed;
    // 4294967296 would otherwise be stored as 0.
    if (!item.is_object() || !item.contains("id") || !item["id"].is_string() ||
        !item.contains("title") || !item["title"].is_string() || !item.contains("detail") ||
        !item["detail"].is_string() || !item.contains("weight") ||
        !item["weight"].is_number_unsigned() || item["weight"].get<std::uint64_t>() > UINT32_MAX) {
      return std::unexpected(core::storage_error());
    }
    goals.push_back(StoredGoal{.id = item["id"].get<std::string>(),
                               .title = item["title"].get<std::string>(),
                               .detail = item["detail"].get<std::string>(),
                               .weight = item["weight"].get<std::uint32_t>()});
  }
  return goals;
}

// NULL means that this side has written nothing and gives an empty optional. Text that is there
// must be an object with a goals array and a comment string, and one bad rating fails the whole
// document. The goal ids are not compared with the review's goals here; load_perf_review does the
// matching.
core::Result<std::optional<StoredReview>> row_stored_review(const RowMap& row,
                                                            std::string_view column) {
  const std::optional<std::string> text = TAVORO_TRY(row_text(row, column));
  if (!text) return std::nullopt;
  const core::Json parsed = core::parse_json(*text);
  if (!parsed.is_object() || !parsed.contains("goals") || !parsed["goals"].is_array() ||
      !parsed.contains("comment") || !parsed["comment"].is_string()) {
    return std::unexpected(core::storage_error());
  }
  StoredReview review{.goals = {}, .comment = parsed["comment"].get<std::string>()};
  for (const core::Json& item : parsed["goals"]) {
    if (!item.is_object() || !item.contains("goalId") || !item["goalId"].is_string() ||
        !item.contains("rating") || !item["rating"].is_number_unsigned() ||
        item["rating"].get<std::uint64_t>() > 255 || !item.contains("comment") ||
        !item["comment"].is_string()) {
      return std::unexpected(core::storage_error());
    }
    review.goals.push_back(StoredRating{.goal_id = item["goalId"].get<std::string>(),
                                        .rating = item["rating"].get<std::uint8_t>(),
                                        .comment = item["comment"].get<std::string>()});
  }
  return review;
}

// Returns null both when there is no review and when the review has no rating for this goal. The
// first match wins if an id occurs twice. The pointer leads into the given review, so it is valid
// only while that optional lives unchanged.
const StoredRating* rating_of(const std::optional<StoredReview>& review, std::string_view goal) {
  if (!review) return nullptr;
  for (const StoredRating& rating : review->goals) {
    if (rating.goal_id == goal) return &rating;
  }
  return nullptr;
}

core::Result<PerfCheckIn> read_checkin_row(const RowMap& row) {
  PerfCheckIn check_in;
  check_in.id = TAVORO_TRY(row_string(row, "id"));
  check_in.on_date = TAVORO_TRY(row_date(row, "on_date"));
  check_in.note = TAVORO_TRY(row_string(row, "note"));
  check_in.progress = TAVORO_TRY(row_optional_byte(row, "progress"));
  const std::int64_t by_employee = TAVORO_TRY(row_int(row, "by_employee"));
  check_in.by_employee = by_employee != 0;
  check_in.actor_name = TAVORO_TRY(row_string(row, "actor_name"));
  check_in.created_at = TAVORO_TRY(row_string(row, "created_at"));
  return check_in;
}

// An absent value becomes JSON null and not 0, so a reader can tell an unset rating or progress
// from a real zero.
core::Json optional_byte_json(std::optional<std::uint8_t> value) {
  return value ? core::Json(*value) : core::Json(nullptr);
}

// Puts the stored goal and both sides' answers into one flat object. The keys are written even
// when a side has not rated, with null as the value.
core::Json serialize_goal(const PerfGoal& goal) {
  core::Json out = core::Json::object();
  out["detail"] = goal.goal.detail;
  out["id"] = goal.goal.id;
  out["managerComment"] = optional_text_json(goal.manager_comment);
  out["managerRating"] = optional_byte_json(goal.manager_rating);
  out["selfComment"] = optional_text_json(goal.self_comment);
  out["selfRating"] = optional_byte_json(goal.self_rating);
  out["title"] = goal.goal.title;
  out["weight"] = goal.goal.weight;
  return out;
}

core::Json serialize_checkin(const PerfCheckIn& check_in) {
  core::Json out = core::Json::object();
  out["actorName"] = check_in.actor_name;
  out["byEmployee"] = check_in.by_employee;
  out["createdAt"] = check_in.created_at;
  out["id"] = check_in.id;
  out["note"] = check_in.note;
  out["onDate"] = check_in.on_date;
  out["progress"] = optional_byte_json(check_in.progress);
  return out;
}

}  // namespace

// A column that the query did not select counts as unset, exactly like NULL. A misspelled name or
// a forgotten column therefore gives false and no error.
bool perf_column_set(const RowMap& row, std::string_view column) {
  const auto found = row.find(column);
  return found != row.end() && !std::holds_alternative<std::monostate>(found->second);
}

std::string perf_trimmed(std::string_view text) {
  return std::string(trim_white_space(text));
}

// Reads the alias that load_perf_review_row gives to the cycle's status. A plain perf_cycles row
// carries the word under "status" instead, which is what perf_cycle_progress reads.
core::Result<PerfCycleStatus> perf_row_cycle_status(const RowMap& row) {
  return row_word<PerfCycleStatus>(row, "cycle_status", kPerfCycleStatusWords);
}

// The latest stage is tested first and the first match wins. Two signatures give Completed without
// a look at the submissions, while a single signature changes nothing: both reviews in and only
// the employee signed is still SignOff. With one review in, the goals decide, so three goals give
// InReview and none give Goals.
PerfReviewStatus derive_review_status(bool employee_signed, bool manager_signed,
                                      bool self_submitted, bool manager_submitted,
                                      std::size_t goals) {
  if (employee_signed && manager_signed) return PerfReviewStatus::Completed;
  if (self_submitted && manager_submitted) return PerfReviewStatus::SignOff;
  return goals > 0 ? PerfReviewStatus::InReview : PerfReviewStatus::Goals;
}

core::Result<std::vector<StoredGoal>> row_stored_goals(const RowMap& row) {
  const std::string_view text = TAVORO_TRY(row_str(row, "goals_json"));
  return parse_stored_goals(text);
}

// Takes a row of perf_cycles itself, not the joined review row. The counts are worked out from the
// review rows on each call, so no stored total can fall out of step with them.
core::Result<PerfCycle> perf_cycle_progress(BooksContext& books, const RowMap& row) {
  PerfCycle cycle;
  // Read before the other fields because the query below binds it.
  cycle.id = TAVORO_TRY(row_string(row, "id"));
  TAVORO_TRY(query_each_row(
      books.connection,
      "SELECT goals_json,self_submitted_at,manager_submitted_at,employee_signed_at,"
      "manager_signed_at FROM perf_reviews WHERE cycle_id=?",
      {SqlValue(cycle.id)}, [&](RowMap&& review) -> core::Result<RowFlow> {
        // The goals are parsed only to count them, yet a goals_json that does not read still ends
        // the callback with an error rather than being counted as no goals.
        const std::vector<StoredGoal> goals = TAVORO_TRY(row_stored_goals(review));
        const bool self_done = perf_column_set(review, "self_submitted_at");
        const bool manager_done = perf_column_set(review, "manager_submitted_at");
        PerfProgress& progress = cycle.progress;
        // The counters overlap and do not add up to the number of reviews. A review with goals,
        // both submissions and both signatures raises all five by one; one with goals and only a
        // self review raises reviews, goals_set and self_done.
        ++progress.reviews;
        if (!goals.empty()) ++progress.goals_set;
        if (self_done) ++progress.self_done;
        if (manager_done) ++progress.manager_done;
        // Goes through derive_review_status so that this count agrees with the status shown on the
        // review itself.
        if (derive_review_status(perf_column_set(review, "employee_signed_at"),
                                 perf_column_set(review, "manager_signed_at"), self_done,
                                 manager_done, goals.size()) == PerfReviewStatus::Completed) {
          ++progress.completed;
        }
        return RowFlow::Continue;
      }));
  cycle.name = TAVORO_TRY(row_string(row, "name"));
  cycle.period_start = TAVORO_TRY(row_date(row, "period_start"));
  cycle.period_end = TAVORO_TRY(row_date(row, "period_end"));
  cycle.self_review_due = TAVORO_TRY(row_optional_date(row, "self_review_due"));
  cycle.manager_review_due = TAVORO_TRY(row_optional_date(row, "manager_review_due"));
  cycle.status = TAVORO_TRY(row_word<PerfCycleStatus>(row, "status", kPerfCycleStatusWords));
  return cycle;
}

core::Result<std::vector<PerfCycle>> list_perf_cycles(BooksContext& books) {
  // The creation time and then the id break ties between cycles that start on the same day, which
  // keeps the order stable between calls. Each row then costs one more query for its review
  // counts.
  const std::vector<RowMap> rows = TAVORO_TRY(query_all_rows(
      books.connection, "SELECT * FROM perf_cycles ORDER BY period_start DESC,created_at DESC,id",
      {}));
  std::vector<PerfCycle> cycles;
  cycles.reserve(rows.size());
  for (const RowMap& row : rows) {
    PerfCycle cycle = TAVORO_TRY(perf_cycle_progress(books, row));
    cycles.push_back(std::move(cycle));
  }
  return cycles;
}

core::Result<PerfCycle> load_perf_cycle(BooksContext& books, std::string_view id) {
  const std::optional<RowMap> row = TAVORO_TRY(query_first_row(
      books.connection, "SELECT * FROM perf_cycles WHERE id=?", {SqlValue(std::string(id))}));
  if (!row) return std::unexpected(core::not_found("Review cycle not found"));
  return perf_cycle_progress(books, *row);
}

// Both joins are inner, so a review whose cycle or employee row is absent is reported as not found
// too. The aliases matter: load_perf_review and perf_row_cycle_status look up cycle_name,
// cycle_status and employee_name by those names.
core::Result<RowMap> load_perf_review_row(BooksContext& books, std::string_view id) {
  const std::optional<RowMap> row = TAVORO_TRY(query_first_row(
      books.connection,
      "SELECT r.*,c.name AS cycle_name,c.status AS cycle_status,c.period_start,c.period_end,"
      "json_extract(e.data_json,'$.name') AS employee_name,e.user_id FROM perf_reviews r "
      "JOIN perf_cycles c ON c.id=r.cycle_id JOIN employees e ON e.id=r.employee_id WHERE r.id=?",
      {SqlValue(std::string(id))}));
  if (!row) return std::unexpected(core::not_found("Review not found"));
  return *row;
}

// Expects the row from load_perf_review_row. The stored goals lead: each is matched by id with the
// self and the manager rating, and a rating for an id that is no longer among the goals is
// ignored. The view governs only the manager's rating, comments and score; the names, timestamps
// and signatures are copied in either view.
core::Result<PerfReview> load_perf_review(BooksContext& books, const RowMap& row,
                                          bool reviewer_view) {
  PerfReview review;
  review.id = TAVORO_TRY(row_string(row, "id"));
  const std::vector<StoredGoal> goals = TAVORO_TRY(row_stored_goals(row));
  const std::optional<StoredReview> self = TAVORO_TRY(row_stored_review(row, "self_json"));
  const bool manager_submitted = perf_column_set(row, "manager_submitted_at");
  // A reviewer also sees a manager part that is saved but not submitted. For the employee the
  // block below is skipped, which leaves the overall rating, the comments, the goal ratings and
  // the score empty.
  const bool manager_shown = reviewer_view || manager_submitted;
  std::optional<StoredReview> manager;
  if (manager_shown) {
    manager = TAVORO_TRY(row_stored_review(row, "manager_json"));
    review.manager_rating = TAVORO_TRY(row_optional_byte(row, "manager_rating"));
    if (manager) review.manager_comment = manager->comment;
  }
  if (self) review.self_comment = self->comment;
  // Starts false for an empty goal list, so a review without goals gets no score instead of a
  // score of 0.
  bool every_goal_rated = !goals.empty();
  std::uint32_t score = 0;
  for (const StoredGoal& goal : goals) {
    PerfGoal shown{.goal = goal};
    if (const StoredRating* rating = rating_of(self, goal.id)) {
      shown.self_rating = rating->rating;
      shown.self_comment = rating->comment;
    }
    if (const StoredRating* rating = rating_of(manager, goal.id)) {
      shown.manager_rating = rating->rating;
      shown.manager_comment = rating->comment;
      // With weights as percentages that add up to 100, the sum is the weighted rating in
      // thousandths. Weights 60 and 40 rated 4 and 5 give 2400 + 2000 = 4400, which stands for
      // 4.4.
      score += goal.weight * rating->rating * 10U;
    } else {
      // One unrated goal withholds the whole score, because a partial sum would look like a poor
      // result: with only the 60 percent goal rated 4, it would be 2400, or 2.4.
      every_goal_rated = false;
    }
    review.goals.push_back(std::move(shown));
  }
  if (manager_shown && every_goal_rated) review.weighted_score_milli = score;
  // Check-ins are ordered by the day they are about, then by when they were entered, so a late
  // entry still lands at its own date.
  const std::vector<RowMap> check_ins = TAVORO_TRY(
      query_all_rows(books.connection,
                     "SELECT * FROM perf_checkins WHERE review_id=? ORDER BY on_date,created_at,id",
                     {SqlValue(review.id)}));
  for (const RowMap& check_in_row : check_ins) {
    PerfCheckIn check_in = TAVORO_TRY(read_checkin_row(check_in_row));
    review.check_ins.push_back(std::move(check_in));
  }
  review.cycle_id = TAVORO_TRY(row_string(row, "cycle_id"));
  review.cycle_name = TAVORO_TRY(row_string(row, "cycle_name"));
  review.cycle_status = TAVORO_TRY(perf_row_cycle_status(row));
  review.period_start = TAVORO_TRY(row_date(row, "period_start"));
  review.period_end = TAVORO_TRY(row_date(row, "period_end"));
  review.employee_id = TAVORO_TRY(row_string(row, "employee_id"));
  // json_extract yields NULL when the employee's data has no name. That becomes an empty name
  // here, so the review still loads.
  const std::optional<std::string> employee_name = TAVORO_TRY(row_text(row, "employee_name"));
  review.employee_name = employee_name.value_or("");
  // The status follows the submission and signature columns, not the stored documents, so a saved
  // but unsubmitted manager review does not move it.
  review.status = derive_review_status(
      perf_column_set(row, "employee_signed_at"), perf_column_set(row, "manager_signed_at"),
      perf_column_set(row, "self_submitted_at"), manager_submitted, goals.size());
  review.self_submitted_at = TAVORO_TRY(row_text(row, "self_submitted_at"));
  review.manager_name = TAVORO_TRY(row_text(row, "manager_name"));
  review.manager_submitted_at = TAVORO_TRY(row_text(row, "manager_submitted_at"));
  review.employee_signed_at = TAVORO_TRY(row_text(row, "employee_signed_at"));
  review.employee_sign_comment = TAVORO_TRY(row_text(row, "employee_sign_comment"));
  review.manager_signed_at = TAVORO_TRY(row_text(row, "manager_signed_at"));
  review.manager_signed_by = TAVORO_TRY(row_text(row, "manager_signed_by"));
  return review;
}

// Loads with the reviewer view, so the result can hold an unsubmitted manager review. For an
// employee's eyes, call load_perf_review with reviewer_view false.
core::Result<PerfReview> get_perf_review(BooksContext& books, std::string_view id) {
  const RowMap row = TAVORO_TRY(load_perf_review_row(books, id));
  return load_perf_review(books, row, true);
}

// The rows need to carry nothing but an id, since each review is read again through the join. That
// makes two queries per review, one for the row and one for its check-ins, and the first failure
// ends the whole list.
core::Result<std::vector<PerfReview>> load_reviews_of_rows(BooksContext& books,
                                                           const std::vector<RowMap>& rows,
                                                           bool reviewer_view) {
  std::vector<PerfReview> reviews;
  reviews.reserve(rows.size());
  for (const RowMap& id_row : rows) {
    const std::string id = TAVORO_TRY(row_string(id_row, "id"));
    const RowMap row = TAVORO_TRY(load_perf_review_row(books, id));
    PerfReview review = TAVORO_TRY(load_perf_review(books, row, reviewer_view));
    reviews.push_back(std::move(review));
  }
  return reviews;
}

core::Result<std::vector<PerfReview>> find_perf_reviews(
    BooksContext& books, const std::optional<std::string>& cycle_id,
    const std::optional<std::string>& employee_id) {
  // Without this test both conditions in the query would drop out and every review in the books
  // would be returned.
  if (!cycle_id && !employee_id) {
    return std::unexpected(core::invalid_input("Choose a review cycle or a person"));
  }
  // An unset filter is bound as NULL, which makes its IS NULL test true and so switches that
  // condition off. The numbered parameters let each value be bound once although the query uses it
  // twice.
  const SqlValue cycle = cycle_id ? SqlValue(*cycle_id) : SqlValue();
  const SqlValue employee = employee_id ? SqlValue(*employee_id) : SqlValue();
  const std::vector<RowMap> rows = TAVORO_TRY(query_all_rows(
      books.connection,
      "SELECT r.id FROM perf_reviews r JOIN perf_cycles c ON c.id=r.cycle_id JOIN employees e ON "
      "e.id=r.employee_id WHERE (?1 IS NULL OR r.cycle_id=?1) AND (?2 IS NULL OR "
      "r.employee_id=?2) ORDER BY c.period_start DESC,json_extract(e.data_json,'$.name') COLLATE "
      "NOCASE,r.id",
      {cycle, employee}));
  return load_reviews_of_rows(books, rows, true);
}

core::Json serialize_perf_cycle(const PerfCycle& cycle) {
  core::Json progress = core::Json::object();
  progress["completed"] = cycle.progress.completed;
  progress["goalsSet"] = cycle.progress.goals_set;
  progress["managerDone"] = cycle.progress.manager_done;
  progress["reviews"] = cycle.progress.reviews;
  progress["selfDone"] = cycle.progress.self_done;
  core::Json out = core::Json::object();
  out["id"] = cycle.id;
  out["managerReviewDue"] = optional_text_json(cycle.manager_review_due);
  out["name"] = cycle.name;
  out["periodEnd"] = cycle.period_end;
  out["periodStart"] = cycle.period_start;
  out["progress"] = std::move(progress);
  out["selfReviewDue"] = optional_text_json(cycle.self_review_due);
  out["status"] = core::enum_word(kPerfCycleStatusWords, cycle.status);
  return out;
}

// Hides nothing itself: what load_perf_review left empty becomes null. Which view a reader gets
// must therefore be settled when the review is loaded.
core::Json serialize_perf_review(const PerfReview& review) {
  core::Json goals = core::Json::array();
  for (const PerfGoal& goal : review.goals) goals.push_back(serialize_goal(goal));
  core::Json check_ins = core::Json::array();
  for (const PerfCheckIn& check_in : review.check_ins) {
    check_ins.push_back(serialize_checkin(check_in));
  }
  core::Json out = core::Json::object();
  out["checkIns"] = std::move(check_ins);
  out["cycleId"] = review.cycle_id;
  out["cycleName"] = review.cycle_name;
  out["cycleStatus"] = core::enum_word(kPerfCycleStatusWords, review.cycle_status);
  out["employeeId"] = review.employee_id;
  out["employeeName"] = review.employee_name;
  out["employeeSignComment"] = optional_text_json(review.employee_sign_comment);
  out["employeeSignedAt"] = optional_text_json(review.employee_signed_at);
  out["goals"] = std::move(goals);
  out["id"] = review.id;
  out["managerComment"] = optional_text_json(review.manager_comment);
  out["managerName"] = optional_text_json(review.manager_name);
  out["managerRating"] = optional_byte_json(review.manager_rating);
  out["managerSignedAt"] = optional_text_json(review.manager_signed_at);
  out["managerSignedBy"] = optional_text_json(review.manager_signed_by);
  out["managerSubmittedAt"] = optional_text_json(review.manager_submitted_at);
  out["periodEnd"] = review.period_end;
  out["periodStart"] = review.period_start;
  out["selfComment"] = optional_text_json(review.self_comment);
  out["selfSubmittedAt"] = optional_text_json(review.self_submitted_at);
  out["status"] = core::enum_word(kPerfReviewStatusWords, review.status);
  // Tests for presence and not for zero, so a true score of 0 is sent as 0 and only a withheld one
  // as null.
  out["weightedScoreMilli"] =
      review.weighted_score_milli ? core::Json(*review.weighted_score_milli) : core::Json(nullptr);
  return out;
}

core::Json perf_cycles_json(const std::vector<PerfCycle>& cycles) {
  // Starting from an array makes an empty list come out as [] and not as null.
  core::Json out = core::Json::array();
  for (const PerfCycle& cycle : cycles) out.push_back(serialize_perf_cycle(cycle));
  return out;
}

core::Json perf_reviews_json(const std::vector<PerfReview>& reviews) {
  core::Json out = core::Json::array();
  for (const PerfReview& review : reviews) out.push_back(serialize_perf_review(review));
  return out;
}

}  // namespace tavoro::db
