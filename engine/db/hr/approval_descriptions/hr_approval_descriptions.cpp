// Each people kind's line is read from its own table by the document's id; a
// document whose row is gone has no line, while a row that does not read as
// the kind stores it fails the list it was to appear in.
#include "db/hr/approval_descriptions/hr_approval_descriptions.hpp"

#include <array>
#include <cstdint>
#include <nlohmann/json.hpp>

#include "core/amount_text.hpp"
#include "core/dates.hpp"
#include "core/result.hpp"
#include "db/base/class_reads.hpp"
#include "db/base/store.hpp"
#include "db/hr/exits/dues/final_dues.hpp"
#include "db/hr/exits/exits.hpp"
#include "db/hr/leave_requests/leave_requests.hpp"
#include "db/hr/overtime/overtime_claims.hpp"
#include "db/hr_links/hr_access.hpp"
#include "db/payroll/attendance/attendance_pay.hpp"
#include "db/payroll/employees/employee_lookups.hpp"

namespace tavoro::db {
namespace {

using Line = std::optional<std::string>;

core::Result<std::optional<RowMap>> document_row(BooksContext& books, std::string_view sql,
                                                 std::string_view document_id) {
  return query_first_row(books.connection, sql, {std::string(document_id)});
}

// Who asked for it and when, after the kind's own word: an approver decides
// the person's days, not a sum (leave carries none).
core::Result<Line> leave_line(BooksContext& books, std::string_view id, bool assigned) {
  const std::optional<RowMap> row = TAVORO_TRY(document_row(
      books,
      "SELECT "
      "t.name,t.unit,t.health_class,t.requires_document,l.attachment_id,l.start_date,l.end_date,l."
      "days_"
      "milli,"
      "json_extract(e.data_json,'$.name') AS person FROM leave_requests l JOIN leave_types t ON "
      "t.id=l.type_id JOIN employees e ON e.id=l.employee_id WHERE l.id=?",
      id));
  if (!row) return std::nullopt;
  std::string name = TAVORO_TRY(row_string(*row, "name"));
  // The type of leave can tell of a health matter: only the person named to
  // decide, and those who may see sensitive records, read it.
  const std::int64_t health_class = TAVORO_TRY(row_int(*row, "health_class"));
  const bool masked = !assigned && health_class != 0 && !hr_permission_held(books, "hr.sensitive");
  if (masked) name = "Leave";
  const std::string person = TAVORO_TRY(row_string(*row, "person"));
  const std::string start = TAVORO_TRY(row_string(*row, "start_date"));
  const std::string end = TAVORO_TRY(row_string(*row, "end_date"));
  // A masked leave reads in calendar days: the days it counts are in its
  // type's unit, and maternity's months would tell the type. A leave counted
  // in months reads in calendar days to everyone: its count is no day's.
  std::int64_t days = TAVORO_TRY(row_int(*row, "days_milli"));
  const std::string unit = TAVORO_TRY(row_string(*row, "unit"));
  if (masked || unit == "months") days = TAVORO_TRY(leave_calendar_days_milli(start, end));
  const std::string first = TAVORO_TRY(core::day_month_year_text(start));
  const std::string last = TAVORO_TRY(core::day_month_year_text(end));
  std::string line = name + " for " + person + ": " + first;
  if (end != start) line += " to " + last;
  line += ", " + format_milli_count(days, "day");
  // Only a type that asks for a certificate says whether one came.
  const std::int64_t needs_certificate = TAVORO_TRY(row_int(*row, "requires_document"));
  if (assigned && needs_certificate != 0) {
    const std::optional<std::string> attachment = TAVORO_TRY(row_text(*row, "attachment_id"));
    line += std::string(", certificate attached: ") + (attachment ? "yes" : "no");
  }
  return line;
}

core::Result<Line> overtime_line(BooksContext& books, std::string_view id) {
  const std::optional<RowMap> row = TAVORO_TRY(
      document_row(books,
                   "SELECT o.date,o.hours_milli,json_extract(e.data_json,'$.name') AS person FROM "
                   "overtime_claims o JOIN employees e ON e.id=o.employee_id WHERE o.id=?",
                   id));
  if (!row) return std::nullopt;
  const std::string person = TAVORO_TRY(row_string(*row, "person"));
  const std::string date = TAVORO_TRY(row_string(*row, "date"));
  const std::int64_t hours = TAVORO_TRY(row_int(*row, "hours_milli"));
  const std::string day = TAVORO_TRY(core::day_month_year_text(date));
  std::string line =
      "Overtime for " + person + ": " + day + ", " + format_milli_count(hours, "hour");
  // What the claimant was warned of is said where it is decided, as far as
  // the reader may read it: a manager decides by the hours, not the pay terms.
  const OvertimeClaim claim = TAVORO_TRY(load_overtime_claim(books, id));
  for (const HrWarning& warning : readable_overtime_warnings(books, claim.warnings)) {
    if (warning.overridable) line += ". " + warning.text;
  }
  return line;
}

// A pay change is named, never priced.
core::Result<Line> change_line(BooksContext& books, std::string_view id) {
  const std::optional<RowMap> row = TAVORO_TRY(document_row(
      books,
      "SELECT c.kind,json_extract(e.data_json,'$.name') AS name FROM employee_changes c JOIN "
      "employees e ON e.id=c.employee_id WHERE c.id=?",
      id));
  if (!row) return std::nullopt;
  const std::string_view kind = TAVORO_TRY(row_str(*row, "kind"));
  const std::string_view name = TAVORO_TRY(row_str(*row, "name"));
  static constexpr std::array<std::pair<std::string_view, std::string_view>, 3> kLabels{
      {{"pay", "Pay change"}, {"job", "Job change"}, {"transfer", "Transfer"}}};
  std::string_view label = "Contract change";
  for (const auto& [word, text] : kLabels) {
    if (kind == word) {
      label = text;
      break;
    }
  }
  return std::string(label) + " for " + std::string(name);
}

core::Result<Line> opening_line(BooksContext& books, std::string_view id) {
  const std::optional<RowMap> row =
      TAVORO_TRY(document_row(books, "SELECT title,headcount FROM job_openings WHERE id=?", id));
  if (!row) return std::nullopt;
  const std::int64_t headcount = TAVORO_TRY(row_int(*row, "headcount"));
  const std::string_view title = TAVORO_TRY(row_str(*row, "title"));
  return "Opening: " + std::string(title) + " (" + std::to_string(headcount) +
         (headcount == 1 ? " place)" : " places)");
}

core::Result<Line> swap_line(BooksContext& books, std::string_view id) {
  const std::optional<RowMap> row =
      TAVORO_TRY(document_row(books, "SELECT * FROM shift_swaps WHERE id=?", id));
  if (!row) return std::nullopt;
  const StoredShiftSwap swap = TAVORO_TRY(read_shift_swap_row(*row));
  const RotaLookups context = TAVORO_TRY(rota_lookups(books));
  const StoredShift shift = TAVORO_TRY(load_shift(books, swap.shift_id));
  const std::string day = TAVORO_TRY(core::day_month_year_text(shift.date));
  return "Shift swap: " + swap_person_name(context, swap, "requester_employee_id") + " to " +
         swap_person_name(context, swap, "colleague_employee_id") + ", " + day + " " +
         format_time_of_day(shift.start_minute);
}

// "Exit: Amina Otieno, last day 13 Mar 2026", and the dues as they now come to
// when a pay change moved them after they were frozen, with who saw that.
core::Result<Line> exit_line(BooksContext& books, std::string_view id) {
  const std::optional<RowMap> row =
      TAVORO_TRY(document_row(books, "SELECT 1 AS found FROM exits WHERE id=?", id));
  if (!row) return std::nullopt;
  const Exit exit = TAVORO_TRY(load_exit(books, id));
  const StoredEmployee employee = TAVORO_TRY(load_employee(books, exit.input.employee_id));
  const std::string last_day = TAVORO_TRY(core::day_month_year_text(exit.input.last_day));
  std::string line = "Exit: " + employee.data.name + ", last day " + last_day;
  if (!caller_reads_classes(books, FieldClass::Pay)) return line;
  const std::optional<DuesChange> change = TAVORO_TRY(dues_change(books, exit));
  if (change) {
    line += "; dues changed since submission: " + dues_change_words(*exit.dues, *change);
    if (change->seen) {
      const std::string by = TAVORO_TRY(dues_change_seen_by(*change->seen));
      line += "; seen " + by;
    }
  }
  return line;
}

// The exit's own changed-dues warning, word for word, while its dues differ
// from those frozen at submission, to a reader of pay.
core::Result<std::vector<std::string>> exit_warnings(BooksContext& books, std::string_view id) {
  const std::optional<RowMap> row =
      TAVORO_TRY(document_row(books, "SELECT 1 AS found FROM exits WHERE id=?", id));
  if (!row || !caller_reads_classes(books, FieldClass::Pay)) return std::vector<std::string>{};
  const Exit exit = TAVORO_TRY(load_exit(books, id));
  const std::optional<DuesChange> change = TAVORO_TRY(dues_change(books, exit));
  if (!change) return std::vector<std::string>{};
  std::string sentence = TAVORO_TRY(dues_change_sentence(exit, *change));
  return std::vector<std::string>{std::move(sentence)};
}

}  // namespace

core::Result<std::vector<std::string>> hr_approval_warnings(BooksContext& books,
                                                            std::string_view kind,
                                                            std::string_view document_id) {
  if (kind == "exit") return exit_warnings(books, document_id);
  return std::vector<std::string>{};
}

core::Result<std::optional<std::string>> describe_hr_approval(BooksContext& books,
                                                              std::string_view kind,
                                                              std::string_view document_id,
                                                              bool for_assigned_approver) {
  if (kind == "leave_request") return leave_line(books, document_id, for_assigned_approver);
  if (kind == "employee_change") return change_line(books, document_id);
  if (kind == "overtime") return overtime_line(books, document_id);
  if (kind == "exit") return exit_line(books, document_id);
  if (kind == "job_opening") return opening_line(books, document_id);
  if (kind == "shift_swap") return swap_line(books, document_id);
  return std::nullopt;
}

bool approval_waits_on_person(const ApprovalState& state, std::string_view person_id) {
  if (state.status != ApprovalStatus::PendingApproval) return false;
  if (state.requester_id == person_id || !state.policy) return false;
  const std::vector<ApprovalStep>& steps = state.policy->steps;
  if (state.step < 0 || static_cast<std::size_t>(state.step) >= steps.size()) return false;
  const ApprovalStep& step = steps[static_cast<std::size_t>(state.step)];
  return step.kind == ApprovalStepKind::Person && step.id == person_id;
}

std::string swap_person_name(const RotaLookups& context, const StoredShiftSwap& swap,
                             std::string_view column) {
  const std::string* employee_id = nullptr;
  if (column == "requester_employee_id") employee_id = &swap.requester_employee_id;
  if (column == "colleague_employee_id") employee_id = &swap.colleague_employee_id;
  if (employee_id == nullptr) return {};
  const auto found = context.names.find(*employee_id);
  return found == context.names.end() ? std::string() : found->second;
}

}  // namespace tavoro::db
