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
// needs: as it is; as free text, the names of people and businesses in it
// aliased while names are not shared; as a name, aliased or hidden then;
// never (identity, bank and phone numbers, e-mail and home addresses); or as
// records nested in it (an employee's `data`, an entry's lines), each object
// of it keeping only the members declared for it.
enum class AiMemberShown : std::uint8_t { AsIs, Text, Name, Never, Nested };

struct AiRecordMember {
  std::string_view key;
  FieldClass field_class;
  AiMemberShown shown;
  // The members of a nested object; none: the record's own.
  std::span<const AiRecordMember> nested = {};
};

// The declared members of the record kind (`contact`, `employee`); none for a
// kind whose records are projected by their keys' words.
std::optional<std::span<const AiRecordMember>> ai_record_members(std::string_view kind);

}  // namespace tavoro::db
