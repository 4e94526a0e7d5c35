/*
 * Walks a record's field table to read it from JSON or write it back, without knowing the record's
 * type: each field carries functions that take the record as a void pointer. read_record_value
 * chooses the object or the array walk, and both stop at the first error, leaving the fields read
 * so far in the record. The text writer and the tree writer skip the same fields but order them
 * differently.
 */
#include "changes/record_shape.hpp"

#include <algorithm>
#include <bitset>
#include <nlohmann/json.hpp>
#include <vector>

#include "changes/compact_text.hpp"

namespace tavoro::changes {
namespace record_walk {

using core::Json;

// Records have few fields; a bit for each tells a field given twice.
constexpr std::size_t kMaxFields = 64;

// Names match exactly, case included. `index` is set only on a match and serves as the field's bit
// in read_members.
const FieldShape* find_field(const RecordShape& shape, std::string_view name, std::size_t& index) {
  for (std::size_t i = 0; i < shape.fields.size(); ++i) {
    if (shape.fields[i].name == name) {
      index = i;
      return &shape.fields[i];
    }
  }
  return nullptr;
}

}  // namespace record_walk

using core::Json;

namespace detail {

void append_null(std::string& out) {
  out += "null";
}

Json null_tree() {
  return Json(nullptr);
}

}  // namespace detail

std::string array_description(const RecordShape& shape) {
  const std::size_t count = shape.fields.size();
  return std::string(shape.description) + " with " + std::to_string(count) +
         (count == 1 ? " element" : " elements");
}

ReadError trailing_characters() {
  ReadError error = read_message("trailing characters");
  // Marks the error as one of syntax, although it is found on a parsed value, where there is no
  // line or column to give.
  error.fault = ReadFault::Syntax;
  return error;
}

std::vector<std::string> field_names(const RecordShape& shape) {
  std::vector<std::string> names;
  names.reserve(shape.fields.size());
  for (const FieldShape& field : shape.fields) names.emplace_back(field.name);
  return names;
}

ReadStatus read_members(const RecordShape& shape, std::span<const MemberRef> members,
                        void* record) {
  // Limits a shape to 64 fields: test() throws std::out_of_range for a higher index.
  std::bitset<record_walk::kMaxFields> seen;
  for (const MemberRef& member : members) {
    std::size_t index = 0;
    const FieldShape* field = record_walk::find_field(shape, member.name, index);
    if (field == nullptr) {
      // Skipping comes before the duplicate check, so an unknown name may occur twice without an
      // error.
      if (shape.unknown == UnknownFields::Skipped) continue;
      return std::unexpected(unknown_field(member.name, field_names(shape)));
    }
    // Refused before the second value is read, so it cannot overwrite the first.
    if (seen.test(index)) return std::unexpected(duplicate_field(member.name));
    seen.set(index);
    if (auto read = field->read(*member.value, record); !read) return read;
  }
  // Missing fields are looked for only after all members have been read, so a bad value is
  // reported ahead of a missing one. An absent optional field keeps what the record already held,
  // which is none in the fresh record that read_record makes.
  for (std::size_t i = 0; i < shape.fields.size(); ++i) {
    if (!seen.test(i) && !shape.fields[i].optional) {
      return std::unexpected(missing_field(shape.fields[i].name));
    }
  }
  return {};
}

ReadStatus read_positional(const RecordShape& shape, std::span<const Json> items, void* record) {
  const std::span<const FieldShape> fields = shape.fields;
  for (std::size_t i = 0; i < fields.size(); ++i) {
    if (i < items.size()) {
      if (auto read = fields[i].read(items[i], record); !read) return read;
      continue;
    }
    // The array ended: the fields still to come may be missing only when
    // every one of them is left out when none.
    const auto needed = std::ranges::find_if(fields.subspan(i), [](const FieldShape& field) {
      return field.when_none != WhenNone::LeftOut;
    });
    if (needed == fields.end()) return {};
    // The length reported is the index of the first field that needs an element, not the array's
    // size. With one element given, field 1 left out when none and field 2 written as null, it is
    // 2. Being optional does not excuse a field here.
    return std::unexpected(invalid_length(static_cast<std::uint64_t>(needed - fields.begin()),
                                          array_description(shape)));
  }
  // Reached once each field has its element, so a bad value among them is reported before the
  // surplus.
  if (items.size() > fields.size()) {
    if (shape.extra == ExtraElements::Trailing) return std::unexpected(trailing_characters());
    return std::unexpected(invalid_length(items.size(), array_description(shape)));
  }
  return {};
}

ReadStatus read_record_value(const RecordShape& shape, const Json& value, void* record) {
  if (value.is_array()) {
    const auto& items = value.get_ref<const Json::array_t&>();
    return read_positional(shape, std::span<const Json>(items.data(), items.size()), record);
  }
  if (!value.is_object())
    return std::unexpected(invalid_type(found_text(value), shape.description));
  const auto& object = value.get_ref<const Json::object_t&>();
  std::vector<MemberRef> members;
  members.reserve(object.size());
  // The references point into `value`, which outlives this call, so no member is copied.
  for (const auto& [name, member] : object) members.push_back(MemberRef{name, &member});
  return read_members(shape, members, record);
}

void write_fields_text(std::string& out, const RecordShape& shape, const void* record,
                       bool comma_first) {
  bool comma = comma_first;
  for (const FieldShape& field : shape.fields) {
    // Decided before the comma is written, so a field left out leaves no stray comma. The caller
    // writes the braces, and passes comma_first as true when it has already written a member.
    if (field.when_none == WhenNone::LeftOut && field.is_none(record)) continue;
    if (comma) out.push_back(',');
    comma = true;
    append_text(out, field.name);
    out.push_back(':');
    field.write_text(out, record);
  }
}

Json fields_tree(const RecordShape& shape, const void* record) {
  std::vector<std::pair<std::string_view, Json>> members;
  members.reserve(shape.fields.size());
  for (const FieldShape& field : shape.fields) {
    if (field.when_none == WhenNone::LeftOut && field.is_none(record)) continue;
    members.emplace_back(field.name, field.tree(record));
  }
  // Members are appended to the object below in the order they stand, so the sorting has to happen
  // here.
  std::ranges::sort(members, {}, &std::pair<std::string_view, Json>::first);
  Json object = Json::object();
  auto& sorted = object.get_ref<Json::object_t&>();
  sorted.reserve(members.size());
  for (auto& [name, value] : members) sorted.emplace_back(std::string(name), std::move(value));
  return object;
}

}  // namespace tavoro::changes
