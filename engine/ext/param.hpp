// The tunable values of a block (`params`), referred to elsewhere in the
// manifest as `$param.<id>`, and the value-and-label options that choice
// params and choice fields share. Defaults and bounds are kept as the JSON
// values given; what form each type takes is the validator's to check.
#pragma once

#include <cstdint>
#include <nlohmann/json.hpp>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "ext/manifest_kinds.hpp"

namespace tavoro::ext {

enum class ParamType : std::uint8_t {
  Money,
  Quantity,
  Percent,
  Count,
  Duration,
  Choice,
  Boolean,
  TaxClass,
  PriceBasis,
};

struct ChoiceOption {
  std::string value;
  std::string label;

  bool operator==(const ChoiceOption&) const = default;
};

struct Param {
  std::string id;
  ParamType type = ParamType::Money;
  Json default_value;  // null is a value like any other
  std::optional<Json> min;
  std::optional<Json> max;
  std::vector<ChoiceOption> options;
  std::optional<std::string> label;

  bool operator==(const Param&) const = default;
};

const WordList& word_list(WordTag<ParamType>);
const RecordShape& record_shape(RecordTag<ChoiceOption>);
const RecordShape& record_shape(RecordTag<Param>);

// The first param of that id (compared exactly), or null.
const Param* find_param(std::span<const Param> params, std::string_view id);

}  // namespace tavoro::ext
