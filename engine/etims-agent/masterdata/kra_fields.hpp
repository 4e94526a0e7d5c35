// Reading the loose members of KRA's objects and of the item descriptions the
// agent is handed: a member may be missing, a string padded with blanks or a
// number where text was meant, and each reader gives one plain value for all.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "core/json.hpp"

namespace tavoro::etims {

// The member, or null when the value is not an object or has no such member.
const core::Json* kra_member(const core::Json& object, std::string_view name);
// A string trimmed of white space at both ends, a number as JSON writes it,
// anything else (or no member) the empty text.
std::string kra_field_text(const core::Json& object, std::string_view name);
// A number, or a string that reads whole as a decimal number; 0 otherwise and
// for anything that is not finite.
double kra_field_number(const core::Json& object, std::string_view name);
// The number × 100 rounded half away from zero, held within the 64-bit range.
std::int64_t kra_field_cents(const core::Json& object, std::string_view name);

// The text without the Unicode white space at either end.
std::string_view trim_unicode_white_space(std::string_view text);

}  // namespace tavoro::etims
