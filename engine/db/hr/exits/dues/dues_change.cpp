// The dues frozen at submission set beside what the exit's terms come to now,
// for whoever reads a submitted exit before it is approved.
#include <nlohmann/json.hpp>

#include "core/amount_text.hpp"
#include "core/result.hpp"
#include "db/hr/employees/hr_warning.hpp"
#include "db/hr/exits/dues/final_dues.hpp"

namespace tavoro::db {

core::Status note_dues_change(BooksContext& books, Exit& exit) {
  if (exit.status != ExitStatus::Submitted || !exit.dues) return {};
  const core::Result<FinalDues> now = compute_final_dues(books, exit.input);
  if (!now) return {};
  if (now->gross == exit.dues->gross && now->net_before_tax == exit.dues->net_before_tax) {
    return {};
  }
  exit.warnings.push_back(overridable_warning(
      kDuesChangedCode, "The final dues now come to " + core::format_amount_text(now->gross) +
                            " gross, not the " + core::format_amount_text(exit.dues->gross) +
                            " frozen at submission. Reject the exit and submit it again to pay "
                            "the new figures, or approve it to pay those frozen."));
  return {};
}

}  // namespace tavoro::db
