// The form-urlencoded writer and reader.
#include "desktop/platform/form_urlencoded.hpp"

#include <cstddef>
#include <optional>

namespace tavoro::desktop::platform {
namespace {

bool kept_as_is(unsigned char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '*' ||
         c == '-' || c == '.' || c == '_';
}

void append_encoded(std::string& out, std::string_view text) {
  constexpr std::string_view kHex = "0123456789ABCDEF";
  for (char ch : text) {
    // A plain char may be signed; a byte such as 0xC3 would then be negative and give a wrong
    // index into kHex.
    const auto c = static_cast<unsigned char>(ch);
    if (kept_as_is(c)) {
      out += ch;
    } else if (c == ' ') {
      out += '+';
    } else {
      out += '%';
      // The high half of the byte comes first: ":" is 0x3A, so 3 and 10 give "%3A".
      out += kHex[c >> 4];
      out += kHex[c & 0x0F];
    }
  }
}

std::optional<int> hex_value(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return std::nullopt;
}

std::string decode_component(std::string_view text) {
  std::string out;
  // Decoding never lengthens the text, so one reservation is enough.
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '+') {
      out += ' ';
      continue;
    }
    // Both digits must lie inside the text. In "%4" the index test is 0 + 2 < 2, which fails, so
    // the sign is copied as it stands.
    if (text[i] == '%' && i + 2 < text.size()) {
      auto high = hex_value(text[i + 1]);
      auto low = hex_value(text[i + 2]);
      if (high && low) {
        // "%6F" gives 6 * 16 + 15 = 111, the letter "o".
        out += static_cast<char>(*high * 16 + *low);
        i += 2;
        continue;
      }
    }
    // After a malformed "%", just the sign is copied; the characters behind it take their own
    // turns.
    out += text[i];
  }
  return out;
}

}  // namespace

std::string form_urlencode(const FormFields& fields) {
  std::string out;
  for (const auto& [name, value] : fields) {
    // Every pair writes at least "=", so `out` is empty before the first pair and at no later one.
    if (!out.empty()) out += '&';
    append_encoded(out, name);
    out += '=';
    append_encoded(out, value);
  }
  return out;
}

FormFields form_urldecode(std::string_view text) {
  FormFields fields;
  while (!text.empty()) {
    const std::size_t amp = text.find('&');
    // Without a "&", `amp` is npos and the pair is all the remaining text.
    const std::string_view pair_text = text.substr(0, amp);
    text = amp == std::string_view::npos ? std::string_view() : text.substr(amp + 1);
    if (pair_text.empty()) continue;
    const std::size_t eq = pair_text.find('=');
    if (eq == std::string_view::npos) {
      fields.emplace_back(decode_component(pair_text), std::string());
    } else {
      // Splitting comes before decoding, so an encoded "&" or "=" stays part of its name or value.
      fields.emplace_back(decode_component(pair_text.substr(0, eq)),
                          decode_component(pair_text.substr(eq + 1)));
    }
  }
  return fields;
}

}  // namespace tavoro::desktop::platform
