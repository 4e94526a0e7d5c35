/*
 * Reads JSON values into the types that record fields hold and builds value trees back from them,
 * without coercing one JSON type into another. The readers return either the value or a ReadError
 * that separates a wrong type from a wrong value. Integer and money fields share read_integer, and
 * the detail functions do the part of the header's templates that does not depend on their type.
 */
#include "changes/field_kinds.hpp"

#include <algorithm>
#include <nlohmann/json.hpp>
#include <string>
#include <utility>
#include <vector>

#include "core/error.hpp"

namespace tavoro::changes {

using core::Json;

ReadResult<std::string> TextKind::read(const Json& value) {
  if (!value.is_string()) return std::unexpected(invalid_type(found_text(value), kExpectString));
  return value.get_ref<const Json::string_t&>();
}

Json TextKind::tree(const std::string& value) {
  return Json(value);
}

ReadResult<bool> BoolKind::read(const Json& value) {
  if (!value.is_boolean()) return std::unexpected(invalid_type(found_text(value), kExpectBoolean));
  return value.get<bool>();
}

Json BoolKind::tree(bool value) {
  return Json(value);
}

namespace detail {

ReadResult<std::int64_t> read_integer(const Json& value, std::int64_t low, std::int64_t high,
                                      std::string_view expected) {
  // Tested first because is_number_integer is also true of unsigned numbers, and reading a large
  // one as signed would wrap below zero. Only `high` is compared, which is enough while `low` is
  // zero or less, as it is for the callers here. For an i32, 2147483648 exceeds 2147483647 and is
  // a wrong value.
  if (value.is_number_unsigned()) {
    const auto number = value.get<std::uint64_t>();
    if (number > static_cast<std::uint64_t>(high)) {
      return std::unexpected(invalid_value(found_text(value), expected));
    }
    return static_cast<std::int64_t>(number);
  }
  if (value.is_number_integer()) {
    const auto number = value.get<std::int64_t>();
    if (number < low || number > high) {
      return std::unexpected(invalid_value(found_text(value), expected));
    }
    return number;
  }
  // A double ends here even when it is whole, so 2.0 is a wrong type, not a 2.
  return std::unexpected(invalid_type(found_text(value), expected));
}

// The returned view points into `value`, so it must be used before that Json goes away. For the
// word "in", the forms "in", {"in":null} and {"in":{}} give the same result, while {"in":1} is
// refused for what it holds.
ReadResult<std::string_view> enum_word(const Json& value) {
  if (value.is_string()) return std::string_view(value.get_ref<const Json::string_t&>());
  if (!value.is_object()) return std::unexpected(invalid_type(found_text(value), kExpectWord));
  const auto& members = value.get_ref<const Json::object_t&>();
  if (members.size() != 1) return std::unexpected(invalid_value("map", kExpectSingleKey));
  const auto& [word, held] = members.front();
  if (!held.is_null() && !(held.is_object() && held.empty())) {
    return std::unexpected(invalid_type(found_text(held), kExpectUnitValue));
  }
  return std::string_view(word);
}

ReadError unknown_word(std::string_view word, std::span<const std::string_view> words) {
  std::vector<std::string> accepted(words.begin(), words.end());
  return unknown_variant(word, std::move(accepted));
}

const Json::array_t* sequence_items(const Json& value) {
  return value.is_array() ? &value.get_ref<const Json::array_t&>() : nullptr;
}

Json empty_array() {
  return Json::array();
}

// `array` must already be an array: get_ref does not turn a null into one, as Json's own push_back
// would.
void push_item(Json& array, Json item) {
  array.get_ref<Json::array_t&>().push_back(std::move(item));
}

}  // namespace detail

ReadResult<std::uint64_t> UnsignedKind::read(const Json& value) {
  if (value.is_number_unsigned()) return value.get<std::uint64_t>();
  // Has to follow the unsigned test: is_number_integer also holds for unsigned numbers, so in
  // front it would refuse a plain 7.
  if (value.is_number_integer()) {
    return std::unexpected(invalid_value(found_text(value), kExpectUnsigned));
  }
  return std::unexpected(invalid_type(found_text(value), kExpectUnsigned));
}

Json UnsignedKind::tree(std::uint64_t value) {
  return Json(value);
}

namespace detail {

// A document keeps an object's members as written; the tree holds them
// sorted, and of a repeated name the last.
Json sorted_tree(const Json& value) {
  if (value.is_array()) {
    Json list = Json::array();
    auto& items = list.get_ref<Json::array_t&>();
    items.reserve(value.size());
    for (const Json& item : value.get_ref<const Json::array_t&>())
      items.push_back(sorted_tree(item));
    return list;
  }
  if (!value.is_object()) return value;
  std::vector<std::pair<std::string, Json>> members;
  members.reserve(value.size());
  for (const auto& [name, member] : value.get_ref<const Json::object_t&>()) {
    members.emplace_back(name, sorted_tree(member));
  }
  // The sort must be stable: equal names keep their written order, so the last of a run is the one
  // written last.
  std::ranges::stable_sort(members, {}, &std::pair<std::string, Json>::first);
  Json object = Json::object();
  auto& sorted = object.get_ref<Json::object_t&>();
  sorted.reserve(members.size());
  for (std::size_t i = 0; i < members.size(); ++i) {
    // Skips a member when the next has the same name. From b:1, a:2, b:3 the sort gives a:2, b:1,
    // b:3; b:1 is passed over and a:2, b:3 remain. The look ahead only meets names that have not
    // been moved from yet.
    if (i + 1 < members.size() && members[i + 1].first == members[i].first) continue;
    sorted.emplace_back(std::move(members[i].first), std::move(members[i].second));
  }
  return object;
}

}  // namespace detail

ReadResult<Json> TreeKind::read(const Json& value) {
  return detail::sorted_tree(value);
}

ReadResult<core::Amount> MoneyKind::read(const Json& value) {
  auto whole = detail::read_integer(value, std::numeric_limits<std::int64_t>::min(),
                                    std::numeric_limits<std::int64_t>::max());
  if (!whole) return std::unexpected(std::move(whole).error());
  // Compares with the negated limit instead of negating the amount, because the lowest 64-bit
  // integer has no positive counterpart.
  if (*whole > core::kMaxSafeAmount || *whole < -core::kMaxSafeAmount) {
    return std::unexpected(read_message(core::kUnsafeAmount));
  }
  return *whole;
}

}  // namespace tavoro::changes
