#include "db/payroll/payroll_record_members.hpp"

namespace tavoro::db {
namespace {

using enum MemberShown;

// An employee as the employees list reads it: the stored record's members
// beside the list's own, each in the class the people records give it.
constexpr RecordMember kEmployeeMembers[] = {
    {"id", FieldClass::Directory, AsIs},
    {"handle", FieldClass::Directory, AsIs},
    {"data", FieldClass::Directory, Nested},
    {"warnings", FieldClass::General, Text},
    {"foreign", FieldClass::Directory, AsIs},
    {"name", FieldClass::Directory, Name},
    {"surname", FieldClass::Directory, Name},
    {"otherNames", FieldClass::Directory, Name},
    {"staffNumber", FieldClass::Directory, AsIs},
    {"jobTitle", FieldClass::Directory, Text},
    {"dims", FieldClass::Directory, AsIs},
    {"managerId", FieldClass::Directory, AsIs},
    {"active", FieldClass::Directory, AsIs},
    {"startDate", FieldClass::Directory, AsIs},
    {"endDate", FieldClass::General, AsIs},
    {"employmentType", FieldClass::General, AsIs},
    {"weeklyHours", FieldClass::General, AsIs},
    {"workPattern", FieldClass::General, AsIs},
    {"continuousServiceFrom", FieldClass::General, AsIs},
    {"occupationCode", FieldClass::General, AsIs},
    {"wageArea", FieldClass::General, AsIs},
    {"probationEnd", FieldClass::General, AsIs},
    {"contractEnd", FieldClass::General, AsIs},
    {"retirementAge", FieldClass::General, AsIs},
    {"birthdayOnHome", FieldClass::General, AsIs},
    {"customFields", FieldClass::General, Never},
    {"workEmail", FieldClass::Directory, Never},
    {"workPhone", FieldClass::Directory, Never},
    {"workPhoneInDirectory", FieldClass::Directory, AsIs},
    {"dateOfBirth", FieldClass::Personal, Never},
    {"nationality", FieldClass::Personal, AsIs},
    {"educationLevel", FieldClass::Personal, AsIs},
    {"usualPlaceOfWork", FieldClass::Personal, Text},
    {"personalPhone", FieldClass::Personal, Never},
    {"personalEmail", FieldClass::Personal, Never},
    {"phone", FieldClass::Personal, Never},
    {"email", FieldClass::Personal, Never},
    {"address", FieldClass::Personal, Never},
    {"housing", FieldClass::Personal, Never},
    {"sex", FieldClass::SensitivePersonal, Never},
    {"maritalStatus", FieldClass::SensitivePersonal, Never},
    {"nextOfKin", FieldClass::SensitivePersonal, Never},
    {"dependants", FieldClass::SensitivePersonal, Never},
    {"identityNumber", FieldClass::Identity, Never},
    {"kraPin", FieldClass::Identity, Never},
    {"nssfNumber", FieldClass::Identity, Never},
    {"shaNumber", FieldClass::Identity, Never},
    {"workPermit", FieldClass::Identity, Never},
    {"basicPay", FieldClass::Pay, AsIs},
    {"recurringItems", FieldClass::Pay, AsIs},
    {"frequency", FieldClass::Pay, AsIs},
    {"overtimeEligible", FieldClass::Pay, AsIs},
    {"resident", FieldClass::Pay, AsIs},
    {"disabilityExemption", FieldClass::Pay, AsIs},
    {"disabilityExpiry", FieldClass::Pay, AsIs},
    {"paymentMethod", FieldClass::Bank, Never},
};

// A pay run's and a payslip's totals: the figures of its lines summed.
constexpr RecordMember kTotalsMembers[] = {
    {"gross", FieldClass::Pay, AsIs},         {"paye", FieldClass::Pay, AsIs},
    {"nssf", FieldClass::Pay, AsIs},          {"shif", FieldClass::Pay, AsIs},
    {"housing", FieldClass::Pay, AsIs},       {"nita", FieldClass::Pay, AsIs},
    {"voluntary", FieldClass::Pay, AsIs},     {"net", FieldClass::Pay, AsIs},
    {"employerCosts", FieldClass::Pay, AsIs},
};

// The parts of a line's statutory figures (the NSSF tiers, the levy's two
// shares, the pension, the tax bands and what the employer pays), one table
// for each object of them.
constexpr RecordMember kFigurePartMembers[] = {
    {"tierI", FieldClass::Pay, AsIs},    {"tierII", FieldClass::Pay, AsIs},
    {"employee", FieldClass::Pay, AsIs}, {"employer", FieldClass::Pay, AsIs},
    {"paid", FieldClass::Pay, AsIs},     {"deductible", FieldClass::Pay, AsIs},
    {"from", FieldClass::Pay, AsIs},     {"upTo", FieldClass::Pay, AsIs},
    {"rateBps", FieldClass::Pay, AsIs},  {"amount", FieldClass::Pay, AsIs},
    {"tax", FieldClass::Pay, AsIs},      {"nssf", FieldClass::Pay, AsIs},
    {"ahl", FieldClass::Pay, AsIs},      {"nita", FieldClass::Pay, AsIs},
    {"total", FieldClass::Pay, AsIs},
};

// A line's statutory figures as the country's calculation wrote them.
constexpr RecordMember kResultMembers[] = {
    {"gross", FieldClass::Pay, AsIs},
    {"nssf", FieldClass::Pay, Nested, kFigurePartMembers},
    {"shif", FieldClass::Pay, AsIs},
    {"ahl", FieldClass::Pay, Nested, kFigurePartMembers},
    {"pension", FieldClass::Pay, Nested, kFigurePartMembers},
    {"taxablePay", FieldClass::Pay, AsIs},
    {"bands", FieldClass::Pay, Nested, kFigurePartMembers},
    {"taxBeforeRelief", FieldClass::Pay, AsIs},
    {"personalRelief", FieldClass::Pay, AsIs},
    {"insuranceRelief", FieldClass::Pay, AsIs},
    {"paye", FieldClass::Pay, AsIs},
    {"totalDeductions", FieldClass::Pay, AsIs},
    {"netPay", FieldClass::Pay, AsIs},
    {"employer", FieldClass::Pay, Nested, kFigurePartMembers},
    {"employerCost", FieldClass::Pay, AsIs},
};

// A pay item as the book defines it: its name is the book's own (a loan's may
// name the person it is owed to).
constexpr RecordMember kItemDefinitionMembers[] = {
    {"id", FieldClass::Pay, AsIs},        {"name", FieldClass::Pay, Text},
    {"kind", FieldClass::Pay, AsIs},      {"treatment", FieldClass::Pay, AsIs},
    {"taxable", FieldClass::Pay, AsIs},   {"pensionable", FieldClass::Pay, AsIs},
    {"shif", FieldClass::Pay, AsIs},      {"ahl", FieldClass::Pay, AsIs},
    {"accountId", FieldClass::Pay, AsIs}, {"active", FieldClass::Pay, AsIs},
};

constexpr RecordMember kItemMembers[] = {
    {"definition", FieldClass::Pay, Nested, kItemDefinitionMembers},
    {"rate", FieldClass::Pay, AsIs},
    {"unitsMilli", FieldClass::Pay, AsIs},
};

// A figure set by hand, with the reason the preparer wrote.
constexpr RecordMember kOverrideMembers[] = {
    {"figure", FieldClass::Pay, AsIs},
    {"amount", FieldClass::Pay, AsIs},
    {"reason", FieldClass::Pay, Text},
};

// What a line is calculated from: its pay, items, figures set by hand and
// HR's note on what it fed (leave, overtime, absence).
constexpr RecordMember kLineInputMembers[] = {
    {"basicPay", FieldClass::Pay, AsIs},
    {"basicUnitsMilli", FieldClass::Pay, AsIs},
    {"items", FieldClass::Pay, Nested, kItemMembers},
    {"overrides", FieldClass::Pay, Nested, kOverrideMembers},
    {"hrNote", FieldClass::Pay, Text},
};

// What HR fed the line when it was made, to tell when HR's figures moved since.
constexpr RecordMember kHrSnapshotMembers[] = {
    {"fingerprint", FieldClass::Pay, AsIs},
    {"generated", FieldClass::Pay, Nested, kLineInputMembers},
};

// One employee's line of a run, as the run writes it and as the payslips list
// reads it beside its own columns; the employee is the one the line froze.
constexpr RecordMember kLineMembers[] = {
    {"id", FieldClass::Directory, AsIs},
    {"handle", FieldClass::Directory, AsIs},
    {"runId", FieldClass::Directory, AsIs},
    {"employeeId", FieldClass::Pay, AsIs},
    {"removedAt", FieldClass::Pay, AsIs},
    {"employee", FieldClass::Pay, Nested, kEmployeeMembers},
    {"input", FieldClass::Pay, Nested, kLineInputMembers},
    {"basicAmount", FieldClass::Pay, AsIs},
    {"taxableEarnings", FieldClass::Pay, AsIs},
    {"pensionableEarnings", FieldClass::Pay, AsIs},
    {"ownerOccupiedInterest", FieldClass::Pay, AsIs},
    {"itemAmounts", FieldClass::Pay, AsIs},
    {"priorLineIds", FieldClass::Pay, AsIs},
    {"calculated", FieldClass::Pay, Nested, kResultMembers},
    {"result", FieldClass::Pay, Nested, kResultMembers},
    {"voluntaryDeductions", FieldClass::Pay, AsIs},
    {"ratesEffectiveFrom", FieldClass::Pay, AsIs},
    {"warnings", FieldClass::Pay, Text},
    {"hrSnapshot", FieldClass::Pay, Nested, kHrSnapshotMembers},
    {"foreign", FieldClass::Directory, AsIs},
};

// A loan whose deduction the run could not take whole.
constexpr RecordMember kShortfallMembers[] = {
    {"accountId", FieldClass::Pay, AsIs}, {"accountName", FieldClass::Pay, Text},
    {"deducted", FieldClass::Pay, AsIs},  {"balance", FieldClass::Pay, AsIs},
    {"shortfall", FieldClass::Pay, AsIs},
};

// A warning of the run; its text names the employee it is about.
constexpr RecordMember kRunWarningMembers[] = {
    {"code", FieldClass::Pay, AsIs},
    {"text", FieldClass::Pay, Text},
    {"law", FieldClass::Pay, AsIs},
    {"overridable", FieldClass::Pay, AsIs},
};

// A pay run, as its one-at-a-time read writes it and as the runs list reads
// it (its totals unpacked).
constexpr RecordMember kRunMembers[] = {
    {"id", FieldClass::Directory, AsIs},
    {"handle", FieldClass::Directory, AsIs},
    {"period", FieldClass::Directory, AsIs},
    {"frequency", FieldClass::Directory, AsIs},
    {"payDate", FieldClass::Directory, AsIs},
    {"kind", FieldClass::Directory, AsIs},
    {"status", FieldClass::Directory, AsIs},
    {"requesterId", FieldClass::Directory, AsIs},
    {"foreign", FieldClass::Directory, AsIs},
    {"totals", FieldClass::Pay, Nested, kTotalsMembers},
    {"entryId", FieldClass::Directory, AsIs},
    {"periodStart", FieldClass::Directory, AsIs},
    {"periodEnd", FieldClass::Directory, AsIs},
    {"label", FieldClass::Directory, Text},
    {"postingDate", FieldClass::Directory, AsIs},
    {"preparedBy", FieldClass::Directory, AsIs},
    {"preparedAt", FieldClass::Directory, AsIs},
    {"approvedBy", FieldClass::Directory, AsIs},
    {"approvedAt", FieldClass::Directory, AsIs},
    {"reversalEntryId", FieldClass::Directory, AsIs},
    {"copiedFrom", FieldClass::Directory, AsIs},
    {"dueDate", FieldClass::Directory, AsIs},
    {"lines", FieldClass::Pay, Nested, kLineMembers},
    {"loanShortfalls", FieldClass::Pay, Nested, kShortfallMembers},
    {"hrWarnings", FieldClass::Pay, Nested, kRunWarningMembers},
};

// A payslip's own members, beside the line's (the payslips list reads lines):
// the business as the run froze it, the employee's line, the year to date, how
// the pay went (already masked to its last digits) and the printed lines, which
// name the employee and the business's PIN.
constexpr RecordMember kPayslipOwnMembers[] = {
    {"businessName", FieldClass::Directory, Text},
    {"businessPin", FieldClass::Identity, Never},
    {"period", FieldClass::Directory, AsIs},
    {"label", FieldClass::Directory, Text},
    {"payDate", FieldClass::Directory, AsIs},
    {"status", FieldClass::Directory, AsIs},
    {"reversed", FieldClass::Directory, AsIs},
    {"line", FieldClass::Pay, Nested, kLineMembers},
    {"ytd", FieldClass::Pay, Nested, kTotalsMembers},
    {"paymentMethod", FieldClass::Bank, Never},
    {"printed", FieldClass::Pay, Never},
};

constexpr auto kPayslipMembers = joined_members(kLineMembers, kPayslipOwnMembers);

// A payroll month's totals: every figure is pay.
constexpr RecordMember kPeriodTotalsMembers[] = {
    {"gross", FieldClass::Pay, AsIs},         {"paye", FieldClass::Pay, AsIs},
    {"nssf", FieldClass::Pay, AsIs},          {"shif", FieldClass::Pay, AsIs},
    {"housing", FieldClass::Pay, AsIs},       {"nita", FieldClass::Pay, AsIs},
    {"voluntary", FieldClass::Pay, AsIs},     {"net", FieldClass::Pay, AsIs},
    {"employerCosts", FieldClass::Pay, AsIs},
};
// Who an amount due is owed to: an employee, a statutory body or an account.
constexpr RecordMember kDuePayeeMembers[] = {
    {"kind", FieldClass::Directory, AsIs},
    {"employeeId", FieldClass::Pay, AsIs},
    {"liability", FieldClass::Directory, AsIs},
    {"accountId", FieldClass::Directory, AsIs},
};
constexpr RecordMember kDueMembers[] = {
    {"runId", FieldClass::Directory, AsIs},
    {"period", FieldClass::Directory, AsIs},
    {"label", FieldClass::Directory, Text},
    {"dueDate", FieldClass::Directory, AsIs},
    {"payee", FieldClass::Directory, Nested, kDuePayeeMembers},
    {"name", FieldClass::Directory, Text},
    {"accountId", FieldClass::Directory, AsIs},
    {"outstanding", FieldClass::Pay, AsIs},
};

constexpr RecordMembers kPayrollKinds[] = {
    {"report:payrollPeriodTotals", kPeriodTotalsMembers, RecordReply::Whole},
    {"report:payrollDue", kDueMembers, RecordReply::Whole},
    {"payroll_run", kRunMembers},
    // The payslip read answers one payslip without an id of its own.
    {"payslip", kPayslipMembers, RecordReply::Whole},
};

}  // namespace

std::span<const RecordMember> employee_record_members() {
  return kEmployeeMembers;
}

std::span<const RecordMembers> payroll_record_members() {
  return kPayrollKinds;
}

}  // namespace tavoro::db
