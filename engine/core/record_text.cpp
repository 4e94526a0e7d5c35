#include "core/record_text.hpp"

#include <algorithm>
#include <bitset>
#include <cstdint>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "core/dates.hpp"
#include "core/identifier.hpp"
#include "core/json_members.hpp"
#include "core/strict_json.hpp"

namespace tavoro::core {
namespace {

constexpr std::size_t kNone = std::string_view::npos;

// A value parsed alone sits one level below the record's object.
constexpr JsonBounds kMemberBounds{.max_depth = JsonBounds{}.max_depth - 1};

// Past the closing quote of the string opening at `at` when its text is
// printable ASCII without escapes (what it reads as, byte for byte); kNone for
// any other string, which the JSON parser decodes and checks.
std::size_t plain_string_end(std::string_view text, std::size_t at) {
  for (std::size_t i = at + 1; i < text.size(); ++i) {
    const auto c = static_cast<unsigned char>(text[i]);
    if (c == '"') return i + 1;
    if (c == '\\' || c < 0x20 || c >= 0x80) return kNone;
  }
  return kNone;
}

// Past a bare word or number: up to the next blank or delimiter.
std::size_t token_end(std::string_view text, std::size_t at) {
  while (at < text.size() && !is_json_blank(text[at]) && text[at] != ',' && text[at] != '}' &&
         text[at] != ']') {
    ++at;
  }
  return at;
}

// A count (a whole number without a sign) as JSON writes it.
std::optional<std::uint64_t> plain_count(std::string_view token) {
  if (token.starts_with('-')) return std::nullopt;
  const std::optional<std::int64_t> number = plain_integer(token);
  if (!number) return std::nullopt;
  return static_cast<std::uint64_t>(*number);
}

bool put_text(const ErasedField& field, std::string_view text, void* record) {
  switch (field.text_kind) {
    case TextKind::Identifier:
      if (!check_identifier(text)) return false;
      break;
    case TextKind::Date:
      if (!parse_iso_date(text)) return false;
      break;
    case TextKind::Text:
    case TextKind::Other:
      break;
  }
  field.put_text(std::string(text), record);
  return true;
}

// Past a plain scalar (a plain string, a count, true, false, null) opening at
// `at`, its value in `out`; kNone for any other value.
std::size_t plain_scalar(std::string_view text, std::size_t at, Json& out) {
  if (text[at] == '"') {
    const std::size_t end = plain_string_end(text, at);
    if (end != kNone) out = Json(std::string(text.substr(at + 1, end - at - 2)));
    return end;
  }
  const std::size_t end = token_end(text, at);
  const std::string_view token = text.substr(at, end - at);
  if (token == "null") {
    out = Json(nullptr);
  } else if (token == "true" || token == "false") {
    out = Json(token == "true");
  } else if (const std::optional<std::uint64_t> count = plain_count(token)) {
    out = Json(static_cast<Json::number_unsigned_t>(*count));
  } else {
    return kNone;
  }
  return end;
}

// Objects this long go to the parser, which checks their names for repeats in
// linear time.
constexpr std::size_t kMaxPlainMembers = 32;

// Past the value opening at `at` when it is built of plain scalars and of
// objects and arrays of them, plainly named, no name repeated; its value in
// `out`, as the parser would give it. kNone for any other value, for the parser.
std::size_t plain_value(std::string_view text, std::size_t at, std::size_t depth, Json& out) {
  const char first = text[at];
  if (first != '{' && first != '[') return plain_scalar(text, at, out);
  if (depth == 0) return kNone;
  const bool object = first == '{';
  const char close = object ? '}' : ']';
  out = object ? Json::object() : Json::array();
  at = skip_json_blanks(text, at + 1);
  if (at < text.size() && text[at] == close) return at + 1;
  for (;;) {
    Json item;
    std::string name;
    if (object) {
      if (at >= text.size() || text[at] != '"') return kNone;
      const std::size_t name_end = plain_string_end(text, at);
      if (name_end == kNone) return kNone;
      name = text.substr(at + 1, name_end - at - 2);
      const auto& members = out.get_ref<const Json::object_t&>();
      const bool repeated =
          std::ranges::any_of(members, [&](const auto& member) { return member.first == name; });
      if (repeated || members.size() >= kMaxPlainMembers) return kNone;
      at = skip_json_blanks(text, name_end);
      if (at >= text.size() || text[at] != ':') return kNone;
      at = skip_json_blanks(text, at + 1);
    }
    if (at >= text.size()) return kNone;
    at = plain_value(text, at, depth - 1, item);
    if (at == kNone) return kNone;
    if (object) {
      // The vector's own append: ordered_map's would search again.
      out.get_ref<Json::object_t&>().emplace_back(std::move(name), std::move(item));
    } else {
      out.get_ref<Json::array_t&>().push_back(std::move(item));
    }
    at = skip_json_blanks(text, at);
    if (at >= text.size()) return kNone;
    if (text[at] == close) return at + 1;
    if (text[at] != ',') return kNone;
    at = skip_json_blanks(text, at + 1);
  }
}

struct ReadMember {
  const ErasedField& field;
  bool null_refused;
};

// Reads the member's value opening at `at`; past it, or kNone.
std::size_t read_value(std::string_view text, std::size_t at, ReadMember member, void* record) {
  const ErasedField& field = member.field;
  if (field.text_kind != TextKind::Other && text[at] == '"') {
    const std::size_t end = plain_string_end(text, at);
    if (end != kNone) {
      return put_text(field, text.substr(at + 1, end - at - 2), record) ? end : kNone;
    }
  }
  Json value;
  std::size_t end = plain_value(text, at, kMemberBounds.max_depth, value);
  if (end == kNone) {
    end = json_value_end(text, at);
    if (end == kNone) return kNone;
    Result<Json> parsed = parse_json_refusing_duplicates(text.substr(at, end - at), kMemberBounds);
    if (!parsed) return kNone;
    value = std::move(*parsed);
  }
  if (value.is_null()) {
    const bool allowed = field.presence == Presence::Optional && !member.null_refused;
    return allowed ? end : kNone;
  }
  return field.read(value, record) ? end : kNone;
}

// The member of that name, looked for from `from` first: stored text keeps
// the members in their listed order.
std::optional<std::size_t> find_field(std::span<const ErasedField> fields, std::string_view name,
                                      std::size_t from) {
  for (std::size_t i = 0; i < fields.size(); ++i) {
    const std::size_t index = (from + i) % fields.size();
    if (fields[index].name == name) return index;
  }
  return std::nullopt;
}

}  // namespace

std::optional<Json> plain_json(std::string_view text) {
  const std::size_t at = skip_json_blanks(text, 0);
  if (at >= text.size()) return std::nullopt;
  Json value;
  const std::size_t end = plain_value(text, at, JsonBounds{}.max_depth, value);
  if (end == kNone || skip_json_blanks(text, end) != text.size()) return std::nullopt;
  return value;
}

// Past the value of a member the record ignores, which must still be JSON.
std::size_t skip_ignored(std::string_view text, std::size_t at) {
  Json value;
  std::size_t end = plain_value(text, at, kMemberBounds.max_depth, value);
  if (end != kNone) return end;
  end = json_value_end(text, at);
  if (end == kNone) return kNone;
  return parse_json_refusing_duplicates(text.substr(at, end - at), kMemberBounds) ? end : kNone;
}

bool read_fields_text(std::string_view text, std::span<const ErasedField> fields, void* record,
                      std::span<const std::string_view> null_refused, UnknownMembers unknown) {
  std::vector<std::string_view> ignored;
  if (fields.empty() || fields.size() > kMaxRecordFields) return false;
  std::bitset<kMaxRecordFields> seen;
  std::size_t at = skip_json_blanks(text, 0);
  if (at >= text.size() || text[at] != '{') return false;
  at = skip_json_blanks(text, at + 1);
  std::size_t next = 0;
  bool open = at >= text.size() || text[at] != '}';
  if (!open) ++at;
  while (open) {
    if (at >= text.size() || text[at] != '"') return false;
    const std::size_t name_end = plain_string_end(text, at);
    if (name_end == kNone) return false;
    const std::string_view name = text.substr(at + 1, name_end - at - 2);
    const std::optional<std::size_t> index = find_field(fields, name, next);
    if (index) {
      if (seen.test(*index)) return false;
      seen.set(*index);
      next = *index + 1;
    } else {
      // The parser refuses a name given twice, known or not.
      if (unknown == UnknownMembers::Refused || std::ranges::find(ignored, name) != ignored.end()) {
        return false;
      }
      ignored.push_back(name);
    }
    at = skip_json_blanks(text, name_end);
    if (at >= text.size() || text[at] != ':') return false;
    at = skip_json_blanks(text, at + 1);
    if (at >= text.size()) return false;
    if (index) {
      const bool refuses_null = std::ranges::find(null_refused, name) != null_refused.end();
      at = read_value(text, at, ReadMember{fields[*index], refuses_null}, record);
    } else {
      at = skip_ignored(text, at);
    }
    if (at == kNone) return false;
    at = skip_json_blanks(text, at);
    if (at >= text.size()) return false;
    open = text[at] == ',';
    if (!open && text[at] != '}') return false;
    at = skip_json_blanks(text, at + 1);
  }
  if (skip_json_blanks(text, at) != text.size()) return false;
  for (std::size_t i = 0; i < fields.size(); ++i) {
    if (!seen.test(i) && fields[i].presence == Presence::Required) return false;
  }
  return true;
}

}  // namespace tavoro::core
