// The checks of an exit's terms before a draft is saved or its dues computed,
// and the rule that a member never changes their own final pay.
#include <nlohmann/json.hpp>

#include <algorithm>
#include <array>
#include <set>
#include <utility>
#include <variant>

#include "core/dates.hpp"
#include "core/result.hpp"
#include "core/unicode_text.hpp"
#include "db/base/store.hpp"
#include "db/base/text_rules.hpp"
#include "db/hr/exits/exits.hpp"
#include "db/hr/pay_controls/pay_controls.hpp"
#include "db/hr_links/date_room.hpp"
#include "db/payroll/employees/people_reads.hpp"

namespace tavoro::db {
namespace {

constexpr std::size_t kOverrideNoteMaxBytes = 1000;
// Compared with std::string::size(), so this counts bytes, not characters: a name in two-byte
// letters may have at most 128 of them.
constexpr std::size_t kRepresentativeMaxBytes = 256;
constexpr std::size_t kMaxSuccessionDocuments = 50;
constexpr std::string_view kSpellNotBegun =
    "The last day must be on or after this employment spell began";

constexpr std::array<std::string_view, 7> kDuesLineItems{
    "salary", "leave_pay", "notice_pay", "severance", "service_pay", "overtime", "reimbursements"};
constexpr std::array<std::string_view, 6> kDuesBases{"leaveDaysMilli", "noticeDays",
                                                     "dayRateDivisor", "workingDaysPerYear",
                                                     "leavePayBasis",  "severanceBasis"};
// A flag follows a line item after a dot, as in "salary.taxable". The bases take none, so
// "noticeDays.taxable" is refused.
constexpr std::array<std::string_view, 4> kLineFlags{"taxable", "nssf", "shif", "ahl"};

template <std::size_t N>
bool listed(const std::array<std::string_view, N>& words, std::string_view word) {
  return std::ranges::find(words, word) != words.end();
}

// For "salary.ahl" the dot is at 6, "salary" is a line item and "ahl" a flag, so it passes. The
// split is at the first dot, so "salary.ahl.x" leaves "ahl.x" and is refused.
bool accepted_override_field(std::string_view field) {
  // The prefix alone is enough here, since a recovery may name any source; even a bare "recovery:"
  // gets past this test.
  if (field.starts_with("recovery:")) return true;
  if (listed(kDuesLineItems, field) || listed(kDuesBases, field)) return true;
  const std::size_t stop = field.find('.');
  return stop != std::string_view::npos && listed(kDuesLineItems, field.substr(0, stop)) &&
         listed(kLineFlags, field.substr(stop + 1));
}

core::Result<bool> attachment_exists(BooksContext& books, std::string_view id) {
  const SqlValue found = TAVORO_TRY(query_scalar(
      books.connection, "SELECT 1 FROM attachments WHERE id=?", {SqlValue(std::string(id))}));
  // A missing row reads as monostate and gives false, while a failed query is returned as an
  // error, so the two are never confused.
  return !std::holds_alternative<std::monostate>(found);
}

// The note is checked first, then repeats, then the name, so an unknown field without a note is
// told about the note. Repeats are judged on the exact field: "salary" and "salary.taxable" can
// both be given. The values are not looked at here.
core::Status check_figure_overrides(const std::vector<ExitOverride>& overrides) {
  std::set<std::string, std::less<>> seen;
  for (const ExitOverride& item : overrides) {
    TAVORO_TRY(check_required_text(item.note, kOverrideNoteMaxBytes,
                                   "Add a note for every changed figure"));
    if (!seen.insert(item.field).second) {
      return std::unexpected(core::invalid_input("Use one override per figure"));
    }
    if (!accepted_override_field(item.field)) {
      return std::unexpected(core::invalid_input("Choose a listed final-dues figure or recovery"));
    }
  }
  return {};
}

// Only an estate is checked. An empty representative or an empty list of documents passes, so a
// death can be recorded before the papers arrive; the dues then carry an estate_documents warning.
core::Status check_estate(BooksContext& books, const std::optional<ExitPayee>& payee) {
  if (!payee || payee->kind != PayeeKind::Estate) return {};
  if (payee->representative.size() > kRepresentativeMaxBytes ||
      payee->documents.size() > kMaxSuccessionDocuments) {
    return std::unexpected(
        core::invalid_input("Check the representative and succession documents"));
  }
  for (const std::string& document : payee->documents) {
    const bool found = TAVORO_TRY(attachment_exists(books, document));
    if (!found) {
      return std::unexpected(core::invalid_input("Succession document not found"));
    }
  }
  return {};
}

// The last day falls in a spell of service, read from the dated events (a
// rehire's new spell, not the record's first start), and in one not ended
// already: an exit never reopens or shortens a spell another exit closed. Its
// own end, once its approval recorded it, is the last day itself; a spell an
// exit under way closed is left to the refusal of a second exit.
core::Status check_last_day_in_open_spell(BooksContext& books, const ExitInput& input) {
  const PayEmployeeAsOf state =
      TAVORO_TRY(pay_employee_as_of(books, input.employee_id, input.last_day));
  const ServiceSpell* spell = spell_on(state.service, input.last_day);
  if (spell == nullptr) return std::unexpected(core::invalid_input(kSpellNotBegun));
  // A spell still open, or one ending on this very last day, passes. One that ended on 31 January
  // with a last day of 15 January goes on to the query, and is refused unless a live exit has 31
  // January as its last day.
  if (spell->end && *spell->end != input.last_day) {
    // An exit under way closed it: that refusal says more, and follows.
    const SqlValue live = TAVORO_TRY(
        query_scalar(books.connection,
                     "SELECT 1 FROM exits WHERE employee_id=? AND last_day=? AND status IN "
                     "('submitted','approved','settled') LIMIT 1",
                     {SqlValue(input.employee_id), SqlValue(*spell->end)}));
    // Passing here does not mean the employee is free to leave: check_no_live_exit has to run as
    // well to give the refusal.
    if (!std::holds_alternative<std::monostate>(live)) return {};
    const std::string ended = TAVORO_TRY(core::day_month_year_text(*spell->end));
    return std::unexpected(core::invalid_input("This employment spell ended on " + ended +
                                               ". Choose a last day in the spell under way"));
  }
  return {};
}

// The days the procedure records: each is a fact of the leaver's case, and an
// exit's letter and checks read them as dates of the calendar.
core::Status check_procedure_dates(const ProcedureRecord& procedure) {
  // The pairs point at the fields of the procedure instead of copying them, so the array must not
  // outlive it. The first bad date in this order decides the message.
  const std::pair<const std::optional<std::string>*, std::string_view> dates[] = {
      {&procedure.hearing_on, "Choose a hearing date"},
      {&procedure.union_notified_on, "Choose the day the union was told"},
      {&procedure.labour_officer_notified_on, "Choose the day the labour officer was told"},
      {&procedure.employee_notified_on, "Choose the day the employee was told"},
      {&procedure.show_cause_on, "Choose a show-cause date"},
      {&procedure.performance_warning_on, "Choose a warning date"},
  };
  for (const auto& [date, lead] : dates) TAVORO_TRY(check_optional_hr_date_room(*date, lead));
  return {};
}

}  // namespace

// The dates are checked before anything uses them: the search for the spell and the comparison of
// notice with last day both rely on well-formed dates. The first failure ends the check.
core::Status check_exit_input(BooksContext& books, const ExitInput& input) {
  TAVORO_TRY(check_required_text(input.employee_id, 128, "Choose an employee"));
  TAVORO_TRY(check_hr_date_room(input.last_day));
  TAVORO_TRY(check_optional_hr_date_room(input.notice_given_on, "Choose a notice date"));
  TAVORO_TRY(check_procedure_dates(input.procedure));
  TAVORO_TRY(check_last_day_in_open_spell(books, input));
  // The dates are year-month-day text of fixed width, so comparing strings compares days:
  // "2025-02-07" sorts before "2025-02-14". Notice given on the last day itself is accepted.
  if (input.notice_given_on && *input.notice_given_on > input.last_day) {
    return std::unexpected(core::invalid_input("Notice must be given on or before the last day"));
  }
  const std::optional<std::string>& consent = input.procedure.written_consent_attachment_id;
  if (consent) {
    const bool found = TAVORO_TRY(attachment_exists(books, *consent));
    if (!found) return std::unexpected(core::invalid_input("Written consent attachment not found"));
  }
  TAVORO_TRY(check_figure_overrides(input.overrides));
  // These overrides answer procedure warnings and change no figure. They need a name and a note,
  // but unlike the list above they are not matched against known words or checked for repeats.
  for (const ExitOverride& item : input.procedure.overrides) {
    TAVORO_TRY(check_required_text(item.field, 128, "Name the procedure warning"));
    TAVORO_TRY(check_required_text(item.note, kOverrideNoteMaxBytes,
                                   "Add a note for each procedure override"));
  }
  return check_estate(books, input.payee);
}

core::Status check_no_live_exit(BooksContext& books, const ExitInput& input,
                                std::string_view own_id) {
  const HrEmployee leaver =
      TAVORO_TRY(employee_on_last_day(books, input.employee_id, input.last_day));
  // Only exits from the start of the present spell count, so a person rehired on 1 January 2025 is
  // not blocked by an exit of June 2024. The exit's own id is left out, or a submitted exit would
  // block itself. Drafts do not count either.
  const SqlValue live = TAVORO_TRY(query_scalar(
      books.connection,
      "SELECT 1 FROM exits WHERE employee_id=? AND id<>? AND last_day>=? AND status IN "
      "('submitted','approved','settled') LIMIT 1",
      {SqlValue(input.employee_id), SqlValue(std::string(own_id)), SqlValue(leaver.spell_start)}));
  if (std::holds_alternative<std::monostate>(live)) return {};
  return std::unexpected(
      core::invalid_input("This employee already has an exit under way. Cancel it first"));
}

// The guard applies only when the session's user is linked to this employee. With no session user,
// no such employee or no linked user, it passes. An owner may act on their own pay but has to
// leave a note; anyone else is refused, whatever the note says.
core::Status guard_own_final_pay(BooksContext& books, std::string_view employee_id,
                                 std::string_view note) {
  if (!books.session_actor) return {};
  const auto row =
      TAVORO_TRY(query_first_row(books.connection, "SELECT user_id FROM employees WHERE id=?",
                                 {SqlValue(std::string(employee_id))}));
  if (!row) return {};
  const std::optional<std::string> user = TAVORO_TRY(row_text(*row, "user_id"));
  if (user != books.session_actor->id) return {};
  if (!acting_as_owner(books)) {
    return std::unexpected(core::hr_forbidden(
        "You can't change your own pay. Ask another person with payroll access."));
  }
  return check_required_text(note, kOverrideNoteMaxBytes, "Add a note for your own final pay");
}

// A note of blanks counts as none: two warnings with "  " are refused, while with no warnings an
// empty note passes.
core::Status require_warnings_note(std::size_t warning_count, std::string_view note) {
  if (warning_count > 0 && core::trim_ascii_blanks(note).empty()) {
    return std::unexpected(core::note_required("Review the warnings and add a note to continue."));
  }
  return {};
}

}  // namespace tavoro::db
