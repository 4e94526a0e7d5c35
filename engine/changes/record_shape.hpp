// The one reader and the two writers of every record of the assistant's
// change sets. A record lists its fields once, in declaration order (name,
// member, kind, whether a none is written as null or left out); the walk
// below reads it from a JSON object or from the array of its fields in that
// order, and writes it as compact text (declaration order) or as a value tree
// (sorted by name).
//
// Declaring a record (in the source of its group):
//
//   constexpr std::array kDimsFields{
//       field<&AiDocumentDims::branchId, TextKind>("branchId"), ...};
//   const RecordShape& record_shape(RecordTag<AiDocumentDims>) {
//     static constexpr RecordShape kShape{"struct AiDocumentDims", kDimsFields};
//     return kShape;
//   }
//
// A member of type std::optional<V> is optional: absent or null reads as
// none. Any other member is required, and null there is refused by its kind.
// A kind is a type with `Value`, `read(const Json&) -> ReadResult<Value>`,
// `write_text(std::string&, const Value&)` and `tree(const Value&) -> Json`.
#pragma once

#include <cstdint>
#include <nlohmann/json.hpp>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "changes/read_error.hpp"
#include "core/json.hpp"

namespace tavoro::changes {

enum class WhenNone : std::uint8_t {
  Null,     // written with null; needs its element in the array form
  LeftOut,  // not written; may be missing at the end of the array form
};

enum class UnknownFields : std::uint8_t { Refused, Skipped };

// What an array form with more elements than fields gives: an invalid length
// counting them (a payload read through its operation's tag), or the text
// reader's trailing-characters error (a stored record read straight from its
// column).
enum class ExtraElements : std::uint8_t { Counted, Trailing };

struct FieldShape {
  std::string_view name;
  bool optional = false;
  WhenNone when_none = WhenNone::Null;
  ReadStatus (*read)(const core::Json& value, void* record) = nullptr;  // null included
  bool (*is_none)(const void* record) = nullptr;
  void (*write_text)(std::string& out, const void* record) = nullptr;  // none as null
  core::Json (*tree)(const void* record) = nullptr;                    // none as null
};

struct RecordShape {
  // "struct AiDocumentDims": what an invalid type expects; the array form's
  // description adds the field count ("... with 3 elements").
  std::string_view description;
  std::span<const FieldShape> fields;
  UnknownFields unknown = UnknownFields::Refused;
  ExtraElements extra = ExtraElements::Counted;
};

template <class Record>
struct RecordTag {};

// One member of an object as the reader meets it.
struct MemberRef {
  std::string_view name;
  const core::Json* value = nullptr;
};

// "struct X with 3 elements", "... with 1 element".
std::string array_description(const RecordShape& shape);
// The error of an array form or a pair with an element beyond its last.
ReadError trailing_characters();
// The field names in declaration order, as an unknown field lists them.
std::vector<std::string> field_names(const RecordShape& shape);

// The walk over an object's members (in the order met), over an array's
// elements, or over either; `record` is a Record* of the shape's record.
ReadStatus read_members(const RecordShape& shape, std::span<const MemberRef> members, void* record);
ReadStatus read_positional(const RecordShape& shape, std::span<const core::Json> items,
                           void* record);
ReadStatus read_record_value(const RecordShape& shape, const core::Json& value, void* record);

// Each written field as ,"name":value (no comma before the first when
// `comma_first` is false).
void write_fields_text(std::string& out, const RecordShape& shape, const void* record,
                       bool comma_first);
// The written fields as a value tree's object.
core::Json fields_tree(const RecordShape& shape, const void* record);

// ---- typed layer -------------------------------------------------------------

namespace detail {

template <class T>
inline constexpr bool kIsOptional = false;
template <class T>
inline constexpr bool kIsOptional<std::optional<T>> = true;

template <class Pointer>
struct PointerOf;
template <class Record, class Type>
struct PointerOf<Type Record::*> {
  using record = Record;
  using type = Type;
};
template <auto Member>
using MemberOf = PointerOf<decltype(Member)>;

template <auto Member, class Kind>
ReadStatus read_field(const core::Json& value, void* record) {
  using Of = MemberOf<Member>;
  auto& target = static_cast<typename Of::record*>(record)->*Member;
  if constexpr (kIsOptional<typename Of::type>) {
    if (value.is_null()) {
      target.reset();
      return {};
    }
  }
  auto read = Kind::read(value);
  if (!read) return std::unexpected(std::move(read).error());
  target = std::move(*read);
  return {};
}

template <auto Member>
bool field_is_none(const void* record) {
  using Of = MemberOf<Member>;
  if constexpr (kIsOptional<typename Of::type>) {
    return !(static_cast<const typename Of::record*>(record)->*Member).has_value();
  } else {
    return false;
  }
}

void append_null(std::string& out);
core::Json null_tree();

template <auto Member, class Kind>
void write_field_text(std::string& out, const void* record) {
  using Of = MemberOf<Member>;
  const auto& value = static_cast<const typename Of::record*>(record)->*Member;
  if constexpr (kIsOptional<typename Of::type>) {
    if (!value) return append_null(out);
    Kind::write_text(out, *value);
  } else {
    Kind::write_text(out, value);
  }
}

template <auto Member, class Kind>
core::Json field_tree(const void* record) {
  using Of = MemberOf<Member>;
  const auto& value = static_cast<const typename Of::record*>(record)->*Member;
  if constexpr (kIsOptional<typename Of::type>) {
    if (!value) return null_tree();
    return Kind::tree(*value);
  } else {
    return Kind::tree(value);
  }
}

}  // namespace detail

// One field: Member is &Record::member, Kind reads and writes its value.
template <auto Member, class Kind>
constexpr FieldShape field(std::string_view name, WhenNone when_none = WhenNone::Null) {
  using Type = typename detail::MemberOf<Member>::type;
  return FieldShape{name,
                    detail::kIsOptional<Type>,
                    when_none,
                    &detail::read_field<Member, Kind>,
                    &detail::field_is_none<Member>,
                    &detail::write_field_text<Member, Kind>,
                    &detail::field_tree<Member, Kind>};
}

// A record by its shape (record_shape(RecordTag<Record>), found by its namespace).
template <class Record>
ReadResult<Record> read_record(const core::Json& value) {
  Record record{};
  auto read = read_record_value(record_shape(RecordTag<Record>{}), value, &record);
  if (!read) return std::unexpected(std::move(read).error());
  return record;
}

template <class Record>
void write_record_text(std::string& out, const Record& record) {
  out.push_back('{');
  write_fields_text(out, record_shape(RecordTag<Record>{}), &record, false);
  out.push_back('}');
}

template <class Record>
core::Json record_tree(const Record& record) {
  return fields_tree(record_shape(RecordTag<Record>{}), &record);
}

}  // namespace tavoro::changes
