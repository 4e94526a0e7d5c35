// The kinds of records a block adds (`records`): what one and several are
// called, their numbering, the permissions that guard them, their fields,
// states and approval settings, how they carry the branch, department and
// project dimensions, how long they are kept, and what names one on screen.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "ext/manifest_kinds.hpp"
#include "ext/record_approval.hpp"
#include "ext/record_field.hpp"
#include "ext/record_states.hpp"

namespace tavoro::ext {

// How a record carries one dimension: on the record as a whole, with its
// lines, or not at all.
enum class DimMode : std::uint8_t { Header, Line, None };

struct Label {
  std::string one;
  std::string many;

  bool operator==(const Label&) const = default;
};

struct Numbering {
  std::string prefix;

  bool operator==(const Numbering&) const = default;
};

struct RecordPerms {
  std::string view;
  std::string edit;

  bool operator==(const RecordPerms&) const = default;
};

struct Dims {
  DimMode branch = DimMode::None;
  DimMode department = DimMode::None;
  DimMode project = DimMode::None;

  bool operator==(const Dims&) const = default;
};

struct RecordType {
  std::string type;  // `<block id>.<snake_name>`
  Label label;
  std::optional<Numbering> numbering;
  RecordPerms permissions;
  std::vector<Field> fields;
  std::optional<States> states;
  std::optional<Approval> approval;
  std::optional<Dims> dims;
  std::optional<std::string> retention;  // an ISO 8601 duration
  std::string display;                   // a field's key, or `number`

  bool operator==(const RecordType&) const = default;
};

const WordList& word_list(WordTag<DimMode>);
const RecordShape& record_shape(RecordTag<Label>);
const RecordShape& record_shape(RecordTag<Numbering>);
const RecordShape& record_shape(RecordTag<RecordPerms>);
const RecordShape& record_shape(RecordTag<Dims>);
const RecordShape& record_shape(RecordTag<RecordType>);

// The first record type of that name (compared exactly), or null.
const RecordType* find_record_type(std::span<const RecordType> records, std::string_view type);

}  // namespace tavoro::ext
