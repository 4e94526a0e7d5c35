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

#include "ext/forms_and_views.hpp"
#include "ext/manifest_kinds.hpp"
#include "ext/param.hpp"
#include "ext/place.hpp"
#include "ext/record_type.hpp"
#include "ext/report.hpp"
#include "ext/slot.hpp"
#include "ext/workflow.hpp"

namespace tavoro::ext {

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
  std::vector<Form> forms;
  std::vector<View> views;
  std::vector<ExportDef> exports;
  std::vector<Slot> slots;
  std::vector<Param> params;
  std::vector<Workflow> workflows;
  std::vector<Report> reports;

  bool operator==(const Manifest&) const = default;
};

const RecordShape& record_shape(RecordTag<Requires>);
const RecordShape& record_shape(RecordTag<PermissionDef>);
const RecordShape& record_shape(RecordTag<Manifest>);

ReadResult<Manifest> read_manifest_text(std::string_view text);
ReadResult<Manifest> read_manifest_value(const Json& value);
Json manifest_to_value(const Manifest& manifest);
std::string manifest_to_text(const Manifest& manifest);

}  // namespace tavoro::ext
