/*
 * Writes integers, doubles, strings and whole value trees as text that does not depend on the
 * order in which a tree holds members of different names. append_tree_text walks a tree depth
 * first, passing strings and numbers to the other append functions, and all of them add to one
 * buffer owned by the caller. put_member works from the other side: it keeps an object's members
 * sorted while the object is built, which lets the walk skip its sort.
 */
#include "core/compact_text.hpp"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstddef>
#include <nlohmann/json.hpp>
#include <vector>

#include "core/compact_json.hpp"
#include "core/shortest_decimal.hpp"

namespace tavoro::core {
namespace compact_form {

// Plain decimal up to 10^16; beyond, or below 10^-5, the exponent form.
constexpr int kMaxPlainPoint = 16;
// 0.00001 is 0.1 x 10^-4 and stays plain; 0.000001 is 0.1 x 10^-5 and becomes 1e-6.
constexpr int kMinPlainPoint = -4;

template <class Integer>
void append_number(std::string& out, Integer value) {
  // The longest 64-bit value takes 20 characters, sign included, so to_chars cannot run out of
  // room. It writes no terminator, so the length comes from the returned pointer.
  char digits[24];
  const auto written = std::to_chars(digits, digits + sizeof digits, value);
  out.append(digits, static_cast<std::size_t>(written.ptr - digits));
}

bool sorted_by_name(const Json::object_t& members) {
  return std::ranges::is_sorted(
      members, {}, [](const auto& member) -> const std::string& { return member.first; });
}

}  // namespace compact_form

void append_text(std::string& out, std::string_view text) {
  append_compact_string(out, text);
}

void append_integer(std::string& out, std::int64_t value) {
  compact_form::append_number(out, value);
}

void append_unsigned(std::string& out, std::uint64_t value) {
  compact_form::append_number(out, value);
}

void append_double(std::string& out, double value) {
  if (!std::isfinite(value)) {
    out += "null";
    return;
  }
  // Written before the test for zero so that negative zero keeps its sign; after this only the
  // magnitude matters.
  if (std::signbit(value)) out.push_back('-');
  if (value == 0) {
    out += "0.0";
    return;
  }
  const ShortestDecimal decimal = shortest_decimal(std::fabs(value));
  const std::string& digits = decimal.digits;
  const int count = static_cast<int>(digits.size());
  // The value is 0.digits x 10^point.
  const int point = decimal.exponent + 1;
  if (point >= count && point <= compact_form::kMaxPlainPoint) {
    // No digit lies after the point: 100.0 has digits 1 and point 3, so two zeros and then .0
    // follow.
    out += digits;
    out.append(static_cast<std::size_t>(point - count), '0');
    out += ".0";
  } else if (point >= 1 && point <= compact_form::kMaxPlainPoint) {
    // The point falls among the digits: 12.5 has digits 125 and point 2.
    out.append(digits, 0, static_cast<std::size_t>(point));
    out.push_back('.');
    out.append(digits, static_cast<std::size_t>(point));
  } else if (point >= compact_form::kMinPlainPoint && point <= 0) {
    // 0.05 has digits 5 and point -1, so one zero goes in before the digit.
    out += "0.";
    out.append(static_cast<std::size_t>(-point), '0');
    out += digits;
  } else {
    out.push_back(digits[0]);
    if (count > 1) {
      out.push_back('.');
      out.append(digits, 1);
    }
    out.push_back('e');
    // The exponent counts from the first digit, one less than point: 1e16 has point 17.
    compact_form::append_number(out, point - 1);
  }
}

void append_tree_text(std::string& out, const Json& value) {
  switch (value.type()) {
    case Json::value_t::object: {
      const auto& members = value.get_ref<const Json::object_t&>();
      // Sorting pointers leaves the const tree untouched and copies no subtree. The stable sort
      // keeps members of equal name in their tree order.
      std::vector<const Json::object_t::value_type*> order;
      order.reserve(members.size());
      for (const auto& member : members) order.push_back(&member);
      if (!compact_form::sorted_by_name(members)) {
        std::ranges::stable_sort(
            order, {}, [](const auto* member) -> const std::string& { return member->first; });
      }
      out.push_back('{');
      for (std::size_t i = 0; i < order.size(); ++i) {
        if (i > 0) out.push_back(',');
        append_text(out, order[i]->first);
        out.push_back(':');
        append_tree_text(out, order[i]->second);
      }
      out.push_back('}');
      return;
    }
    case Json::value_t::array: {
      out.push_back('[');
      bool first = true;
      for (const Json& item : value.get_ref<const Json::array_t&>()) {
        if (!first) out.push_back(',');
        first = false;
        append_tree_text(out, item);
      }
      out.push_back(']');
      return;
    }
    case Json::value_t::string:
      append_text(out, value.get_ref<const Json::string_t&>());
      return;
    case Json::value_t::boolean:
      out += *value.get_ptr<const Json::boolean_t*>() ? "true" : "false";
      return;
    case Json::value_t::number_integer:
      append_integer(out, *value.get_ptr<const Json::number_integer_t*>());
      return;
    case Json::value_t::number_unsigned:
      append_unsigned(out, *value.get_ptr<const Json::number_unsigned_t*>());
      return;
    case Json::value_t::number_float:
      append_double(out, *value.get_ptr<const Json::number_float_t*>());
      return;
    case Json::value_t::null:
    case Json::value_t::binary:
    case Json::value_t::discarded:
      // JSON text yields neither of the last two, and a record never holds them.
      out += "null";
      return;
  }
}

std::string tree_text(const Json& value) {
  std::string out;
  append_tree_text(out, value);
  return out;
}

Json integer_value(std::int64_t value) {
  // Both kinds print alike, but type() tells them apart, so the choice shows to code that switches
  // on it.
  if (value >= 0) return Json(static_cast<std::uint64_t>(value));
  return Json(value);
}

void put_member(Json& object, std::string_view name, Json value) {
  // Anything but an object, null included, is dropped for an empty object.
  if (!object.is_object()) object = Json::object();
  auto& members = object.get_ref<Json::object_t&>();
  // The binary search holds only when the members are already in ascending byte order, so an
  // object filled in another order must be sorted before it comes here.
  const auto place = std::ranges::lower_bound(
      members, name, {}, [](const auto& member) -> std::string_view { return member.first; });
  if (place != members.end() && place->first == name) {
    place->second = std::move(value);
    return;
  }
  // Rebuilt around the new member: a member's name is const, so the vector
  // cannot shift its members along, and ordered_map's insert would append.
  Json::object_t rebuilt;
  rebuilt.reserve(members.size() + 1);
  for (auto it = members.begin(); it != members.end(); ++it) {
    // Putting b among a and c finds place at c, so b goes in just before it. Values are moved out
    // of the old vector; names are const and are copied.
    if (it == place) rebuilt.emplace_back(std::string(name), std::move(value));
    rebuilt.emplace_back(it->first, std::move(it->second));
  }
  // The loop never visits the end position, so a name after all others, or the first name of an
  // empty object, is added here.
  if (place == members.end()) rebuilt.emplace_back(std::string(name), std::move(value));
  members = std::move(rebuilt);
}

}  // namespace tavoro::core
