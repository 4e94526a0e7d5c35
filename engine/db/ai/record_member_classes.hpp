// The classes of the members of the records that hold a person or a business,
// as the assistant's reads hand them: the read projection hands a member of such
// a record only by its declared class, so a member no one declared (a field
// added to the record later) never reaches the assistant.
#pragma once

#include <optional>
#include <span>
#include <string_view>

#include "db/base/field_class.hpp"

namespace tavoro::db {

// How the assistant may be handed a member, beside the grant its field class
// needs: as it is; as a name, aliased or hidden while names are not shared;
// never (identity, bank and phone numbers, e-mail and home addresses); or as
// the record's own members nested one level down (an employee's `data`).
enum class AiMemberShown : std::uint8_t { AsIs, Name, Never, Nested };

struct AiRecordMember {
  std::string_view key;
  FieldClass field_class;
  AiMemberShown shown;
};

// The declared members of the record kind (`contact`, `employee`); none for a
// kind whose records are projected by their keys' words.
std::optional<std::span<const AiRecordMember>> ai_record_members(std::string_view kind);

// The record kinds declared above, for the tests that walk them.
std::span<const std::string_view> ai_declared_record_kinds();

}  // namespace tavoro::db
