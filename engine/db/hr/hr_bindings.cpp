#include "db/hr/hr.hpp"

#include "db/hr/approval_descriptions/approval_descriptions_bindings.hpp"
#include "db/hr/asset_custody/asset_custody_bindings.hpp"
#include "db/hr/attendance/attendance_bindings.hpp"
#include "db/hr/calendar/calendar_bindings.hpp"
#include "db/hr/cases/cases_bindings.hpp"
#include "db/hr/changes/changes_bindings.hpp"
#include "db/hr/checklists/checklists_bindings.hpp"
#include "db/hr/compliance/compliance_bindings.hpp"
#include "db/hr/contracts/contracts_bindings.hpp"
#include "db/hr/data_export/data_export_bindings.hpp"
#include "db/hr/documents/documents_bindings.hpp"
#include "db/hr/employees/employee_bindings.hpp"
#include "db/hr/exits/decisions/exit_decisions.hpp"
#include "db/hr/exits/dues/exit_dues_bindings.hpp"
#include "db/hr/exits/exits_bindings.hpp"
#include "db/hr/hiring/hiring_bindings.hpp"
#include "db/hr/holidays/holidays_bindings.hpp"
#include "db/hr/home/home_bindings.hpp"
#include "db/hr/leave_ledger/leave_ledger_bindings.hpp"
#include "db/hr/leave_ledger/leave_reports.hpp"
#include "db/hr/leave_requests/leave_requests_bindings.hpp"
#include "db/hr/leave_types/leave_types.hpp"
#include "db/hr/leave_types/leave_types_bindings.hpp"
#include "db/hr/letters/letters_bindings.hpp"
#include "db/hr/logins/employee_logins.hpp"
#include "db/hr/logins/logins_bindings.hpp"
#include "db/hr/notices/notice_delivery.hpp"
#include "db/hr/overtime/overtime_bindings.hpp"
#include "db/hr/pay_controls/pay_controls_bindings.hpp"
#include "db/hr/pay_feed/payroll_people_side.hpp"
#include "db/hr/payroll_checks/payroll_checks.hpp"
#include "db/hr/people_import/people_import_bindings.hpp"
#include "db/hr/performance/performance_bindings.hpp"
#include "db/hr/policies/hr_policies.hpp"
#include "db/hr/policies/policies_bindings.hpp"
#include "db/hr/profile_requests/profile_requests_bindings.hpp"
#include "db/hr/recruitment/recruitment_bindings.hpp"
#include "db/hr/reminders/reminders_bindings.hpp"
#include "db/hr/reports/reports_bindings.hpp"
#include "db/hr/safety/safety_bindings.hpp"
#include "db/hr/self_service/self_service_bindings.hpp"
#include "db/hr/settings/settings_bindings.hpp"
#include "db/hr/shifts/shifts_bindings.hpp"
#include "db/hr/swaps/swaps_bindings.hpp"
#include "db/hr/training/training.hpp"
#include "db/hr/training/training_bindings.hpp"
#include "db/hr/views/views_bindings.hpp"
#include "db/hr_links/reminder_sources.hpp"

namespace tavoro::db {
namespace {

// Set before main, so that whichever host serves the first pay run reads HR's
// leave settings, holidays and leave, and a test's own side, installed later,
// stays over it. This file is linked wherever HR's methods are served.
[[maybe_unused]] const bool kPaySideInstalled = (install_hr_pay_side(), true);

}  // namespace

std::span<const BindingTable> hr_bindings() {
  // The self-service gate and payroll read people from the record HR keeps
  // and the state its events give.
  install_hr_people_side(hr_people_side());
  install_payroll_people_side();
  // The HR settings name the privacy notice by one of HR's policies.
  install_policy_kind_lookup(hr_policy_kind);
  // Switching a module on while leave is on seeds the pack's leave types.
  install_leave_type_seeder(seed_pack_leave_types);
  // HR's reminders include the leave days about to expire.
  install_leave_reminder_source(leave_reminders_of);
  // And the training certificates about to expire.
  install_training_certificate_source(training_certificates_to_remind);
  static const BindingTable kTables[] = {
      hr_settings_bindings(),
      hr_asset_custody_bindings(),
      hr_documents_bindings(),
      hr_employees_bindings(),
      hr_people_import_bindings(),
      hr_views_bindings(),
      hr_logins_bindings(),
      // The release of new payment details by a second person.
      hr_pay_controls_bindings(),
      // Employment and pay changes after the hire, and their reversal.
      hr_changes_bindings(),
      // The HR checks of a pay run: shared pay details, deduction caps, the
      // change since the previous run, and the refresh from HR.
      hr_payroll_check_bindings(),
      hr_calendar_bindings(),
      hr_reports_bindings(),
      // The employer's cover and registrations, and the duties of its size.
      hr_compliance_bindings(),
      hr_reminders_bindings(),
      // The notices HR writes, listed to deliver and marked sent.
      hr_notice_bindings(),
      hr_home_bindings(),
      hr_contracts_bindings(),
      hr_checklists_bindings(),
      // Policies, their versions and who has acknowledged them.
      hr_policies_bindings(),
      // Changes employees ask for to their own record, decided by HR.
      hr_profile_requests_bindings(),
      // The employee's copy of what the book keeps about them.
      hr_data_export_bindings(),
      // Letters confirming employment, asked for by employees and issued by HR.
      hr_letters_bindings(),
      // Disciplinary and grievance cases, their appeal and the employee's letter.
      hr_cases_bindings(),
      // Performance cycles and reviews, with the employee's own goals, check-ins,
      // self-review and signature.
      hr_performance_bindings(),
      // Leave requests from preview to approval, cancellation and shortening,
      // the employee's own leave, and the holiday calendar they are counted on.
      hr_leave_requests_bindings(),
      hr_holidays_bindings(),
      hr_leave_types_bindings(),
      // Leave balances, the leave ledger and what is worked out from them.
      hr_leave_ledger_bindings(),
      // Overtime claims, the clock held against the rota, and rota overtime.
      hr_overtime_bindings(),
      // Shifts handed between colleagues, and the managers' decisions on them.
      hr_swaps_bindings(),
      // Attendance days, the time clock and the register of casual workers.
      hr_attendance_bindings(),
      // Shift templates, the rota week, its copying, clearing and publication.
      hr_shifts_bindings(),
      // The employee's own profile, home, team, team calendar and pay.
      hr_self_service_bindings(),
      // What waits on a person by name, and the line approvers read of HR's
      // documents.
      hr_approval_descriptions_bindings(),
      // Courses, sessions, attendance, certificates and what training cost.
      hr_training_bindings(),
      // Incidents, corrective actions, the committee and inspections at work.
      hr_safety_bindings(),
      // Openings and their approval, candidates through the pipeline, and how
      // long a rejected candidate's details are kept.
      hr_recruitment_bindings(),
      // Offers to candidates, the offer letter and the hire of a candidate.
      hr_hiring_bindings(),
      // Exits: the draft with its procedure checks, cancellation and clearance.
      hr_exits_bindings(),
      // Exits sent for approval, approved into offboarding, and settled by payroll.
      hr_exit_decisions_bindings(),
      // A leaver's final dues and letter, and the certificate of service.
      hr_exit_dues_bindings(),
  };
  return kTables;
}

}  // namespace tavoro::db
