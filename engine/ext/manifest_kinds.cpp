/*
 * Turns JSON values into texts, booleans, unsigned integers, free values and word indexes, and
 * writes all but the words back as text or tree. The header's templates are thin layers over this
 * code: typed reads call read_unsigned or read_word and cast the result. A failure is returned
 * with a trail relative to the value passed in, and the containers around it add their own places.
 */
#include "ext/manifest_kinds.hpp"

#include <nlohmann/json.hpp>

#include "core/compact_text.hpp"

namespace tavoro::ext {
namespace manifest_kind {

constexpr std::string_view kExpectText = "a string";
constexpr std::string_view kExpectBoolean = "a boolean";
constexpr std::string_view kExpectSequence = "a sequence";
constexpr std::string_view kExpectMap = "a map";

ReadError wrong_type(const Json& value, std::string_view expected) {
  return core::invalid_type(core::found_text(value), expected);
}

std::vector<std::string> word_names(const WordList& list) {
  return {list.words.begin(), list.words.end()};
}

// The index doubles as the enum's value, since WordKind casts it, so the list's order must match
// the enum's.
ReadResult<std::size_t> find_word(std::string_view word, const WordList& list) {
  for (std::size_t i = 0; i < list.words.size(); ++i) {
    if (list.words[i] == word) return i;
  }
  return std::unexpected(core::unknown_variant(word, word_names(list)));
}

}  // namespace manifest_kind

ReadStatus TextKind::read(const Json& value, std::string& out) {
  if (!value.is_string())
    return std::unexpected(manifest_kind::wrong_type(value, manifest_kind::kExpectText));
  out = value.get_ref<const Json::string_t&>();
  return {};
}

void TextKind::write_text(std::string& out, const std::string& value) {
  core::append_text(out, value);
}

Json TextKind::tree(const std::string& value) {
  return Json(value);
}

ReadStatus BoolKind::read(const Json& value, bool& out) {
  if (!value.is_boolean()) {
    return std::unexpected(manifest_kind::wrong_type(value, manifest_kind::kExpectBoolean));
  }
  out = *value.get_ptr<const Json::boolean_t*>();
  return {};
}

void BoolKind::write_text(std::string& out, bool value) {
  out += value ? "true" : "false";
}

Json BoolKind::tree(bool value) {
  return Json(value);
}

ReadStatus read_unsigned(const Json& value, std::uint64_t max, std::string_view expected,
                         std::uint64_t& out) {
  // Must come before the is_number_integer test, which is true for unsigned numbers too. With a
  // max of 255, 255 is stored, while 256 is refused and leaves `out` untouched.
  if (value.is_number_unsigned()) {
    const std::uint64_t number = *value.get_ptr<const Json::number_unsigned_t*>();
    if (number > max)
      return std::unexpected(core::invalid_value(core::found_text(value), expected));
    out = number;
    return {};
  }
  // Left here are integers stored as signed, such as -1: out of range, not a wrong type. 1.5 is no
  // integer and falls through to the wrong type below.
  if (value.is_number_integer()) {
    return std::unexpected(core::invalid_value(core::found_text(value), expected));
  }
  return std::unexpected(manifest_kind::wrong_type(value, expected));
}

void write_unsigned_text(std::string& out, std::uint64_t value) {
  core::append_unsigned(out, value);
}

Json unsigned_tree(std::uint64_t value) {
  return Json(value);
}

// Null is a value like the others here, and there is no failing path.
ReadStatus AnyJsonKind::read(const Json& value, Json& out) {
  out = core::as_value_tree(value);
  return {};
}

void AnyJsonKind::write_text(std::string& out, const Json& value) {
  core::append_tree_text(out, value);
}

// Needs no conversion because read has already made a value tree; a value set in code must be one
// too.
Json AnyJsonKind::tree(const Json& value) {
  return value;
}

ReadResult<std::size_t> read_word(const Json& value, const WordList& list) {
  if (value.is_string())
    return manifest_kind::find_word(value.get_ref<const Json::string_t&>(), list);
  if (!value.is_object())
    return std::unexpected(manifest_kind::wrong_type(value, list.description));
  const auto& members = value.get_ref<const Json::object_t&>();
  // front() below needs a member, so {} is refused here as well as an object with two.
  if (members.size() != 1) {
    return std::unexpected(core::invalid_value("map", "map with a single key"));
  }
  const auto& [word, unit] = members.front();
  auto index = manifest_kind::find_word(word, list);
  if (!index) return index;
  if (!unit.is_null()) {
    ReadError error = manifest_kind::wrong_type(unit, "unit variant");
    // The value at fault belongs to the object's sole member, hence place 0.
    error.trail.push_back(0);
    return std::unexpected(std::move(error));
  }
  return index;
}

// ListKind takes the array with get_ref next, which throws on another type, so this has to pass
// first.
ReadStatus expect_array(const Json& value) {
  if (value.is_array()) return {};
  return std::unexpected(manifest_kind::wrong_type(value, manifest_kind::kExpectSequence));
}

ReadStatus expect_object(const Json& value) {
  if (value.is_object()) return {};
  return std::unexpected(manifest_kind::wrong_type(value, manifest_kind::kExpectMap));
}

}  // namespace tavoro::ext
