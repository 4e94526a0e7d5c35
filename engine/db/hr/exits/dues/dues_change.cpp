// The dues frozen at submission set beside what the exit's terms come to now,
// for whoever reads an exit to approve or to settle it.
#include <nlohmann/json.hpp>

#include "core/amount_text.hpp"
#include "core/result.hpp"
#include "db/hr/employees/hr_warning.hpp"
#include "db/hr/exits/dues/final_dues.hpp"

namespace tavoro::db {

core::Result<std::optional<core::Amount>> changed_dues_gross(BooksContext& books,
                                                             const Exit& exit) {
  const bool open = exit.status == ExitStatus::Submitted || exit.status == ExitStatus::Approved;
  if (!open || !exit.dues) return std::nullopt;
  const core::Result<FinalDues> now = compute_final_dues(books, exit.input);
  if (!now) return std::nullopt;
  if (now->gross == exit.dues->gross && now->net_before_tax == exit.dues->net_before_tax) {
    return std::nullopt;
  }
  return now->gross;
}

core::Status note_dues_change(BooksContext& books, Exit& exit) {
  const std::optional<core::Amount> now = TAVORO_TRY(changed_dues_gross(books, exit));
  if (!now) return {};
  const std::string figures = "The final dues now come to " + core::format_amount_text(*now) +
                              " gross, not the " + core::format_amount_text(exit.dues->gross) +
                              " frozen at submission.";
  const std::string next =
      exit.status == ExitStatus::Submitted
          ? " Reject the exit and submit it again to pay the new figures, or approve it to pay "
            "those frozen."
          : " Settling pays the approved figures: pay or recover the difference apart.";
  exit.warnings.push_back(overridable_warning(kDuesChangedCode, figures + next));
  return {};
}

}  // namespace tavoro::db
