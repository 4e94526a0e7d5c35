// Tests only: one reconciled bill field as a short text, "<value or null>
// <source>[!] reason|reason" (! when flagged), read from the record or from
// its reply value.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "changes/record_shape.hpp"
#include "db/ai/bill_capture_records.hpp"

namespace tavoro::db::test_support {

inline std::string bill_field_text(const AiBillField& field) {
  std::string text = field.value.value_or("null") + " " +
                     std::string(kBillFieldSourceWords[static_cast<std::size_t>(field.source)]);
  if (field.flagged) text += "!";
  for (std::size_t i = 0; i < field.reasons.size(); ++i) {
    text += (i == 0 ? " " : "|") + field.reasons[i];
  }
  return text;
}

inline std::string bill_field_text(const core::Json& value) {
  const auto field = changes::read_record<AiBillField>(value);
  EXPECT_TRUE(field) << value.dump();
  return field ? bill_field_text(*field) : "unreadable " + value.dump();
}

}  // namespace tavoro::db::test_support
