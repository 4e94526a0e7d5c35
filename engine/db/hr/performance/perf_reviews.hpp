// Performance reviews: HR names a cycle for a period, adds one review per
// employee, sets weighted goals and opens the cycle; the employee writes a
// self review, a manager writes a rated review, and both sides sign. Dated
// check-ins are only ever added. A review's status is never stored: it follows
// from the columns each side writes, so the employee's device and a manager's
// device merge their halves without a conflict on a status value.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/error.hpp"
#include "core/json.hpp"
#include "db/base/books_context.hpp"
#include "db/base/store.hpp"
#include "db/hr/documents/hr_file.hpp"

namespace tavoro::db {

enum class PerfCycleStatus : std::uint8_t { Draft, Open, Closed };
inline constexpr std::array<std::string_view, 3> kPerfCycleStatusWords{"draft", "open", "closed"};

enum class PerfReviewStatus : std::uint8_t { Goals, InReview, SignOff, Completed };
inline constexpr std::array<std::string_view, 4> kPerfReviewStatusWords{"goals", "in_review",
                                                                        "sign_off", "completed"};

// ---- stored documents (goals_json, self_json, manager_json) -------------------------
struct StoredGoal {
  std::string id{};
  std::string title{};
  std::string detail{};
  std::uint32_t weight = 0;

  bool operator==(const StoredGoal&) const = default;
};

struct StoredRating {
  std::string goal_id{};
  std::uint8_t rating = 0;
  std::string comment{};

  bool operator==(const StoredRating&) const = default;
};

struct StoredReview {
  std::vector<StoredRating> goals{};
  std::string comment{};
};

// ---- records returned to the interface ----------------------------------------------
struct PerfProgress {
  std::uint32_t reviews = 0;
  std::uint32_t goals_set = 0;
  std::uint32_t self_done = 0;
  std::uint32_t manager_done = 0;
  std::uint32_t completed = 0;
};

struct PerfCycle {
  std::string id{};
  std::string name{};
  std::string period_start{};
  std::string period_end{};
  std::optional<std::string> self_review_due{};
  std::optional<std::string> manager_review_due{};
  PerfCycleStatus status = PerfCycleStatus::Draft;
  PerfProgress progress{};
};

struct PerfGoal {
  StoredGoal goal{};
  std::optional<std::uint8_t> self_rating{};
  std::optional<std::string> self_comment{};
  std::optional<std::uint8_t> manager_rating{};
  std::optional<std::string> manager_comment{};
};

struct PerfCheckIn {
  std::string id{};
  std::string on_date{};
  std::string note{};
  std::optional<std::uint8_t> progress{};
  bool by_employee = false;
  std::string actor_name{};
  std::string created_at{};
};

struct PerfReview {
  std::string id{};
  std::string cycle_id{};
  std::string cycle_name{};
  PerfCycleStatus cycle_status = PerfCycleStatus::Draft;
  std::string period_start{};
  std::string period_end{};
  std::string employee_id{};
  std::string employee_name{};
  PerfReviewStatus status = PerfReviewStatus::Goals;
  std::vector<PerfGoal> goals{};
  std::optional<std::string> self_comment{};
  std::optional<std::string> self_submitted_at{};
  std::optional<std::uint8_t> manager_rating{};
  std::optional<std::string> manager_comment{};
  std::optional<std::string> manager_name{};
  std::optional<std::string> manager_submitted_at{};
  std::optional<std::uint32_t> weighted_score_milli{};
  std::optional<std::string> employee_signed_at{};
  std::optional<std::string> employee_sign_comment{};
  std::optional<std::string> manager_signed_at{};
  std::optional<std::string> manager_signed_by{};
  std::vector<PerfCheckIn> check_ins{};
};

core::Json serialize_perf_cycle(const PerfCycle& cycle);
core::Json serialize_perf_review(const PerfReview& review);
core::Json perf_cycles_json(const std::vector<PerfCycle>& cycles);
core::Json perf_reviews_json(const std::vector<PerfReview>& reviews);

// ---- reads --------------------------------------------------------------------------
// Every cycle, newest period first, each with the counts of its reviews.
core::Result<std::vector<PerfCycle>> list_perf_cycles(BooksContext& books);
// NOT_FOUND "Review cycle not found".
core::Result<PerfCycle> load_perf_cycle(BooksContext& books, std::string_view id);

// The reviews of a cycle, of a person, or of both (reviewer view); neither is
// INVALID_INPUT "Choose a review cycle or a person".
core::Result<std::vector<PerfReview>> find_perf_reviews(
    BooksContext& books, const std::optional<std::string>& cycle_id,
    const std::optional<std::string>& employee_id);

// The review joined with its cycle and employee; NOT_FOUND "Review not found".
core::Result<RowMap> load_perf_review_row(BooksContext& books, std::string_view id);
// The manager's part shows to a reviewer, and to the employee only once the
// manager review is in.
core::Result<PerfReview> load_perf_review(BooksContext& books, const RowMap& row,
                                          bool reviewer_view);
core::Result<PerfReview> get_perf_review(BooksContext& books, std::string_view id);

// The status that the signatures, the two reviews and the goals give.
PerfReviewStatus derive_review_status(bool employee_signed, bool manager_signed,
                                      bool self_submitted, bool manager_submitted,
                                      std::size_t goals);

// ---- the printable record -----------------------------------------------------------
// The lines of the review as the given view shows it; needs the company record.
core::Result<std::vector<std::string>> render_review_text(BooksContext& books,
                                                          const PerfReview& review);
// "review-" and the employee and cycle names in lower-case ASCII letters and
// digits, every other character a dash, the dashes at both ends removed.
std::string perf_review_file_name(const PerfReview& review);
// "{rating} of 5", or "-" for none.
std::string rating_text(std::optional<std::uint8_t> rating);
core::Result<HrFile> perf_review_pdf(BooksContext& books, const PerfReview& review);

}  // namespace tavoro::db
