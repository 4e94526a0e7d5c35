/*
 * Maps method names to functions that take JSON arguments, check them and answer with JSON about
 * review cycles and reviews. A body typically reads argument 0 into an input struct through that
 * struct's record_fields, checks a grant or that the review is the caller's own, checks what state
 * the row is in, then calls a write step and serializes the result. The writing methods are
 * wrapped in checked_in_write, so these checks and the write share one transaction. The checks
 * impose an order: goals, then both reviews, then signatures, with nothing changed once the cycle
 * is closed.
 */
#include "db/hr/performance/performance_bindings.hpp"

#include <nlohmann/json.hpp>

#include <string>

#include "core/arg_record.hpp"
#include "core/result.hpp"
#include "db/approvals/branch_scope.hpp"
#include "db/base/arg_readers.hpp"
#include "db/base/text_rules.hpp"
#include "db/base/write_transaction.hpp"
#include "db/books/company/books_today.hpp"
#include "db/books/company/module_switches.hpp"
#include "db/hr/events/employee_state.hpp"
#include "db/hr/leave_requests/leave_requests.hpp"
#include "db/hr/performance/perf_internals.hpp"
#include "db/hr_links/date_room.hpp"
#include "db/hr_links/hr_access.hpp"
#include "db/payroll/employees/employee_lookups.hpp"

namespace tavoro::db {

namespace {

// Handed to set_perf_cycle_status, which serves both moves and can't tell by itself which one to
// log.
const AuditAction kAuditHrPerfCycleOpened{"hr.perf.cycle.opened", FieldClass::General};
const AuditAction kAuditHrPerfCycleClosed{"hr.perf.cycle.closed", FieldClass::General};

}  // namespace

// Without an id a new cycle is made; with one, that cycle is edited. There is no status field, so
// a save can't open or close a cycle.
struct PerfCycleInput {
  std::optional<std::string> id{};
  std::string name{};
  std::string period_start{};
  std::string period_end{};
  std::optional<std::string> self_review_due{};
  std::optional<std::string> manager_review_due{};
};

struct PerfReviewQuery {
  std::optional<std::string> cycle_id{};
  std::optional<std::string> employee_id{};
};

// A missing list and an empty one mean the same thing: review everyone in service today.
struct PerfReviewsInput {
  std::string cycle_id{};
  std::optional<std::vector<std::string>> employee_ids{};
};

// weight is a whole percent. Its default of 0 lies outside the 1 to 100 that checked_goals
// accepts, so a weight left at the default is refused.
struct PerfGoalInput {
  std::string title{};
  std::optional<std::string> detail{};
  std::uint32_t weight = 0;
};

struct PerfGoalsInput {
  std::string review_id{};
  std::vector<PerfGoalInput> goals{};
};

// Serves both the self-review and the manager review. The default rating of 0 fails the 1 to 5
// check in check_goal_ratings, so an unset rating can't be stored.
struct PerfRatingInput {
  std::string goal_id{};
  std::uint8_t rating = 0;
  std::optional<std::string> comment{};
};

struct PerfSelfReviewInput {
  std::string review_id{};
  std::vector<PerfRatingInput> goals{};
  std::optional<std::string> comment{};
};

// Differs from the self-review in two ways: it carries an overall rating, and its comment is
// required.
struct PerfManagerReviewInput {
  std::string review_id{};
  std::vector<PerfRatingInput> goals{};
  std::uint8_t rating = 0;
  std::string comment{};
};

struct PerfSignInput {
  std::string review_id{};
  std::optional<std::string> comment{};
};

// Ties JSON keys to members and picks a reader for each. The overload sits in the struct's own
// namespace, where argument-dependent lookup through RecordTag<PerfCycleInput> can find it. The
// keys are what callers send, so renaming a member is harmless but renaming a key is not.
constexpr auto record_fields(core::RecordTag<PerfCycleInput>) {
  using R = PerfCycleInput;
  using core::member;
  return core::list_fields(member<&R::id, core::as_text>("id"),
                           member<&R::name, core::as_text>("name"),
                           member<&R::period_start, core::as_date>("periodStart"),
                           member<&R::period_end, core::as_date>("periodEnd"),
                           member<&R::self_review_due, core::as_date>("selfReviewDue"),
                           member<&R::manager_review_due, core::as_date>("managerReviewDue"));
}

constexpr auto record_fields(core::RecordTag<PerfReviewQuery>) {
  using R = PerfReviewQuery;
  using core::member;
  return core::list_fields(member<&R::cycle_id, core::as_text>("cycleId"),
                           member<&R::employee_id, core::as_text>("employeeId"));
}

constexpr auto record_fields(core::RecordTag<PerfReviewsInput>) {
  using R = PerfReviewsInput;
  using core::member;
  return core::list_fields(member<&R::cycle_id, core::as_text>("cycleId"),
                           member<&R::employee_ids, core::as_text_list>("employeeIds"));
}

constexpr auto record_fields(core::RecordTag<PerfGoalInput>) {
  using R = PerfGoalInput;
  using core::member;
  return core::list_fields(member<&R::title, core::as_text>("title"),
                           member<&R::detail, core::as_text>("detail"),
                           member<&R::weight, core::as_int<std::uint32_t>>("weight"));
}

constexpr auto record_fields(core::RecordTag<PerfGoalsInput>) {
  using R = PerfGoalsInput;
  using core::member;
  return core::list_fields(
      member<&R::review_id, core::as_text>("reviewId"),
      member<&R::goals, &core::as_list<core::as_record<PerfGoalInput>>>("goals"));
}

constexpr auto record_fields(core::RecordTag<PerfRatingInput>) {
  using R = PerfRatingInput;
  using core::member;
  return core::list_fields(member<&R::goal_id, core::as_text>("goalId"),
                           member<&R::rating, core::as_int<std::uint8_t>>("rating"),
                           member<&R::comment, core::as_text>("comment"));
}

// Named once so that both kinds of review read their ratings in the same way.
constexpr auto kRatingList = &core::as_list<core::as_record<PerfRatingInput>>;

constexpr auto record_fields(core::RecordTag<PerfSelfReviewInput>) {
  using R = PerfSelfReviewInput;
  using core::member;
  return core::list_fields(member<&R::review_id, core::as_text>("reviewId"),
                           member<&R::goals, kRatingList>("goals"),
                           member<&R::comment, core::as_text>("comment"));
}

constexpr auto record_fields(core::RecordTag<PerfManagerReviewInput>) {
  using R = PerfManagerReviewInput;
  using core::member;
  return core::list_fields(member<&R::review_id, core::as_text>("reviewId"),
                           member<&R::goals, kRatingList>("goals"),
                           member<&R::rating, core::as_int<std::uint8_t>>("rating"),
                           member<&R::comment, core::as_text>("comment"));
}

constexpr auto record_fields(core::RecordTag<PerfSignInput>) {
  using R = PerfSignInput;
  using core::member;
  return core::list_fields(member<&R::review_id, core::as_text>("reviewId"),
                           member<&R::comment, core::as_text>("comment"));
}

// There is no key for which side wrote the check-in. add_perf_check_in_body and
// add_my_check_in_body pass that themselves, as false and true.
constexpr auto record_fields(core::RecordTag<PerfCheckInInput>) {
  using R = PerfCheckInInput;
  using core::member;
  return core::list_fields(member<&R::review_id, core::as_text>("reviewId"),
                           member<&R::on_date, core::as_date>("onDate"),
                           member<&R::note, core::as_text>("note"),
                           member<&R::progress, core::as_int<std::uint8_t>>("progress"));
}

namespace {

constexpr std::string_view kPerfViewGrant = "hr.view";
constexpr std::string_view kPerfEditGrant = "hr.edit";
// The refusal in add_perf_reviews_body spells out 5000 in its text, so the two change together.
constexpr std::size_t kMaxPeopleAtOnce = 5000;
constexpr std::size_t kCycleNameMaxBytes = 120;
constexpr std::size_t kReviewCommentMaxBytes = 4000;
constexpr std::size_t kSignCommentMaxBytes = 2000;
constexpr std::size_t kGoalTitleMaxBytes = 200;
constexpr std::size_t kGoalDetailMaxBytes = 2000;
constexpr std::size_t kCloseNoteMaxBytes = 1000;

using PerfArgs = std::span<const core::Json>;

core::Status perf_refuse(std::string_view message) {
  return std::unexpected(core::invalid_input(message));
}

// Used where a closed cycle is an error: saving, opening and adding reviews. Closing doesn't use
// it, because closing a closed cycle just returns that cycle.
core::Status refuse_closed(PerfCycleStatus status) {
  if (status == PerfCycleStatus::Closed) return perf_refuse("This review cycle is closed");
  return {};
}

// Keeps the order and any duplicates, so check_goal_ratings sees exactly what was sent and can
// refuse a goal rated twice. A missing comment becomes empty text.
std::vector<PerfGoalRating> goal_ratings(const std::vector<PerfRatingInput>& inputs) {
  std::vector<PerfGoalRating> ratings;
  ratings.reserve(inputs.size());
  for (const PerfRatingInput& input : inputs) {
    ratings.push_back(PerfGoalRating{
        .goal_id = input.goal_id, .rating = input.rating, .comment = input.comment.value_or("")});
  }
  return ratings;
}

// A body runs its steps in one write transaction and hands back the reply.
template <class Step>
core::Result<core::Json> perf_in_write(BooksContext& books, Step step) {
  // The transaction's callback can return only a Status, so the JSON travels out through this
  // variable. It is returned only after write_transaction has succeeded; an error from step leaves
  // through the Status instead.
  core::Json reply;
  TAVORO_TRY(write_transaction(books, [&](BooksContext& inner) -> core::Status {
    reply = TAVORO_TRY(step(inner));
    return {};
  }));
  return reply;
}

// A write whose reads and checks run in its one write transaction with its
// writes, so a second writer sees what the first committed: two signatures at
// once sign once, a cycle closed at once closes once.
using PerfBody = core::Result<core::Json> (*)(BooksContext&, std::string_view, PerfArgs);

// Body is a template argument rather than a captured value, so each use is a plain function that
// fits the binding table. A body that calls perf_in_write or add_perf_checkin starts its
// write_transaction inside the one opened here.
template <PerfBody Body>
core::Result<core::Json> checked_in_write(BooksContext& books, std::string_view method,
                                          PerfArgs args) {
  return perf_in_write(books, [&](BooksContext& inner) { return Body(inner, method, args); });
}

core::Result<core::Json> review_reply(BooksContext& books, std::string_view id) {
  const PerfReview review = TAVORO_TRY(get_perf_review(books, id));
  return serialize_perf_review(review);
}

// Builds the reply for the employee's side, with false as the last argument to load_perf_review.
// my_goals_body and my_review_pdf_body pass false too; keep the three alike, or the employee's
// list, PDF and replies would be loaded differently.
core::Result<core::Json> employee_view_reply(BooksContext& books, std::string_view id) {
  const RowMap row = TAVORO_TRY(load_perf_review_row(books, id));
  const PerfReview review = TAVORO_TRY(load_perf_review(books, row, false));
  return serialize_perf_review(review);
}

core::Result<core::Json> cycle_reply(BooksContext& books, std::string_view id) {
  const PerfCycle cycle = TAVORO_TRY(load_perf_cycle(books, id));
  return serialize_perf_cycle(cycle);
}

// Prints the review it is handed, so the caller decides how that review was loaded: HR through
// get_perf_review, the employee with the false flag.
core::Result<core::Json> pdf_reply(BooksContext& books, const PerfReview& review) {
  const HrFile file = TAVORO_TRY(perf_review_pdf(books, review));
  return serialize_hr_file(file);
}

// ---- cycles -----------------------------------------------------------------------

core::Result<core::Json> perf_cycles_body(BooksContext& books, std::string_view, PerfArgs) {
  TAVORO_TRY(require_hr_permission(books, kPerfViewGrant));
  const std::vector<PerfCycle> cycles = TAVORO_TRY(list_perf_cycles(books));
  return perf_cycles_json(cycles);
}

core::Result<core::Json> get_perf_cycle_body(BooksContext& books, std::string_view, PerfArgs args) {
  const std::string id = TAVORO_TRY(require_text_value(argument_at(args, 0)));
  TAVORO_TRY(require_hr_permission(books, kPerfViewGrant));
  return cycle_reply(books, id);
}

// The dates are checked one by one before being compared as text. A period may start and end on
// the same day. Due dates are held only against the start: for a period of 2025-01-01 to
// 2025-06-30, a due date of 2025-07-15 passes and 2024-12-31 is refused.
core::Status check_cycle_input(const PerfCycleInput& input) {
  TAVORO_TRY(check_required_text(input.name, kCycleNameMaxBytes, "Name the review cycle"));
  TAVORO_TRY(check_hr_date_room(input.period_start, "Choose a period start"));
  TAVORO_TRY(check_hr_date_room(input.period_end, "Choose a period end"));
  TAVORO_TRY(check_optional_hr_date_room(input.self_review_due, "Choose a self review due date"));
  TAVORO_TRY(
      check_optional_hr_date_room(input.manager_review_due, "Choose a manager review due date"));
  if (input.period_end < input.period_start) return perf_refuse("The period ends after it starts");
  for (const std::optional<std::string>& due : {input.self_review_due, input.manager_review_due}) {
    if (due && *due < input.period_start)
      return perf_refuse("Due dates fall after the period starts");
  }
  return {};
}

// With an id, the stored cycle is loaded first so that a closed one is refused; the upsert in
// save_perf_cycle doesn't look at the status. Without an id a new one is drawn, and the row starts
// as a draft.
core::Result<core::Json> save_perf_cycle_body(BooksContext& books, std::string_view,
                                              PerfArgs args) {
  const PerfCycleInput input =
      TAVORO_TRY(core::read_checked_record<PerfCycleInput>(argument_at(args, 0)));
  TAVORO_TRY(require_hr_permission(books, kPerfEditGrant));
  TAVORO_TRY(check_cycle_input(input));
  const std::string now = TAVORO_TRY(clock_now_text(books));
  std::string id;
  if (input.id) {
    const PerfCycle existing = TAVORO_TRY(load_perf_cycle(books, *input.id));
    TAVORO_TRY(refuse_closed(existing.status));
    id = *input.id;
  } else {
    id = TAVORO_TRY(new_id(books));
  }
  const PerfCycle cycle{.id = id,
                        .name = input.name,
                        .period_start = input.period_start,
                        .period_end = input.period_end,
                        .self_review_due = input.self_review_due,
                        .manager_review_due = input.manager_review_due};
  return perf_in_write(books, [&](BooksContext& inner) -> core::Result<core::Json> {
    const PerfCycle saved = TAVORO_TRY(save_perf_cycle(inner, cycle, current_actor(inner).id, now));
    return serialize_perf_cycle(saved);
  });
}

// Opening twice is harmless: an open cycle is returned as it stands, with no new updated_at and no
// second audit entry. Only a draft gets as far as the status change.
core::Result<core::Json> open_perf_cycle_body(BooksContext& books, std::string_view,
                                              PerfArgs args) {
  const std::string id = TAVORO_TRY(require_text_value(argument_at(args, 0)));
  TAVORO_TRY(require_hr_permission(books, kPerfEditGrant));
  const PerfCycle cycle = TAVORO_TRY(load_perf_cycle(books, id));
  TAVORO_TRY(refuse_closed(cycle.status));
  if (cycle.status == PerfCycleStatus::Open) return serialize_perf_cycle(cycle);
  TAVORO_TRY(set_perf_cycle_status(books, id, PerfCycleStatus::Draft, PerfCycleStatus::Open,
                                   kAuditHrPerfCycleOpened));
  return cycle_reply(books, id);
}

// A draft is refused and a closed cycle is returned unchanged, so only an open one reaches the
// update. No later step reopens it, since open_perf_cycle_body refuses a closed cycle.
core::Result<core::Json> close_perf_cycle_body(BooksContext& books, std::string_view,
                                               PerfArgs args) {
  const HrAction action = TAVORO_TRY(read_hr_action(argument_at(args, 0)));
  TAVORO_TRY(require_hr_permission(books, kPerfEditGrant));
  TAVORO_TRY(check_text_limit(action.note.value_or(""), kCloseNoteMaxBytes));
  const PerfCycle cycle = TAVORO_TRY(load_perf_cycle(books, action.id));
  if (cycle.status == PerfCycleStatus::Draft) {
    return std::unexpected(core::invalid_input("Open the review cycle before closing it"));
  }
  if (cycle.status == PerfCycleStatus::Closed) return serialize_perf_cycle(cycle);
  TAVORO_TRY(set_perf_cycle_status(books, action.id, PerfCycleStatus::Open, PerfCycleStatus::Closed,
                                   kAuditHrPerfCycleClosed));
  return cycle_reply(books, action.id);
}

// ---- reviews (HR) -------------------------------------------------------------------

core::Result<core::Json> perf_reviews_body(BooksContext& books, std::string_view, PerfArgs args) {
  const PerfReviewQuery query =
      TAVORO_TRY(core::read_checked_record<PerfReviewQuery>(argument_at(args, 0)));
  TAVORO_TRY(require_hr_permission(books, kPerfViewGrant));
  const std::vector<PerfReview> reviews =
      TAVORO_TRY(find_perf_reviews(books, query.cycle_id, query.employee_id));
  return perf_reviews_json(reviews);
}

core::Result<core::Json> get_perf_review_body(BooksContext& books, std::string_view,
                                              PerfArgs args) {
  const std::string id = TAVORO_TRY(require_text_value(argument_at(args, 0)));
  TAVORO_TRY(require_hr_permission(books, kPerfViewGrant));
  return review_reply(books, id);
}

core::Result<core::Json> perf_review_pdf_body(BooksContext& books, std::string_view,
                                              PerfArgs args) {
  const std::string id = TAVORO_TRY(require_text_value(argument_at(args, 0)));
  TAVORO_TRY(require_hr_permission(books, kPerfViewGrant));
  const PerfReview review = TAVORO_TRY(get_perf_review(books, id));
  return pdf_reply(books, review);
}

// Who is reviewed by default: everyone in service today whose spell has begun.
core::Result<std::vector<std::string>> everyone_to_review(BooksContext& books,
                                                          std::string_view today) {
  const std::vector<EmployeeWithState> people = TAVORO_TRY(all_employees_as_of(books, today));
  std::vector<std::string> ids;
  for (const EmployeeWithState& person : people) {
    // People who have left are skipped, and so are those whose start is still ahead: with today at
    // 2025-03-10, a spell starting 2025-04-01 is left out and one starting that same day is kept.
    if (person.state.view.status != EmployeeStatus::Exited &&
        person.state.view.spell_start <= today) {
      ids.push_back(person.employee.id);
    }
  }
  // An empty result is an error here, so the caller isn't told that a call which added no one
  // succeeded.
  if (ids.empty()) return std::unexpected(core::invalid_input("There is no one to review"));
  return ids;
}

// One person who has left refuses the whole list, before anything is inserted. Unlike the default
// list, this doesn't look at the start date, so someone who starts later can be named.
core::Status check_people_to_review(BooksContext& books, std::span<const std::string> ids,
                                    std::string_view today) {
  for (const std::string& id : ids) {
    const StoredEmployee employee = TAVORO_TRY(load_employee(books, id));
    const DerivedState state = TAVORO_TRY(employee_state_on(books, employee, today, false));
    if (state.view.status == EmployeeStatus::Exited)
      return perf_refuse("Someone on the list has left");
  }
  return {};
}

// Only a closed cycle is refused, so reviews can be prepared while the cycle is a draft;
// load_my_review_row and my_goals_body hide them from the employee until it opens. Adding people
// again later is fine, because existing reviews are kept.
core::Result<core::Json> add_perf_reviews_body(BooksContext& books, std::string_view,
                                               PerfArgs args) {
  const PerfReviewsInput input =
      TAVORO_TRY(core::read_checked_record<PerfReviewsInput>(argument_at(args, 0)));
  TAVORO_TRY(require_hr_permission(books, kPerfEditGrant));
  const PerfCycle cycle = TAVORO_TRY(load_perf_cycle(books, input.cycle_id));
  TAVORO_TRY(refuse_closed(cycle.status));
  std::vector<std::string> ids = input.employee_ids.value_or(std::vector<std::string>{});
  // The limit is on a list sent by the caller and is checked before the employees are loaded one
  // at a time.
  if (ids.size() > kMaxPeopleAtOnce)
    return std::unexpected(core::invalid_input("Add at most 5000 people at a time"));
  const std::string today = TAVORO_TRY(books_today(books));
  if (ids.empty()) {
    ids = TAVORO_TRY(everyone_to_review(books, today));
  } else {
    TAVORO_TRY(check_people_to_review(books, ids, today));
  }
  const std::string now = TAVORO_TRY(clock_now_text(books));
  return perf_in_write(books, [&](BooksContext& inner) -> core::Result<core::Json> {
    const std::vector<PerfReview> reviews = TAVORO_TRY(add_perf_reviews(inner, cycle.id, ids, now));
    return perf_reviews_json(reviews);
  });
}

// Turns the input into the goals that are stored, or refuses the whole set at the first problem.
// Weights are whole numbers, so three equal goals need 34, 33 and 33: three times 33 makes 99 and
// is refused with that sum in the message.
core::Result<std::vector<StoredGoal>> checked_goals(const std::vector<PerfGoalInput>& inputs) {
  if (inputs.empty() || inputs.size() > 20) {
    return std::unexpected(core::invalid_input("Set between 1 and 20 goals"));
  }
  std::vector<StoredGoal> goals;
  std::uint64_t sum = 0;
  for (const PerfGoalInput& input : inputs) {
    TAVORO_TRY(check_required_text(input.title, kGoalTitleMaxBytes, "Give each goal a title"));
    TAVORO_TRY(check_text_limit(input.detail.value_or(""), kGoalDetailMaxBytes));
    if (input.weight < 1 || input.weight > 100) {
      return std::unexpected(core::invalid_input("Each goal weighs between 1 and 100 percent"));
    }
    sum += input.weight;
    // Ids come from the position, g1 for the first and g2 for the second, and are dealt afresh on
    // each save. Putting a goal in front of the others therefore shifts their ids, which is fine
    // only while no stored rating refers to them.
    goals.push_back(StoredGoal{.id = "g" + std::to_string(goals.size() + 1),
                               .title = perf_trimmed(input.title),
                               .detail = perf_trimmed(input.detail.value_or("")),
                               .weight = input.weight});
  }
  if (sum != 100) {
    return std::unexpected(core::invalid_input(
        "Goal weights add up to 100 percent; these add up to " + std::to_string(sum)));
  }
  return goals;
}

core::Result<core::Json> save_perf_goals_body(BooksContext& books, std::string_view,
                                              PerfArgs args) {
  const PerfGoalsInput input =
      TAVORO_TRY(core::read_checked_record<PerfGoalsInput>(argument_at(args, 0)));
  TAVORO_TRY(require_hr_permission(books, kPerfEditGrant));
  const RowMap row = TAVORO_TRY(require_review_not_closed(books, input.review_id));
  TAVORO_TRY(forbid_own_review(books, row));
  // Ratings are stored by goal id. If the list could change after either review was written, a
  // rating for g2 could end up beside a different goal.
  if (perf_column_set(row, "self_submitted_at") || perf_column_set(row, "manager_submitted_at")) {
    return std::unexpected(core::invalid_input(
        "Goals are fixed once a review has been written. Add a check-in instead."));
  }
  const std::vector<StoredGoal> goals = TAVORO_TRY(checked_goals(input.goals));
  const std::string now = TAVORO_TRY(clock_now_text(books));
  return perf_in_write(books, [&](BooksContext& inner) -> core::Result<core::Json> {
    const PerfReview review = TAVORO_TRY(save_perf_goals(inner, input.review_id, goals, now));
    return serialize_perf_review(review);
  });
}

core::Result<core::Json> add_perf_check_in_body(BooksContext& books, std::string_view,
                                                PerfArgs args) {
  const PerfCheckInInput input =
      TAVORO_TRY(core::read_checked_record<PerfCheckInInput>(argument_at(args, 0)));
  TAVORO_TRY(require_hr_permission(books, kPerfEditGrant));
  TAVORO_TRY(require_review_not_closed(books, input.review_id));
  // No perf_in_write is needed here, since add_perf_checkin opens its own write_transaction. The
  // reply is read afterwards so that it includes the new entry.
  TAVORO_TRY(add_perf_checkin(books, input, false));
  return review_reply(books, input.review_id);
}

// May be sent again until the manager signs; a later one replaces the earlier and clears the
// employee's signature. The row is loaded once, and the status, signature and goal checks all read
// from it.
core::Result<core::Json> submit_manager_review_body(BooksContext& books, std::string_view,
                                                    PerfArgs args) {
  const PerfManagerReviewInput input =
      TAVORO_TRY(core::read_checked_record<PerfManagerReviewInput>(argument_at(args, 0)));
  TAVORO_TRY(require_hr_permission(books, kPerfEditGrant));
  const RowMap row = TAVORO_TRY(require_review_not_closed(books, input.review_id));
  TAVORO_TRY(forbid_own_review(books, row));
  const PerfCycleStatus status = TAVORO_TRY(perf_row_cycle_status(row));
  if (status != PerfCycleStatus::Open) {
    return std::unexpected(core::invalid_input("Open the review cycle first"));
  }
  // A signature has to stand for the text it was given to, so the review can't be rewritten under
  // it.
  if (perf_column_set(row, "manager_signed_at")) {
    return std::unexpected(core::invalid_input("The manager has signed this review"));
  }
  if (input.rating < 1 || input.rating > 5) {
    return std::unexpected(core::invalid_input("Ratings go from 1 to 5"));
  }
  TAVORO_TRY(
      check_required_text(input.comment, kReviewCommentMaxBytes, "Write the manager's comments"));
  // The ratings are matched against the goals stored on the row, not against anything the caller
  // says the goals are. A review whose goals haven't been set is refused in check_goal_ratings.
  const std::vector<StoredGoal> goals = TAVORO_TRY(row_stored_goals(row));
  const std::vector<StoredRating> ratings =
      TAVORO_TRY(check_goal_ratings(goals, goal_ratings(input.goals)));
  const StoredReview stored{.goals = ratings, .comment = perf_trimmed(input.comment)};
  const std::string now = TAVORO_TRY(clock_now_text(books));
  return perf_in_write(books, [&](BooksContext& inner) -> core::Result<core::Json> {
    const PerfReview review =
        TAVORO_TRY(save_manager_review(inner, input.review_id, stored, input.rating, now));
    return serialize_perf_review(review);
  });
}

// Both reviews are in before either side signs.
core::Status check_sign(const RowMap& row, const PerfSignInput& input) {
  // Shared by both sides' signing. Whether that side has already signed is left to the callers,
  // which treat it as a finished job and not as an error.
  TAVORO_TRY(check_text_limit(input.comment.value_or(""), kSignCommentMaxBytes));
  if (!perf_column_set(row, "self_submitted_at") || !perf_column_set(row, "manager_submitted_at")) {
    return perf_refuse("Both reviews come in before signing");
  }
  return {};
}

core::Result<core::Json> sign_perf_review_body(BooksContext& books, std::string_view,
                                               PerfArgs args) {
  const PerfSignInput input =
      TAVORO_TRY(core::read_checked_record<PerfSignInput>(argument_at(args, 0)));
  TAVORO_TRY(require_hr_permission(books, kPerfEditGrant));
  const RowMap row = TAVORO_TRY(require_review_not_closed(books, input.review_id));
  TAVORO_TRY(forbid_own_review(books, row));
  TAVORO_TRY(check_sign(row, input));
  // Signing again returns the review as it is, so the time and name of the first signature stay.
  if (perf_column_set(row, "manager_signed_at")) return review_reply(books, input.review_id);
  const std::string now = TAVORO_TRY(clock_now_text(books));
  return perf_in_write(books, [&](BooksContext& inner) -> core::Result<core::Json> {
    const PerfReview review =
        TAVORO_TRY(sign_review_as_manager(inner, input.review_id, current_actor(inner).name, now));
    return serialize_perf_review(review);
  });
}

// ---- the employee's own review ----------------------------------------------------------

core::Result<core::Json> my_goals_body(BooksContext& books, std::string_view, PerfArgs) {
  const HrEmployee employee = TAVORO_TRY(self_service_employee(books));
  const bool module_on = TAVORO_TRY(module_enabled(books, "performance"));
  // The list is simply empty when the module is off, while load_my_review_row answers a request
  // for one review with an error.
  if (!module_on) return core::Json::array();
  // Leaves out draft cycles, the same rule load_my_review_row applies to a single review. The
  // newest period comes first, and the id settles ties so the order stays steady.
  const std::vector<RowMap> rows = TAVORO_TRY(
      query_all_rows(books.connection,
                     "SELECT r.id FROM perf_reviews r JOIN perf_cycles c ON c.id=r.cycle_id WHERE "
                     "r.employee_id=? AND c.status<>'draft' ORDER BY c.period_start DESC,r.id",
                     {SqlValue(employee.id)}));
  const std::vector<PerfReview> reviews = TAVORO_TRY(load_reviews_of_rows(books, rows, false));
  return perf_reviews_json(reviews);
}

core::Result<core::Json> my_review_pdf_body(BooksContext& books, std::string_view, PerfArgs args) {
  const std::string id = TAVORO_TRY(require_text_value(argument_at(args, 0)));
  // Passes false for for_write, so the employee can still print a review after its cycle has
  // closed.
  const RowMap row = TAVORO_TRY(load_my_review_row(books, id, false));
  const PerfReview review = TAVORO_TRY(load_perf_review(books, row, false));
  return pdf_reply(books, review);
}

// Goes in once, unlike the manager's review, which can be replaced until signed. It doesn't wait
// for the manager: either review may come first, and signing needs both.
core::Result<core::Json> my_self_review_body(BooksContext& books, std::string_view, PerfArgs args) {
  const PerfSelfReviewInput input =
      TAVORO_TRY(core::read_checked_record<PerfSelfReviewInput>(argument_at(args, 0)));
  const RowMap row = TAVORO_TRY(load_my_review_row(books, input.review_id, true));
  if (perf_column_set(row, "self_submitted_at")) {
    return std::unexpected(core::invalid_input("Your self-review is already in"));
  }
  const std::string comment = input.comment.value_or("");
  TAVORO_TRY(check_text_limit(comment, kReviewCommentMaxBytes));
  const std::vector<StoredGoal> goals = TAVORO_TRY(row_stored_goals(row));
  const std::vector<StoredRating> ratings =
      TAVORO_TRY(check_goal_ratings(goals, goal_ratings(input.goals)));
  const StoredReview stored{.goals = ratings, .comment = perf_trimmed(comment)};
  const std::string now = TAVORO_TRY(clock_now_text(books));
  return perf_in_write(books, [&](BooksContext& inner) -> core::Result<core::Json> {
    TAVORO_TRY(save_self_review(inner, input.review_id, stored, now));
    return employee_view_reply(inner, input.review_id);
  });
}

// Signing twice keeps the first signature and comment. If the manager rewrites the review in
// between, employee_signed_at is empty again and this takes a new signature.
core::Result<core::Json> sign_my_review_body(BooksContext& books, std::string_view, PerfArgs args) {
  const PerfSignInput input =
      TAVORO_TRY(core::read_checked_record<PerfSignInput>(argument_at(args, 0)));
  const RowMap row = TAVORO_TRY(load_my_review_row(books, input.review_id, true));
  TAVORO_TRY(check_sign(row, input));
  if (perf_column_set(row, "employee_signed_at"))
    return employee_view_reply(books, input.review_id);
  const std::string now = TAVORO_TRY(clock_now_text(books));
  return perf_in_write(books, [&](BooksContext& inner) -> core::Result<core::Json> {
    TAVORO_TRY(sign_review_as_employee(inner, input.review_id, input.comment.value_or(""), now));
    return employee_view_reply(inner, input.review_id);
  });
}

core::Result<core::Json> add_my_check_in_body(BooksContext& books, std::string_view,
                                              PerfArgs args) {
  const PerfCheckInInput input =
      TAVORO_TRY(core::read_checked_record<PerfCheckInInput>(argument_at(args, 0)));
  // The row itself isn't needed. The call is there for its checks, without which an employee could
  // add a check-in to someone else's review.
  TAVORO_TRY(load_my_review_row(books, input.review_id, true));
  TAVORO_TRY(add_perf_checkin(books, input, true));
  return employee_view_reply(books, input.review_id);
}

}  // namespace

// The array is static, so it is still there after the return if the table refers to it. Names are
// in byte order; put a new one in its place.
BindingTable hr_performance_bindings() {
  // A method that writes belongs inside checked_in_write. Listed bare, its checks would run before
  // its transaction starts, and another writer could change the row in between.
  static constexpr MethodBinding kBindings[] = {
      {"addMyCheckIn", checked_in_write<add_my_check_in_body>},
      {"addPerfCheckIn", checked_in_write<add_perf_check_in_body>},
      {"addPerfReviews", checked_in_write<add_perf_reviews_body>},
      {"closePerfCycle", checked_in_write<close_perf_cycle_body>},
      {"getPerfCycle", get_perf_cycle_body},
      {"getPerfReview", get_perf_review_body},
      {"myGoals", my_goals_body},
      {"myReviewPdf", my_review_pdf_body},
      {"mySelfReview", checked_in_write<my_self_review_body>},
      {"openPerfCycle", checked_in_write<open_perf_cycle_body>},
      {"perfCycles", perf_cycles_body},
      {"perfReviewPdf", perf_review_pdf_body},
      {"perfReviews", perf_reviews_body},
      {"savePerfCycle", checked_in_write<save_perf_cycle_body>},
      {"savePerfGoals", checked_in_write<save_perf_goals_body>},
      {"signMyReview", checked_in_write<sign_my_review_body>},
      {"signPerfReview", checked_in_write<sign_perf_review_body>},
      {"submitManagerReview", checked_in_write<submit_manager_review_body>},
  };
  return kBindings;
}

}  // namespace tavoro::db
