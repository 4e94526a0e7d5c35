// The kinds of value the fields of the change records hold, each read from
// one JSON value and written back in both forms (record_shape.hpp).
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <nlohmann/json.hpp>
#include <span>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "changes/compact_text.hpp"
#include "changes/read_error.hpp"
#include "changes/record_shape.hpp"
#include "core/enum_words.hpp"
#include "core/json.hpp"
#include "core/money.hpp"

namespace tavoro::changes {

inline constexpr std::string_view kExpectString = "a string";
inline constexpr std::string_view kExpectBoolean = "a boolean";
inline constexpr std::string_view kExpectSequence = "a sequence";
inline constexpr std::string_view kExpectInteger = "an integer";
inline constexpr std::string_view kExpectUnsigned = "a whole number not below zero";
inline constexpr std::string_view kExpectWord = "string or map";
inline constexpr std::string_view kExpectSingleKey = "map with a single key";
inline constexpr std::string_view kExpectUnitValue = "null or an empty map";

struct TextKind {
  using Value = std::string;
  static ReadResult<std::string> read(const core::Json& value);
  static void write_text(std::string& out, const std::string& value) { append_text(out, value); }
  static core::Json tree(const std::string& value);
};

struct BoolKind {
  using Value = bool;
  static ReadResult<bool> read(const core::Json& value);
  static void write_text(std::string& out, bool value) { out += value ? "true" : "false"; }
  static core::Json tree(bool value);
};

// A JSON whole number that fits T; its errors expect `expected`.
namespace detail {
ReadResult<std::int64_t> read_integer(const core::Json& value, std::int64_t low, std::int64_t high,
                                      std::string_view expected = kExpectInteger);
}  // namespace detail

// What an integer field's errors expect: the name of its width ("i32").
template <class T>
inline constexpr std::string_view kExpectIntegerOf = kExpectInteger;
template <>
inline constexpr std::string_view kExpectIntegerOf<std::int32_t> = "i32";
template <>
inline constexpr std::string_view kExpectIntegerOf<std::uint32_t> = "u32";

template <class T>
struct IntegerKind {
  static_assert(std::is_signed_v<T> || sizeof(T) < sizeof(std::int64_t));
  using Value = T;
  static ReadResult<T> read(const core::Json& value) {
    auto read = detail::read_integer(value, std::numeric_limits<T>::min(),
                                     std::numeric_limits<T>::max(), kExpectIntegerOf<T>);
    if (!read) return std::unexpected(std::move(read).error());
    return static_cast<T>(*read);
  }
  static void write_text(std::string& out, T value) { append_integer(out, value); }
  static core::Json tree(T value) { return integer_value(value); }
};

// A JSON whole number from 0 to the largest unsigned 64-bit integer: a
// negative one is a wrong value; a fraction, an exponent, -0 and a larger
// number (which the text reader holds as a double) are the wrong type.
struct UnsignedKind {
  using Value = std::uint64_t;
  static ReadResult<std::uint64_t> read(const core::Json& value);
  static void write_text(std::string& out, std::uint64_t value) { append_unsigned(out, value); }
  static core::Json tree(std::uint64_t value);
};

// Any JSON value, null included, held as a value tree: each object's members
// sorted by name (of a name given twice in a document the last stands),
// numbers as the text reader holds them.
struct TreeKind {
  using Value = core::Json;
  static ReadResult<core::Json> read(const core::Json& value);
  static void write_text(std::string& out, const core::Json& value) {
    append_tree_text(out, value);
  }
  static core::Json tree(const core::Json& value) { return value; }
};

// The engine's Money: a JSON integer within the signed 64-bit range (a
// fraction, an exponent or -0 is the wrong type, a whole number beyond the
// range a wrong value), then within the safe range, else the core's sentence.
struct MoneyKind {
  using Value = core::Amount;
  static ReadResult<core::Amount> read(const core::Json& value);
  static void write_text(std::string& out, core::Amount value) { append_integer(out, value); }
  static core::Json tree(core::Amount value) { return integer_value(value); }
};

namespace detail {
// The word of an enumeration field: the word as a string, or an object whose
// one member is the word holding null or an empty object.
ReadResult<std::string_view> enum_word(const core::Json& value);
ReadError unknown_word(std::string_view word, std::span<const std::string_view> words);
}  // namespace detail

// An enumeration whose words sit in a table in enumerator order.
template <class Enum, const auto& Words>
struct WordKind {
  using Value = Enum;
  static ReadResult<Enum> read(const core::Json& value) {
    const auto word = detail::enum_word(value);
    if (!word) return std::unexpected(word.error());
    if (const auto known = core::parse_enum_word<Enum>(Words, *word)) return *known;
    return std::unexpected(detail::unknown_word(*word, Words));
  }
  static void write_text(std::string& out, Enum value) {
    append_text(out, core::enum_word(Words, value));
  }
  static core::Json tree(Enum value);
};

template <class Enum, const auto& Words>
core::Json WordKind<Enum, Words>::tree(Enum value) {
  return TextKind::tree(std::string(core::enum_word(Words, value)));
}

// A nested record, as an object or the array of its fields.
template <class Record>
struct RecordKind {
  using Value = Record;
  static ReadResult<Record> read(const core::Json& value) { return read_record<Record>(value); }
  static void write_text(std::string& out, const Record& value) { write_record_text(out, value); }
  static core::Json tree(const Record& value) { return record_tree(value); }
};

namespace detail {
const core::Json::array_t* sequence_items(const core::Json& value);
core::Json empty_array();
void push_item(core::Json& array, core::Json item);
}  // namespace detail

// A JSON array whose elements read as Item, in order; the first that fails
// ends the reading.
template <class Item>
struct ListKind {
  using Value = std::vector<typename Item::Value>;
  static ReadResult<Value> read(const core::Json& value) {
    const core::Json::array_t* items = detail::sequence_items(value);
    if (items == nullptr) return std::unexpected(invalid_type(found_text(value), kExpectSequence));
    Value list;
    list.reserve(items->size());
    for (const core::Json& item : *items) {
      auto one = Item::read(item);
      if (!one) return std::unexpected(std::move(one).error());
      list.push_back(std::move(*one));
    }
    return list;
  }
  static void write_text(std::string& out, const Value& list) {
    out.push_back('[');
    for (std::size_t i = 0; i < list.size(); ++i) {
      if (i > 0) out.push_back(',');
      Item::write_text(out, list[i]);
    }
    out.push_back(']');
  }
  static core::Json tree(const Value& list) {
    core::Json array = detail::empty_array();
    for (const auto& item : list) detail::push_item(array, Item::tree(item));
    return array;
  }
};

}  // namespace tavoro::changes
