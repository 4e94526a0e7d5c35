// What the performance files share among themselves: the stored goals of a
// joined row, the guards run before a review changes, and the write steps
// that the commands call inside their write transactions.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "db/base/audit_action.hpp"
#include "db/hr/performance/perf_reviews.hpp"

namespace tavoro::db {

// The column holds a value (an empty text counts).
bool perf_column_set(const RowMap& row, std::string_view column);
std::string perf_trimmed(std::string_view text);
// The joined row's cycle status word.
core::Result<PerfCycleStatus> perf_row_cycle_status(const RowMap& row);

// goals_json of the row, STORAGE_ERROR when it does not read.
core::Result<std::vector<StoredGoal>> row_stored_goals(const RowMap& row);
// The cycle of the row with the counts of its reviews.
core::Result<PerfCycle> perf_cycle_progress(BooksContext& books, const RowMap& row);
// Each row's `id` loaded as a review, in row order.
core::Result<std::vector<PerfReview>> load_reviews_of_rows(BooksContext& books,
                                                           const std::vector<RowMap>& rows,
                                                           bool reviewer_view);

// ---- guards --------------------------------------------------------------------------
// The joined row, refused for a closed cycle.
core::Result<RowMap> require_review_not_closed(BooksContext& books, std::string_view id);
// A signed-in member linked to the reviewed employee may not act as reviewer.
core::Status forbid_own_review(BooksContext& books, const RowMap& row);
// The joined row of the caller's own review; another's, or one in a draft
// cycle, is answered exactly like a missing one.
core::Result<RowMap> load_my_review_row(BooksContext& books, std::string_view id, bool for_write);

// ---- checks and writes ---------------------------------------------------------------
struct PerfCheckInInput {
  std::string review_id{};
  std::string on_date{};
  std::string note{};
  std::optional<std::uint8_t> progress{};
};

struct PerfGoalRating {
  std::string goal_id{};
  std::uint8_t rating = 0;
  std::string comment{};
};

// The ratings checked against the goals, one per goal in goal order.
core::Result<std::vector<StoredRating>> check_goal_ratings(std::span<const StoredGoal> goals,
                                                           std::span<const PerfGoalRating> ratings);

core::Result<PerfCycle> save_perf_cycle(BooksContext& books, const PerfCycle& cycle,
                                        std::string_view actor_id, std::string_view now);
core::Status set_perf_cycle_status(BooksContext& books, std::string_view id, PerfCycleStatus from,
                                   PerfCycleStatus to, const AuditAction& action);
core::Result<std::vector<PerfReview>> add_perf_reviews(BooksContext& books,
                                                       std::string_view cycle_id,
                                                       std::span<const std::string> employee_ids,
                                                       std::string_view now);
core::Result<PerfReview> save_perf_goals(BooksContext& books, std::string_view review_id,
                                         std::span<const StoredGoal> goals, std::string_view now);
core::Status add_perf_checkin(BooksContext& books, const PerfCheckInInput& input, bool by_employee);
core::Result<PerfReview> save_manager_review(BooksContext& books, std::string_view review_id,
                                             const StoredReview& review, std::uint8_t rating,
                                             std::string_view now);
core::Result<PerfReview> sign_review_as_manager(BooksContext& books, std::string_view review_id,
                                                std::string_view signer, std::string_view now);
core::Status save_self_review(BooksContext& books, std::string_view review_id,
                              const StoredReview& review, std::string_view now);
core::Status sign_review_as_employee(BooksContext& books, std::string_view review_id,
                                     std::string_view comment, std::string_view now);

}  // namespace tavoro::db
