// How each member of a record may be shown to a reader outside the book's own
// screens (the assistant), declared by the domain that declares the record's
// shape: its field class, which decides whose grants read it, and whether it
// goes as it is, as free text, as a name, never, or as records nested in it. A
// reader is handed only what is declared, so a member added to a record later
// goes to no one until its domain declares it.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

#include "db/base/field_class.hpp"

namespace tavoro::db {

// As it is; as free text, the names of people and businesses in it aliased
// while names are not shared; as a name, aliased or hidden then; never
// (identity, bank and phone numbers, e-mail and home addresses, signatures);
// or as records nested in it (an employee's `data`, an entry's lines), each
// object of it keeping only the members declared for it.
enum class MemberShown : std::uint8_t { AsIs, Text, Name, Never, Nested };

struct RecordMember {
  std::string_view key;
  FieldClass field_class;
  MemberShown shown;
  // The members of a nested object; none: the record's own.
  std::span<const RecordMember> nested = {};
};

// Where a kind's reply holds its records: each object with an id, or, for a
// read that answers one record without an id of its own (the company, a
// payslip), the reply itself as well.
enum class RecordReply : std::uint8_t { ById, Whole };

// The members of one record kind (`contact`, `transaction`, ...), as the kind's
// reads write them.
struct RecordMembers {
  std::string_view kind;
  std::span<const RecordMember> members;
  RecordReply reply = RecordReply::ById;
};

// The members of one declaration followed by another's: a record that writes
// another's members beside its own (a purchase order's line, a bill's line
// with its id and quantities).
template <std::size_t A, std::size_t B>
constexpr std::array<RecordMember, A + B> joined_members(const RecordMember (&first)[A],
                                                         const RecordMember (&second)[B]) {
  std::array<RecordMember, A + B> joined{};
  for (std::size_t at = 0; at < A; ++at) joined[at] = first[at];
  for (std::size_t at = 0; at < B; ++at) joined[A + at] = second[at];
  return joined;
}

// The kind's declaration among the kinds given; none for a kind not declared
// there.
const RecordMembers* find_record_kind(std::span<const RecordMembers> kinds, std::string_view kind);

// The declared members of the kind among the kinds given; none for a kind not
// declared there.
std::optional<std::span<const RecordMember>> find_record_members(
    std::span<const RecordMembers> kinds, std::string_view kind);

// The audit event, the base's own record.
std::span<const RecordMembers> base_record_members();

}  // namespace tavoro::db
