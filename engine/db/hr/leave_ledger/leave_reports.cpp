/*
 * Works out leave figures for reading: reminders of expiring days, a CSV of balances and the money
 * value of the leave people hold. The reports over many people start from list_hr_employees, which
 * brings everyone to one date, and then ask for balances as at that same date. Each report reads
 * the leave types once and passes them down, keeping pointers into that list while it lives. The
 * first failure met ends the report, so a caller gets the whole result or an error, not part of
 * one.
 */
#include "db/hr/leave_ledger/leave_reports.hpp"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <array>
#include <map>
#include <utility>

#include "core/csv_rows.hpp"
#include "core/csv_table.hpp"
#include "core/dates.hpp"
#include "core/result.hpp"
#include "db/books/company/books_today.hpp"
#include "db/hr/leave_ledger/leave_balance.hpp"
#include "db/hr/leave_types/leave_types.hpp"
#include "db/hr/views/field_classes.hpp"
#include "db/hr_links/effective_pack.hpp"
#include "db/hr_links/hr_access.hpp"
#include "db/hr_links/hr_people.hpp"
#include "db/payroll/attendance/attendance_pay.hpp"
#include "db/payroll/employees/people_reads.hpp"

namespace tavoro::db {
namespace {

constexpr std::int64_t kLastReminderDay = 90;
constexpr std::int64_t kSoonReminderDay = 30;
constexpr std::string_view kAnnualPackKey = "ke.annual";

// A caller without hr.view sees only their own employee's reminders, and is
// refused for anyone else exactly as a missing grant is.
core::Status require_own_or_hr_view(BooksContext& books, std::string_view employee_id) {
  if (hr_permission_held(books, kHrViewGrant)) return {};
  if (books.session_actor) {
    // The session user is matched to an employee by user id. With no session actor, or a user tied
    // to no employee or to another one, control drops to the permission check below, which
    // supplies the refusal.
    const std::optional<EmployeeRecord> own =
        TAVORO_TRY(employee_by_user_id(books, books.session_actor->id));
    if (own && own->id == employee_id) return {};
  }
  return require_hr_permission(books, kHrViewGrant);
}

core::Result<std::string> as_at_or_today(BooksContext& books,
                                         const std::optional<std::string>& as_at) {
  if (as_at) return *as_at;
  return books_today(books);
}

// Named by whose days and which leave they are: the reminder stands among
// everyone's on HR's home.
core::Result<std::optional<HrReminder>> expiry_reminder(const HrEmployee& employee,
                                                        const LeaveTypeInput& type,
                                                        const LeaveExpiring& entry,
                                                        std::string_view as_at) {
  // Days used up or overdrawn leave nothing to remind of, even when the balance still lists their
  // date.
  if (entry.days_milli <= 0) return std::optional<HrReminder>{};
  const std::int64_t days_left = TAVORO_TRY(core::days_between(as_at, entry.date));
  // The 90th day is included: for days expiring on 2024-06-30, 2024-04-01 is 90 days ahead and
  // reminds, while 2024-03-31 is 91 and does not.
  if (days_left > kLastReminderDay) return std::optional<HrReminder>{};
  const std::string days = employee.input.name + "'s " +
                           leave_amount_text(entry.days_milli, type.unit) + " of " + type.name;
  HrReminder reminder{.code = "leave_expires_90",
                      .employee_id = employee.id,
                      .due_on = entry.date,
                      .text = days + " expire soon.",
                      .law = "EA s.28(4)"};
  // The expiry date itself is not yet expired: on that day days_left is 0 and the code is
  // leave_expires_30, and the day after it is -1 and the code becomes leave_expired. There is no
  // lower bound, so expired days are reported for as long as the balance lists them.
  if (days_left < 0) {
    reminder.code = "leave_expired";
    reminder.text = days + " expired: forfeit, pay out or extend with a note.";
  } else if (days_left <= kSoonReminderDay) {
    reminder.code = "leave_expires_30";
  }
  return std::optional<HrReminder>(std::move(reminder));
}

// In type order, then in the order of each balance's expiring days.
core::Result<std::vector<HrReminder>> expiry_reminders_of(BooksContext& books,
                                                          const HrEmployee& employee,
                                                          const std::vector<LeaveTypeInput>& types,
                                                          std::string_view as_at) {
  std::vector<HrReminder> reminders;
  for (const LeaveTypeInput& type : types) {
    // Checked before the balance is worked out, so a type whose days do not expire costs nothing
    // here.
    if (!type.expiry_months) continue;
    const LeaveBalance balance = TAVORO_TRY(leave_balance(books, employee, type, as_at));
    for (const LeaveExpiring& entry : balance.expiring) {
      std::optional<HrReminder> reminder =
          TAVORO_TRY(expiry_reminder(employee, type, entry, as_at));
      if (reminder) reminders.push_back(std::move(*reminder));
    }
  }
  return reminders;
}

// A dimension not asked for matches everyone. One that is asked for must be equal, so an employee
// who holds no branch is left out when a branch is asked. The caller chooses whether the project
// counts: the balances export passes true and the liability passes false.
bool in_dims(const std::optional<core::Dims>& wanted, const core::Dims& dims, bool with_project) {
  if (!wanted) return true;
  const auto differs = [](const std::optional<std::string>& asked,
                          const std::optional<std::string>& held) {
    return asked && asked != held;
  };
  return !differs(wanted->branch, dims.branch) && !differs(wanted->department, dims.department) &&
         !(with_project && differs(wanted->project, dims.project));
}

// The leave type the liability values: ke.annual, archived or not, else the
// first live type that accrues monthly.
const LeaveTypeInput* liability_basis_type(const std::vector<LeaveTypeInput>& types) {
  // The result points into the caller's vector, or is null when no type fits, so that vector must
  // outlive it and stay unchanged. The pack key is looked for across the whole list first; a
  // monthly type standing earlier does not win over it.
  const auto annual = std::ranges::find_if(
      types, [](const LeaveTypeInput& type) { return type.pack_key == kAnnualPackKey; });
  if (annual != types.end()) return &*annual;
  const auto monthly = std::ranges::find_if(types, [](const LeaveTypeInput& type) {
    return !type.archived && type.accrual == "monthly";
  });
  return monthly != types.end() ? &*monthly : nullptr;
}

}  // namespace

core::Result<std::vector<HrEmployee>> list_hr_employees(BooksContext& books) {
  const std::string today = TAVORO_TRY(books_today(books));
  return list_hr_employees(books, today);
}

// Joins two reads in memory: the employee states as of the date, and the staff numbers held on the
// employees table now. The order of the states is kept in the result, and the name order of the
// reminders rests on it.
core::Result<std::vector<HrEmployee>> list_hr_employees(BooksContext& books,
                                                        std::string_view as_of) {
  const PayLeaveSettings settings = TAVORO_TRY(payroll_leave_settings(books));
  // Every state from one read of the events: one read per person was most of
  // a rota's or a month's sheet.
  std::vector<PayEmployeeAsOf> states = TAVORO_TRY(all_pay_employees_as_of(books, as_of));
  std::map<std::string, std::string, std::less<>> staff_numbers;
  TAVORO_TRY(query_each_column_row(
      books.connection, "SELECT id,staff_number FROM employees WHERE staff_number IS NOT NULL", {},
      [&](const ColumnRow& row) -> core::Result<RowFlow> {
        const std::string_view id = TAVORO_TRY(row.text(0));
        const std::string_view number = TAVORO_TRY(row.text(1));
        // Both values are copied into strings owned by the map, so the map does not lean on the
        // row once the callback returns.
        staff_numbers.emplace(id, number);
        return RowFlow::Continue;
      }));
  std::vector<HrEmployee> employees;
  employees.reserve(states.size());
  for (PayEmployeeAsOf& state : states) {
    // Looked up before the state is moved from below, since the key is the id inside that state.
    // An employee missing from the map simply has no staff number.
    const auto number = staff_numbers.find(state.employee.id);
    std::optional<std::string> staff_number;
    if (number != staff_numbers.end()) staff_number = number->second;
    employees.push_back(
        hr_employee_from_state(std::move(state), std::move(staff_number), settings));
  }
  return employees;
}

core::Result<std::vector<HrReminder>> leave_expiry_reminders(BooksContext& books,
                                                             std::string_view employee_id,
                                                             std::string_view as_at) {
  // Access is settled before the employee is loaded, so a caller without the right gets the same
  // refusal whether or not the id exists.
  TAVORO_TRY(require_own_or_hr_view(books, employee_id));
  const HrEmployee employee = TAVORO_TRY(load_leave_employee(books, employee_id));
  const std::vector<LeaveTypeInput> types = TAVORO_TRY(list_leave_types(books));
  return expiry_reminders_of(books, employee, types, as_at);
}

core::Result<std::vector<HrReminder>> leave_reminders_of(
    BooksContext& books, const std::optional<std::string>& employee_id, std::string_view as_at) {
  TAVORO_TRY(require_hr_permission(books, kHrViewGrant));
  // The single-employee path checks access again, and passes at once on the grant just required.
  // Unlike calling leave_expiry_reminders directly, this entry refuses people without hr.view even
  // for their own reminders.
  if (employee_id) return leave_expiry_reminders(books, *employee_id, as_at);
  const std::vector<LeaveTypeInput> types = TAVORO_TRY(list_leave_types(books));
  std::vector<HrReminder> reminders;
  // Most books keep no expiring type: no one's balance need be worked out.
  if (std::ranges::none_of(
          types, [](const LeaveTypeInput& type) { return type.expiry_months.has_value(); })) {
    // An empty list of types also returns here, because none_of holds for it. An archived type
    // that has an expiry still counts as expiring.
    return reminders;
  }
  const std::vector<HrEmployee> employees = TAVORO_TRY(list_hr_employees(books, as_at));
  for (const HrEmployee& employee : employees) {
    std::vector<HrReminder> own = TAVORO_TRY(expiry_reminders_of(books, employee, types, as_at));
    std::ranges::move(own, std::back_inserter(reminders));
  }
  return reminders;
}

// Builds a header and then one row per employee and balance, all as at one date. The employee and
// dimension filters run before any balance is worked out, so the people left out cost no balance
// reads.
core::Result<std::string> leave_balances_csv(BooksContext& books, const HrQuery& query) {
  const std::string as_at = TAVORO_TRY(as_at_or_today(books, query.as_at));
  const bool sensitive = hr_permission_held(books, kHrSensitiveGrant);
  const std::vector<HrEmployee> employees = TAVORO_TRY(list_hr_employees(books, as_at));
  // Each balance is of a listed type, so the list names them all.
  const std::vector<LeaveTypeInput> types = TAVORO_TRY(list_leave_types(books));
  // Holds pointers into types, which must not be changed while the rows are built. The types are
  // also handed to employee_leave_balances below, so both sides work from the same list.
  std::map<std::string, const LeaveTypeInput*, std::less<>> by_id;
  for (const LeaveTypeInput& type : types) by_id.emplace(type.id.value_or(""), &type);
  std::vector<std::vector<std::string>> rows{{"staff number", "type", "days", "as at"}};
  for (const HrEmployee& employee : employees) {
    if (query.employee_id && *query.employee_id != employee.id) continue;
    if (!in_dims(query.dims, employee.dims, true)) continue;
    const std::vector<LeaveBalance> balances =
        TAVORO_TRY(employee_leave_balances(books, employee, as_at, types));
    for (const LeaveBalance& balance : balances) {
      const auto listed = by_id.find(balance.type_id);
      if (listed == by_id.end())
        return std::unexpected(core::invalid_input("Leave type not found"));
      const LeaveTypeInput& type = *listed->second;
      // Health-class balances are dropped without an error, so a caller lacking the sensitive
      // grant gets a shorter file and not a refusal.
      if (type.health_class && !sensitive) continue;
      // Rows carry keys, not display names: the staff number or else the employee id, and the pack
      // key or else the type id. The file can therefore hold both S-1 with ke.annual and e-2 with
      // own-1.
      rows.push_back({employee.staff_number.value_or(employee.id),
                      type.pack_key.value_or(balance.type_id),
                      format_milli(balance.available_milli), as_at});
    }
  }
  // Counted from zero, this is the days column. It must move with the column if the header or the
  // row layout above changes.
  static constexpr std::array<std::size_t, 1> kDaysColumn{2};
  std::string text = TAVORO_TRY(core::write_csv_rows(rows, kDaysColumn));
  text += "\r\n";
  // Measured after the last line break is added, so the limit covers the text exactly as returned.
  TAVORO_TRY(core::check_text_length(text.size(), core::kMaxCsvTextBytes));
  return text;
}

// Values one leave type for everyone in service on the date. Settings, pack and types are read
// once before the loop, and each line then takes the employee's balance of that type through the
// settings overload of leave_pay_day_rate.
core::Result<std::vector<LeaveLiability>> leave_liability(BooksContext& books,
                                                          const HrQuery& query) {
  const std::string as_at = TAVORO_TRY(as_at_or_today(books, query.as_at));
  const std::vector<LeaveTypeInput> types = TAVORO_TRY(list_leave_types(books));
  const LeaveTypeInput* basis_type = liability_basis_type(types);
  // A book without a basis type owes an empty list, not an error, and the settings, pack and
  // employees are not read for it.
  if (basis_type == nullptr) return std::vector<LeaveLiability>{};
  const LeaveSettings settings = TAVORO_TRY(load_leave_settings(books));
  const std::shared_ptr<const pack_ke::HrPack> pack = TAVORO_TRY(shared_effective_hr_pack(books));
  const std::vector<HrEmployee> employees = TAVORO_TRY(list_hr_employees(books, as_at));
  std::vector<LeaveLiability> lines;
  for (const HrEmployee& employee : employees) {
    if (query.employee_id && *query.employee_id != employee.id) continue;
    // Being in service is judged on the as-at date, not today: someone who left on 2022-12-31 is
    // absent from a report as at 2023-06-30.
    if (!employed_on(employee, as_at) || !in_dims(query.dims, employee.dims, false)) continue;
    const LeaveBalance balance = TAVORO_TRY(leave_balance(books, employee, *basis_type, as_at));
    // A negative balance goes through the same sum and gives a negative amount, so a total over
    // the lines nets overdrawn leave against leave owed.
    LeavePay pay = TAVORO_TRY(
        leave_pay_day_rate(settings, leave_pay_record(employee), balance.available_milli));
    LeaveLiability line{.employee_id = employee.id,
                        .days_milli = balance.available_milli,
                        .amount = pay.amount,
                        .basis = std::move(pay.basis)};
    // The flag belongs to the pack and not to the employee, so this warning is on every line of a
    // report or on none.
    if (!pack->leave_pay_basis.verified) {
      line.warnings.push_back(HrWarning{.code = "leave_pay_basis_unverified",
                                        .text = "Check this default: the leave-pay basis is "
                                                "unverified.",
                                        .overridable = false});
    }
    if (balance.available_milli < 0) {
      line.warnings.push_back(overridable_warning(
          "leave_negative_balance",
          "Negative balance: recover it at exit only with written consent.", "EA s.19"));
    }
    lines.push_back(std::move(line));
  }
  return lines;
}

// Days stay whole thousandths and amounts stay integers in the JSON, so 21 days are sent as 21000
// and formatting is left to the reader. Warnings are an array even when there are none.
core::Json leave_liabilities_json(const std::vector<LeaveLiability>& lines) {
  core::Json out = core::Json::array();
  for (const LeaveLiability& line : lines) {
    core::Json warnings = core::Json::array();
    for (const HrWarning& warning : line.warnings) warnings.push_back(hr_warning_to_json(warning));
    core::Json item = core::Json::object();
    item["employeeId"] = line.employee_id;
    item["daysMilli"] = line.days_milli;
    item["amount"] = line.amount;
    item["basis"] = line.basis;
    item["warnings"] = std::move(warnings);
    out.push_back(std::move(item));
  }
  return out;
}

}  // namespace tavoro::db
