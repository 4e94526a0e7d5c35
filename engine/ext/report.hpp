// A block's reports (`reports`): totals over the records of one of its own
// types, one row per group of up to two fields (or `state`) and one column per
// month of a date. A declaration only; running it is the books'.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "ext/manifest_kinds.hpp"

namespace tavoro::ext {

// `sum` adds up the measure's field over a cell's records; `count` counts them.
enum class MeasureOp : std::uint8_t { Sum, Count };

struct Measure {
  MeasureOp op = MeasureOp::Sum;
  std::optional<std::string> field;  // the field that `sum` adds up

  bool operator==(const Measure&) const = default;
};

struct Report {
  std::string id;
  std::string label;
  std::string record;                   // a record type of this block
  std::vector<std::string> group_by;    // `groupBy`: field keys or `state`
  std::optional<std::string> by_month;  // `byMonth`: `created_at` or a date field
  Measure measure;

  bool operator==(const Report&) const = default;
};

const WordList& word_list(WordTag<MeasureOp>);
const RecordShape& record_shape(RecordTag<Measure>);
const RecordShape& record_shape(RecordTag<Report>);

}  // namespace tavoro::ext
