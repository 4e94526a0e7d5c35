// Group 6: HR time and self-service: leave types and the country pack's leave
// rules, leave balances, the leave ledger and what is worked out from them, the
// employee's own documents, and the HR pay feed, whose body is payroll's over
// the narrow HR sources.
#include <array>
#include <nlohmann/json.hpp>

#include "db/entry/command_group.hpp"
#include "db/entry/groups/group_table.hpp"

namespace tavoro::db {
namespace {

// clang-format off
constexpr std::string_view kHrTimeMethods[] = {
    "addMyAttachment",
    "adjustLeave",
    "archiveHoliday",
    "archiveShiftTemplate",
    "attendanceCsv",
    "attendanceSheet",
    "attendanceSummary",
    "cancelLeave",
    "cancelOvertime",
    "casualRegister",
    "claimRotaOvertime",
    "clearShiftWeek",
    "convertCasual",
    "copyShiftWeek",
    "decideShiftSwap",
    "encashLeave",
    "extendLeave",
    "forfeitLeave",
    "getLeaveRequest",
    "holidays",
    "hrPayFeed",
    "importAttendanceCsv",
    "importOpeningLeaveCsv",
    "leaveBalances",
    "leaveBalancesCsv",
    "leaveCalendar",
    "leaveDefaults",
    "leaveLedger",
    "leaveLiability",
    "leaveReminders",
    "leaveRequests",
    "leaveTypes",
    "myDocumentFile",
    "myDocuments",
    "myOvertime",
    "myShiftSwaps",
    "myShifts",
    "overtimeClaims",
    "previewLeave",
    "previewMyLeave",
    "publishShiftWeek",
    "recordAttendance",
    "recordLeave",
    "removeShift",
    "requestShiftSwap",
    "respondShiftSwap",
    "rotaOvertime",
    "saveHoliday",
    "saveLeaveType",
    "saveShift",
    "saveShiftTemplate",
    "seedLeaveTypes",
    "setOpeningLeave",
    "shiftAttendance",
    "shiftRota",
    "shiftSwapOptions",
    "shiftSwaps",
    "shiftTemplates",
    "shortenLeave",
    "submitLeave",
    "submitOvertime",
    "withdrawShiftSwap",
};
// clang-format on

constexpr std::array kHrTimeOrder{MethodNames{kHrTimeMethods}};

}  // namespace

std::span<const MethodNames> hr_time_method_order() {
  return kHrTimeOrder;
}

GroupOutcome serve_hr_time_commands(BooksContext& books, std::string_view method,
                                    std::span<const core::Json> args) {
  static const MethodIndex index(kHrTimeOrder);
  return serve_method_table(index, books, method, args);
}

}  // namespace tavoro::db
