/*
 * Builds the canonical text by walking a JSON value recursively and appending to one output
 * string, with strings and doubles each laid out by their own helper. The text of an issue puts
 * the three outer members down by hand and sends the input through the same walk, and the digest
 * is the hash of that text. A change to any byte written here changes the digests, so stored ones
 * would no longer match.
 */
#include "etims-agent/station/issue_digest.hpp"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <string_view>
#include <vector>

#include "core/canonical_json.hpp"
#include "core/sha256.hpp"

namespace tavoro::etims {
namespace {

void append_string(std::string_view text, std::string& out) {
  out.push_back('"');
  for (const char ch : text) {
    // Where char is signed, the bytes of a letter such as é would be negative and pass for control
    // characters; unsigned, they are copied as they stand.
    const auto c = static_cast<unsigned char>(ch);
    if (c < 0x20 || c == '"' || c == '\\') {
      core::append_json_escape(c, out);
    } else {
      out.push_back(ch);
    }
  }
  out.push_back('"');
}

// The shortest round-trip digits laid out as Ryū's pretty form does: plain
// decimals from 1e-5 up to 1e16 (a whole value with ".0"), else d.ddde±x
// without a plus sign.
void append_double(double value, std::string& out) {
  if (!std::isfinite(value)) {
    out += "null";
    return;
  }
  // signbit also sees the sign of negative zero, which a test for < 0 would miss, so -0.0 keeps
  // its minus.
  if (std::signbit(value)) out.push_back('-');
  const double magnitude = std::fabs(value);
  if (magnitude == 0) {
    out += "0.0";
    return;
  }
  // The sign is already written, and a shortest double needs at most 17 digits, a point and an
  // exponent such as e-308, which fits well within 40 characters.
  std::array<char, 40> buffer{};
  const auto made = std::to_chars(buffer.data(), buffer.data() + buffer.size(), magnitude,
                                  std::chars_format::scientific);
  const std::string_view text(buffer.data(), static_cast<std::size_t>(made.ptr - buffer.data()));
  const std::size_t e = text.find('e');
  std::string digits(1, text[0]);
  // A single digit comes without a point, as in 5e+300, where e is 1. For 1.5e-07 e is 3, and the
  // digits become "15".
  if (e > 1) digits.append(text.substr(2, e - 2));  // skip "d."
  int exponent = 0;                                 // of the first digit
  std::string_view exponent_text = text.substr(e + 1);
  // from_chars does not accept a leading plus sign.
  if (exponent_text.front() == '+') exponent_text.remove_prefix(1);
  std::from_chars(exponent_text.data(), exponent_text.data() + exponent_text.size(), exponent);

  const int length = static_cast<int>(digits.size());
  const int kk = exponent + 1;  // 10^(kk-1) <= value < 10^kk
  const int k = kk - length;    // value = digits × 10^k
  // 1e15 has one digit, kk 16 and k 15, so it gets 15 zeros and ".0"; 1e16 has kk 17 and falls
  // through to the exponent form.
  if (k >= 0 && kk <= 16) {
    out += digits;
    out.append(static_cast<std::size_t>(k), '0');
    out += ".0";
  } else if (kk > 0 && kk <= 16) {
    // Here k is negative, so at least one digit is left for after the point: 123456.789 has nine
    // digits and kk 6, which splits them 6 and 3.
    out.append(digits, 0, static_cast<std::size_t>(kk));
    out.push_back('.');
    out.append(digits, static_cast<std::size_t>(kk));
  } else if (kk > -5 && kk <= 0) {
    // 0.000123 has the digits "123" and kk -3: three zeros, then the digits.
    out += "0.";
    out.append(static_cast<std::size_t>(-kk), '0');
    out += digits;
  } else {
    out.push_back(digits[0]);
    if (length > 1) {
      out.push_back('.');
      out.append(digits, 1);
    }
    out.push_back('e');
    out += std::to_string(kk - 1);
  }
}

void append_value(const core::Json& value, std::string& out) {
  switch (value.type()) {
    case core::Json::value_t::object: {
      std::vector<std::pair<std::string_view, const core::Json*>> members;
      members.reserve(value.size());
      for (auto it = value.begin(); it != value.end(); ++it) {
        members.emplace_back(it.key(), &it.value());
      }
      // string_view compares char as unsigned bytes, so "é" sorts after "z" whatever the locale.
      std::sort(members.begin(), members.end(),
                [](const auto& a, const auto& b) { return a.first < b.first; });
      out.push_back('{');
      for (std::size_t i = 0; i < members.size(); ++i) {
        if (i > 0) out.push_back(',');
        append_string(members[i].first, out);
        out.push_back(':');
        append_value(*members[i].second, out);
      }
      out.push_back('}');
      return;
    }
    case core::Json::value_t::array: {
      out.push_back('[');
      bool first = true;
      for (const core::Json& element : value) {
        if (!first) out.push_back(',');
        first = false;
        append_value(element, out);
      }
      out.push_back(']');
      return;
    }
    case core::Json::value_t::string:
      append_string(value.get_ref<const std::string&>(), out);
      return;
    case core::Json::value_t::boolean:
      out += value.get<bool>() ? "true" : "false";
      return;
    // Integers never pass through double, so large ones keep all their digits, and 1 stays
    // distinct from 1.0.
    case core::Json::value_t::number_integer:
      out += std::to_string(value.get<std::int64_t>());
      return;
    case core::Json::value_t::number_unsigned:
      out += std::to_string(value.get<std::uint64_t>());
      return;
    case core::Json::value_t::number_float:
      append_double(value.get<double>(), out);
      return;
    case core::Json::value_t::null:
    case core::Json::value_t::binary:
    case core::Json::value_t::discarded:
      out += "null";
      return;
  }
}

}  // namespace

std::string issue_digest_json(const core::Json& value) {
  std::string out;
  append_value(value, out);
  return out;
}

// The members are written in byte order already, as append_value would sort them. The issue's own
// reference is not part of the text, and a missing original is written as null instead of being
// left out.
std::string issue_digest_text(const Issue& issue) {
  std::string out = "{\"input\":";
  append_value(issue.input.value(), out);
  out += ",\"kind\":";
  append_string(doc_kind_text(issue.kind), out);
  out += ",\"originalRef\":";
  if (issue.original_ref) {
    append_string(*issue.original_ref, out);
  } else {
    out += "null";
  }
  out.push_back('}');
  return out;
}

std::string issue_digest(const Issue& issue) {
  return core::to_hex_lower(core::sha256(issue_digest_text(issue)));
}

}  // namespace tavoro::etims
