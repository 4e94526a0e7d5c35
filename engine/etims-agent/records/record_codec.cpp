// The one walk over a record's members, reading and writing, for every record
// of the agent.
#include "etims-agent/records/record_codec.hpp"

#include <limits>
#include <nlohmann/json.hpp>

#include "core/strict_json.hpp"

namespace tavoro::etims::codec {
namespace {

// The largest size value, which no index into a member table reaches.
constexpr std::size_t kNotAMember = std::numeric_limits<std::size_t>::max();

// Returns false so that a caller can refuse in one return statement. `why` is overwritten before
// `inner` is appended, so `inner` must not be a view into `why`; callers keep the inner reason in
// a string of its own.
bool refuse_record(const RecordShape& shape, std::string_view inner, std::string& why) {
  why = "struct ";
  why += shape.type_name;
  why += ": ";
  why += inner;
  return false;
}

std::string member_why(std::string_view name, std::string_view inner) {
  std::string text = "member `";
  text += name;
  text += "`: ";
  text += inner;
  return text;
}

// Records are mostly written in member order, so the member after the last one
// found is tried first.
std::size_t find_member(const RecordShape& shape, std::string_view name, std::size_t hint) {
  // After the last member of the table was found the hint equals `count`, so it is checked before
  // it is used as an index. A wrong hint costs a scan and nothing else: with members a, b, c and
  // the text giving a then c, the hint 1 misses and the scan finds 2.
  const std::size_t count = shape.fields.size();
  if (hint < count && shape.fields[hint].name == name) return hint;
  for (std::size_t i = 0; i < count; ++i) {
    if (shape.fields[i].name == name) return i;
  }
  return kNotAMember;
}

bool read_one(const FieldCodec& field, const RecordShape& shape, const core::Json& value,
              void* record, std::string& why) {
  // Null is settled here so that the field readers need not know it. An optional member keeps the
  // none it was created with, and a member kept as given passes on to its reader, for which null
  // is a value.
  if (value.is_null() && !field.null_is_value) {
    if (field.optional) return true;
    return refuse_record(shape, member_why(field.name, "invalid null"), why);
  }
  // The reader writes to its own string, which is then wrapped with the member and struct names;
  // nested records repeat this at their level, so the finished reason is a path from the outer
  // record to the bad value.
  std::string inner;
  if (!field.read(value, record, inner))
    return refuse_record(shape, member_why(field.name, inner), why);
  return true;
}

}  // namespace

// Fills `record` from a parsed value, given as an object by name or as an array by position.
// Members read before a failure stay written, so after false the record must be thrown away, as
// read_record does.
bool read_fields(const core::Json& value, const RecordShape& shape, void* record,
                 std::string& why) {
  const std::size_t count = shape.fields.size();
  if (value.is_array()) {
    // The array form has no names to tell which value is missing, so the length must match
    // exactly; an optional member has to be given as null.
    if (value.size() != count) {
      return refuse_record(shape, "expected an array of " + std::to_string(count) + " values", why);
    }
    for (std::size_t i = 0; i < count; ++i) {
      if (!read_one(shape.fields[i], shape, value[i], record, why)) return false;
    }
    return true;
  }
  if (!value.is_object())
    return refuse_record(shape, "expected an object, found " + describe(value), why);
  std::bitset<kMaxRecordMembers> seen;
  std::size_t hint = 0;
  for (auto member = value.begin(); member != value.end(); ++member) {
    const std::string& name = member.key();
    const std::size_t index = find_member(shape, name, hint);
    if (index == kNotAMember) {
      if (shape.unknown == UnknownMembers::Refused) {
        return refuse_record(shape, "unknown member `" + name + "`", why);
      }
      // The hint stays as it is, so the known member after a skipped one is still found at the
      // first try.
      continue;
    }
    if (seen[index]) return refuse_record(shape, "member `" + name + "` given twice", why);
    seen[index] = true;
    hint = index + 1;
    if (!read_one(shape.fields[index], shape, member.value(), record, why)) return false;
  }
  // Members left out of the object show up here. An optional one is accepted and keeps its
  // default.
  for (std::size_t i = 0; i < count; ++i) {
    if (!seen[i] && !shape.fields[i].optional) {
      return refuse_record(shape, "missing member `" + std::string(shape.fields[i].name) + "`",
                           why);
    }
  }
  return true;
}

bool read_fields_text(std::string_view text, const RecordShape& shape, void* record,
                      std::string& why) {
  // The walk reads and checks the text in one pass, without building a JSON value for the whole
  // record first.
  JsonCursor in(text, kMaxRecordDepth);
  const bool read = read_fields_cursor(in, shape, record, why);
  // Asked before `read`, because helpers return false without a reason when the text itself is
  // malformed, and a reason set on the way may describe text that is not JSON. The message set
  // here replaces both.
  if (in.broken())
    return refuse_record(shape, "the text does not read: not one valid JSON value", why);
  if (!read) return false;
  // The walk stops at the end of the record, so a valid record followed by more text gets this far
  // and is refused here.
  if (!in.at_end())
    return refuse_record(shape, "the text does not read: text after the record", why);
  return true;
}

namespace {

bool read_one_text(const FieldCodec& field, const RecordShape& shape, JsonCursor& in, void* record,
                   std::string& why) {
  // In JSON a value that starts with `n` can only be null, so one character decides; the literal
  // is then read in full, which catches a misspelled one.
  if (in.peek() == 'n' && !field.null_is_value) {
    if (!in.read_literal("null")) return false;
    if (field.optional) return true;
    return refuse_record(shape, member_why(field.name, "invalid null"), why);
  }
  std::string inner;
  if (!field.read_text(in, record, inner)) {
    return refuse_record(shape, member_why(field.name, inner), why);
  }
  return true;
}

// Reads the values after an opening bracket that the caller has taken, and leaves `leave()` to the
// caller. A wrong number of values is a refusal with a reason, while a missing comma is broken
// text.
bool read_list_form_text(JsonCursor& in, const RecordShape& shape, void* record, std::string& why) {
  const std::size_t count = shape.fields.size();
  const std::string wrong_length = "expected an array of " + std::to_string(count) + " values";
  if (in.take(']')) return refuse_record(shape, wrong_length, why);
  for (std::size_t i = 0; i < count; ++i) {
    // With two members and the text `["a"]`, the first value reads, then no comma follows and the
    // next character is `]`, so the answer is "expected an array of 2 values".
    if (i > 0 && !in.take(',')) {
      if (in.peek() == ']') return refuse_record(shape, wrong_length, why);
      return in.fail();
    }
    if (!read_one_text(shape.fields[i], shape, in, record, why)) return false;
  }
  // A comma after the last member means too many values, which is told apart here before the
  // bracket is demanded.
  if (in.peek() == ',') return refuse_record(shape, wrong_length, why);
  return in.expect(']');
}

}  // namespace

// Declared here because the header does not list it and the function below needs it before its
// definition.
bool refuse_kind(JsonCursor& in, std::string_view expected, std::string& why);

// The text twin of read_fields, also used for records inside records. On success the cursor stands
// behind the record; on false it may stand anywhere inside it, so the caller has to stop reading.
bool read_fields_cursor(JsonCursor& in, const RecordShape& shape, void* record, std::string& why) {
  const char next = in.peek();
  if (next != '{' && next != '[') {
    std::string inner;
    refuse_kind(in, "an object", inner);
    return refuse_record(shape, inner, why);
  }
  in.take(next);
  // `enter()` and `leave()` bracket one nesting level and must stay paired on the way to success.
  // The failing returns skip `leave()`, since the whole read ends with them.
  if (!in.enter()) return false;
  if (next == '[') {
    if (!read_list_form_text(in, shape, record, why)) return false;
    in.leave();
    return true;
  }
  std::bitset<kMaxRecordMembers> seen;
  // The bitset covers members of the table only, so skipped names are kept here to catch an
  // unknown member that is given twice.
  std::vector<std::string> unknown;
  std::size_t hint = 0;
  std::string name;
  // An empty object is taken at once, because the loop expects a name first. It still goes through
  // the check for missing members below.
  if (!in.take('}')) {
    do {
      if (!in.read_string(name) || !in.expect(':')) return false;
      const std::size_t index = find_member(shape, name, hint);
      if (index == kNotAMember) {
        if (shape.unknown == UnknownMembers::Refused) {
          return refuse_record(shape, "unknown member `" + name + "`", why);
        }
        for (const std::string& skipped : unknown) {
          if (skipped == name) return in.fail();
        }
        unknown.push_back(name);
        if (!in.skip_value()) return false;
        continue;
      }
      if (seen[index]) return in.fail();  // a member named twice is no record's text
      seen[index] = true;
      hint = index + 1;
      if (!read_one_text(shape.fields[index], shape, in, record, why)) return false;
    } while (in.take(','));
    if (!in.expect('}')) return false;
  }
  in.leave();
  // Done after the closing brace, so a text that was cut off is reported as unreadable and not as
  // lacking a member.
  for (std::size_t i = 0; i < shape.fields.size(); ++i) {
    if (!seen[i] && !shape.fields[i].optional) {
      return refuse_record(shape, "missing member `" + std::string(shape.fields[i].name) + "`",
                           why);
    }
  }
  return true;
}

// A value of the wrong kind: the reason, and the value skipped, so that text
// which is not JSON (nested too deep, say) is still told apart.
bool refuse_kind(JsonCursor& in, std::string_view expected, std::string& why) {
  why = "expected ";
  why += expected;
  why += ", found ";
  // The description looks at the first character of the value, so it has to come before the skip
  // moves the cursor past it.
  why += describe_next(in);
  // The result is not needed here: a skip that fails leaves the cursor broken, and
  // read_fields_text asks for that before it uses the reason.
  in.skip_value();
  return false;
}

// Judges by the next character and consumes nothing. Text that starts no JSON value also ends up
// as "a number", but skipping it then fails and that wording is replaced.
std::string describe_next(JsonCursor& in) {
  switch (in.peek()) {
    case '"':
      return "a string";
    case '{':
      return "an object";
    case '[':
      return "an array";
    case 't':
    case 'f':
      return "a boolean";
    case 'n':
      return "null";
    default:
      return "a number";
  }
}

bool read_string_text(JsonCursor& in, std::string& out, std::string& why) {
  if (in.peek() != '"') {
    return refuse_kind(in, "a string", why);
  }
  return in.read_string(out);
}

bool read_integer_text(JsonCursor& in, std::int64_t& out, std::string& why) {
  const char next = in.peek();
  if (next != '-' && (next < '0' || next > '9')) {
    return refuse_kind(in, "a 64-bit integer", why);
  }
  JsonCursor::Number number;
  if (!in.read_number(number)) return false;
  // An integer must be written as one: 160.5 is refused, and so is a number with an exponent, even
  // if its value is whole. Nothing is rounded.
  if (!number.whole) {
    why = "expected a 64-bit integer, found a number with a fraction, an exponent or out of range";
    return false;
  }
  out = number.integer;
  return true;
}

bool read_number_text(JsonCursor& in, double& out, std::string& why) {
  const char next = in.peek();
  if (next != '-' && (next < '0' || next > '9')) {
    return refuse_kind(in, "a number", why);
  }
  JsonCursor::Number number;
  if (!in.read_number(number)) return false;
  out = number.value;
  return true;
}

bool read_boolean_text(JsonCursor& in, bool& out, std::string& why) {
  const char next = in.peek();
  if (next != 't' && next != 'f') {
    return refuse_kind(in, "a boolean", why);
  }
  // The first letter picks the value, and reading the full literal then confirms it, so `tru`
  // fails although `out` is already set.
  out = next == 't';
  return in.read_literal(out ? "true" : "false");
}

bool read_raw_text(JsonCursor& in, core::RawJson& out, std::string& why) {
  // Taken before the skip: the kept value may nest only as deep as the record around it still
  // allows, so the second parse gets the same limit as the walk.
  const std::size_t depth_left = in.depth_left();
  std::string_view raw;
  if (!in.skip_value(&raw)) return false;
  // Already checked by the walk; parsed once more into the value kept as given.
  core::JsonBounds bounds;
  bounds.max_depth = depth_left;
  auto parsed = core::parse_json_refusing_duplicates(raw, bounds);
  // The second parse also refuses names given twice inside the value. The cursor is failed as
  // well, so the caller reports unreadable text.
  if (!parsed) {
    why = "the value does not read";
    return in.fail();
  }
  out = core::RawJson(std::move(*parsed));
  return true;
}

// Accepts `"credit_note"` and `{"credit_note":null}` as the same word. Whether the word is a known
// one is left to the enumeration's reader.
bool read_word_text(JsonCursor& in, std::string& word, std::string& why) {
  const char next = in.peek();
  if (next == '"') return in.read_string(word);
  if (next == '{') {
    in.take('{');
    if (!in.enter() || !in.read_string(word) || !in.expect(':')) return false;
    // A member with a value is no plain word. The value is skipped before refusing, so malformed
    // text inside it is still noticed.
    if (in.peek() != 'n') {
      why = "expected a word, found an object";
      in.skip_value();
      return false;
    }
    if (!in.read_literal("null")) return false;
    // A second member makes it an ordinary object, which is refused as a wrong kind and not as
    // broken text.
    if (in.peek() == ',') {
      why = "expected a word, found an object";
      return false;
    }
    if (!in.expect('}')) return false;
    in.leave();
    return true;
  }
  return refuse_kind(in, "a word", why);
}

// Walks a list without knowing its element type: `read` parses one item at the cursor and appends
// it to `target`. Positions in reasons count from 0.
bool read_items_text(JsonCursor& in, void* target, TextItemReader read, std::string& why) {
  if (in.peek() != '[') {
    return refuse_kind(in, "an array", why);
  }
  in.take('[');
  if (!in.enter()) return false;
  std::size_t position = 0;
  if (!in.take(']')) {
    do {
      std::string inner;
      // A null item is refused before the reader sees it, whatever the element type, so a list has
      // no gaps.
      if (in.peek() == 'n') {
        if (!in.read_literal("null")) return false;
        why = "item " + std::to_string(position) + ": invalid null";
        return false;
      }
      if (!read(target, in, inner)) {
        why = "item " + std::to_string(position) + ": " + inner;
        return false;
      }
      ++position;
    } while (in.take(','));
    if (!in.expect(']')) return false;
  }
  in.leave();
  return true;
}

bool read_members_text(JsonCursor& in, void* target, TextMemberReader read, std::string& why) {
  if (in.peek() != '{') {
    return refuse_kind(in, "an object", why);
  }
  in.take('{');
  if (!in.enter()) return false;
  std::vector<std::string> names;
  std::string name;
  if (!in.take('}')) {
    do {
      if (!in.read_string(name) || !in.expect(':')) return false;
      // Names are compared before the value is read. The map behind `target` keeps the first entry
      // of a name, so a second one would otherwise vanish without notice.
      for (const std::string& seen : names) {
        if (seen == name) return in.fail();
      }
      names.push_back(name);
      if (in.peek() == 'n') {
        if (!in.read_literal("null")) return false;
        why = member_why(name, "invalid null");
        return false;
      }
      std::string inner;
      if (!read(target, name, in, inner)) {
        why = member_why(name, inner);
        return false;
      }
    } while (in.take(','));
    if (!in.expect('}')) return false;
  }
  in.leave();
  return true;
}

void write_fields(JsonWriter& out, const RecordShape& shape, const void* record) {
  out.begin_object();
  for (const FieldCodec& field : shape.fields) {
    // The writer of an optional member dereferences it, so presence must be asked first. A none
    // then becomes an explicit null or disappears, as the record's shape says.
    if (!field.present(record)) {
      if (shape.absent == AbsentMembers::LeftOut) continue;
      out.plain_key(field.name);
      out.null();
      continue;
    }
    out.plain_key(field.name);
    field.write(out, record);
  }
  out.end_object();
}

// Points into `value`, so the result is valid only while that value lives unchanged.
const std::string* as_string(const core::Json& value) {
  return value.is_string() ? &value.get_ref<const std::string&>() : nullptr;
}

std::optional<std::int64_t> as_integer(const core::Json& value) {
  // The library counts an unsigned number as an integer too, so this test has to come first.
  // 9223372036854775808, one above the signed maximum, gives none here and does not wrap to a
  // negative number.
  if (value.is_number_unsigned()) {
    const auto number = value.get<std::uint64_t>();
    if (number > static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max())) {
      return std::nullopt;
    }
    return static_cast<std::int64_t>(number);
  }
  if (value.is_number_integer()) return value.get<std::int64_t>();
  return std::nullopt;
}

std::optional<double> as_number(const core::Json& value) {
  if (!value.is_number()) return std::nullopt;
  return value.get<double>();
}

std::optional<bool> as_boolean(const core::Json& value) {
  if (!value.is_boolean()) return std::nullopt;
  return value.get<bool>();
}

// The view points into `value`, either at its string or at the name of its one member.
std::optional<std::string_view> as_word(const core::Json& value) {
  if (value.is_string()) return std::string_view(value.get_ref<const std::string&>());
  if (value.is_object() && value.size() == 1 && value.begin().value().is_null()) {
    return std::string_view(value.begin().key());
  }
  return std::nullopt;
}

core::RawJson copy_raw(const core::Json& value) {
  return core::RawJson(value);
}

std::string describe(const core::Json& value) {
  switch (value.type()) {
    case core::Json::value_t::null:
      return "null";
    case core::Json::value_t::boolean:
      return "a boolean";
    case core::Json::value_t::number_integer:
      return "an integer";
    case core::Json::value_t::number_unsigned:
      return "an unsigned integer";
    case core::Json::value_t::number_float:
      return "a number with a fraction or exponent";
    case core::Json::value_t::string:
      return "a string";
    case core::Json::value_t::array:
      return "an array";
    case core::Json::value_t::object:
      return "an object";
    default:
      return "a value of another kind";
  }
}

bool read_items(const core::Json& value, void* target, ItemReader read, std::string& why) {
  if (!value.is_array()) {
    why = "expected an array, found " + describe(value);
    return false;
  }
  std::size_t position = 0;
  for (const core::Json& item : value) {
    std::string inner;
    // The null test short-circuits, so the reader is not called for a null and `inner` stays
    // empty; the message picks its own words for that case.
    if (item.is_null() || !read(target, item, inner)) {
      why = "item " + std::to_string(position) + ": " + (item.is_null() ? "invalid null" : inner);
      return false;
    }
    ++position;
  }
  return true;
}

std::size_t array_size(const core::Json& value) {
  return value.is_array() ? value.size() : 0;
}

bool read_members(const core::Json& value, void* target, MemberReader read, std::string& why) {
  if (!value.is_object()) {
    why = "expected an object, found " + describe(value);
    return false;
  }
  for (auto member = value.begin(); member != value.end(); ++member) {
    std::string inner;
    if (member.value().is_null() || !read(target, member.key(), member.value(), inner)) {
      why = member_why(member.key(), member.value().is_null() ? "invalid null" : inner);
      return false;
    }
  }
  return true;
}

// For `Sale` against the document kinds this builds: unknown word `Sale`, expected one of `sale`,
// `credit_note`. Listing the words shows that the match is exact, including case.
bool refuse_word(std::string_view word, std::span<const std::string_view> texts, std::string& why) {
  why = "unknown word `";
  why += word;
  why += "`, expected one of";
  for (std::size_t i = 0; i < texts.size(); ++i) {
    why += i == 0 ? " `" : ", `";
    why += texts[i];
    why += '`';
  }
  return false;
}

}  // namespace tavoro::etims::codec
