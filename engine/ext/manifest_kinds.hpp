// The kinds of the values a block manifest holds (manifest_shape.hpp says what
// a kind is): texts, booleans, unsigned integers of a width, free JSON values,
// words of a word list, lists and maps of text to values. Each refuses a value
// of another JSON type, null included; a key whose type allows null is an
// optional key, which reads null as none before its kind sees it.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <map>
#include <nlohmann/json.hpp>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "ext/manifest_shape.hpp"

namespace tavoro::ext {

struct TextKind {
  using Value = std::string;
  static ReadStatus read(const Json& value, std::string& out);
  static void write_text(std::string& out, const std::string& value);
  static Json tree(const std::string& value);
};

struct BoolKind {
  using Value = bool;
  static ReadStatus read(const Json& value, bool& out);
  static void write_text(std::string& out, bool value);
  static Json tree(bool value);
};

// A JSON integer from 0 to `max`: a fraction or an exponent is a wrong type,
// a whole number past either end (a negative one included) out of range.
ReadStatus read_unsigned(const Json& value, std::uint64_t max, std::string_view expected,
                         std::uint64_t& out);
void write_unsigned_text(std::string& out, std::uint64_t value);
Json unsigned_tree(std::uint64_t value);

template <class Unsigned>
struct UnsignedKind {
  using Value = Unsigned;
  static ReadStatus read(const Json& value, Unsigned& out) {
    constexpr std::string_view kExpected = sizeof(Unsigned) == 1   ? "u8"
                                           : sizeof(Unsigned) == 2 ? "u16"
                                           : sizeof(Unsigned) == 4 ? "u32"
                                                                   : "u64";
    std::uint64_t read = 0;
    auto status = read_unsigned(value, std::numeric_limits<Unsigned>::max(), kExpected, read);
    if (status) out = static_cast<Unsigned>(read);
    return status;
  }
  static void write_text(std::string& out, Unsigned value) { write_unsigned_text(out, value); }
  static Json tree(Unsigned value) { return unsigned_tree(value); }
};
using U32Kind = UnsignedKind<std::uint32_t>;
using U8Kind = UnsignedKind<std::uint8_t>;

// Any JSON value, kept as a value tree: members sorted by name, a name given
// twice in text keeping its later value, and written back as it was read.
struct AnyJsonKind {
  using Value = Json;
  static ReadStatus read(const Json& value, Json& out);
  static void write_text(std::string& out, const Json& value);
  static Json tree(const Json& value);
};

// ---- words -------------------------------------------------------------------

// The words of an enum in variant order: the enum's values are 0, 1, 2...
struct WordList {
  std::string_view description;  // "enum DimMode", what a wrong type expects
  std::span<const std::string_view> words;
};

template <class Enum>
struct WordTag {};

template <class Enum>
const WordList& words_of() {
  return word_list(WordTag<Enum>{});
}

// The word's index: from the word itself, or from a one-key object whose key
// is the word and whose value is null.
ReadResult<std::size_t> read_word(const Json& value, const WordList& list);

template <class Enum>
std::string_view word_text(Enum value) {
  return words_of<Enum>().words[static_cast<std::size_t>(value)];
}

template <class Enum>
struct WordKind {
  using Value = Enum;
  static ReadStatus read(const Json& value, Enum& out) {
    auto index = read_word(value, words_of<Enum>());
    if (!index) return std::unexpected(std::move(index).error());
    out = static_cast<Enum>(*index);
    return {};
  }
  static void write_text(std::string& out, Enum value) {
    TextKind::write_text(out, std::string(word_text(value)));
  }
  static Json tree(Enum value) { return Json(std::string(word_text(value))); }
};

// A word as a JSON text, or JSON null for none: how findings and comparisons
// of two versions name a word.
template <class Enum>
Json word_value(const std::optional<Enum>& value) {
  return value_or_null<WordKind<Enum>>(value);
}

// ---- lists and maps ------------------------------------------------------------

ReadStatus expect_array(const Json& value);
ReadStatus expect_object(const Json& value);

template <class Kind>
struct ListKind {
  using Value = std::vector<typename Kind::Value>;
  static ReadStatus read(const Json& value, Value& out) {
    if (auto array = expect_array(value); !array) return array;
    const auto& items = value.get_ref<const Json::array_t&>();
    out.clear();
    out.resize(items.size());
    for (std::size_t i = 0; i < items.size(); ++i) {
      if (auto read = Kind::read(items[i], out[i]); !read) return placed_at(std::move(read), i);
    }
    return {};
  }
  static void write_text(std::string& out, const Value& values) {
    out.push_back('[');
    for (std::size_t i = 0; i < values.size(); ++i) {
      if (i > 0) out.push_back(',');
      Kind::write_text(out, values[i]);
    }
    out.push_back(']');
  }
  static Json tree(const Value& values) {
    Json array = Json::array();
    auto& items = array.get_ref<Json::array_t&>();
    items.reserve(values.size());
    for (const auto& value : values) items.push_back(Kind::tree(value));
    return array;
  }
};

// Text keys in byte order; a key given twice keeps its later value.
template <class Kind>
struct TextMapKind {
  using Value = std::map<std::string, typename Kind::Value>;
  static ReadStatus read(const Json& value, Value& out) {
    if (auto object = expect_object(value); !object) return object;
    out.clear();
    std::size_t index = 0;
    for (const auto& [name, member] : value.get_ref<const Json::object_t&>()) {
      auto& entry = out[name];
      entry = {};
      if (auto read = Kind::read(member, entry); !read) return placed_at(std::move(read), index);
      ++index;
    }
    return {};
  }
  static void write_text(std::string& out, const Value& entries) {
    out.push_back('{');
    bool first = true;
    for (const auto& [name, value] : entries) {
      if (!first) out.push_back(',');
      first = false;
      TextKind::write_text(out, name);
      out.push_back(':');
      Kind::write_text(out, value);
    }
    out.push_back('}');
  }
  static Json tree(const Value& entries) {
    Json object = Json::object();
    auto& members = object.get_ref<Json::object_t&>();
    members.reserve(entries.size());
    // The vector's own append: the map is already in byte order.
    for (const auto& [name, value] : entries) members.emplace_back(name, Kind::tree(value));
    return object;
  }
};

using TextListKind = ListKind<TextKind>;

template <class Record>
using RecordListKind = ListKind<RecordKind<Record>>;

}  // namespace tavoro::ext
