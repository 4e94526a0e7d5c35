#include <algorithm>

#include "db/base/text_rules.hpp"
#include "db/base/text_util.hpp"
#include "db/hr/leave_types/leave_types.hpp"
#include "db/hr_links/settings.hpp"

namespace tavoro::db {

core::Status require_override_note(const std::vector<HrWarning>& warnings,
                                   const std::optional<std::string>& note) {
  const bool needs_note =
      std::ranges::any_of(warnings, [](const HrWarning& warning) { return warning.overridable; });
  const bool blank = !trim_optional_text(note);
  if (needs_note && blank) {
    std::string message;
    for (const HrWarning& warning : warnings) message += warning.text + " ";
    return std::unexpected(core::invalid_input(message + "Add a note to go ahead."));
  }
  if (note) return check_text_limit(*note, kMaxOverrideNoteBytes);
  return {};
}

}  // namespace tavoro::db
