// The recurring invoice and dimension operations the assistant proposes.
// Each record's own fields, and the kinds of the fields held as HeldValue,
// come with the group's records; until then they are kept as given.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "changes/field_kinds.hpp"
#include "changes/payload_pieces.hpp"
#include "changes/record_shape.hpp"

namespace tavoro::changes {

struct DimensionCreate {
  static constexpr std::string_view kOp = "dimension.create";
  std::string kind;
  std::string code;
  std::string name;

  bool operator==(const DimensionCreate&) const = default;
};

struct RecurringCreate {
  static constexpr std::string_view kOp = "recurring.create";
  std::string from_invoice_id;
  HeldValue frequency;
  std::string start_date;
  std::optional<std::string> end_date;
  std::optional<HeldValue> count;
  std::optional<HeldValue> auto_issue;

  bool operator==(const RecurringCreate&) const = default;
};

const RecordShape& record_shape(RecordTag<DimensionCreate>);
const RecordShape& record_shape(RecordTag<RecurringCreate>);

}  // namespace tavoro::changes
