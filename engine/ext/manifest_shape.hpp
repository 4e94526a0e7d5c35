// The one reader and the two writers of every record of a block manifest. A
// record lists its keys once, in declaration order (name, member, kind, and
// what an absent key means); the walk below reads the record from a JSON object
// or from the array of its values in that order, and writes it as compact text
// (declaration order) or as a value tree (members sorted by name).
//
// Declaring a record (in the source of its group):
//
//   constexpr std::array kLabelKeys{required_key<&Label::one, TextKind>("one"),
//                                   required_key<&Label::many, TextKind>("many")};
//   const RecordShape& record_shape(RecordTag<Label>) {
//     static constexpr RecordShape kShape{"struct Label", kLabelKeys};
//     return kShape;
//   }
//
// A kind is a type with `Value`, `read(const Json&, Value&) -> ReadStatus`,
// `write_text(std::string&, const Value&)` and `tree(const Value&) -> Json`;
// manifest_kinds.hpp holds the kinds of the manifest's values.
//
// Reading either form stops at the first fault and returns nothing in part:
// an unknown key (listing the record's keys), a key given twice (only text
// can hold one), a missing required key (the first in declaration order), or
// an array form too short to hold a required key, or longer than the record.
#pragma once

#include <cstdint>
#include <nlohmann/json.hpp>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core/json.hpp"
#include "core/json_text.hpp"
#include "core/read_error.hpp"

namespace tavoro::ext {

using core::Json;
using core::ReadError;
using core::ReadResult;
using core::ReadStatus;

enum class Presence : std::uint8_t {
  Required,   // refused when missing
  Optional,   // a std::optional member: absent and null read as none, none is left out
  Defaulted,  // absent keeps the member's initial value
};

// What a defaulted key's writers do with the default value.
enum class WhenDefault : std::uint8_t { Written, LeftOut };

struct KeyShape {
  std::string_view name;
  Presence presence = Presence::Required;
  WhenDefault when_default = WhenDefault::Written;  // of a defaulted key
  ReadStatus (*read)(const Json& value, void* record) = nullptr;
  bool (*left_out)(const void* record) = nullptr;  // on write
  void (*write_text)(std::string& out, const void* record) = nullptr;
  Json (*tree)(const void* record) = nullptr;
};

struct RecordShape {
  // "struct Label": what a wrong type expects; the array form's length error
  // adds the key count ("struct Label with 2 elements").
  std::string_view description;
  std::span<const KeyShape> keys;
};

template <class Record>
struct RecordTag {};

// The shape of a record, found by the namespace of its record_shape.
template <class Record>
const RecordShape& shape_of() {
  return record_shape(RecordTag<Record>{});
}

// "struct X with 3 elements", "... with 1 element".
std::string array_description(const RecordShape& shape);
// The key names in declaration order, as an unknown key lists them.
std::vector<std::string> key_names(const RecordShape& shape);

// The walk; `record` is a Record* of the shape's record, left as the reader
// found it up to the failure (the typed entries drop it then).
ReadStatus read_record(const RecordShape& shape, const Json& value, void* record);
void write_record_text(std::string& out, const RecordShape& shape, const void* record);
Json record_tree(const RecordShape& shape, const void* record);

// The error of a value inside a container, given the place of that value: its
// index in the array or its member's index in the object.
ReadStatus placed_at(ReadStatus read, std::size_t index);

// ---- typed layer -------------------------------------------------------------

namespace shape_detail {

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

template <auto Member>
auto& member_of(void* record) {
  return static_cast<typename MemberOf<Member>::record*>(record)->*Member;
}
template <auto Member>
const auto& member_of(const void* record) {
  return static_cast<const typename MemberOf<Member>::record*>(record)->*Member;
}

template <auto Member, class Kind>
ReadStatus read_plain(const Json& value, void* record) {
  return Kind::read(value, member_of<Member>(record));
}

template <auto Member, class Kind>
ReadStatus read_optional(const Json& value, void* record) {
  auto& target = member_of<Member>(record);
  if (value.is_null()) {
    target.reset();
    return {};
  }
  return Kind::read(value, target.emplace());
}

template <auto Member>
bool never_left_out(const void*) {
  return false;
}

template <auto Member>
bool left_out_when_none(const void* record) {
  return !member_of<Member>(record).has_value();
}

template <auto Member>
bool left_out_when_default(const void* record) {
  const auto& value = member_of<Member>(record);
  using Type = typename MemberOf<Member>::type;
  if constexpr (requires { value.empty(); }) {
    return value.empty();
  } else {
    return value == Type{};
  }
}

// Optional members are written only when present, so their writers see a value.
template <auto Member, class Kind>
void write_text(std::string& out, const void* record) {
  const auto& value = member_of<Member>(record);
  if constexpr (kIsOptional<typename MemberOf<Member>::type>) {
    Kind::write_text(out, *value);
  } else {
    Kind::write_text(out, value);
  }
}

template <auto Member, class Kind>
Json tree(const void* record) {
  const auto& value = member_of<Member>(record);
  if constexpr (kIsOptional<typename MemberOf<Member>::type>) {
    return Kind::tree(*value);
  } else {
    return Kind::tree(value);
  }
}

}  // namespace shape_detail

// A key that must be given: Member is &Record::member, Kind reads and writes it.
template <auto Member, class Kind>
constexpr KeyShape required_key(std::string_view name) {
  static_assert(!shape_detail::kIsOptional<typename shape_detail::MemberOf<Member>::type>);
  return KeyShape{name,
                  Presence::Required,
                  WhenDefault::Written,
                  &shape_detail::read_plain<Member, Kind>,
                  &shape_detail::never_left_out<Member>,
                  &shape_detail::write_text<Member, Kind>,
                  &shape_detail::tree<Member, Kind>};
}

// A key that may be absent or null, held in a std::optional member.
template <auto Member, class Kind>
constexpr KeyShape optional_key(std::string_view name) {
  static_assert(shape_detail::kIsOptional<typename shape_detail::MemberOf<Member>::type>);
  return KeyShape{name,
                  Presence::Optional,
                  WhenDefault::LeftOut,
                  &shape_detail::read_optional<Member, Kind>,
                  &shape_detail::left_out_when_none<Member>,
                  &shape_detail::write_text<Member, Kind>,
                  &shape_detail::tree<Member, Kind>};
}

// A key that takes the member's initial value when absent (false, an empty
// list, an empty record); null is its kind's to refuse.
template <auto Member, class Kind>
constexpr KeyShape defaulted_key(std::string_view name, WhenDefault when_default) {
  return KeyShape{name,
                  Presence::Defaulted,
                  when_default,
                  &shape_detail::read_plain<Member, Kind>,
                  when_default == WhenDefault::LeftOut
                      ? &shape_detail::left_out_when_default<Member>
                      : &shape_detail::never_left_out<Member>,
                  &shape_detail::write_text<Member, Kind>,
                  &shape_detail::tree<Member, Kind>};
}

// A nested record by its shape: an object or the array of its values.
template <class Record>
struct RecordKind {
  using Value = Record;
  static ReadStatus read(const Json& value, Record& out) {
    return read_record(shape_of<Record>(), value, &out);
  }
  static void write_text(std::string& out, const Record& record) {
    write_record_text(out, shape_of<Record>(), &record);
  }
  static Json tree(const Record& record) { return record_tree(shape_of<Record>(), &record); }
};

// ---- entries -------------------------------------------------------------------

// A value of the kind from JSON text: a key given twice in one record is
// refused, and an error carries the line and column of the value at fault.
template <class Kind>
ReadResult<typename Kind::Value> read_text_as(std::string_view text) {
  auto document = core::read_document(text);
  if (!document) return std::unexpected(std::move(document).error());
  typename Kind::Value value{};
  if (auto read = Kind::read(*document, value); !read) {
    ReadError error = std::move(read).error();
    core::place_in_text(text, error);
    return std::unexpected(std::move(error));
  }
  return value;
}

// A value of the kind from a parsed JSON value (nested no deeper than text may).
template <class Kind>
ReadResult<typename Kind::Value> read_value_as(const Json& json) {
  if (core::nests_too_deep(json)) return std::unexpected(core::recursion_limit());
  typename Kind::Value value{};
  if (auto read = Kind::read(json, value); !read) return std::unexpected(std::move(read).error());
  return value;
}

template <class Kind>
std::string text_of(const typename Kind::Value& value) {
  std::string out;
  Kind::write_text(out, value);
  return out;
}

// An absent value written on its own: JSON null.
template <class Kind>
Json value_or_null(const std::optional<typename Kind::Value>& value) {
  if (!value) return Json(nullptr);
  return Kind::tree(*value);
}

}  // namespace tavoro::ext
