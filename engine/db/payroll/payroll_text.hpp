// Text helpers the payroll files share: a trimmed copy, whether optional text says
// anything, and optional text as a reply value.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "core/json.hpp"
#include "core/unicode_text.hpp"

namespace tavoro::db {

inline std::string trimmed_text(std::string_view text) {
  return std::string(core::trim_ascii_blanks(text));
}

// Blank text says nothing: a note of spaces is no note.
inline bool has_text(const std::optional<std::string>& text) {
  return text && !core::trim_ascii_blanks(*text).empty();
}

inline core::Json optional_text_json(const std::optional<std::string>& text) {
  return text ? core::Json(*text) : core::Json(nullptr);
}

}  // namespace tavoro::db
