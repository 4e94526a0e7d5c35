// What an employee reads of themselves once signed in: their profile, a home
// summary, their team and its leave calendar (for a manager), and their own
// payslips and P9 card. Nothing here takes an employee id: each read acts on
// the employee linked to the caller, and a record of anyone else is answered
// exactly as a missing one.
#pragma once

#include <span>
#include <string_view>
#include <vector>

#include "core/error.hpp"
#include "core/json.hpp"
#include "db/base/books_context.hpp"
#include "db/hr/documents/hr_file.hpp"
#include "db/hr/self_service/posted_payslips.hpp"
#include "db/payroll/payslips/payslips.hpp"

namespace tavoro::db {

// PayslipData is payroll's record of one employee's payslip of one run (see
// db/payroll/payslips): {businessName, businessPin, period, label, payDate,
// status, reversed, line, ytd, paymentMethod}.
core::Json serialize_payslip_data(const PayslipData& payslip);

// The full payslip of each listed run for the employee, in the list's order;
// the first that cannot be built ends the list with its error.
core::Result<std::vector<PayslipData>> export_payslips(BooksContext& books,
                                                       std::span<const PostedPayslip> payslips,
                                                       std::string_view employee_id);

// myProfile: the caller's own profile as of today.
core::Result<core::Json> my_profile(BooksContext& books);

// myHome: {profile, leave, lastNetPay, nextPayday, pendingRequests,
// policiesToRead, readOnly}.
core::Result<core::Json> my_home(BooksContext& books);

// myTeam: the current reports of the caller, with their leave balances less
// health leave, and whether each is on leave today.
core::Result<core::Json> my_team(BooksContext& books);

// myTeamCalendar: the approved leave of the caller's teammates (same manager)
// in the period; none for someone without a manager.
core::Result<core::Json> my_team_calendar(BooksContext& books, const core::Json& argument);

// myPayslips: the caller's posted payslips in the optional period.
core::Result<core::Json> my_payslips(BooksContext& books, const core::Json& argument);

// myPayslipPdf: {runId} printed; NOT_FOUND "Payslip not found" for any run that
// is not among the caller's posted payslips.
core::Result<HrFile> my_payslip_pdf(BooksContext& books, const core::Json& argument);

// myP9: {year} printed as the caller's P9 tax deduction card.
core::Result<HrFile> my_p9(BooksContext& books, const core::Json& argument);

}  // namespace tavoro::db
