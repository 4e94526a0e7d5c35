#include "db/ai/record_member_classes.hpp"

#include <algorithm>
#include <cstdint>

namespace tavoro::db {
namespace {

using enum AiMemberShown;

// A contact as the contacts list reads it (and a receivable's contact).
constexpr AiRecordMember kContactMembers[] = {
    {"id", FieldClass::Directory, AsIs},        {"handle", FieldClass::Directory, Name},
    {"name", FieldClass::Directory, Name},      {"kind", FieldClass::Directory, AsIs},
    {"phone", FieldClass::Personal, Never},     {"email", FieldClass::Personal, Never},
    {"taxId", FieldClass::Identity, Never},     {"origin", FieldClass::Directory, AsIs},
    {"createdBy", FieldClass::Directory, AsIs}, {"updatedBy", FieldClass::Directory, AsIs},
    {"foreign", FieldClass::Directory, AsIs},
};

// An employee as the employees list reads it: the stored record's members
// beside the list's own, each in the class the people records give it.
constexpr AiRecordMember kEmployeeMembers[] = {
    {"id", FieldClass::Directory, AsIs},
    {"handle", FieldClass::Directory, AsIs},
    {"data", FieldClass::Directory, Nested},
    {"warnings", FieldClass::General, AsIs},
    {"foreign", FieldClass::Directory, AsIs},
    {"name", FieldClass::Directory, Name},
    {"surname", FieldClass::Directory, Name},
    {"otherNames", FieldClass::Directory, Name},
    {"staffNumber", FieldClass::Directory, AsIs},
    {"jobTitle", FieldClass::Directory, AsIs},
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
    {"usualPlaceOfWork", FieldClass::Personal, AsIs},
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

// An account of the chart as its list reads it.
constexpr AiRecordMember kAccountMembers[] = {
    {"id", FieldClass::Directory, AsIs},       {"handle", FieldClass::Directory, AsIs},
    {"code", FieldClass::Directory, AsIs},     {"name", FieldClass::Directory, AsIs},
    {"type", FieldClass::Directory, AsIs},     {"role", FieldClass::Directory, AsIs},
    {"archived", FieldClass::Directory, AsIs},
};

// An audit event: what happened, when and by whom; its detail is the written record
// itself and never goes out.
constexpr AiRecordMember kAuditEventMembers[] = {
    {"id", FieldClass::Directory, AsIs},      {"handle", FieldClass::Directory, AsIs},
    {"at", FieldClass::Directory, AsIs},      {"action", FieldClass::Directory, AsIs},
    {"actorId", FieldClass::Directory, AsIs}, {"actorName", FieldClass::Directory, AsIs},
    {"via", FieldClass::Directory, AsIs},     {"detail", FieldClass::General, Never},
};

// A supplier's evidence from KRA; the supplier's PIN is an identity number, like a
// contact's, and KRA's own record of it carries the PIN too.
constexpr AiRecordMember kPurchaseMembers[] = {
    {"id", FieldClass::Directory, AsIs},
    {"handle", FieldClass::Directory, AsIs},
    {"supplierName", FieldClass::Directory, AsIs},
    {"supplierPin", FieldClass::Identity, Never},
    {"date", FieldClass::Directory, AsIs},
    {"total", FieldClass::Directory, AsIs},
    {"tax", FieldClass::Directory, AsIs},
    {"decision", FieldClass::Directory, AsIs},
    {"entryId", FieldClass::Directory, AsIs},
    {"origin", FieldClass::Directory, AsIs},
    {"invoiceNumber", FieldClass::Directory, AsIs},
    {"raw", FieldClass::Identity, Never},
    {"matchedEntryId", FieldClass::Directory, AsIs},
    {"matchedBy", FieldClass::Directory, AsIs},
    {"decidedAt", FieldClass::Directory, AsIs},
    {"kraState", FieldClass::Directory, AsIs},
    {"fetchedAt", FieldClass::Directory, AsIs},
};

struct DeclaredKind {
  std::string_view kind;
  std::span<const AiRecordMember> members;
};

constexpr DeclaredKind kDeclaredKinds[] = {
    {"contact", kContactMembers},   {"employee", kEmployeeMembers},
    {"account", kAccountMembers},   {"audit_event", kAuditEventMembers},
    {"purchase", kPurchaseMembers},
};

constexpr std::string_view kDeclaredKindNames[] = {"contact", "employee", "account", "audit_event",
                                                   "purchase"};

}  // namespace

std::optional<std::span<const AiRecordMember>> ai_record_members(std::string_view kind) {
  const auto* found = std::ranges::find(kDeclaredKinds, kind, &DeclaredKind::kind);
  if (found == std::end(kDeclaredKinds)) return std::nullopt;
  return found->members;
}

std::span<const std::string_view> ai_declared_record_kinds() {
  return kDeclaredKindNames;
}

}  // namespace tavoro::db
