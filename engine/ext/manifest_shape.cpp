/*
 * Walks a record's key table to read the record from JSON or write it out, knowing it only as a
 * void pointer. The function pointers in each KeyShape do the typed work, and a nested record
 * comes back into this code through its kind, so the walk recurses with the data. As a failed read
 * returns, the levels it passes add their places to the error's trail.
 */
#include "ext/manifest_shape.hpp"

#include <algorithm>
#include <bitset>
#include <nlohmann/json.hpp>

#include "core/compact_text.hpp"

namespace tavoro::ext {
namespace manifest_walk {

// Records have few keys; a bit for each tells a key given twice.
constexpr std::size_t kMaxKeys = 64;

const KeyShape* find_key(const RecordShape& shape, std::string_view name, std::size_t& index) {
  for (std::size_t i = 0; i < shape.keys.size(); ++i) {
    if (shape.keys[i].name == name) {
      index = i;
      return &shape.keys[i];
    }
  }
  return nullptr;
}

// Two positions are kept apart: `index` is the key's place in the declaration and picks its bit in
// `seen`, while `place` is the member's place in the JSON and goes into the error. With text keys
// one and many, {"many":"a","one":5} fails at index 0 but place 1.
ReadStatus read_object(const RecordShape& shape, const Json::object_t& members, void* record) {
  // A shape may declare at most 64 keys: test and set throw for an index past the last bit.
  std::bitset<kMaxKeys> seen;
  std::size_t place = 0;
  for (const auto& [name, value] : members) {
    std::size_t index = 0;
    const KeyShape* key = find_key(shape, name, index);
    if (key == nullptr) {
      return placed_at(std::unexpected(core::unknown_field(name, key_names(shape))), place);
    }
    if (seen.test(index)) return placed_at(std::unexpected(core::duplicate_field(name)), place);
    seen.set(index);
    if (auto read = key->read(value, record); !read) return placed_at(std::move(read), place);
    ++place;
  }
  // Runs after the members, so a fault in a given member is reported before a missing key.
  for (std::size_t i = 0; i < shape.keys.size(); ++i) {
    if (!seen.test(i) && shape.keys[i].presence == Presence::Required) {
      return std::unexpected(core::missing_field(shape.keys[i].name));
    }
  }
  return {};
}

ReadStatus read_array(const RecordShape& shape, const Json::array_t& items, void* record) {
  const std::span<const KeyShape> keys = shape.keys;
  // Comes first because subspan below needs an offset within the keys. With two required keys and
  // then a defaulted one, two or three items pass both checks; one or four do not.
  if (items.size() > keys.size()) {
    return std::unexpected(core::invalid_length(items.size(), array_description(shape)));
  }
  // An array that ends early leaves the keys after it absent, which only
  // keys that may be absent can be.
  const bool ends_on_required =
      std::ranges::any_of(keys.subspan(items.size()),
                          [](const KeyShape& key) { return key.presence == Presence::Required; });
  if (ends_on_required) {
    return std::unexpected(core::invalid_length(items.size(), array_description(shape)));
  }
  // Position alone picks the key, so an optional key that is none needs a null to hold its place
  // before later values.
  for (std::size_t i = 0; i < items.size(); ++i) {
    if (auto read = keys[i].read(items[i], record); !read) return placed_at(std::move(read), i);
  }
  return {};
}

}  // namespace manifest_walk

std::string array_description(const RecordShape& shape) {
  const std::size_t count = shape.keys.size();
  return std::string(shape.description) + " with " + std::to_string(count) +
         (count == 1 ? " element" : " elements");
}

std::vector<std::string> key_names(const RecordShape& shape) {
  std::vector<std::string> names;
  names.reserve(shape.keys.size());
  for (const KeyShape& key : shape.keys) names.emplace_back(key.name);
  return names;
}

ReadStatus placed_at(ReadStatus read, std::size_t index) {
  if (read) return read;
  ReadError error = std::move(read).error();
  // Inner levels add their place first, so inserting at the front gives a path from the outside
  // in: a fault at item 2 of member 5 is {2}, then {5, 2}.
  error.trail.insert(error.trail.begin(), index);
  return std::unexpected(std::move(error));
}

ReadStatus read_record(const RecordShape& shape, const Json& value, void* record) {
  if (value.is_object()) {
    return manifest_walk::read_object(shape, value.get_ref<const Json::object_t&>(), record);
  }
  if (value.is_array()) {
    return manifest_walk::read_array(shape, value.get_ref<const Json::array_t&>(), record);
  }
  return std::unexpected(core::invalid_type(core::found_text(value), shape.description));
}

void write_record_text(std::string& out, const RecordShape& shape, const void* record) {
  out.push_back('{');
  bool comma = false;
  for (const KeyShape& key : shape.keys) {
    // Has to be asked before write_text, which dereferences an optional member unchecked. The
    // first keys may be left out, so a flag and not the key's position decides the comma.
    if (key.left_out(record)) continue;
    if (comma) out.push_back(',');
    comma = true;
    core::append_text(out, key.name);
    out.push_back(':');
    key.write_text(out, record);
  }
  out.push_back('}');
}

Json record_tree(const RecordShape& shape, const void* record) {
  std::vector<std::pair<std::string_view, Json>> members;
  members.reserve(shape.keys.size());
  for (const KeyShape& key : shape.keys) {
    if (key.left_out(record)) continue;
    members.emplace_back(key.name, key.tree(record));
  }
  // The appends below keep whatever order they are given, so the tree's member order rests on this
  // sort: keys declared as one, many come out as many, one.
  std::ranges::sort(members, {}, &std::pair<std::string_view, Json>::first);
  Json object = Json::object();
  auto& sorted = object.get_ref<Json::object_t&>();
  sorted.reserve(members.size());
  for (auto& [name, value] : members) sorted.emplace_back(std::string(name), std::move(value));
  return object;
}

}  // namespace tavoro::ext
