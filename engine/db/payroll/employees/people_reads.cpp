/*
 * Answers who is employed on a date and with what record. Each employee is brought to a date as a
 * state holding the record, status and spells of service, either by installed readers or, without
 * them, from the stored row alone. Lists, filters and reply records are all built from those
 * states, so they follow whichever source is in use. Held pay details and the HR settings payroll
 * needs are read separately.
 */
#include "db/payroll/employees/people_reads.hpp"

#include <algorithm>
#include <functional>
#include <utility>

#include "core/identifier.hpp"
#include "core/result.hpp"
#include "db/base/store.hpp"
#include "db/hr_links/effective_pack.hpp"
#include "db/hr_links/settings.hpp"
#include "db/payroll/employees/employee_lookups.hpp"

namespace tavoro::db {
namespace {

// Shared by the whole process and unguarded by a lock. An unset member means the fallback in this
// file answers, and each member is tested on its own.
PayPeopleReads g_reads;

// Derives the state from the stored row alone, which knows one spell at most. Dates are compared
// as text, which follows the calendar only for the year-month-day form with leading zeros. An end
// of 2024-02-15 leaves the person employed on the 15th and Exited from the 16th; the last day of
// probation likewise still counts as probation.
PayEmployeeAsOf state_on(StoredEmployee employee, std::string_view date) {
  PayEmployeeAsOf state;
  state.as_of = std::string(date);
  state.spell_start = employee.data.start_date;
  state.spell_end = employee.data.end_date;
  // On the last day itself the employee is still employed.
  if (state.spell_end && *state.spell_end < date) {
    state.status = EmploymentStatus::Exited;
  } else if (employee.data.probation_end && date <= *employee.data.probation_end) {
    state.status = EmploymentStatus::Probation;
  }
  // A record marked inactive with no end recorded is out of service on every
  // date: there is no day its employment could be read to have ended on.
  if (!employee.data.active && !state.spell_end) state.status = EmploymentStatus::Exited;
  // Copied, not moved: `employee` is still read here and goes whole into the state at the end,
  // keeping the record as stored beside the one brought to the date.
  state.record = employee.data;
  // The derived status overrules the stored flag: a record marked inactive whose end date is still
  // ahead reads as active until then.
  state.record.active = state.status != EmploymentStatus::Exited;
  // Someone who left keeps their spell, so questions about earlier dates still find it. Only an
  // inactive record with no end gets no spell at all.
  if (state.record.active || state.spell_end) {
    state.service = {ServiceSpell{.start = state.spell_start, .end = state.spell_end}};
  }
  state.employee = std::move(employee);
  return state;
}

}  // namespace

Employee pay_employee_of(PayEmployeeAsOf state) {
  // Both this and the rehire test read the state, so they come before the moves below.
  std::vector<std::string> warnings = statutory_id_warnings(state.record);
  // Compares the first spell's start with the current one's, so it relies on the earliest spell
  // standing first. A state from state_on has one spell with the same start and is never a rehire.
  const bool rehired = !state.service.empty() && state.service.front().start != state.spell_start;
  return Employee{.id = std::move(state.employee.id),
                  .data = std::move(state.record),
                  .warnings = std::move(warnings),
                  .rehired = rehired};
}

void install_pay_people_reads(PayPeopleReads reads) {
  g_reads = reads;
}

core::Result<PayEmployeeAsOf> pay_employee_as_of(BooksContext& books, std::string_view employee_id,
                                                 std::string_view date) {
  StoredEmployee employee = TAVORO_TRY(load_employee(books, employee_id));
  // The row is loaded first on either path, so an unknown id fails the same way with or without an
  // installed reader.
  if (g_reads.employee_as_of) return g_reads.employee_as_of(books, std::move(employee), date);
  return state_on(std::move(employee), date);
}

core::Result<std::vector<PayEmployeeAsOf>> all_pay_employees_as_of(BooksContext& books,
                                                                   std::string_view date) {
  // An installed reader also decides the order of the list; the name order below belongs to the
  // fallback query.
  if (g_reads.all_as_of) return g_reads.all_as_of(books, date);
  std::vector<PayEmployeeAsOf> states;
  TAVORO_TRY(query_each_row(books.connection,
                            "SELECT id,data_json,user_id FROM employees "
                            "ORDER BY json_extract(data_json,'$.name') COLLATE NOCASE,id",
                            {}, [&](RowMap&& row) -> core::Result<RowFlow> {
                              StoredEmployee employee = TAVORO_TRY(read_stored_employee_row(row));
                              states.push_back(state_on(std::move(employee), date));
                              return RowFlow::Continue;
                            }));
  return states;
}

namespace {

// Those the filter keeps (all without one) of everyone brought to the date.
core::Result<std::vector<Employee>> pay_rows_of(
    BooksContext& books, std::string_view as_of,
    const std::function<bool(const PayEmployeeAsOf&)>& keep) {
  std::vector<PayEmployeeAsOf> states = TAVORO_TRY(all_pay_employees_as_of(books, as_of));
  std::vector<Employee> employees;
  employees.reserve(states.size());
  for (PayEmployeeAsOf& state : states) {
    // Skipped before the id check, so a malformed id fails the list only when that employee would
    // be in it.
    if (keep && !keep(state)) continue;
    TAVORO_TRY(core::check_identifier(state.employee.id));
    employees.push_back(pay_employee_of(std::move(state)));
  }
  return employees;
}

}  // namespace

bool in_service(std::span<const ServiceSpell> service, std::string_view first,
                std::string_view last) {
  return std::ranges::any_of(service, [&](const ServiceSpell& spell) {
    // Both ends count, and a spell without an end runs on. For a spell from 2024-01-10 to
    // 2024-02-15, the range 2024-02-15 to 2024-02-20 overlaps by its first day, while one starting
    // on 2024-02-16 doesn't.
    return spell.start <= last && (!spell.end || first <= *spell.end);
  });
}

// Finds the spell that began last on or before the date, in whatever order they are given. Its end
// isn't looked at, so a date in a gap gives the spell before the gap, and a date before every
// start gives null. The pointer leads into the caller's span and lasts only as long as those
// spells do.
const ServiceSpell* spell_on(std::span<const ServiceSpell> service, std::string_view date) {
  const ServiceSpell* found = nullptr;
  for (const ServiceSpell& spell : service) {
    if (spell.start <= date && (found == nullptr || found->start <= spell.start)) found = &spell;
  }
  return found;
}

core::Result<std::vector<Employee>> list_employee_pay_rows(BooksContext& books,
                                                           std::string_view as_of) {
  return pay_rows_of(books, as_of, nullptr);
}

core::Result<std::vector<Employee>> employees_in_service(BooksContext& books,
                                                         std::string_view first,
                                                         std::string_view last) {
  // Records are brought to the last day of the range, but the filter asks about the whole range,
  // so someone who left midway is kept and shown as inactive.
  return pay_rows_of(books, last, [&](const PayEmployeeAsOf& state) {
    return in_service(state.service, first, last);
  });
}

// One unconfirmed change is enough to hold the details; an employee with no changes, or only
// confirmed ones, isn't held.
core::Result<bool> pay_details_held(BooksContext& books, std::string_view employee_id) {
  const std::optional<RowMap> open = TAVORO_TRY(query_first_row(
      books.connection,
      "SELECT 1 AS held FROM pay_detail_changes WHERE employee_id=? AND confirmed_at IS NULL",
      {std::string(employee_id)}));
  return open.has_value();
}

core::Result<std::set<std::string, std::less<>>> employees_with_held_pay_details(
    BooksContext& books) {
  const std::vector<RowMap> rows = TAVORO_TRY(query_all_rows(
      books.connection,
      "SELECT DISTINCT employee_id FROM pay_detail_changes WHERE confirmed_at IS NULL", {}));
  // The transparent comparator lets callers look up an id held as a string view without building a
  // string.
  std::set<std::string, std::less<>> held;
  for (const RowMap& row : rows) {
    const std::string_view id = TAVORO_TRY(row_str(row, "employee_id"));
    held.emplace(id);
  }
  return held;
}

core::Result<PayLeaveSettings> payroll_leave_settings(BooksContext& books) {
  const HrSettings settings = TAVORO_TRY(load_hr_settings(books));
  return PayLeaveSettings{.rest_days = settings.work_pattern,
                          .weekly_hours_milli = settings.weekly_hours_milli};
}

core::Result<pack_ke::DeductionCaps> payroll_deduction_caps(BooksContext& books) {
  const pack_ke::HrPack pack = TAVORO_TRY(effective_hr_pack(books));
  return pack.deduction_caps;
}

}  // namespace tavoro::db
