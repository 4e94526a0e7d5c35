// The compact JSON writer of every reply. Its bytes must stay those of the
// library's compact writer: the interface, the stored texts and the digests of
// arguments read them, and compact_json_test.cpp holds the two side by side.
#include "core/compact_json.hpp"

#include <array>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <nlohmann/json.hpp>
#include <string_view>
#include <utility>

namespace tavoro::core {
// A named namespace: in a unity batch an anonymous one is shared with the
// other files of the batch, whose helpers have names like these.
namespace compact_writer {

// The bytes a string run stops at: the controls, the quote, the backslash and
// the lead of every sequence beyond ASCII.
constexpr std::array<bool, 256> kStops = [] {
  std::array<bool, 256> stops{};
  for (std::size_t byte = 0; byte < 0x20; ++byte) stops[byte] = true;
  stops['"'] = true;
  stops['\\'] = true;
  for (std::size_t byte = 0x80; byte < 0x100; ++byte) stops[byte] = true;
  return stops;
}();

bool continuation(unsigned char byte) {
  return (byte & 0xC0) == 0x80;
}

// The length of the well-formed UTF-8 sequence at `at` (whose first byte is
// beyond ASCII), or 0 when it is not one: no overlong forms, no surrogates,
// nothing past U+10FFFF, as the library's automaton judges.
std::size_t sequence_length(std::string_view text, std::size_t at) {
  const auto byte = [&](std::size_t k) { return static_cast<unsigned char>(text[at + k]); };
  const std::size_t left = text.size() - at;
  const unsigned char lead = byte(0);
  if (lead >= 0xC2 && lead <= 0xDF) return left >= 2 && continuation(byte(1)) ? 2 : 0;
  if (lead >= 0xE0 && lead <= 0xEF) {
    if (left < 3 || !continuation(byte(1)) || !continuation(byte(2))) return 0;
    if (lead == 0xE0 && byte(1) < 0xA0) return 0;
    if (lead == 0xED && byte(1) > 0x9F) return 0;
    return 3;
  }
  if (lead >= 0xF0 && lead <= 0xF4) {
    if (left < 4 || !continuation(byte(1)) || !continuation(byte(2)) || !continuation(byte(3))) {
      return 0;
    }
    if (lead == 0xF0 && byte(1) < 0x90) return 0;
    if (lead == 0xF4 && byte(1) > 0x8F) return 0;
    return 4;
  }
  return 0;
}

void append_escape(std::string& out, unsigned char byte) {
  switch (byte) {
    case '\b':
      out.append("\\b", 2);
      return;
    case '\t':
      out.append("\\t", 2);
      return;
    case '\n':
      out.append("\\n", 2);
      return;
    case '\f':
      out.append("\\f", 2);
      return;
    case '\r':
      out.append("\\r", 2);
      return;
    case '"':
      out.append("\\\"", 2);
      return;
    case '\\':
      out.append("\\\\", 2);
      return;
    default:
      break;
  }
  static constexpr char kHex[] = "0123456789abcdef";
  const char escaped[6] = {'\\', 'u', '0', '0', kHex[byte >> 4], kHex[byte & 0xF]};
  out.append(escaped, sizeof escaped);
}

// Text with a byte that is not UTF-8 goes through the library's writer, whose
// replacement (how many U+FFFD for a broken sequence, and where) is the rule.
void append_with_replacement(std::string& out, std::string_view text) {
  out += Json(text).dump(-1, ' ', false, Json::error_handler_t::replace);
}

// False when the text was not UTF-8 and went through the library's replacement.
bool append_string(std::string& out, std::string_view text) {
  const std::size_t start = out.size();
  out.push_back('"');
  std::size_t run = 0;
  std::size_t at = 0;
  while (at < text.size()) {
    const auto byte = static_cast<unsigned char>(text[at]);
    if (!kStops[byte]) {
      ++at;
      continue;
    }
    if (byte >= 0x80) {
      const std::size_t length = sequence_length(text, at);
      if (length == 0) {
        out.resize(start);
        append_with_replacement(out, text);
        return false;
      }
      at += length;
      continue;
    }
    out.append(text.data() + run, at - run);
    append_escape(out, byte);
    run = ++at;
  }
  out.append(text.data() + run, at - run);
  out.push_back('"');
  return true;
}

template <typename Integer>
void append_integer(std::string& out, Integer value) {
  char digits[24];
  const auto written = std::to_chars(digits, digits + sizeof digits, value);
  out.append(digits, static_cast<std::size_t>(written.ptr - digits));
}

constexpr double kWholeFloatLimit = 1e15;

void append_float(std::string& out, double value) {
  if (!std::isfinite(value)) {
    out.append("null", 4);
    return;
  }
  // Whole quantities are most floats of a reply. The library writes a whole
  // number of at most 15 digits as those digits and ".0"; beyond that it turns
  // to an exponent.
  if (value == std::trunc(value) && std::fabs(value) < kWholeFloatLimit &&
      !(value == 0 && std::signbit(value))) {
    append_integer(out, static_cast<std::int64_t>(value));
    out.append(".0", 2);
    return;
  }
  std::array<char, 64> digits{};
  const char* end = nlohmann::detail::to_chars(digits.data(), digits.data() + digits.size(), value);
  out.append(digits.data(), static_cast<std::size_t>(end - digits.data()));
}

// False when some text was not UTF-8 and went in with U+FFFD.
bool append_value(std::string& out, const Json& value) {
  switch (value.type()) {
    case Json::value_t::object: {
      const auto& members = value.get_ref<const Json::object_t&>();
      out.push_back('{');
      bool utf8 = true;
      bool first = true;
      for (const auto& [key, member] : members) {
        if (!first) out.push_back(',');
        first = false;
        utf8 = append_string(out, key) && utf8;
        out.push_back(':');
        utf8 = append_value(out, member) && utf8;
      }
      out.push_back('}');
      return utf8;
    }
    case Json::value_t::array: {
      const auto& items = value.get_ref<const Json::array_t&>();
      out.push_back('[');
      bool utf8 = true;
      bool first = true;
      for (const Json& item : items) {
        if (!first) out.push_back(',');
        first = false;
        utf8 = append_value(out, item) && utf8;
      }
      out.push_back(']');
      return utf8;
    }
    case Json::value_t::string:
      return append_string(out, value.get_ref<const Json::string_t&>());
    case Json::value_t::boolean:
      if (*value.get_ptr<const Json::boolean_t*>()) {
        out.append("true", 4);
      } else {
        out.append("false", 5);
      }
      return true;
    case Json::value_t::number_integer:
      append_integer(out, *value.get_ptr<const Json::number_integer_t*>());
      return true;
    case Json::value_t::number_unsigned:
      append_integer(out, *value.get_ptr<const Json::number_unsigned_t*>());
      return true;
    case Json::value_t::number_float:
      append_float(out, *value.get_ptr<const Json::number_float_t*>());
      return true;
    case Json::value_t::null:
      out.append("null", 4);
      return true;
    case Json::value_t::binary:
    case Json::value_t::discarded:
      // Never in a reply; the library's own forms keep the bytes the same.
      out += value.dump(-1, ' ', false, Json::error_handler_t::replace);
      return true;
  }
  return true;
}

}  // namespace compact_writer

void append_compact_json(std::string& out, const Json& value) {
  compact_writer::append_value(out, value);
}

bool append_compact_string(std::string& out, std::string_view text) {
  return compact_writer::append_string(out, text);
}

std::string compact_json(const Json& value) {
  std::string out;
  compact_writer::append_value(out, value);
  return out;
}

void CompactJsonWriter::separate() {
  if (need_comma_) out_.push_back(',');
  need_comma_ = false;
}

void CompactJsonWriter::begin_object() {
  separate();
  out_.push_back('{');
}

void CompactJsonWriter::end_object() {
  out_.push_back('}');
  need_comma_ = true;
}

void CompactJsonWriter::begin_array() {
  separate();
  out_.push_back('[');
}

void CompactJsonWriter::end_array() {
  out_.push_back(']');
  need_comma_ = true;
}

void CompactJsonWriter::key(std::string_view name) {
  separate();
  if (!compact_writer::append_string(out_, name)) utf8_ = false;
  out_.push_back(':');
}

void CompactJsonWriter::string(std::string_view text) {
  separate();
  if (!compact_writer::append_string(out_, text)) utf8_ = false;
  need_comma_ = true;
}

void CompactJsonWriter::integer(std::int64_t value) {
  separate();
  compact_writer::append_integer(out_, value);
  need_comma_ = true;
}

void CompactJsonWriter::number(double value) {
  separate();
  compact_writer::append_float(out_, value);
  need_comma_ = true;
}

void CompactJsonWriter::value(const Json& value) {
  separate();
  if (!compact_writer::append_value(out_, value)) utf8_ = false;
  need_comma_ = true;
}

void CompactJsonWriter::optional_string(const std::optional<std::string>& text) {
  if (text) {
    string(*text);
  } else {
    null();
  }
}

void CompactJsonWriter::boolean(bool value) {
  separate();
  if (value) {
    out_.append("true", 4);
  } else {
    out_.append("false", 5);
  }
  need_comma_ = true;
}

void CompactJsonWriter::null() {
  separate();
  out_.append("null", 4);
  need_comma_ = true;
}

WrittenJson CompactJsonWriter::finish() && {
  return WrittenJson{std::move(out_), utf8_};
}

}  // namespace tavoro::core
