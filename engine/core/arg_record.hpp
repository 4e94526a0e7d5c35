// Reading a command argument into a typed record: each record lists its members
// once (name, target member or setter, kind, presence) and one walk reads any
// record from a JSON object, or, for a record that allows it, from an array of
// values in member order. Unknown, repeated, missing and ill-typed members are
// refused; the argument readers show every refusal as kCheckFields. A reader of
// a stored or received record may instead word each refusal itself from the
// RecordFailure (read_record_detail), or read a record whose conventions ignore
// unknown members (UnknownMembers::Ignored).
//
// Declaring a record:
//
//   struct SalesSummaryQuery { std::string from; std::string to; };
//   constexpr auto record_fields(RecordTag<SalesSummaryQuery>) {
//     return fields(member<&SalesSummaryQuery::from, as_date>("from"),
//                   member<&SalesSummaryQuery::to, as_date>("to"));
//   }
//   ... read_checked_record<SalesSummaryQuery>(argument)
//
// A member of type std::optional<T> is optional (absent or null leaves it
// empty); any other member is required unless Presence::Optional is given, in
// which case absence keeps the record's default.
#pragma once

#include <array>
#include <concepts>
#include <cstddef>
#include <cstdint>
#include <expected>
#include <limits>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

#include "core/command_input.hpp"
#include "core/enum_words.hpp"
#include "core/error.hpp"
#include "core/json.hpp"
#include "core/money.hpp"
#include "core/raw_json.hpp"

namespace tavoro::core {

enum class Presence : std::uint8_t { Required, Optional };
enum class ListForm : std::uint8_t { ObjectOnly, ObjectOrList };
// Unknown members are refused unless a reader's record conventions ignore them.
enum class UnknownMembers : std::uint8_t { Refused, Ignored };

// Why a record did not read. Argument readers drop it for kCheckFields; the few
// readers that word their own message (a missing `businessId`, say) look at it.
enum class RecordFault : std::uint8_t {
  WrongShape,     // not an object (nor an array where a list is allowed)
  UnknownMember,  // a name the record does not have
  RepeatedMember,
  MissingMember,  // a required member absent, or not given in the list form
  BadValue,       // a member's value of the wrong kind, or null for a required one
  TooManyValues,  // the list form with more values than the record has members
};

struct RecordFailure {
  RecordFault fault = RecordFault::WrongShape;
  std::string member;  // empty for WrongShape and TooManyValues

  bool operator==(const RecordFailure&) const = default;
};

template <class T>
using RecordResult = std::expected<T, RecordFailure>;

inline constexpr std::size_t kMaxRecordFields = 256;

// The kinds that read a JSON string by its text alone, which a record read
// straight from text (record_text.hpp) applies without building the value.
enum class TextKind : std::uint8_t { Other, Text, Identifier, Date };

// One member with its record type erased, so the walk is written once.
struct ErasedField {
  std::string_view name;
  Presence presence = Presence::Required;
  bool (*read)(const Json& value, void* record) = nullptr;  // value is never null
  // For a data member read by a TextKind: stores the text that kind accepted.
  TextKind text_kind = TextKind::Other;
  void (*put_text)(std::string&& text, void* record) = nullptr;
};

struct RecordLayout {
  std::span<const ErasedField> fields;
  ListForm list_form = ListForm::ObjectOnly;
  UnknownMembers unknown = UnknownMembers::Refused;
};

// The walk: fills `record` (a Record* of the layout's record type) member by member.
std::expected<void, RecordFailure> read_fields(const Json& value, RecordLayout layout,
                                               void* record);

template <class Record>
struct RecordTag {};

template <class Record>
struct Field {
  ErasedField erased;
};

template <class Record, std::size_t N>
struct RecordFields {
  std::array<ErasedField, N> fields;
  ListForm list_form = ListForm::ObjectOnly;
};

namespace detail {

template <class T>
struct ResultValue;
template <class T>
struct ResultValue<Result<T>> {
  using type = T;
};

template <class T>
inline constexpr bool kIsOptional = false;
template <class T>
inline constexpr bool kIsOptional<std::optional<T>> = true;

// The record a target writes into: a data member, or a setter that may refuse.
template <class Target>
struct TargetOf;
template <class Record, class Member>
struct TargetOf<Member Record::*> {
  using record = Record;
  static constexpr Presence presence =
      kIsOptional<Member> ? Presence::Optional : Presence::Required;
};
template <class Record, class Value>
struct TargetOf<Status (*)(Record&, Value)> {
  using record = Record;
  static constexpr Presence presence = Presence::Required;
};

template <auto Target, auto Read>
bool read_into(const Json& value, void* record) {
  using Record = typename TargetOf<decltype(Target)>::record;
  auto read = Read(value);
  if (!read) return false;
  Record& target = *static_cast<Record*>(record);
  if constexpr (std::is_member_object_pointer_v<decltype(Target)>) {
    target.*Target = std::move(*read);
    return true;
  } else {
    return Target(target, std::move(*read)).has_value();
  }
}

template <auto Target>
void put_text_into(std::string&& text, void* record) {
  using Record = typename TargetOf<decltype(Target)>::record;
  static_cast<Record*>(record)->*Target = std::move(text);
}

template <class Record, std::size_t N>
constexpr bool names_distinct(const RecordFields<Record, N>& record) {
  for (std::size_t i = 0; i < N; ++i) {
    for (std::size_t j = i + 1; j < N; ++j) {
      if (record.fields[i].name == record.fields[j].name) return false;
    }
  }
  return true;
}

// Helpers of the kinds that need the complete JSON type; defined in the source.
std::optional<Wide> whole_number(const Json& value);
bool visit_items(const Json& value, void* context, bool (*visit)(void* context, const Json& item));
// The text of an enumeration given as "word" or as {"word": null}.
std::optional<std::string_view> enum_word_text(const Json& value);
bool is_null(const Json& value);

}  // namespace detail

// The value type a kind reads.
template <auto Read>
using read_value_t =
    typename detail::ResultValue<std::invoke_result_t<decltype(Read), const Json&>>::type;

template <auto Target>
using record_of_t = typename detail::TargetOf<decltype(Target)>::record;

Result<std::string> as_text(const Json& value);
Result<std::string> as_identifier(const Json& value);
Result<std::string> as_date(const Json& value);

namespace detail {

template <auto Read>
inline constexpr TextKind kTextKindOf = TextKind::Other;
template <>
inline constexpr TextKind kTextKindOf<&as_text> = TextKind::Text;
template <>
inline constexpr TextKind kTextKindOf<&as_identifier> = TextKind::Identifier;
template <>
inline constexpr TextKind kTextKindOf<&as_date> = TextKind::Date;

}  // namespace detail

// One member: Target is &Record::member or a setter Status(Record&, T);
// Read is a kind below (or any Result<T>(const Json&)).
template <auto Target, auto Read>
constexpr Field<record_of_t<Target>> member(
    std::string_view name, Presence presence = detail::TargetOf<decltype(Target)>::presence) {
  constexpr TextKind kText = std::is_member_object_pointer_v<decltype(Target)>
                                 ? detail::kTextKindOf<Read>
                                 : TextKind::Other;
  if constexpr (kText != TextKind::Other) {
    return {ErasedField{name, presence, &detail::read_into<Target, Read>, kText,
                        &detail::put_text_into<Target>}};
  } else {
    return {ErasedField{name, presence, &detail::read_into<Target, Read>}};
  }
}

template <class Record, std::same_as<Field<Record>>... More>
constexpr RecordFields<Record, 1 + sizeof...(More)> fields(Field<Record> first, More... more) {
  return {{first.erased, more.erased...}, ListForm::ObjectOnly};
}

// A record that may also be given as an array of its values in member order.
template <class Record, std::same_as<Field<Record>>... More>
constexpr RecordFields<Record, 1 + sizeof...(More)> list_fields(Field<Record> first, More... more) {
  return {{first.erased, more.erased...}, ListForm::ObjectOrList};
}

// ---- reading -----------------------------------------------------------------

template <class Record>
RecordResult<Record> read_record_detail(const Json& value,
                                        UnknownMembers unknown = UnknownMembers::Refused) {
  static constexpr auto kRecord = record_fields(RecordTag<Record>{});
  static_assert(kRecord.fields.size() <= kMaxRecordFields);
  static_assert(detail::names_distinct(kRecord), "a record names each member once");
  Record record{};
  auto walked =
      read_fields(value, RecordLayout{kRecord.fields, kRecord.list_form, unknown}, &record);
  if (!walked) return std::unexpected(std::move(walked).error());
  return record;
}

// Without the input check: for values already checked or not from a caller.
template <class Record>
Result<Record> read_record(const Json& value, UnknownMembers unknown = UnknownMembers::Refused) {
  auto record = read_record_detail<Record>(value, unknown);
  if (!record) return std::unexpected(fields_error());
  return std::move(*record);
}

// An argument reader: the input check (its INVALID_DATE / INVALID_AMOUNT error
// unchanged), then any kind; a reading failure gives INVALID_INPUT kCheckFields.
template <auto Read>
Result<read_value_t<Read>> read_checked_value(const Json& argument) {
  if (auto checked = check_command_input(argument); !checked) {
    return std::unexpected(std::move(checked).error());
  }
  auto read = Read(argument);
  if (!read) return std::unexpected(fields_error());
  return std::move(*read);
}

// The argument reader of a record: the input check, then the record.
template <class Record>
Result<Record> read_checked_record(const Json& argument);

// ---- kinds ---------------------------------------------------------------------
// Each reads one non-null value; every failure is INVALID_INPUT kCheckFields.

Result<std::string> as_text(const Json& value);
// Text that passes check_identifier.
Result<std::string> as_identifier(const Json& value);
// Text that parse_iso_date accepts.
Result<std::string> as_date(const Json& value);
// A JSON whole number within the safe range (read_amount).
Result<Amount> as_amount(const Json& value);
Result<bool> as_bool(const Json& value);
// Any value, kept as given.
Result<RawJson> as_raw(const Json& value);
// Any JSON number as a count of rows to skip: below zero gives 0, a fraction its
// whole part, and beyond 2^53 - 1 that number; only a value that is not a number
// fails.
Result<std::uint64_t> as_row_offset(const Json& value);

// A JSON whole number that fits T (a count when T is unsigned); fractions,
// including 1.0, and numbers out of T's range fail.
template <std::integral T>
Result<T> as_int(const Json& value) {
  const std::optional<Wide> number = detail::whole_number(value);
  if (!number || *number < static_cast<Wide>(std::numeric_limits<T>::min()) ||
      *number > static_cast<Wide>(std::numeric_limits<T>::max())) {
    return std::unexpected(fields_error());
  }
  return static_cast<T>(*number);
}

// A JSON array whose every item reads with Item.
template <auto Item>
Result<std::vector<read_value_t<Item>>> as_list(const Json& value) {
  using Items = std::vector<read_value_t<Item>>;
  Items items;
  const bool read = detail::visit_items(value, &items, [](void* context, const Json& item) {
    auto one = Item(item);
    if (!one) return false;
    static_cast<Items*>(context)->push_back(std::move(*one));
    return true;
  });
  if (!read) return std::unexpected(fields_error());
  return items;
}

inline constexpr auto as_text_list = &as_list<as_text>;

// A nested record, read by its own member list.
template <class Record>
Result<Record> as_record(const Json& value) {
  return read_record<Record>(value);
}

// Null reads as absent; anything else as Read. For arguments that may be null.
template <auto Read>
Result<std::optional<read_value_t<Read>>> as_optional(const Json& value) {
  using Value = std::optional<read_value_t<Read>>;
  if (detail::is_null(value)) return Value();
  auto read = Read(value);
  if (!read) return std::unexpected(std::move(read).error());
  return Value(std::move(*read));
}

// An enumeration, given as its word ("payDate") or as an object whose one member
// is named by the word and holds null ({"payDate": null}). Parse maps the word
// to the value (Result<Enum>(std::string_view)).
template <auto Parse>
auto as_enum(const Json& value)
    -> Result<typename detail::ResultValue<decltype(Parse(std::string_view()))>::type> {
  const std::optional<std::string_view> word = detail::enum_word_text(value);
  if (!word) return std::unexpected(fields_error());
  auto parsed = Parse(*word);
  if (!parsed) return std::unexpected(fields_error());
  return *parsed;
}

// The Parse of an enumeration whose words sit in a table in enumerator order.
template <class Enum, const auto& Words>
Result<Enum> enum_from_word(std::string_view word) {
  const std::optional<Enum> value = parse_enum_word<Enum>(Words, word);
  if (!value) return std::unexpected(fields_error());
  return *value;
}

template <class Enum, const auto& Words>
inline constexpr auto as_word = &as_enum<&enum_from_word<Enum, Words>>;

template <class Record>
Result<Record> read_checked_record(const Json& argument) {
  return read_checked_value<as_record<Record>>(argument);
}

}  // namespace tavoro::core
