/*
 * Sorts the keys of the employee record into sensitivity classes and decides which grant a change
 * needs. employee_field_class searches fixed tables; check_field_change_rights runs each key
 * through it and then through field_class_change_permission, and stops at the first refusal. The
 * profile uses the same lookup to mask fields, so moving a key to another table changes both who
 * sees it and who may edit it. The parse and read functions turn outside words into the same
 * classes.
 */
#include "db/hr/views/field_classes.hpp"

#include <algorithm>

#include "core/arg_record.hpp"
#include "core/enum_words.hpp"
#include "db/hr_links/hr_access.hpp"

namespace tavoro::db {
namespace {

// Only points at the key arrays, which are constants at namespace scope and so outlive each span.
struct ClassKeys {
  FieldClass field_class;
  std::span<const std::string_view> keys;
};

// The profile shows these to callers without any grant, so a key added here becomes visible to all
// who can open a profile.
constexpr std::string_view kDirectoryKeys[] = {
    "id",        "name",      "staffNumber",          "jobTitle", "dims", "managerId", "active",
    "workEmail", "workPhone", "workPhoneInDirectory", "startDate"};
constexpr std::string_view kPersonalKeys[] = {"dateOfBirth",      "nationality", "personalPhone",
                                              "personalEmail",    "address",     "educationLevel",
                                              "usualPlaceOfWork", "phone",       "email"};
constexpr std::string_view kSensitivePersonalKeys[] = {"sex", "maritalStatus", "nextOfKin",
                                                       "dependants"};
constexpr std::string_view kIdentityKeys[] = {"identityNumber", "kraPin", "nssfNumber", "shaNumber",
                                              "workPermit"};
constexpr std::string_view kPayKeys[] = {
    "basicPay", "recurringItems",      "frequency",       "overtimeEligible",
    "resident", "disabilityExemption", "disabilityExpiry"};
constexpr std::string_view kBankKeys[] = {"paymentMethod"};

// Each key stands in one table, so the search order does not affect the result. Health and Cases
// have no entry: no record key maps to them.
constexpr ClassKeys kClassKeys[] = {
    {FieldClass::Directory, kDirectoryKeys},
    {FieldClass::Personal, kPersonalKeys},
    {FieldClass::SensitivePersonal, kSensitivePersonalKeys},
    {FieldClass::Identity, kIdentityKeys},
    {FieldClass::Pay, kPayKeys},
    {FieldClass::Bank, kBankKeys},
};

}  // namespace

core::Result<FieldClass> parse_field_class(std::string_view text) {
  if (const auto found = core::parse_enum_word<FieldClass>(kFieldClassWords, text)) return *found;
  std::string words;
  for (const std::string_view word : kFieldClassWords) {
    if (!words.empty()) words += ", ";
    words += word;
  }
  return std::unexpected(core::invalid_input("Unknown field class; use one of " + words));
}

core::Result<FieldClass> read_field_class(const core::Json& value) {
  return core::as_word<FieldClass, kFieldClassWords>(value);
}

// Case counts: "kraPin" is Identity, but "KraPin" falls through to General, which needs no extra
// grant to change. A new sensitive key must therefore be added to a table above.
FieldClass employee_field_class(std::string_view key) {
  for (const ClassKeys& entry : kClassKeys) {
    if (std::ranges::find(entry.keys, key) != entry.keys.end()) return entry.field_class;
  }
  return FieldClass::General;
}

// An empty result means that the class asks for nothing further, not that changes are forbidden.
std::optional<std::string_view> field_class_change_permission(FieldClass field_class) {
  switch (field_class) {
    case FieldClass::SensitivePersonal:
    case FieldClass::Identity:
    case FieldClass::Health:
      return kHrSensitiveGrant;
    case FieldClass::Pay:
    case FieldClass::Bank:
      return kPayrollEditGrant;
    case FieldClass::Directory:
    case FieldClass::Personal:
    case FieldClass::Cases:
    case FieldClass::General:
      return std::nullopt;
  }
  // Reached only by a value outside the listed classes. With no default in the switch, compilers
  // can warn when a new class is not handled.
  return std::nullopt;
}

// An empty key list passes. For name and kraPin, the first is skipped as a Directory key and the
// second asks for the sensitive grant, whose refusal is returned unchanged.
core::Status check_field_change_rights(const BooksContext& books,
                                       std::span<const std::string> keys) {
  for (const std::string& key : keys) {
    const auto grant = field_class_change_permission(employee_field_class(key));
    if (!grant) continue;
    if (auto held = require_hr_permission(books, *grant); !held) return held;
  }
  return {};
}

}  // namespace tavoro::db
