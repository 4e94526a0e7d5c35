/*
 * Supplies payroll with HR's people and records. One half derives an employee's state on a date
 * and reshapes it into payroll's own view; the other half, HrPeoplePaySources, turns attendance,
 * overtime, leave encashments and leave pay into the types the pay feed reads. Payroll reaches
 * neither half by name: the two install functions at the end register them, so they have to run
 * before payroll reads through them. Failures in the underlying reads are passed up unchanged.
 */
#include "db/hr/pay_feed/payroll_people_side.hpp"

#include <utility>
#include <vector>

#include "core/result.hpp"
#include "db/hr/attendance/attendance_days.hpp"
#include "db/hr/events/employee_state.hpp"
#include "db/hr/leave_ledger/leave_balance.hpp"
#include "db/hr/overtime/overtime_claims.hpp"
#include "db/payroll/employees/people_reads.hpp"

namespace tavoro::db {
namespace {

// Payroll knows no suspension: a suspended person stays on the payroll until
// the pay itself is changed.
EmploymentStatus payroll_status(EmployeeStatus status) {
  // There is no default label, so a compiler that warns about unhandled enumerators will point
  // here when a status is added. Until it is given a case, a new status would be paid as Active.
  switch (status) {
    case EmployeeStatus::Probation:
      return EmploymentStatus::Probation;
    case EmployeeStatus::Exited:
      return EmploymentStatus::Exited;
    case EmployeeStatus::Active:
    case EmployeeStatus::Suspended:
      break;
  }
  return EmploymentStatus::Active;
}

// The result carries the employee twice: record is a copy with the state of the date laid over it,
// employee keeps the data as stored. With a stored basic pay of 5000000 and a later pay event of
// 6000000, record shows 6000000 once the event applies and employee.data still 5000000. The move
// comes last because record is copied from employee.data first.
PayEmployeeAsOf pay_view_of(StoredEmployee employee, const DerivedState& state,
                            std::string_view date) {
  PayEmployeeAsOf out;
  out.as_of = std::string(date);
  out.spell_start = state.view.spell_start;
  out.spell_end = state.spell_end;
  out.status = payroll_status(state.view.status);
  out.record = employee.data;
  copy_state_into_record(state, out.record);
  out.service = state.service;
  out.employee = std::move(employee);
  return out;
}

core::Result<PayEmployeeAsOf> employee_on(BooksContext& books, StoredEmployee employee,
                                          std::string_view date) {
  // The state is worked out in its own statement because it reads employee, which the next line
  // moves away.
  const DerivedState state = TAVORO_TRY(employee_state_on(books, employee, date, true));
  return pay_view_of(std::move(employee), state, date);
}

// Loads all records and their states in one call, then moves each record out of its row, so rows
// must not be read after the loop.
core::Result<std::vector<PayEmployeeAsOf>> everyone_on(BooksContext& books, std::string_view date) {
  std::vector<EmployeeWithState> rows = TAVORO_TRY(all_employees_as_of(books, date));
  std::vector<PayEmployeeAsOf> states;
  states.reserve(rows.size());
  for (EmployeeWithState& row : rows) {
    states.push_back(pay_view_of(std::move(row.employee), row.state, date));
  }
  return states;
}

// Used for both the approved list and the single claim, so payroll sees the same fields whichever
// way it asks. The class travels as its word, which keeps HR's enum out of payroll.
HrOvertimeClaim pay_claim_of(const OvertimeClaim& claim) {
  return HrOvertimeClaim{
      .id = claim.id,
      .date = claim.input.date,
      .hours_milli = claim.input.hours_milli,
      .overtime_class = std::string(overtime_class_word(claim.input.overtime_class)),
      .rate_bps = claim.input.rate_bps};
}

}  // namespace

core::Result<std::vector<HrAttendanceDay>> HrPeoplePaySources::attendance_days_between(
    BooksContext& books, std::string_view employee_id, std::string_view from,
    std::string_view to) const {
  // The db:: prefix is needed: inside the class the bare name finds this method, which takes the
  // same arguments and would call itself without end.
  const std::vector<AttendanceDay> marked =
      TAVORO_TRY(db::attendance_days_between(books, employee_id, from, to));
  std::vector<HrAttendanceDay> days;
  days.reserve(marked.size());
  for (const AttendanceDay& day : marked) {
    days.push_back(HrAttendanceDay{.date = day.date,
                                   .status = std::string(attendance_status_word(day.status))});
  }
  return days;
}

// The stored status is enough here: the feed leaves out, claim by claim, those
// a live run already carries.
core::Result<std::vector<HrOvertimeClaim>> HrPeoplePaySources::approved_overtime_claims(
    BooksContext& books, std::string_view employee_id, std::string_view up_to) const {
  // There is no lower date bound, so a claim for an old day that was approved late is still
  // returned. The upper date is included, and id settles the order of claims on one day.
  const std::vector<RowMap> rows = TAVORO_TRY(query_all_rows(
      books.connection,
      "SELECT * FROM overtime_claims WHERE employee_id=? AND status='approved' AND date<=? "
      "ORDER BY date,id",
      {SqlValue(std::string(employee_id)), SqlValue(std::string(up_to))}));
  std::vector<HrOvertimeClaim> claims;
  claims.reserve(rows.size());
  for (const RowMap& row : rows) {
    // One row that cannot be read fails the whole call; a claim is not skipped silently, which
    // would underpay someone.
    const OvertimeClaim claim = TAVORO_TRY(read_stored_overtime_claim(row));
    claims.push_back(pay_claim_of(claim));
  }
  return claims;
}

core::Result<std::optional<HrClaimRun>> HrPeoplePaySources::overtime_claim_run(
    BooksContext& books, std::string_view claim_id) const {
  const std::optional<OvertimeClaimRun> run =
      TAVORO_TRY(overtime_claim_payroll_run(books, claim_id));
  // An empty answer means that no run carries the claim, which is different from a failed lookup,
  // returned as an error above.
  if (!run) return std::nullopt;
  return HrClaimRun{.run_id = run->run_id, .status = run->status};
}

core::Result<HrOvertimeClaim> HrPeoplePaySources::load_overtime_claim(
    BooksContext& books, std::string_view claim_id) const {
  // Qualified for the same reason as the attendance call. No status is tested here, so unlike the
  // approved list this can return a claim in another state.
  const OvertimeClaim claim = TAVORO_TRY(db::load_overtime_claim(books, claim_id));
  return pay_claim_of(claim);
}

core::Result<std::vector<HrLeaveEncashment>> HrPeoplePaySources::leave_encashments(
    BooksContext& books, std::string_view employee_id, std::string_view from,
    std::string_view up_to) const {
  // Both dates are included. An entry whose claim has no doc_claims row survives the LEFT JOIN
  // with a NULL standing, counts as 'pending' and is returned; only a 'lost' claim is left out. An
  // entry that another ledger row reverses is left out too, so a cancelled pay-out is not paid.
  const std::vector<RowMap> rows = TAVORO_TRY(query_all_rows(
      books.connection,
      "SELECT l.id,l.days_milli FROM leave_ledger l LEFT JOIN doc_claims c ON c.id=l.claim_id "
      "WHERE l.employee_id=? AND l.kind='encashment' AND l.effective_date>=? AND "
      "l.effective_date<=? AND COALESCE(c.standing,'pending')<>'lost' AND NOT EXISTS(SELECT 1 "
      "FROM leave_ledger x WHERE x.reverses_id=l.id) ORDER BY l.effective_date,l.id",
      {SqlValue(std::string(employee_id)), SqlValue(std::string(from)),
       SqlValue(std::string(up_to))}));
  std::vector<HrLeaveEncashment> encashments;
  for (const RowMap& row : rows) {
    const std::string_view id = TAVORO_TRY(row_str(row, "id"));
    const std::int64_t days = TAVORO_TRY(row_int(row, "days_milli"));
    encashments.push_back(HrLeaveEncashment{.id = std::string(id), .days_milli = days});
  }
  return encashments;
}

core::Result<core::Amount> HrPeoplePaySources::leave_pay_day_rate(BooksContext& books,
                                                                  const HrEmployeeView& view,
                                                                  std::uint32_t days_milli) const {
  // Only the three facts the leave-pay rule needs are taken from the view, and only the amount of
  // its answer goes back to payroll.
  const LeavePayRecord pay{
      .basic_pay = view.basic_pay, .frequency = view.frequency, .rest_days = view.rest_days};
  const LeavePay leave_pay = TAVORO_TRY(db::leave_pay_day_rate(books, pay, days_milli));
  return leave_pay.amount;
}

void install_hr_pay_side() {
  // Static because only the address is handed over: the object has to live as long as payroll may
  // use it. Calling this again installs the same object.
  static const HrPeoplePaySources kSources;
  install_hr_pay_sources(&kSources);
}

void install_payroll_people_side() {
  install_pay_people_reads(PayPeopleReads{.employee_as_of = employee_on, .all_as_of = everyone_on});
}

}  // namespace tavoro::db
