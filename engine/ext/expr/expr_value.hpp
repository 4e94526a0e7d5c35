// The values an expression computes with at run time. Numbers are exact
// decimals; dates are "YYYY-MM-DD" texts; an object that applies no operator
// is carried as the JSON it was written as.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "core/exact_decimal.hpp"
#include "core/json.hpp"

namespace tavoro::ext {

enum class ExprValueKind : std::uint8_t { Null, Boolean, Number, Text, Date, List, Object };

struct ExprValue {
  ExprValueKind kind = ExprValueKind::Null;
  bool boolean = false;
  core::ExactDecimal number;
  std::string text;  // of a text or a date
  std::vector<ExprValue> items;
  std::shared_ptr<const core::Json> object;

  static ExprValue null() { return {}; }
  static ExprValue of_boolean(bool value);
  static ExprValue of_number(core::ExactDecimal value);
  static ExprValue of_text(std::string value);
  static ExprValue of_date(std::string value);
  static ExprValue of_list(std::vector<ExprValue> items);
  static ExprValue of_object(core::Json value);

  bool is_null() const { return kind == ExprValueKind::Null; }
};

// Numbers by value (1.50 equals 1.5); a date equals the text that writes it;
// lists member by member; values of other kinds are never equal.
bool values_equal(const ExprValue& a, const ExprValue& b);
// The kind's name in the sentences of evaluation failures ("a number").
std::string_view value_kind_phrase(ExprValueKind kind);

}  // namespace tavoro::ext
