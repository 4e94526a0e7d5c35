/*
 * Turns values into compact JSON text, built up in one string. Two free functions hold the number
 * and string forms; the class methods that write a key or a value first call `separate`, then
 * append through those functions or directly, and `value` walks a whole JSON tree by calling the
 * same methods on itself. The text is the writer's one piece of state: its last character tells
 * whether a comma is due, so no stack of open containers is kept. The caller must therefore write
 * a key before each member's value and close what it opens.
 */
#include "etims-agent/json/ordered_writer.hpp"

#include <array>
#include <charconv>
#include <cmath>
#include <nlohmann/json.hpp>
#include <system_error>

#include "core/canonical_json.hpp"

namespace tavoro::etims {
namespace {

// Below and above these magnitudes the fixed form grows long; money never gets there.
constexpr double kFixedFloor = 1e-5;
constexpr double kFixedCeiling = 1e16;

bool needs_escape(unsigned char c) {
  // Bytes from 0x80 up and 0x7F pass unchanged, which keeps UTF-8 whole. The argument must be
  // unsigned: a negative char would count as below 0x20.
  return c < 0x20 || c == '"' || c == '\\';
}

// "1e+16" → "1e16", "1.5e-07" → "1.5e-7".
void append_exponent_form(std::string& out, std::string_view shortest) {
  // The text must be in scientific form, so that an 'e' with digits after it is there. The
  // zero-stripping loop leaves the last digit: "07" becomes "7" and "00" would become "0".
  const std::size_t e = shortest.find('e');
  out.append(shortest.substr(0, e + 1));
  std::string_view exponent = shortest.substr(e + 1);
  if (exponent.front() == '+') {
    exponent.remove_prefix(1);
  } else if (exponent.front() == '-') {
    out += '-';
    exponent.remove_prefix(1);
  }
  while (exponent.size() > 1 && exponent.front() == '0') exponent.remove_prefix(1);
  out.append(exponent);
}

}  // namespace

void append_json_number(std::string& out, double value) {
  if (!std::isfinite(value)) {
    out += "null";
    return;
  }
  // The fixed form is used in a bounded range, so at most 17 significant digits, a sign, a point
  // and a few zeros have to fit. A fixed 1e300 would not.
  std::array<char, 64> buffer{};
  const double magnitude = std::fabs(value);
  // Zero lies below the floor and is let in by its own test. 1e-5 itself is still fixed, 1e16
  // already is not.
  const bool fixed = magnitude == 0 || (magnitude >= kFixedFloor && magnitude < kFixedCeiling);
  const auto written =
      std::to_chars(buffer.data(), buffer.data() + buffer.size(), value,
                    fixed ? std::chars_format::fixed : std::chars_format::scientific);
  const std::string_view shortest(buffer.data(),
                                  static_cast<std::size_t>(written.ptr - buffer.data()));
  if (!fixed) {
    append_exponent_form(out, shortest);
    return;
  }
  out.append(shortest);
  // `to_chars` gives "1160" for 1160.0, so ".0" is added; "116.5" has its point already.
  if (shortest.find('.') == std::string_view::npos) out += ".0";
}

void append_json_string(std::string& out, std::string_view value) {
  out += '"';
  std::size_t run = 0;
  for (std::size_t i = 0; i < value.size(); ++i) {
    const auto c = static_cast<unsigned char>(value[i]);
    if (!needs_escape(c)) continue;
    // Copies the plain stretch before the escaped byte in one go. For a"b the quote at index 1
    // copies "a", `run` becomes 2, and the append after the loop brings "b".
    out.append(value.substr(run, i - run));
    core::append_json_escape(c, out);
    run = i + 1;
  }
  out.append(value.substr(run));
  out += '"';
}

void JsonWriter::key(std::string_view name) {
  separate();
  append_json_string(text_, name);
  text_ += ':';
}

void JsonWriter::string(std::string_view value) {
  separate();
  append_json_string(text_, value);
}

void JsonWriter::integer(std::int64_t value) {
  separate();
  std::array<char, 24> buffer{};
  const auto written = std::to_chars(buffer.data(), buffer.data() + buffer.size(), value);
  text_.append(buffer.data(), written.ptr);
}

void JsonWriter::number(double value) {
  separate();
  append_json_number(text_, value);
}

void JsonWriter::boolean(bool value) {
  separate();
  text_ += value ? "true" : "false";
}

void JsonWriter::null() {
  separate();
  text_ += "null";
}

void JsonWriter::value(const core::Json& value) {
  switch (value.type()) {
    case core::Json::value_t::null:
    // A discarded value is what a failed parse leaves. It has no JSON form, so it becomes null
    // like binary below, and the output stays well formed.
    case core::Json::value_t::discarded:
      null();
      return;
    case core::Json::value_t::boolean:
      boolean(value.get<bool>());
      return;
    case core::Json::value_t::number_integer:
      integer(value.get<std::int64_t>());
      return;
    case core::Json::value_t::number_unsigned: {
      // `integer` takes a signed number and could not hold values above 9223372036854775807. The
      // digits are written here instead, so the comma has to be asked for here too.
      separate();
      std::array<char, 24> buffer{};
      const auto written =
          std::to_chars(buffer.data(), buffer.data() + buffer.size(), value.get<std::uint64_t>());
      text_.append(buffer.data(), written.ptr);
      return;
    }
    case core::Json::value_t::number_float:
      number(value.get<double>());
      return;
    case core::Json::value_t::string:
      string(value.get_ref<const std::string&>());
      return;
    case core::Json::value_t::binary:
      null();
      return;
    case core::Json::value_t::array:
      begin_array();
      for (const core::Json& item : value) this->value(item);
      end_array();
      return;
    case core::Json::value_t::object:
      begin_object();
      for (const auto& [name, item] : value.items()) {
        // The key ends in ':', which keeps the call for the member's value from putting a comma in
        // front.
        key(name);
        this->value(item);
      }
      end_object();
      return;
  }
}

}  // namespace tavoro::etims
