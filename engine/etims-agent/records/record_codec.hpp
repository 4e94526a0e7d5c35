// How a record family declares its members, for the sources that define the
// families only (never included by a public header, so the JSON library's
// templates are compiled in those sources and nowhere else). A member is
//
//   field<&Numbers::invc_no>("invcNo")
//
// and its JSON kind follows from its C++ type: std::string a string,
// std::int64_t an integer (no fraction, no exponent, within 64 bits), double any
// number, bool a boolean, core::RawJson any value kept as given, std::vector a
// list, std::map<std::string, T> an object whose members the map orders, an
// enum with enum_texts() its word, a record with record_spec() its object. A
// std::optional member may be absent or null; how a record writes one that is
// none (null or left out) and whether it refuses unknown members is the
// record's own rule.
#pragma once

#include <bitset>
#include <cstddef>
#include <cstdint>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

#include "core/json.hpp"
#include "core/raw_json.hpp"
#include "etims-agent/json/json_cursor.hpp"
#include "etims-agent/json/ordered_writer.hpp"
#include "etims-agent/records/records.hpp"

namespace tavoro::etims {

// Concerns writing only; reading accepts null and absence alike for an optional member, whichever
// of the two is chosen.
enum class AbsentMembers : std::uint8_t { WrittenNull, LeftOut };
// Chooses between ignoring a member that the table does not name and refusing the whole record
// because of it.
enum class UnknownMembers : std::uint8_t { Skipped, Refused };
// Short names for the member tables.
inline constexpr AbsentMembers kNoneAsNull = AbsentMembers::WrittenNull;
inline constexpr AbsentMembers kNoneLeftOut = AbsentMembers::LeftOut;
inline constexpr UnknownMembers kUnknownSkipped = UnknownMembers::Skipped;
inline constexpr UnknownMembers kUnknownRefused = UnknownMembers::Refused;

// One row of a member table. The function pointers hide the member's C++ type, so the walk over a
// record is compiled once and not per type. `record` must point to the record type that the row's
// member belongs to, as nothing checks the cast behind it.
struct FieldCodec {
  // A view, so the text must outlive the table; the tables use literals.
  std::string_view name;
  bool optional = false;
  // `value` is never null here; a false return leaves the reason in `why`.
  bool (*read)(const core::Json& value, void* record, std::string& why) = nullptr;
  // Must not be called while `present` is false, because an optional member is dereferenced
  // without a test.
  void (*write)(JsonWriter& out, const void* record) = nullptr;
  bool (*present)(const void* record) = nullptr;  // false for an optional that is none
  bool null_is_value = false;                     // a value kept as given reads null as itself
  // The same read from text; the cursor stands before a value that is not null.
  bool (*read_text)(JsonCursor& in, void* record, std::string& why) = nullptr;
};

// Width of the bitset that marks the members found in an object, so a table must not have more
// rows than this.
inline constexpr std::size_t kMaxRecordMembers = 64;

// Everything the walk needs to know of a record type. It owns nothing: `fields` views an array
// that TAVORO_ETIMS_SPEC keeps static next to the shape.
struct RecordShape {
  // The type as spelled in the macro call; it opens the reasons, as in "struct TaxSummaryItem:
  // ...".
  std::string_view type_name;
  std::span<const FieldCodec> fields;
  AbsentMembers absent = AbsentMembers::WrittenNull;
  UnknownMembers unknown = UnknownMembers::Skipped;
};

namespace codec {

// The parts that touch the complete JSON type, compiled once (record_codec.cpp).
bool read_fields(const core::Json& value, const RecordShape& shape, void* record, std::string& why);
// Takes text that holds one record and nothing after it; read_fields_cursor is the one for a
// record inside a larger text.
bool read_fields_text(std::string_view text, const RecordShape& shape, void* record,
                      std::string& why);
void write_fields(JsonWriter& out, const RecordShape& shape, const void* record);

// These converters answer null or none for a value of another kind and do not throw; the caller
// words the reason with describe().
const std::string* as_string(const core::Json& value);
std::optional<std::int64_t> as_integer(const core::Json& value);
std::optional<double> as_number(const core::Json& value);
std::optional<bool> as_boolean(const core::Json& value);
// An enumeration's word: "word", or an object whose one member is that word with null.
std::optional<std::string_view> as_word(const core::Json& value);
core::RawJson copy_raw(const core::Json& value);
std::string describe(const core::Json& value);  // "null", "a string", ...

using ItemReader = bool (*)(void* target, const core::Json& item, std::string& why);
// The loop is not a template; `target` is handed to `read` untouched, and the callback casts it
// back to the container it knows.
bool read_items(const core::Json& value, void* target, ItemReader read, std::string& why);
std::size_t array_size(const core::Json& value);  // 0 for anything but an array
using MemberReader = bool (*)(void* target, const std::string& name, const core::Json& item,
                              std::string& why);
bool read_members(const core::Json& value, void* target, MemberReader read, std::string& why);

bool refuse_word(std::string_view word, std::span<const std::string_view> texts, std::string& why);

// ---- the same from text ------------------------------------------------------
bool read_fields_cursor(JsonCursor& in, const RecordShape& shape, void* record, std::string& why);
std::string describe_next(JsonCursor& in);
// These readers return false in two ways: with a reason in `why` when the value is valid JSON of
// the wrong kind, or with the cursor broken when the text is malformed. `why` may be empty in the
// second case, so look at the cursor before using it.
bool read_string_text(JsonCursor& in, std::string& out, std::string& why);
bool read_integer_text(JsonCursor& in, std::int64_t& out, std::string& why);
bool read_number_text(JsonCursor& in, double& out, std::string& why);
bool read_boolean_text(JsonCursor& in, bool& out, std::string& why);
// Hands back the parsed value after checking it against the nesting depth the cursor has left.
bool read_raw_text(JsonCursor& in, core::RawJson& out, std::string& why);
bool read_word_text(JsonCursor& in, std::string& word, std::string& why);
// A list: `read` is called with the cursor before each item that is not null.
using TextItemReader = bool (*)(void* target, JsonCursor& in, std::string& why);
bool read_items_text(JsonCursor& in, void* target, TextItemReader read, std::string& why);
using TextMemberReader = bool (*)(void* target, std::string name, JsonCursor& in, std::string& why);
bool read_members_text(JsonCursor& in, void* target, TextMemberReader read, std::string& why);

}  // namespace codec

// Left undefined, so a member whose type has no codec stops the build and does not fail at run
// time. A codec offers two overloads of `read`, one for a parsed value and one for text, and they
// should accept the same input.
template <class T, class = void>
struct ValueCodec;

template <>
struct ValueCodec<std::string> {
  static bool read(const core::Json& value, std::string& out, std::string& why) {
    const std::string* text = codec::as_string(value);
    if (text == nullptr) {
      why = "expected a string, found " + codec::describe(value);
      return false;
    }
    out = *text;
    return true;
  }
  static bool read(JsonCursor& in, std::string& out, std::string& why) {
    return codec::read_string_text(in, out, why);
  }
  static void write(JsonWriter& out, const std::string& value) { out.string(value); }
};

// Used for amounts and counters, which must arrive exact: a fraction is refused by both overloads
// and a number in quotes is not converted.
template <>
struct ValueCodec<std::int64_t> {
  static bool read(const core::Json& value, std::int64_t& out, std::string& why) {
    const auto number = codec::as_integer(value);
    if (!number) {
      why = "expected a 64-bit integer, found " + codec::describe(value);
      return false;
    }
    out = *number;
    return true;
  }
  static bool read(JsonCursor& in, std::int64_t& out, std::string& why) {
    return codec::read_integer_text(in, out, why);
  }
  static void write(JsonWriter& out, std::int64_t value) { out.integer(value); }
};

// Takes a whole number as well, but a value read from 1 is written as 1.0, so number text is not
// kept as it was given.
template <>
struct ValueCodec<double> {
  static bool read(const core::Json& value, double& out, std::string& why) {
    const auto number = codec::as_number(value);
    if (!number) {
      why = "expected a number, found " + codec::describe(value);
      return false;
    }
    out = *number;
    return true;
  }
  static bool read(JsonCursor& in, double& out, std::string& why) {
    return codec::read_number_text(in, out, why);
  }
  static void write(JsonWriter& out, double value) { out.number(value); }
};

template <>
struct ValueCodec<bool> {
  static bool read(const core::Json& value, bool& out, std::string& why) {
    const auto flag = codec::as_boolean(value);
    if (!flag) {
      why = "expected a boolean, found " + codec::describe(value);
      return false;
    }
    out = *flag;
    return true;
  }
  static bool read(JsonCursor& in, bool& out, std::string& why) {
    return codec::read_boolean_text(in, out, why);
  }
  static void write(JsonWriter& out, bool value) { out.boolean(value); }
};

template <>
struct ValueCodec<core::RawJson> {
  // Cannot fail, as any parsed value is acceptable; the reason parameter is there only to match
  // the other codecs.
  static bool read(const core::Json& value, core::RawJson& out, std::string&) {
    out = codec::copy_raw(value);
    return true;
  }
  static bool read(JsonCursor& in, core::RawJson& out, std::string& why) {
    return codec::read_raw_text(in, out, why);
  }
  static void write(JsonWriter& out, const core::RawJson& value) { out.value(value.value()); }
};

template <class T>
struct ValueCodec<std::vector<T>> {
  static bool read(const core::Json& value, std::vector<T>& out, std::string& why) {
    // Empties the target so that reading into a used list replaces its content and does not append
    // to it.
    out.clear();
    // Runs before the kind of value is checked, which is why array_size answers 0 for a value that
    // is no array.
    out.reserve(codec::array_size(value));
    // The lambda captures nothing, so that it converts to the plain function pointer read_items
    // takes; the list travels through `target` instead.
    return codec::read_items(
        value, &out,
        [](void* target, const core::Json& item, std::string& item_why) {
          auto& list = *static_cast<std::vector<T>*>(target);
          // The item is built apart and appended only once it has been read, so the list holds no
          // half-read elements.
          T element{};
          if (!ValueCodec<T>::read(item, element, item_why)) return false;
          list.push_back(std::move(element));
          return true;
        },
        why);
  }
  static bool read(JsonCursor& in, std::vector<T>& out, std::string& why) {
    out.clear();
    return codec::read_items_text(
        in, &out,
        [](void* target, JsonCursor& item, std::string& item_why) {
          auto& list = *static_cast<std::vector<T>*>(target);
          T element{};
          if (!ValueCodec<T>::read(item, element, item_why)) return false;
          list.push_back(std::move(element));
          return true;
        },
        why);
  }
  static void write(JsonWriter& out, const std::vector<T>& value) {
    out.begin_array();
    for (const T& item : value) ValueCodec<T>::write(out, item);
    out.end_array();
  }
};

template <class T>
struct ValueCodec<std::map<std::string, T>> {
  static bool read(const core::Json& value, std::map<std::string, T>& out, std::string& why) {
    out.clear();
    return codec::read_members(
        value, &out,
        [](void* target, const std::string& name, const core::Json& item, std::string& item_why) {
          T element{};
          if (!ValueCodec<T>::read(item, element, item_why)) return false;
          // `emplace` does not overwrite an existing name, so the first of two equal names would
          // win.
          static_cast<std::map<std::string, T>*>(target)->emplace(name, std::move(element));
          return true;
        },
        why);
  }
  static bool read(JsonCursor& in, std::map<std::string, T>& out, std::string& why) {
    out.clear();
    return codec::read_members_text(
        in, &out,
        [](void* target, std::string name, JsonCursor& item, std::string& item_why) {
          T element{};
          if (!ValueCodec<T>::read(item, element, item_why)) return false;
          // Equal names do not get this far: read_members_text stops at the second one.
          static_cast<std::map<std::string, T>*>(target)->emplace(std::move(name),
                                                                  std::move(element));
          return true;
        },
        why);
  }
  static void write(JsonWriter& out, const std::map<std::string, T>& value) {
    out.begin_object();
    // The map iterates in name order, so members read as b, a are written as a, b; the order of
    // the input is lost.
    for (const auto& [name, item] : value) {
      out.key(name);
      ValueCodec<T>::write(out, item);
    }
    out.end_object();
  }
};

// Enumerations: enum_texts(E) gives the words indexed by the enumerator.
template <class E>
struct ValueCodec<E, std::enable_if_t<std::is_enum_v<E>>> {
  static bool read(const core::Json& value, E& out, std::string& why) {
    const auto word = codec::as_word(value);
    if (!word) {
      why = "expected a word, found " + codec::describe(value);
      return false;
    }
    // The argument's value is unused here; its type selects the overload that belongs to this
    // enumeration.
    const std::span<const std::string_view> texts = enum_texts(E{});
    for (std::size_t i = 0; i < texts.size(); ++i) {
      if (texts[i] == *word) {
        // The position in the word list becomes the enumerator, so enumerators must run from 0
        // without gaps and in the order of the words. Inserting one without its word at the same
        // place shifts the meaning of those after it.
        out = static_cast<E>(i);
        return true;
      }
    }
    return codec::refuse_word(*word, texts, why);
  }
  static bool read(JsonCursor& in, E& out, std::string& why) {
    std::string word;
    // The word is copied into a local string, since the cursor yields the text only while it moves
    // on; the lookup below is the same as for a parsed value.
    if (!codec::read_word_text(in, word, why)) return false;
    const std::span<const std::string_view> texts = enum_texts(E{});
    for (std::size_t i = 0; i < texts.size(); ++i) {
      if (texts[i] == word) {
        out = static_cast<E>(i);
        return true;
      }
    }
    return codec::refuse_word(word, texts, why);
  }
  static void write(JsonWriter& out, E value) {
    // The inverse of the lookup: the value is used directly as an index, so it must be an
    // enumerator that has a word.
    out.string(enum_texts(E{})[static_cast<std::size_t>(value)]);
  }
};

// Records: record_spec(RecordTag<R>) gives the member table.
template <class R>
struct ValueCodec<R, std::void_t<decltype(record_spec(RecordTag<R>{}))>> {
  static bool read(const core::Json& value, R& out, std::string& why) {
    // A nested record comes back into the same walk with its own table, which is how a reason
    // gains one "struct" part per level.
    return codec::read_fields(value, record_spec(RecordTag<R>{}), &out, why);
  }
  static bool read(JsonCursor& in, R& out, std::string& why) {
    // The nested record continues on the same cursor, so its depth counts against the limit of the
    // whole text.
    return codec::read_fields_cursor(in, record_spec(RecordTag<R>{}), &out, why);
  }
  static void write(JsonWriter& out, const R& value) {
    codec::write_fields(out, record_spec(RecordTag<R>{}), &value);
  }
};

namespace codec {

// Splits a pointer to member into the record it belongs to and the member's type, so that a table
// row needs to name the member only.
template <auto Member>
struct MemberOf;
template <class R, class T, T R::*Member>
struct MemberOf<Member> {
  using Record = R;
  using Type = T;
};

// Tells an optional member from a plain one and gives the type whose codec does the work, so
// codecs need no case for std::optional.
template <class T>
struct OptionalOf {
  static constexpr bool kOptional = false;
  using Inner = T;
};
template <class T>
struct OptionalOf<std::optional<T>> {
  static constexpr bool kOptional = true;
  using Inner = T;
};

// Turns one member into a plain function that fits FieldCodec::read: each member used in a table
// gets its own instance.
template <auto Member>
bool read_member(const core::Json& value, void* record, std::string& why) {
  using M = MemberOf<Member>;
  using O = OptionalOf<typename M::Type>;
  auto& target = static_cast<typename M::Record*>(record)->*Member;
  if constexpr (O::kOptional) {
    // Read into a local value first, so a failure leaves the optional as it was and not holding a
    // half-read value. Null does not arrive here for an optional member; the walk has dealt with
    // it.
    typename O::Inner inner{};
    if (!ValueCodec<typename O::Inner>::read(value, inner, why)) return false;
    target = std::move(inner);
    return true;
  } else {
    // A plain member is read in place, so a failed list or nested record may leave part of its
    // content behind. The record is discarded in that case.
    return ValueCodec<typename M::Type>::read(value, target, why);
  }
}

template <auto Member>
bool read_member_text(JsonCursor& in, void* record, std::string& why) {
  using M = MemberOf<Member>;
  using O = OptionalOf<typename M::Type>;
  auto& target = static_cast<typename M::Record*>(record)->*Member;
  // The same rule as for a parsed value: the optional is set only after its text was read
  // completely.
  if constexpr (O::kOptional) {
    typename O::Inner inner{};
    if (!ValueCodec<typename O::Inner>::read(in, inner, why)) return false;
    target = std::move(inner);
    return true;
  } else {
    return ValueCodec<typename M::Type>::read(in, target, why);
  }
}

template <auto Member>
void write_member(JsonWriter& out, const void* record) {
  using M = MemberOf<Member>;
  using O = OptionalOf<typename M::Type>;
  const auto& source = static_cast<const typename M::Record*>(record)->*Member;
  if constexpr (O::kOptional) {
    // Relies on write_fields having asked member_present; dereferencing an empty optional is
    // undefined behaviour.
    ValueCodec<typename O::Inner>::write(out, *source);
  } else {
    ValueCodec<typename M::Type>::write(out, source);
  }
}

template <auto Member>
bool member_present(const void* record) {
  using M = MemberOf<Member>;
  if constexpr (OptionalOf<typename M::Type>::kOptional) {
    return (static_cast<const typename M::Record*>(record)->*Member).has_value();
  } else {
    // A plain member counts as present whatever it holds, so an empty string, a zero or an empty
    // list is written out.
    return true;
  }
}

}  // namespace codec

// Builds a row at compile time, with the values in the order FieldCodec declares its fields;
// changing that order there means changing it here. The comparison with RawJson is on the whole
// type, so an optional RawJson takes null as none, while a plain one stores the null.
template <auto Member>
constexpr FieldCodec field(std::string_view name) {
  using M = codec::MemberOf<Member>;
  return {name,
          codec::OptionalOf<typename M::Type>::kOptional,
          &codec::read_member<Member>,
          &codec::write_member<Member>,
          &codec::member_present<Member>,
          std::is_same_v<typename M::Type, core::RawJson>,
          &codec::read_member_text<Member>};
}

// The member table of a record, in declaration order (which is also the written order).
#define TAVORO_ETIMS_SPEC(Type, absent_members, unknown_members, ...)                     \
  const RecordShape& record_spec(RecordTag<Type>) {                                       \
    static constexpr FieldCodec kFields[] = {__VA_ARGS__};                                \
    static constexpr RecordShape kShape{#Type, kFields, absent_members, unknown_members}; \
    return kShape;                                                                        \
  }                                                                                       \
  TAVORO_ETIMS_RECORD_ENTRIES(Type)

template <class R>
RecordRead<R> read_record(const core::Json& value) {
  // Starts from the defaults of the type, which is what absent optional members keep. The record
  // is returned only after a complete read, so a caller does not see a partly filled one.
  R record{};
  std::string why;
  if (!codec::read_fields(value, record_spec(RecordTag<R>{}), &record, why)) {
    return std::unexpected(RecordError{std::move(why)});
  }
  return record;
}

template <class R>
RecordRead<R> read_record_text(std::string_view text) {
  // Same steps from text. Unlike read_record, it can also refuse because the text is not JSON or
  // goes on after the record.
  R record{};
  std::string why;
  if (!codec::read_fields_text(text, record_spec(RecordTag<R>{}), &record, why)) {
    return std::unexpected(RecordError{std::move(why)});
  }
  return record;
}

// Writes into a writer the caller owns, so a record can become part of a larger document.
template <class R>
void write_record(JsonWriter& out, const R& record) {
  codec::write_fields(out, record_spec(RecordTag<R>{}), &record);
}

template <class R>
std::string write_record_text(const R& record) {
  JsonWriter out;
  write_record(out, record);
  // Moves on from the writer with its finished text; the writer is local and not used again.
  return out.take();
}

}  // namespace tavoro::etims

// The four entry points of records.hpp for one record type, compiled in the
// source that declares its members (inside namespace tavoro::etims).
#define TAVORO_ETIMS_RECORD_ENTRIES(Type)                                   \
  template RecordRead<Type> read_record<Type>(const ::tavoro::core::Json&); \
  template RecordRead<Type> read_record_text<Type>(std::string_view);       \
  template void write_record<Type>(JsonWriter&, const Type&);               \
  template std::string write_record_text<Type>(const Type&)
