// The sensitivity classes of an employee's facts. Every key of the employee
// record belongs to one class, and each class names the grant needed to see it
// and the grant needed to change it; employee documents carry the same classes.
#pragma once

#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "core/error.hpp"
#include "core/json.hpp"
#include "db/base/books_context.hpp"
#include "db/base/field_class.hpp"

namespace tavoro::db {

// The class whose word equals the text exactly; otherwise INVALID_INPUT naming
// the nine words.
core::Result<FieldClass> parse_field_class(std::string_view text);

// A JSON word, or a one-member object naming it; anything else is the
// malformed-argument error.
core::Result<FieldClass> read_field_class(const core::Json& value);

// By the exact key; a key no class lists is general.
FieldClass employee_field_class(std::string_view key);

// The grant needed to change the class beyond the method's own; none for most.
std::optional<std::string_view> field_class_change_permission(FieldClass field_class);

// Every key in order against its class's change grant; the first refusal is
// HR_FORBIDDEN. The device owner passes.
core::Status check_field_change_rights(const BooksContext& books,
                                       std::span<const std::string> keys);

}  // namespace tavoro::db
