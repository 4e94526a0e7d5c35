#include "db/payroll/payroll_reading.hpp"

#include <array>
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

// Past the closing quote of the string whose opening quote is at `at`; npos
// when it does not close. `escaped` tells whether it holds an escape.
std::size_t skip_string(std::string_view text, std::size_t at, bool& escaped) {
  escaped = false;
  for (++at; at < text.size(); ++at) {
    if (text[at] == '"') return at + 1;
    if (text[at] == '\\') {
      escaped = true;
      ++at;
    }
  }
  return std::string_view::npos;
}

constexpr std::array<bool, 256> kStructural = [] {
  std::array<bool, 256> out{};
  for (const char c : {'"', '{', '}', '[', ']'}) out[static_cast<unsigned char>(c)] = true;
  return out;
}();

// Past the value that starts at `at`; npos when it does not end.
std::size_t skip_value(std::string_view text, std::size_t at) {
  if (at >= text.size()) return std::string_view::npos;
  const char first = text[at];
  bool escaped = false;
  if (first == '"') return skip_string(text, at, escaped);
  if (first != '{' && first != '[') {
    while (at < text.size() && text[at] != ',' && text[at] != '}' && text[at] != ']' &&
           !is_blank(text[at])) {
      ++at;
    }
    return at;
  }
  std::size_t depth = 0;
  while (at < text.size()) {
    const char c = text[at];
    if (!kStructural[static_cast<unsigned char>(c)]) {
      ++at;
    } else if (c == '"') {
      at = skip_string(text, at, escaped);
      if (at == std::string_view::npos) return at;
    } else if (c == '{' || c == '[') {
      ++depth;
      ++at;
    } else {
      ++at;
      if (--depth == 0) return at;
    }
  }
  return std::string_view::npos;
}

}  // namespace

std::optional<std::vector<StoredMember>> stored_members(std::string_view text) {
  std::size_t at = skip_blanks(text, 0);
  if (at >= text.size() || text[at] != '{') return std::nullopt;
  std::vector<StoredMember> members;
  at = skip_blanks(text, at + 1);
  if (at < text.size() && text[at] == '}') {
    return skip_blanks(text, at + 1) == text.size() ? std::optional(members) : std::nullopt;
  }
  while (at < text.size() && text[at] == '"') {
    bool escaped = false;
    const std::size_t name_end = skip_string(text, at, escaped);
    if (name_end == std::string_view::npos || escaped) return std::nullopt;
    const std::string_view name = text.substr(at + 1, name_end - at - 2);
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
