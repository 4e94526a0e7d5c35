#include "core/identifier.hpp"

#include "core/unicode_text.hpp"

namespace tavoro::core {
namespace {

bool is_control(char32_t c) {
  return c < 0x20 || (c >= 0x7F && c <= 0x9F);
}

}  // namespace

Status check_identifier(std::string_view text) {
  bool ok = !text.empty() && text.size() <= kMaxIdentifierBytes;
  for (std::size_t pos = 0; ok && pos < text.size();) {
    const auto code = next_code_point(text, pos);
    ok = code && !is_control(*code);
  }
  if (ok) return {};
  return std::unexpected(invalid_input("Identifier must contain 1 to 256 printable characters"));
}

}  // namespace tavoro::core
