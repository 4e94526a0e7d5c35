#include "db/hr/hr_record_members.hpp"

namespace tavoro::db {
namespace {

using enum MemberShown;

// An employee as the employees list reads it: the stored record's members
// beside the list's own, each in the class the people records give it.
constexpr RecordMember kEmployeeMembers[] = {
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

constexpr RecordMembers kHrKinds[] = {
    {"employee", kEmployeeMembers},
};

}  // namespace

std::span<const RecordMembers> hr_record_members() {
  return kHrKinds;
}

}  // namespace tavoro::db
