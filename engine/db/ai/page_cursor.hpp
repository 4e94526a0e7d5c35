// The cursor of every page the assistant reads: the parts that say where the
// next page starts, written as the text of one JSON array. The assistant hands
// it back as it was given; the reader takes back only that shape, so a cursor
// made up or carried over from another read is refused, never guessed at.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "core/error.hpp"
#include "core/json.hpp"

namespace tavoro::db {

inline constexpr std::string_view kUseTheCursor = "Use the returned cursor.";

// The cursor text of `parts`, a JSON array of plain values.
std::string page_cursor_text(const core::Json& parts);

// The `count` parts of a cursor text; INVALID_INPUT "Use the returned cursor."
// for any other text.
core::Result<core::Json> page_cursor_parts(std::string_view text, std::size_t count);

}  // namespace tavoro::db
