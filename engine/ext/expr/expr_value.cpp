/*
 * Builds the values used at run time and compares them. Each factory sets the kind and the one
 * member that belongs to it and leaves the others at their defaults, so a reader must look at the
 * kind before using a member.
 */
#include "ext/expr/expr_value.hpp"

#include <algorithm>
#include <nlohmann/json.hpp>

#include "ext/expr/expr_decimal.hpp"

namespace tavoro::ext {
namespace {

bool is_textual(ExprValueKind kind) {
  return kind == ExprValueKind::Text || kind == ExprValueKind::Date;
}

}  // namespace

ExprValue ExprValue::of_boolean(bool value) {
  ExprValue v;
  v.kind = ExprValueKind::Boolean;
  v.boolean = value;
  return v;
}

ExprValue ExprValue::of_number(core::ExactDecimal value) {
  ExprValue v;
  v.kind = ExprValueKind::Number;
  v.number = value;
  return v;
}

ExprValue ExprValue::of_text(std::string value) {
  ExprValue v;
  v.kind = ExprValueKind::Text;
  v.text = std::move(value);
  return v;
}

ExprValue ExprValue::of_date(std::string value) {
  ExprValue v;
  v.kind = ExprValueKind::Date;
  // Shares the text member with Text and does not check the form, so the caller must pass a
  // well-formed date.
  v.text = std::move(value);
  return v;
}

ExprValue ExprValue::of_list(std::vector<ExprValue> items) {
  ExprValue v;
  v.kind = ExprValueKind::List;
  v.items = std::move(items);
  return v;
}

ExprValue ExprValue::of_object(core::Json value) {
  ExprValue v;
  v.kind = ExprValueKind::Object;
  // Copies of the value share this one constant JSON. values_equal dereferences the pointer
  // untested, so a value of kind Object must have it set.
  v.object = std::make_shared<const core::Json>(std::move(value));
  return v;
}

bool values_equal(const ExprValue& a, const ExprValue& b) {
  // Must come before the kind test, which would call a date and a text with the same characters
  // different.
  if (is_textual(a.kind) && is_textual(b.kind)) return a.text == b.text;
  if (a.kind != b.kind) return false;
  switch (a.kind) {
    case ExprValueKind::Null:
      return true;
    case ExprValueKind::Boolean:
      return a.boolean == b.boolean;
    case ExprValueKind::Number:
      return compare_decimals(a.number, b.number) == 0;
    case ExprValueKind::List:
      // Recurses into nested lists; lists of different lengths are unequal.
      return std::ranges::equal(a.items, b.items, values_equal);
    case ExprValueKind::Object:
      return *a.object == *b.object;
    // Two textual values have already returned above, so these labels just keep the switch
    // complete without a default.
    case ExprValueKind::Text:
    case ExprValueKind::Date:
      break;
  }
  return false;
}

std::string_view value_kind_phrase(ExprValueKind kind) {
  switch (kind) {
    case ExprValueKind::Null:
      return "no value";
    case ExprValueKind::Boolean:
      return "a yes or no";
    case ExprValueKind::Number:
      return "a number";
    case ExprValueKind::Text:
      return "a text";
    case ExprValueKind::Date:
      return "a date";
    case ExprValueKind::List:
      return "a list";
    case ExprValueKind::Object:
      return "an object";
  }
  return "a value";
}

}  // namespace tavoro::ext
