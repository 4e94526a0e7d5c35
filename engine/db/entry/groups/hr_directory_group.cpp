// Group 5: the HR directory: the people directory and profiles, hiring and
// saving employees, their documents and contracts (the employee's own list,
// print and acknowledgement too), field reveals, logins and import, the
// custody of assets handed between employees, employment and pay changes and
// their reversal, exits (their start and update, submission and cancellation,
// the final dues, clearance and settlement through payroll's final pay, the exit
// letter and the certificate of service), disciplinary and grievance cases with the employee's own
// case letters, onboarding and offboarding checklists and their tasks, HR
// policies and their acknowledgements, the changes employees ask for to their
// own record, the letters confirming employment that employees ask for and HR
// issues, the HR checks of a pay run, the HR settings, the employer's
// compliance records and the HR reminders, the notices HR delivers by hand or
// to members in the app, the statutory remittance calendar,
// the people reports (people today and alerts, headcount and turnover, the
// employee register, staff cost), the people block of Home, and payroll's
// bodies of two of its methods: the release of new payment details by a second
// person, which the payment files wait on, and the files of a settled exit's
// final pay.
#include <array>
#include <nlohmann/json.hpp>

#include "db/entry/command_group.hpp"
#include "db/entry/groups/group_table.hpp"

namespace tavoro::db {
namespace {

// clang-format off
constexpr std::string_view kHrDirectoryMethods[] = {
    "acknowledgeContract",
    "acknowledgeExitDuesChange",
    "acknowledgePolicy",
    "acknowledgePrivacyNotice",
    "addHrAttachment",
    "addHrCaseStep",
    "archiveEmployeeDocument",
    "assetHandovers",
    "cancelExit",
    "cancelMyLeave",
    "caseLetterPdf",
    "certificateOfServiceData",
    "certificateOfServicePdf",
    "checkDeductionCaps",
    "checkDuplicatePayDetails",
    "clockIn",
    "clockOut",
    "closeHrCase",
    "completeClearanceItem",
    "completeHrTask",
    "confirmPayDetailChange",
    "contractPdf",
    "decideHrCase",
    "decideMyApproval",
    "decideProfileChange",
    "declineEmploymentLetter",
    "employeeContracts",
    "employeeDirectory",
    "employeeDocumentFile",
    "employeeDocuments",
    "employeeEvents",
    "employeeProfile",
    "employeeRegisterCsv",
    "employmentLetterPdf",
    "employmentLetterRequests",
    "exitDefaults",
    "exitLetterPdf",
    "exitSettlementFiles",
    "exits",
    "fieldRevealReport",
    "getExit",
    "getHrCase",
    "handoverAsset",
    "hireEmployee",
    "homePeople",
    "hrCases",
    "hrChecklistTemplates",
    "hrCompliance",
    "hrComplianceRecords",
    "hrHeadcountReport",
    "hrNotices",
    "hrPolicies",
    "hrPolicyAcks",
    "hrReminders",
    "hrSettings",
    "hrStaffCostReport",
    "hrTasks",
    "hrTurnoverReport",
    "importEmployeesCsv",
    "inviteEmployee",
    "issueCertificate",
    "issueContract",
    "issueEmploymentLetter",
    "issuePolicy",
    "linkEmployeeUser",
    "markContractSigned",
    "markHrNoticeSent",
    "myApprovals",
    "myAttendance",
    "myCaseLetters",
    "myClock",
    "myContractPdf",
    "myContracts",
    "myDataExport",
    "myDataExportPdf",
    "myEmploymentLetterPdf",
    "myEmploymentLetters",
    "myHome",
    "myLeave",
    "myP9",
    "myPayslipPdf",
    "myPayslips",
    "myPolicies",
    "myPrivacyNotice",
    "myProfile",
    "myProfileChanges",
    "myTeam",
    "myTeamCalendar",
    "openHrCase",
    "orgChart",
    "payrollChangeReport",
    "peopleAlerts",
    "peopleToday",
    "previewFinalDues",
    "profileChangeRequests",
    "recordEmployeeEvent",
    "recordPayChange",
    "recordPolicyAck",
    "refreshPayrollHr",
    "requestEmploymentLetter",
    "requestLeave",
    "requestProfileChange",
    "revealEmployeeField",
    "reverseEmployeeEvent",
    "saveChecklistTemplate",
    "saveComplianceRecord",
    "saveContract",
    "saveEmployee",
    "saveEmployeeDocument",
    "saveHrSettings",
    "savePolicy",
    "seedHrDefaults",
    "settleExit",
    "startChecklist",
    "startExit",
    "statutoryCalendar",
    "submitExit",
    "submitMyOvertime",
    "unlinkEmployeeUser",
    "updateExit",
    "withdrawEmployeeInvite",
    "withdrawEmploymentLetter",
    "withdrawProfileChange",
};
// clang-format on

constexpr std::array kHrDirectoryOrder{MethodNames{kHrDirectoryMethods}};

}  // namespace

std::span<const MethodNames> hr_directory_method_order() {
  return kHrDirectoryOrder;
}

GroupOutcome serve_hr_directory_commands(BooksContext& books, std::string_view method,
                                         std::span<const core::Json> args) {
  static const MethodIndex index(kHrDirectoryOrder);
  return serve_method_table(index, books, method, args);
}

}  // namespace tavoro::db
