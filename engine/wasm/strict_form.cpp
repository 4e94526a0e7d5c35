// Undoing the page's strict JSON form of numbers and NUL-led texts.
#include "wasm/strict_form.hpp"

#include <bit>
#include <cstdint>
#include <nlohmann/json.hpp>
#include <optional>
#include <string_view>

namespace tavoro::wasm {
namespace {

constexpr std::size_t kMaxBitsDigits = 16;

std::optional<std::uint64_t> hex_bits(std::string_view digits) {
  // Sixteen digits fill exactly 64 bits, so the shift below never drops one. Upper-case digits are
  // refused too.
  if (digits.empty() || digits.size() > kMaxBitsDigits) return std::nullopt;
  std::uint64_t bits = 0;
  for (char c : digits) {
    std::uint64_t nibble = 0;
    if (c >= '0' && c <= '9') {
      nibble = static_cast<std::uint64_t>(c - '0');
    } else if (c >= 'a' && c <= 'f') {
      nibble = static_cast<std::uint64_t>(c - 'a' + 10);
    } else {
      return std::nullopt;
    }
    bits = (bits << 4) | nibble;
  }
  return bits;
}

void decode_text(core::Json& value) {
  const std::string& text = value.get_ref<const std::string&>();
  if (text.size() < 2 || text[0] != '\0') return;
  if (text[1] == '\0') {
    // The substring is built before the assignment replaces the string that `text` refers to;
    // `text` must not be used afterwards.
    value = text.substr(1);
    return;
  }
  if (text[1] != 'f') return;
  if (const auto bits = hex_bits(std::string_view(text).substr(2))) {
    // NUL, "f", "8000000000000000" becomes -0.0. Bad digits leave the text unchanged.
    value = std::bit_cast<double>(*bits);
  }
}

}  // namespace

void decode_strict_form(core::Json& value) {
  if (value.is_string()) {
    decode_text(value);
  } else if (value.is_structured()) {
    // Visits array items and object values; object keys are not decoded. Recursion follows the
    // nesting, hence the caller's depth bound.
    for (auto& item : value) decode_strict_form(item);
  }
}

}  // namespace tavoro::wasm
