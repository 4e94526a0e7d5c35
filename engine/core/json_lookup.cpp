/*
 * Looks members up without throwing on other shapes; the pointer from json_member points into the
 * given value and must not outlive it.
 */
#include "core/json_lookup.hpp"

#include <nlohmann/json.hpp>

namespace tavoro::core {

const Json* json_member(const Json& value, std::string_view name) {
  if (!value.is_object()) return nullptr;
  const auto found = value.find(name);
  return found == value.end() ? nullptr : &*found;
}

Json json_member_or_null(const Json& value, std::string_view name) {
  const Json* member = json_member(value, name);
  return member == nullptr ? Json(nullptr) : *member;
}

}  // namespace tavoro::core
