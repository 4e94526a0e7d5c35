// The fields of a block's record types, and the sub-fields of a `lines`
// field, which are fields again to any depth. Any setting reads on any kind
// of field; which kinds take which settings is the validator's to check.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "ext/manifest_kinds.hpp"
#include "ext/param.hpp"

namespace tavoro::ext {

enum class FieldType : std::uint8_t {
  Text,
  Longtext,
  Number,
  Quantity,
  Money,
  Date,
  Boolean,
  Choice,
  Link,
  Attachment,
  Lines,
};

// How sensitive a field's value is. `pay`, `bank` and `health` read so that
// the validator can refuse them with a finding of its own.
enum class FieldClass : std::uint8_t { General, Cost, Identity, Pay, Bank, Health };

enum class TextPattern : std::uint8_t { PhoneKe, KraPin, Email, PlateKe };

struct Field {
  std::string key;
  FieldType type = FieldType::Text;
  std::optional<std::string> label;
  bool required = false;
  bool unique = false;
  bool index = false;
  bool material = false;
  bool system = false;
  bool deprecated = false;
  std::optional<FieldClass> field_class;  // `class`
  std::optional<std::string> purpose;
  std::optional<std::uint32_t> max;
  std::optional<TextPattern> pattern;
  std::optional<std::uint8_t> scale;
  std::optional<std::string> to;
  std::vector<ChoiceOption> options;
  std::vector<Field> fields;

  bool operator==(const Field&) const = default;
};

const WordList& word_list(WordTag<FieldType>);
const WordList& word_list(WordTag<FieldClass>);
const WordList& word_list(WordTag<TextPattern>);
const RecordShape& record_shape(RecordTag<Field>);

}  // namespace tavoro::ext
