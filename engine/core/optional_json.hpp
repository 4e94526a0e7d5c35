// A value a record may lack is JSON null in a reply, never a left-out member,
// so readers of the reply find every member in place.
#pragma once

#include <nlohmann/json.hpp>
#include <optional>

#include "core/json.hpp"

namespace tavoro::core {

template <class T>
Json optional_json(const std::optional<T>& value) {
  return value ? Json(*value) : Json(nullptr);
}

}  // namespace tavoro::core
