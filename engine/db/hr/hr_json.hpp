// How HR's replies write an optional text: the text, or null for none.
#pragma once

#include <nlohmann/json.hpp>
#include <optional>
#include <string>

#include "core/json.hpp"

namespace tavoro::db {

inline core::Json hr_text_or_null(const std::optional<std::string>& text) {
  return text ? core::Json(*text) : core::Json(nullptr);
}

}  // namespace tavoro::db
