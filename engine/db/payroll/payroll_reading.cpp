#include "db/payroll/payroll_reading.hpp"

#include <array>
#include <cstring>
#include <map>

namespace tavoro::db::payroll_detail {
namespace {

bool is_blank(char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\r';
}

std::size_t skip_blanks(std::string_view text, std::size_t at) {
  while (at < text.size() && is_blank(text[at])) ++at;
  return at;
}

// Past the closing quote of a string whose text starts at `at`; null when it
// does not close.
const char* past_string(const char* at, const char* end) {
  while (at < end) {
    const auto* quote =
        static_cast<const char*>(std::memchr(at, '"', static_cast<std::size_t>(end - at)));
    if (quote == nullptr) return nullptr;
    const char* escapes = quote;
    while (escapes > at && escapes[-1] == '\\') --escapes;
    if ((quote - escapes) % 2 == 0) return quote + 1;
    at = quote + 1;
  }
  return nullptr;
}

enum class Byte : unsigned char { Plain, Quote, Open, Close };

constexpr std::array<Byte, 256> kBytes = [] {
  std::array<Byte, 256> out{};
  out['"'] = Byte::Quote;
  out['{'] = Byte::Open;
  out['['] = Byte::Open;
  out['}'] = Byte::Close;
  out[']'] = Byte::Close;
  return out;
}();

// Past the value that starts at `at`; npos when it does not end.
std::size_t skip_value(std::string_view text, std::size_t at) {
  if (at >= text.size()) return std::string_view::npos;
  const char* const begin = text.data();
  const char* const end = begin + text.size();
  const char first = text[at];
  if (first == '"') {
    const char* past = past_string(begin + at + 1, end);
    return past == nullptr ? std::string_view::npos : static_cast<std::size_t>(past - begin);
  }
  if (first != '{' && first != '[') {
    while (at < text.size() && text[at] != ',' && text[at] != '}' && text[at] != ']' &&
           !is_blank(text[at])) {
      ++at;
    }
    return at;
  }
  std::size_t depth = 0;
  const char* next = begin + at;
  while (next < end) {
    switch (kBytes[static_cast<unsigned char>(*next++)]) {
      case Byte::Plain:
        break;
      case Byte::Quote:
        next = past_string(next, end);
        if (next == nullptr) return std::string_view::npos;
        break;
      case Byte::Open:
        ++depth;
        break;
      case Byte::Close:
        if (--depth == 0) return static_cast<std::size_t>(next - begin);
        break;
    }
  }
  return std::string_view::npos;
}

}  // namespace

std::optional<std::vector<StoredMember>> stored_members(std::string_view text) {
  std::size_t at = skip_blanks(text, 0);
  if (at >= text.size() || text[at] != '{') return std::nullopt;
  std::vector<StoredMember> members;
  members.reserve(16);  // a pay line's
  at = skip_blanks(text, at + 1);
  if (at < text.size() && text[at] == '}') {
    return skip_blanks(text, at + 1) == text.size() ? std::optional(members) : std::nullopt;
  }
  while (at < text.size() && text[at] == '"') {
    const std::size_t name_end = skip_value(text, at);
    if (name_end == std::string_view::npos) return std::nullopt;
    const std::string_view name = text.substr(at + 1, name_end - at - 2);
    if (name.find('\\') != std::string_view::npos) return std::nullopt;
    at = skip_blanks(text, name_end);
    if (at >= text.size() || text[at] != ':') return std::nullopt;
    const std::size_t value_start = skip_blanks(text, at + 1);
    const std::size_t value_end = skip_value(text, value_start);
    if (value_end == std::string_view::npos || value_end == value_start) return std::nullopt;
    members.push_back(
        StoredMember{.name = name, .value = text.substr(value_start, value_end - value_start)});
    at = skip_blanks(text, value_end);
    if (at >= text.size()) return std::nullopt;
    if (text[at] == '}') {
      if (skip_blanks(text, at + 1) != text.size()) return std::nullopt;
      return members;
    }
    if (text[at] != ',') return std::nullopt;
    at = skip_blanks(text, at + 1);
  }
  return std::nullopt;
}

std::optional<std::string_view> stored_member(std::span<const StoredMember> members,
                                              std::string_view name) {
  for (const StoredMember& member : members) {
    if (member.name == name) return member.value;
  }
  return std::nullopt;
}

core::EngineError record_refusal(const core::RecordFailure& failure, std::string_view record) {
  const std::string member = "`" + failure.member + "`";
  switch (failure.fault) {
    case core::RecordFault::UnknownMember:
      return core::invalid_input("Unknown field " + member + " in " + std::string(record));
    case core::RecordFault::RepeatedMember:
      return core::invalid_input("Duplicate field " + member + " in " + std::string(record));
    case core::RecordFault::MissingMember:
      return core::invalid_input("Missing field " + member + " in " + std::string(record));
    case core::RecordFault::BadValue:
      return core::invalid_input("Invalid value of " + member + " in " + std::string(record));
    case core::RecordFault::TooManyValues:
      return core::invalid_input("Too many values for " + std::string(record));
    case core::RecordFault::WrongShape:
      break;
  }
  return core::invalid_input("Invalid type for " + std::string(record));
}

core::Result<core::Json> parse_stored_json(std::string_view text) {
  return core::parse_json_refusing_duplicates(text);
}

core::Result<std::map<std::string, std::string>> as_text_map(const core::Json& value) {
  if (!value.is_object()) return std::unexpected(core::fields_error());
  std::map<std::string, std::string> out;
  for (const auto& [key, member] : value.items()) {
    if (!member.is_string()) return std::unexpected(core::fields_error());
    out[key] = member.get<std::string>();
  }
  return out;
}

}  // namespace tavoro::db::payroll_detail
