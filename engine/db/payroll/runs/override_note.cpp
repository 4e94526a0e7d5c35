/*
 * Checks the note's length, then refuses the step if an overridable warning stands without a note.
 */
#include "db/payroll/runs/override_note.hpp"

#include <algorithm>

#include "core/error.hpp"
#include "db/payroll/payroll_text.hpp"

namespace tavoro::db {
namespace {

constexpr std::size_t kMaxLineOverrideNoteBytes = 1000;

}  // namespace

core::Status require_override_note(const std::vector<PayrollWarning>& warnings,
                                   const std::optional<std::string>& note) {
  // Comes before the warnings are looked at, so an overlong note is refused even when none was
  // needed.
  if (note) TAVORO_TRY(core::check_text_length(note->size(), kMaxLineOverrideNoteBytes));
  const bool overridable = std::any_of(warnings.begin(), warnings.end(),
                                       [](const PayrollWarning& w) { return w.overridable; });
  if (!overridable || has_text(note)) return {};
  std::string message;
  // Joins every warning's text, including those that are not overridable.
  for (const PayrollWarning& warning : warnings) {
    if (!message.empty()) message += " ";
    message += warning.text;
  }
  return std::unexpected(core::invalid_input(message + " Add a note to go ahead."));
}

}  // namespace tavoro::db
