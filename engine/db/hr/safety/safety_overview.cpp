// The head figures of the safety screen, read from the same lists and views the
// screen's own parts show, so the figures never disagree with them.
#include "core/result.hpp"
#include "db/base/row_count.hpp"
#include "db/books/company/books_today.hpp"
#include "db/hr/safety/safety.hpp"

namespace tavoro::db {

// Gathers the figures one after another into a single SafetyOverview: incidents from the
// unfiltered list, actions from two counts, then inspections and the committee from their views.
// Each read goes through TAVORO_TRY, so the first failure ends the function with that error and no
// partly filled overview is returned.
core::Result<SafetyOverview> safety_overview(BooksContext& books) {
  const std::string today = TAVORO_TRY(books_today(books));
  SafetyOverview overview;
  const std::vector<SafetyIncident> incidents =
      TAVORO_TRY(list_safety_incidents(books, SafetyQuery{}));
  for (const SafetyIncident& incident : incidents) {
    if (incident.status != IncidentStatus::Closed) ++overview.open_incidents;
    // Tested apart from the status, so a closed incident with warnings still counts, and one with
    // three warnings adds 1.
    if (!incident.warnings.empty()) ++overview.notices_due;
  }
  overview.open_actions =
      TAVORO_TRY(count_rows(books, "SELECT COUNT(*) FROM safety_actions WHERE status='open'"));
  // Strictly before today: an action due today is open but not yet overdue.
  overview.overdue_actions = TAVORO_TRY(
      count_rows(books, "SELECT COUNT(*) FROM safety_actions WHERE status='open' AND due_on<?",
                 {SqlValue(today)}));
  const SafetyInspections inspections = TAVORO_TRY(safety_inspections_view(books));
  for (const InspectionTemplate& checklist : inspections.templates) {
    if (checklist.due) ++overview.inspections_due;
  }
  const SafetyCommittee committee = TAVORO_TRY(safety_committee_view(books));
  overview.next_meeting_due = committee.next_meeting_due;
  for (const HrWarning& warning : committee.warnings) {
    if (warning.code == kCommitteeMissingWarning) overview.committee_needed = true;
  }
  return overview;
}

}  // namespace tavoro::db
