// Trimming and ASCII case over UTF-8 text, on top of the core's decoder.
#include "db/base/text_util.hpp"

#include "core/unicode_text.hpp"

namespace tavoro::db {

std::string_view trim_white_space(std::string_view text) {
  std::size_t start = std::string_view::npos;
  std::size_t end = 0;
  for (std::size_t pos = 0; pos < text.size();) {
    const core::DecodedChar c = core::decode_utf8(text, pos);
    if (!core::is_unicode_white_space(c.code_point)) {
      if (start == std::string_view::npos) start = pos;
      end = pos + c.length_bytes;
    }
    pos += c.length_bytes;
  }
  return start == std::string_view::npos ? std::string_view() : text.substr(start, end - start);
}

std::optional<std::string> trim_optional_text(const std::optional<std::string>& text) {
  if (!text) return std::nullopt;
  const std::string_view trimmed = trim_white_space(*text);
  if (trimmed.empty()) return std::nullopt;
  return std::string(trimmed);
}

std::string ascii_lower(std::string_view text) {
  std::string lowered(text);
  for (char& c : lowered) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return lowered;
}

}  // namespace tavoro::db
