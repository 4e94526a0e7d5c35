// Reading UTF-8 text one code point at a time, for the checks that look at
// characters rather than bytes (identifiers, CSV cells).
#pragma once

#include <cstddef>
#include <optional>
#include <string_view>

namespace tavoro::core {

// The code point starting at byte `pos`, advancing `pos` past it. A malformed
// sequence (bad lead or continuation byte, overlong form, surrogate, beyond
// U+10FFFF, cut short) gives nothing and advances `pos` by one byte.
std::optional<char32_t> next_code_point(std::string_view text, std::size_t& pos);

// Unicode White_Space property.
bool is_unicode_space(char32_t c);

}  // namespace tavoro::core
