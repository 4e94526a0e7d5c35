// The sensitivity classes of a person's facts, and the grant that reads each.
// They sit with the base so that every writer of a fact about a person (an
// employee record, an audit event, a masked reply) names them and one rule
// decides who reads it.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string_view>

namespace tavoro::db {

// The grants the classes name.
inline constexpr std::string_view kHrViewGrant = "hr.view";
inline constexpr std::string_view kHrSensitiveGrant = "hr.sensitive";
inline constexpr std::string_view kTeamManageGrant = "team.manage";
inline constexpr std::string_view kPayrollViewGrant = "payroll.view";
inline constexpr std::string_view kPayrollEditGrant = "payroll.edit";

enum class FieldClass : std::uint8_t {
  Directory,
  Personal,
  SensitivePersonal,
  Identity,
  Health,
  Pay,
  Bank,
  Cases,
  General,
};
inline constexpr std::array<std::string_view, 9> kFieldClassWords{
    "directory", "personal", "sensitive_personal", "identity", "health", "pay", "bank",
    "cases",     "general"};

std::string_view field_class_word(FieldClass field_class);

// The grant needed to see the class; none for directory facts.
std::optional<std::string_view> field_class_view_permission(FieldClass field_class);

}  // namespace tavoro::db
