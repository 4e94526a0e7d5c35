// The recurring invoice and dimension operations the assistant proposes.
// Their readers check form only: whether the invoice exists, the dates are in
// order and the dimension kind is one the books know is settled when the
// change is planned.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "changes/record_shape.hpp"

namespace tavoro::changes {

enum class RecurringFrequency : std::uint8_t { Weekly, Monthly, Quarterly, Yearly };
inline constexpr std::array<std::string_view, 4> kRecurringFrequencyWords{"weekly", "monthly",
                                                                          "quarterly", "yearly"};

struct DimensionCreate {
  static constexpr std::string_view kOp = "dimension.create";
  std::string kind;  // any text: the planner checks the kind
  std::string code;
  std::string name;

  bool operator==(const DimensionCreate&) const = default;
};

// Repeats the content of an existing invoice.
struct RecurringCreate {
  static constexpr std::string_view kOp = "recurring.create";
  std::string from_invoice_id;
  RecurringFrequency frequency = RecurringFrequency::Monthly;
  std::string start_date;
  std::optional<std::string> end_date;
  std::optional<std::uint32_t> count;  // at most this many invoices
  std::optional<bool> auto_issue;

  bool operator==(const RecurringCreate&) const = default;
};

const RecordShape& record_shape(RecordTag<DimensionCreate>);
const RecordShape& record_shape(RecordTag<RecurringCreate>);

}  // namespace tavoro::changes
