// The block manifest, format 1: the one JSON document by which an extension
// package (a block) declares itself. Read from text (a stored manifest) or
// from a parsed value (one the validator has checked against the committed
// schema), and written as a value tree (what is compared and hashed) or as
// compact text in declaration order (what is stored). Reading what either
// writer gave yields an equal manifest, whose value tree is the same again.
#pragma once

#include <cstdint>
#include <map>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "ext/manifest_kinds.hpp"
#include "ext/param.hpp"
#include "ext/record_type.hpp"

namespace tavoro::ext {

// The areas of the application's navigation.
enum class Place : std::uint8_t { Home, Sales, Purchases, Money, Stock, People, Reports, Settings };

struct Requires {
  std::vector<std::string> blocks;  // built-in block ids or `x.*` extension ids

  bool operator==(const Requires&) const = default;
};

struct PermissionDef {
  std::string id;  // `<block id>.<name>`
  std::string label;

  bool operator==(const PermissionDef&) const = default;
};

struct Manifest {
  std::optional<std::string> schema;  // `$schema`
  std::uint32_t manifest = 0;
  std::string id;
  std::string version;
  std::uint32_t catalogue = 0;
  std::string name;
  std::string summary;
  Place place = Place::Home;
  Requires requires_blocks;  // `requires`
  std::vector<PermissionDef> permissions;
  std::map<std::string, std::vector<std::string>> role_defaults;
  std::vector<std::string> scopes;  // `bills.create@1`
  std::vector<RecordType> records;
  // Kept as the JSON values given until their records are read by shape.
  std::vector<Json> forms;
  std::vector<Json> views;
  std::vector<Json> exports;
  std::vector<Json> slots;
  std::vector<Param> params;
  std::vector<Json> workflows;
  std::vector<Json> reports;

  bool operator==(const Manifest&) const = default;
};

const WordList& word_list(WordTag<Place>);
const RecordShape& record_shape(RecordTag<Requires>);
const RecordShape& record_shape(RecordTag<PermissionDef>);
const RecordShape& record_shape(RecordTag<Manifest>);

ReadResult<Manifest> read_manifest_text(std::string_view text);
ReadResult<Manifest> read_manifest_value(const Json& value);
Json manifest_to_value(const Manifest& manifest);
std::string manifest_to_text(const Manifest& manifest);

}  // namespace tavoro::ext
