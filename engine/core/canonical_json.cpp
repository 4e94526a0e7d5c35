#include "core/canonical_json.hpp"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "core/result.hpp"
#include "core/shortest_decimal.hpp"

namespace tavoro::core {
namespace {

constexpr std::size_t kMaxContainerItems = kMaxCanonicalItems;
constexpr std::size_t kMaxOutputBytes = kMaxCanonicalBytes;
constexpr std::string_view kCannotEncodeValue = "Cannot encode this value as JSON";
constexpr std::string_view kCannotEncodeKey = "Cannot encode JSON key";

// ECMAScript writes a number in plain decimal while the decimal exponent of its
// first digit lies in [-6, 20] (0.000001 and 1e-7; 1e20 written out and 1e+21).
constexpr int kMinPlainExponent = -6;
constexpr int kMaxPlainExponent = 20;

using Member = Json::object_t::value_type;

unsigned char byte_at(std::string_view s, std::size_t i) {
  return static_cast<unsigned char>(s[i]);
}

// Length of the well-formed UTF-8 sequence starting at s[i] (Unicode table
// 3-7: no overlong forms, no surrogates, nothing above U+10FFFF), or 0.
std::size_t utf8_sequence_length(std::string_view s, std::size_t i) {
  const unsigned char lead = byte_at(s, i);
  if (lead < 0x80) return 1;
  std::size_t length = 0;
  unsigned char second_min = 0x80;
  unsigned char second_max = 0xbf;
  if (lead >= 0xc2 && lead <= 0xdf) {
    length = 2;
  } else if (lead >= 0xe0 && lead <= 0xef) {
    length = 3;
    if (lead == 0xe0) second_min = 0xa0;
    if (lead == 0xed) second_max = 0x9f;
  } else if (lead >= 0xf0 && lead <= 0xf4) {
    length = 4;
    if (lead == 0xf0) second_min = 0x90;
    if (lead == 0xf4) second_max = 0x8f;
  } else {
    return 0;
  }
  if (s.size() - i < length) return 0;
  const unsigned char second = byte_at(s, i + 1);
  if (second < second_min || second > second_max) return 0;
  for (std::size_t k = 2; k < length; ++k) {
    if ((byte_at(s, i + k) & 0xc0) != 0x80) return 0;
  }
  return length;
}

bool is_utf8(std::string_view s) {
  for (std::size_t i = 0; i < s.size();) {
    const std::size_t length = utf8_sequence_length(s, i);
    if (length == 0) return false;
    i += length;
  }
  return true;
}

// Order of two well-formed UTF-8 names as UTF-16 code unit sequences. UTF-8
// bytes already sort by code point, which agrees with UTF-16 except that a
// character above U+FFFF (a surrogate pair, lead byte F0-F4) sorts before
// U+E000..U+FFFF (lead byte EE or EF). The first differing byte is either a
// lead byte in both names or a continuation byte in both, so only a lead-byte
// difference can need the swap.
bool utf16_less(std::string_view a, std::string_view b) {
  const auto [ia, ib] = std::ranges::mismatch(a, b);
  if (ib == b.end()) return false;
  if (ia == a.end()) return true;
  const auto x = static_cast<unsigned char>(*ia);
  const auto y = static_cast<unsigned char>(*ib);
  const auto upper_bmp = [](unsigned char lead) { return lead == 0xee || lead == 0xef; };
  const auto supplementary = [](unsigned char lead) { return lead >= 0xf0; };
  if (upper_bmp(x) && supplementary(y)) return false;
  if (supplementary(x) && upper_bmp(y)) return true;
  return x < y;
}

// Writes a quoted string, copying runs that need no escape at once; false when
// the text is not well-formed UTF-8.
bool append_quoted(std::string_view s, std::string& out) {
  out.push_back('"');
  std::size_t run_start = 0;
  for (std::size_t i = 0; i < s.size();) {
    const unsigned char c = byte_at(s, i);
    if (c >= 0x80) {
      const std::size_t length = utf8_sequence_length(s, i);
      if (length == 0) return false;
      i += length;
    } else if (c >= 0x20 && c != '"' && c != '\\') {
      ++i;
    } else {
      out.append(s.substr(run_start, i - run_start));
      append_json_escape(c, out);
      run_start = ++i;
    }
  }
  out.append(s.substr(run_start));
  out.push_back('"');
  return true;
}

template <class Integer>
void append_integer(Integer value, std::string& out) {
  std::array<char, 24> buffer{};
  const auto result = std::to_chars(buffer.data(), buffer.data() + buffer.size(), value);
  out.append(buffer.data(), result.ptr);
}

// ECMAScript Number::toString for a finite value, as RFC 8785 requires.
void append_ecmascript_number(double value, std::string& out) {
  if (value == 0) {  // both zeros
    out.push_back('0');
    return;
  }
  if (value < 0) out.push_back('-');
  const ShortestDecimal decimal = shortest_decimal(std::fabs(value));
  const std::string& digits = decimal.digits;
  const int digit_count = static_cast<int>(digits.size());
  const int point = decimal.exponent + 1;  // digits before the decimal point
  if (decimal.exponent < kMinPlainExponent || decimal.exponent > kMaxPlainExponent) {
    out.push_back(digits[0]);
    if (digit_count > 1) {
      out.push_back('.');
      out.append(digits, 1);
    }
    out += decimal.exponent < 0 ? "e-" : "e+";
    append_integer(std::abs(decimal.exponent), out);
  } else if (point >= digit_count) {
    out += digits;
    out.append(static_cast<std::size_t>(point - digit_count), '0');
  } else if (point > 0) {
    out.append(digits, 0, static_cast<std::size_t>(point));
    out.push_back('.');
    out.append(digits, static_cast<std::size_t>(point));
  } else {
    out += "0.";
    out.append(static_cast<std::size_t>(-point), '0');
    out += digits;
  }
}

class CanonicalWriter {
 public:
  CanonicalWriter(std::string& out, std::size_t max_depth)
      : out_(out), start_(out.size()), max_depth_(max_depth) {}

  Status write(const Json& value, std::size_t depth) {
    if (depth > max_depth_) return fail(kInputTooLarge);
    switch (value.type()) {
      case Json::value_t::null:
        out_ += "null";
        break;
      case Json::value_t::boolean:
        out_ += *value.get_ptr<const Json::boolean_t*>() ? "true" : "false";
        break;
      case Json::value_t::number_integer:
        append_integer(*value.get_ptr<const Json::number_integer_t*>(), out_);
        break;
      case Json::value_t::number_unsigned:
        append_integer(*value.get_ptr<const Json::number_unsigned_t*>(), out_);
        break;
      case Json::value_t::number_float: {
        const double number = *value.get_ptr<const Json::number_float_t*>();
        if (!std::isfinite(number)) return fail(kCannotEncodeValue);
        append_ecmascript_number(number, out_);
        break;
      }
      case Json::value_t::string:
        return write_string(value.get_ref<const Json::string_t&>(), kCannotEncodeValue);
      case Json::value_t::array:
        return write_array(value.get_ref<const Json::array_t&>(), depth);
      case Json::value_t::object:
        return write_object(value.get_ref<const Json::object_t&>(), depth);
      case Json::value_t::binary:
      case Json::value_t::discarded:
        return fail(kCannotEncodeValue);
    }
    return check_output_size(0);
  }

 private:
  std::unexpected<EngineError> fail(std::string_view message) {
    out_.resize(start_);
    return std::unexpected(invalid_input(message));
  }

  Status check_output_size(std::size_t more_bytes) {
    if (out_.size() - start_ + more_bytes <= kMaxOutputBytes) return {};
    return fail(kInputTooLarge);
  }

  Status write_string(std::string_view text, std::string_view not_utf8_message) {
    // The quoted text is at least two bytes longer; refuse before copying it.
    TAVORO_TRY(check_output_size(text.size() + 2));
    if (!append_quoted(text, out_)) return fail(not_utf8_message);
    return check_output_size(0);
  }

  Status write_array(const Json::array_t& elements, std::size_t depth) {
    if (elements.size() > kMaxContainerItems) return fail(kInputTooLarge);
    out_.push_back('[');
    for (std::size_t i = 0; i < elements.size(); ++i) {
      if (i > 0) out_.push_back(',');
      TAVORO_TRY(write(elements[i], depth + 1));
    }
    out_.push_back(']');
    return check_output_size(0);
  }

  Status write_object(const Json::object_t& members, std::size_t depth) {
    if (members.size() > kMaxContainerItems) return fail(kInputTooLarge);
    // This object's members take the slice of sorted_ from `first`; a nested
    // object works past it and gives its slice back before the loop goes on.
    const std::size_t first = sorted_.size();
    for (const Member& member : members) {
      // The order below is only defined over well-formed names.
      if (!is_utf8(member.first)) return fail(kCannotEncodeKey);
      sorted_.push_back(&member);
    }
    std::ranges::sort(sorted_.begin() + static_cast<std::ptrdiff_t>(first), sorted_.end(),
                      utf16_less, [](const Member* m) -> std::string_view { return m->first; });
    out_.push_back('{');
    for (std::size_t i = first; i < first + members.size(); ++i) {
      if (i > first) out_.push_back(',');
      const Member& member = *sorted_[i];
      TAVORO_TRY(write_string(member.first, kCannotEncodeKey));
      out_.push_back(':');
      TAVORO_TRY(write(member.second, depth + 1));
    }
    out_.push_back('}');
    sorted_.resize(first);
    return check_output_size(0);
  }

  std::string& out_;
  std::size_t start_;
  std::size_t max_depth_;
  std::vector<const Member*> sorted_;
};

}  // namespace

void append_json_escape(unsigned char c, std::string& out) {
  static constexpr std::string_view kHexDigits = "0123456789abcdef";
  switch (c) {
    case '"':
      out += "\\\"";
      return;
    case '\\':
      out += "\\\\";
      return;
    case '\b':
      out += "\\b";
      return;
    case '\f':
      out += "\\f";
      return;
    case '\n':
      out += "\\n";
      return;
    case '\r':
      out += "\\r";
      return;
    case '\t':
      out += "\\t";
      return;
    default:
      out += "\\u00";
      out.push_back(kHexDigits[c >> 4]);
      out.push_back(kHexDigits[c & 0x0f]);
  }
}

Status append_canonical_json(const Json& value, std::string& out, std::size_t max_depth_below_top) {
  return CanonicalWriter(out, max_depth_below_top).write(value, 0);
}

bool append_canonical_string(std::string_view text, std::string& out) {
  const std::size_t start = out.size();
  if (append_quoted(text, out)) return true;
  out.resize(start);
  return false;
}

Result<std::string> journal_canonical_json(const Json& value) {
  std::string text;
  TAVORO_TRY(append_canonical_json(value, text));
  return text;
}

}  // namespace tavoro::core
