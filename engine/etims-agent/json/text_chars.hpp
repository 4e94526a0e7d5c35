// Limits of the agent's texts are counted in characters (Unicode scalar values),
// never bytes: a name of sixty accented letters is sixty characters long.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace tavoro::etims {

// How many characters well-formed UTF-8 text holds.
std::size_t char_count(std::string_view text);
// The first `count` characters of the text; the whole text when it is shorter.
std::string take_chars(std::string_view text, std::size_t count);

}  // namespace tavoro::etims
