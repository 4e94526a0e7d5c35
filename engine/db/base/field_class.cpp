/*
 * Maps a field class to its word and to the grant that reads it, both by the enumerator alone.
 */
#include "db/base/field_class.hpp"

#include "core/enum_words.hpp"

namespace tavoro::db {

std::string_view field_class_word(FieldClass field_class) {
  return core::enum_word(kFieldClassWords, field_class);
}

std::optional<std::string_view> field_class_view_permission(FieldClass field_class) {
  switch (field_class) {
    case FieldClass::Directory:
      return std::nullopt;
    case FieldClass::Personal:
    case FieldClass::General:
      return kHrViewGrant;
    case FieldClass::SensitivePersonal:
    case FieldClass::Identity:
    case FieldClass::Health:
    case FieldClass::Cases:
      return kHrSensitiveGrant;
    case FieldClass::Pay:
    case FieldClass::Bank:
      return kPayrollViewGrant;
  }
  // Reached only by a value with no case above, and it answers as Directory does, so a new class
  // needs its own case.
  return std::nullopt;
}

}  // namespace tavoro::db
