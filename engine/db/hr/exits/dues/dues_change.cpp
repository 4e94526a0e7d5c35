// The dues frozen at submission set beside what the exit's terms come to now,
// for whoever reads an exit to approve or to settle it, with the latest word
// that a person saw them.
#include <nlohmann/json.hpp>

#include "core/amount_text.hpp"
#include "core/dates.hpp"
#include "core/result.hpp"
#include "db/base/store.hpp"
#include "db/hr/employees/hr_warning.hpp"
#include "db/hr/exits/dues/final_dues.hpp"

namespace tavoro::db {
namespace {

// Only the latest word counts: figures seen once and changed since, then come
// back to, were not seen as they stand now.
core::Result<std::optional<DuesChangeSeen>> latest_seen(BooksContext& books,
                                                        std::string_view exit_id) {
  const auto row = TAVORO_TRY(query_first_row(
      books.connection,
      "SELECT data_json,actor_name FROM exit_actions WHERE exit_id=? AND kind='dues_seen' "
      "ORDER BY created_at DESC,id DESC LIMIT 1",
      {SqlValue(std::string(exit_id))}));
  if (!row) return std::nullopt;
  const std::string_view text = TAVORO_TRY(row_str(*row, "data_json"));
  DuesChangeSeen seen = TAVORO_TRY(dues_change_seen_from_text(text));
  seen.by = TAVORO_TRY(row_string(*row, "actor_name"));
  return seen;
}

}  // namespace

core::Result<std::optional<DuesChange>> dues_change(BooksContext& books, const Exit& exit) {
  const bool open = exit.status == ExitStatus::Submitted || exit.status == ExitStatus::Approved;
  if (!open || !exit.dues) return std::nullopt;
  const core::Result<FinalDues> now = compute_final_dues(books, exit.input);
  if (!now) return std::nullopt;
  if (now->gross == exit.dues->gross && now->net_before_tax == exit.dues->net_before_tax) {
    return std::nullopt;
  }
  DuesChange change{.gross = now->gross, .net_before_tax = now->net_before_tax, .seen = {}};
  std::optional<DuesChangeSeen> seen = TAVORO_TRY(latest_seen(books, exit.id));
  if (seen && seen->gross == change.gross && seen->net_before_tax == change.net_before_tax) {
    change.seen = std::move(seen);
  }
  return change;
}

core::Result<std::string> dues_change_seen_by(const DuesChangeSeen& seen) {
  const std::string day = TAVORO_TRY(core::day_month_year_text(seen.on));
  return "by " + seen.by + " on " + day;
}

core::Result<std::string> dues_change_sentence(const Exit& exit, const DuesChange& change) {
  if (!exit.dues) return std::unexpected(core::storage_error());
  std::string text = "The final dues now come to " + core::format_amount_text(change.gross) +
                     " gross, not the " + core::format_amount_text(exit.dues->gross) +
                     " frozen at submission.";
  text += exit.status == ExitStatus::Submitted
              ? " Reject the exit and submit it again to pay the new figures, or approve it to "
                "pay those frozen."
              : " Settling pays the approved figures: pay or recover the difference apart.";
  if (change.seen) {
    const std::string by = TAVORO_TRY(dues_change_seen_by(*change.seen));
    text += " Seen " + by + ".";
  } else {
    text += " No one has marked the new figures as seen.";
  }
  return text;
}

core::Status note_dues_change(BooksContext& books, Exit& exit) {
  const std::optional<DuesChange> change = TAVORO_TRY(dues_change(books, exit));
  if (!change) return {};
  std::string text = TAVORO_TRY(dues_change_sentence(exit, *change));
  exit.warnings.push_back(overridable_warning(kDuesChangedCode, std::move(text)));
  exit.dues_change_seen = change->seen;
  return {};
}

}  // namespace tavoro::db
