/*
 * Counts and cuts UTF-8 text by looking at the bytes that start a character and skipping those
 * that continue one.
 */
#include "etims-agent/json/text_chars.hpp"

namespace tavoro::etims {
namespace {

// A byte that continues a character (10xxxxxx) starts none.
bool continues_char(char byte) {
  return (static_cast<unsigned char>(byte) & 0xC0) == 0x80;
}

}  // namespace

std::size_t char_count(std::string_view text) {
  std::size_t count = 0;
  for (const char byte : text) {
    if (!continues_char(byte)) ++count;
  }
  return count;
}

std::string take_chars(std::string_view text, std::size_t count) {
  std::size_t seen = 0;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (continues_char(text[i])) continue;
    // The cut falls where the next character starts, so the last kept one stays whole: for 2 of
    // "Ésèà" that is byte 3, after "És".
    if (seen == count) return std::string(text.substr(0, i));
    ++seen;
  }
  return std::string(text);
}

}  // namespace tavoro::etims
