// The sensitivity classes of an employee's facts. Every key of the employee
// record belongs to one class, and each class names the grant needed to see it
// and the grant needed to change it; employee documents carry the same classes.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "core/error.hpp"
#include "core/json.hpp"
#include "db/base/books_context.hpp"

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

// The class whose word equals the text exactly; otherwise INVALID_INPUT naming
// the nine words.
core::Result<FieldClass> parse_field_class(std::string_view text);

// A JSON word, or a one-member object naming it; anything else is the
// malformed-argument error.
core::Result<FieldClass> read_field_class(const core::Json& value);

// By the exact key; a key no class lists is general.
FieldClass employee_field_class(std::string_view key);

// The grant needed to see the class; none for directory facts.
std::optional<std::string_view> field_class_view_permission(FieldClass field_class);

// The grant needed to change the class beyond the method's own; none for most.
std::optional<std::string_view> field_class_change_permission(FieldClass field_class);

// Every key in order against its class's change grant; the first refusal is
// HR_FORBIDDEN. The device owner passes.
core::Status check_field_change_rights(const BooksContext& books,
                                       std::span<const std::string> keys);

}  // namespace tavoro::db
