// The printable record of a review. It prints what the view given to it shows,
// so the employee's copy carries no manager ratings before the manager review
// is in.
#include <string>

#include "core/result.hpp"
#include "db/books/company/company.hpp"
#include "db/hr/documents/hr_file.hpp"
#include "db/hr/performance/perf_reviews.hpp"

namespace tavoro::db {
namespace {

constexpr std::string_view kReviewTitle = "Performance review";

// Empty text counts as missing here, so that no label is printed with nothing after it.
bool present(const std::optional<std::string>& text) {
  return text && !text->empty();
}

// Keeps the first ten characters, the length of a YYYY-MM-DD date at the start of a timestamp.
// Shorter text gives nothing, and add_signature_lines then prints that side as not signed.
std::optional<std::string> timestamp_date(const std::optional<std::string>& instant) {
  if (!instant || instant->size() < 10) return std::nullopt;
  return instant->substr(0, 10);
}

// The line with the two ratings is printed for every goal, with a dash for a side that has none,
// while the detail and the comments take a line only when they hold text.
void add_goal_lines(const PerfGoal& goal, std::vector<std::string>& lines) {
  lines.push_back(goal.goal.title + " (" + std::to_string(goal.goal.weight) + "%)");
  if (!goal.goal.detail.empty()) lines.push_back("  " + goal.goal.detail);
  lines.push_back("  Self: " + rating_text(goal.self_rating) +
                  "   Manager: " + rating_text(goal.manager_rating));
  if (present(goal.self_comment)) lines.push_back("  Self: " + *goal.self_comment);
  if (present(goal.manager_comment)) lines.push_back("  Manager: " + *goal.manager_comment);
}

void add_check_in_lines(const PerfReview& review, std::vector<std::string>& lines) {
  // Returning early leaves out the blank line and the heading as well.
  if (review.check_ins.empty()) return;
  lines.insert(lines.end(), {"", "Check-ins"});
  for (const PerfCheckIn& check_in : review.check_ins) {
    const std::string progress =
        check_in.progress ? " (" + std::to_string(*check_in.progress) + "%)" : std::string();
    lines.push_back(check_in.on_date + " " + check_in.actor_name + progress + ": " + check_in.note);
  }
}

// Both sides get a line whether or not they signed, so a missing signature is visible on the
// record.
void add_signature_lines(const PerfReview& review, std::vector<std::string>& lines) {
  const std::optional<std::string> employee = timestamp_date(review.employee_signed_at);
  lines.push_back(employee ? "Signed by the employee on " + *employee
                           : std::string("Not signed by the employee"));
  if (present(review.employee_sign_comment)) lines.push_back("  " + *review.employee_sign_comment);
  const std::optional<std::string> manager = timestamp_date(review.manager_signed_at);
  lines.push_back(manager ? "Signed by " + review.manager_signed_by.value_or("the manager") +
                                " on " + *manager
                          : std::string("Not signed by the manager"));
}

}  // namespace

std::string rating_text(std::optional<std::uint8_t> rating) {
  // std::to_string takes the byte as an int, so 4 prints as the digit and not as a character code.
  return rating ? std::to_string(*rating) + " of 5" : std::string("-");
}

// Fails when require_company does, before any line is built. Optional parts that the view left
// empty are dropped rather than printed as blanks.
core::Result<std::vector<std::string>> render_review_text(BooksContext& books,
                                                          const PerfReview& review) {
  const Company company = TAVORO_TRY(require_company(books));
  std::vector<std::string> lines{
      company.name,
      "Employee: " + review.employee_name,
      "Review: " + review.cycle_name + " (" + review.period_start + " to " + review.period_end +
          ")",
      "",
      "Goals",
  };
  for (const PerfGoal& goal : review.goals) add_goal_lines(goal, lines);
  lines.emplace_back();
  if (present(review.self_comment)) {
    lines.push_back("Employee's comments: " + *review.self_comment);
  }
  if (review.manager_rating) {
    lines.push_back("Overall rating: " + rating_text(review.manager_rating));
  }
  if (review.weighted_score_milli) {
    const std::uint32_t score = *review.weighted_score_milli;
    // The score is in thousandths, and the last digit is cut, not rounded. For 4050 the whole part
    // is 4 and the rest is 50 / 10 = 5; the padding zero below makes that 4.05, where it would
    // otherwise read 4.5. Scores from load_perf_review are multiples of 10, so the cut loses
    // nothing.
    const std::uint32_t hundredths = (score % 1000) / 10;
    lines.push_back("Weighted goal score: " + std::to_string(score / 1000) + "." +
                    (hundredths < 10 ? "0" : "") + std::to_string(hundredths) + " of 5");
  }
  if (present(review.manager_comment)) {
    lines.push_back("Manager's comments (" + review.manager_name.value_or("Manager") +
                    "): " + *review.manager_comment);
  }
  add_check_in_lines(review, lines);
  lines.emplace_back();
  add_signature_lines(review, lines);
  return lines;
}

std::string perf_review_file_name(const PerfReview& review) {
  return file_name_slug("review", review.employee_name + " " + review.cycle_name);
}

core::Result<HrFile> perf_review_pdf(BooksContext& books, const PerfReview& review) {
  // The text is rendered first, so an error there is returned and no file is made.
  const std::vector<std::string> lines = TAVORO_TRY(render_review_text(books, review));
  return hr_pdf_file(perf_review_file_name(review), kReviewTitle, lines);
}

}  // namespace tavoro::db
