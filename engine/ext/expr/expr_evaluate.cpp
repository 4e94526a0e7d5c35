/*
 * Computes the value of a compiled expression by walking its tree from the root. A literal answers
 * for itself and the environment answers references, today's date and lookups. For other operators
 * the operands are evaluated left to right, then handed to one dispatcher that picks the rule.
 * Operands are complete before a rule runs, so `All` and `Any` do not skip later operands, and a
 * failure in one fails the whole expression even where another would settle the answer. Failures
 * travel up as results, and nothing is kept between evaluations.
 */
#include <algorithm>
#include <nlohmann/json.hpp>
#include <span>
#include <string>

#include "core/dates.hpp"
#include "core/result.hpp"
#include "ext/expr/expr_decimal.hpp"
#include "ext/expr/expr_eval.hpp"

namespace tavoro::ext {
namespace {

using Values = std::vector<ExprValue>;

// The text in `what` follows the operator's name and gets the full stop here, so callers pass a
// verb phrase without one, such as "needs a list".
core::EngineError eval_failure(ExprOperator op, std::string_view what) {
  std::string message = "The expression's `";
  message += operator_name(op);
  message += "` ";
  message += what;
  message += '.';
  return core::invalid_input(message);
}

// The rules below index their operands without looking at the size, so this has to succeed before
// the first `operands[0]` or `operands[1]`.
core::Status check_count(ExprOperator op, const Values& operands, std::size_t wanted) {
  if (operands.size() == wanted) return {};
  return std::unexpected(eval_failure(
      op, "takes " + std::to_string(wanted) + " operands, got " + std::to_string(operands.size())));
}

// Null is refused like any other kind, so arithmetic on a missing value is an error and not a
// zero.
core::Result<ExactDecimal> number_operand(ExprOperator op, const ExprValue& value) {
  if (value.kind == ExprValueKind::Number) return value.number;
  return std::unexpected(
      eval_failure(op, "needs a number, got " + std::string(value_kind_phrase(value.kind))));
}

// Text that parses as an ISO date is taken as a date too, because dates can arrive as plain text.
// The returned view points into `value`, so it may be used only while that operand is alive.
core::Result<std::string_view> date_operand(ExprOperator op, const ExprValue& value) {
  const bool textual = value.kind == ExprValueKind::Date || value.kind == ExprValueKind::Text;
  if (textual && core::parse_iso_date(value.text)) return std::string_view(value.text);
  return std::unexpected(eval_failure(op, "needs a calendar date"));
}

// Null counts as false. Other kinds would too, but `check_truth_values` turns them away before
// this is used.
bool truth_of(const ExprValue& value) {
  return value.kind == ExprValueKind::Boolean && value.boolean;
}

core::Status check_truth_values(ExprOperator op, const Values& operands) {
  for (const ExprValue& value : operands) {
    if (value.kind != ExprValueKind::Boolean && !value.is_null()) {
      return std::unexpected(eval_failure(
          op, "takes yes or no values, got " + std::string(value_kind_phrase(value.kind))));
    }
  }
  return {};
}

// A null on either side makes all four comparisons false, so both `Gt` and `Lte` are false for
// null against 5. One real date is enough to treat the pair as dates, and the other side may then
// be date text. Two plain texts are refused, even if both look like dates.
core::Result<ExprValue> ordering(ExprOperator op, const Values& operands) {
  TAVORO_TRY(check_count(op, operands, 2));
  const ExprValue& a = operands[0];
  const ExprValue& b = operands[1];
  if (a.is_null() || b.is_null()) return ExprValue::of_boolean(false);
  std::strong_ordering order = std::strong_ordering::equal;
  if (a.kind == ExprValueKind::Number && b.kind == ExprValueKind::Number) {
    order = compare_decimals(a.number, b.number);
  } else if (a.kind == ExprValueKind::Date || b.kind == ExprValueKind::Date) {
    const std::string_view x = TAVORO_TRY(date_operand(op, a));
    const std::string_view y = TAVORO_TRY(date_operand(op, b));
    // ISO dates run from year to day with padded parts, so text order is calendar order:
    // "2024-02-01" sorts before "2024-10-01".
    order = x <=> y;
  } else {
    return std::unexpected(eval_failure(op, "orders only numbers or dates"));
  }
  switch (op) {
    case ExprOperator::Gt:
      return ExprValue::of_boolean(order > 0);
    case ExprOperator::Gte:
      return ExprValue::of_boolean(order >= 0);
    case ExprOperator::Lt:
      return ExprValue::of_boolean(order < 0);
    // This is `Lte`, the one remaining operator that `applied` sends here.
    default:
      return ExprValue::of_boolean(order <= 0);
  }
}

core::Result<ExprValue> membership(const Values& operands) {
  TAVORO_TRY(check_count(ExprOperator::In, operands, 2));
  const ExprValue& needle = operands[0];
  const ExprValue& haystack = operands[1];
  // A missing haystack contains nothing, so the answer is false and not an error.
  if (haystack.is_null()) return ExprValue::of_boolean(false);
  if (haystack.kind == ExprValueKind::List) {
    for (const ExprValue& item : haystack.items) {
      if (values_equal(needle, item)) return ExprValue::of_boolean(true);
    }
    return ExprValue::of_boolean(false);
  }
  // Against a text the test is for a substring: "bc" is in "abcd". A needle that is neither text
  // nor date gives false, while a haystack that is neither list nor text is an error.
  if (haystack.kind == ExprValueKind::Text) {
    if (needle.kind != ExprValueKind::Text && needle.kind != ExprValueKind::Date) {
      return ExprValue::of_boolean(false);
    }
    return ExprValue::of_boolean(haystack.text.find(needle.text) != std::string::npos);
  }
  return std::unexpected(eval_failure(ExprOperator::In, "needs a list"));
}

core::Result<ExprValue> arithmetic(ExprOperator op, const Values& operands) {
  TAVORO_TRY(check_count(op, operands, 2));
  const ExactDecimal a = TAVORO_TRY(number_operand(op, operands[0]));
  const ExactDecimal b = TAVORO_TRY(number_operand(op, operands[1]));
  // The decimal helpers leave this empty when they cannot give a result, which is reported once
  // below for all four operators.
  std::optional<ExactDecimal> result;
  switch (op) {
    case ExprOperator::Add:
      result = add_decimals(a, b);
      break;
    case ExprOperator::Sub:
      result = subtract_decimals(a, b);
      break;
    case ExprOperator::Mul:
      result = multiply_decimals(a, b);
      break;
    default:
      // Zero has a zero mantissa at every scale, so this also catches 0.00. It must come before
      // the division, or the failure would not be told apart from a number that is too large.
      if (b.mantissa == 0) return std::unexpected(eval_failure(op, "divides by zero"));
      result = divide_decimals(a, b);
      break;
  }
  if (!result) return std::unexpected(eval_failure(op, "gives a number too large to hold"));
  return ExprValue::of_number(*result);
}

// The count is checked first because the operand is read by index. An empty result from the
// rounding becomes an error, just as in `arithmetic`.
core::Result<ExprValue> rounded(const Values& operands) {
  TAVORO_TRY(check_count(ExprOperator::Round, operands, 1));
  const ExactDecimal value = TAVORO_TRY(number_operand(ExprOperator::Round, operands[0]));
  const std::optional<ExactDecimal> result = core::round_to_two_places(value.mantissa, value.scale);
  if (!result) {
    return std::unexpected(eval_failure(ExprOperator::Round, "gives a number too large to hold"));
  }
  return ExprValue::of_number(*result);
}

// Takes any number of operands and joins them with no separator. Null adds nothing, so "A", null
// and true give "Atrue", and no operands give an empty text. A list or object stops the whole join
// with an error.
core::Result<ExprValue> concatenated(const Values& operands) {
  std::string text;
  for (const ExprValue& value : operands) {
    switch (value.kind) {
      case ExprValueKind::Null:
        break;
      case ExprValueKind::Boolean:
        text += value.boolean ? "true" : "false";
        break;
      case ExprValueKind::Number:
        text += decimal_text(value.number);
        break;
      case ExprValueKind::Text:
      case ExprValueKind::Date:
        text += value.text;
        break;
      case ExprValueKind::List:
      case ExprValueKind::Object:
        return std::unexpected(eval_failure(
            ExprOperator::Concat, "cannot print " + std::string(value_kind_phrase(value.kind))));
    }
  }
  return ExprValue::of_text(std::move(text));
}

core::Result<ExprValue> days_apart(const Values& operands) {
  TAVORO_TRY(check_count(ExprOperator::DaysBetween, operands, 2));
  const std::string_view from = TAVORO_TRY(date_operand(ExprOperator::DaysBetween, operands[0]));
  const std::string_view to = TAVORO_TRY(date_operand(ExprOperator::DaysBetween, operands[1]));
  const std::int64_t days = TAVORO_TRY(core::days_between(from, to));
  // Scale 0 means the day count is a whole number, with no decimal places.
  return ExprValue::of_number(ExactDecimal{days, 0});
}

// Only null and empty text count as missing. False, zero and an empty list are values that exist.
bool has_value(const ExprValue& value) {
  return !value.is_null() && !(value.kind == ExprValueKind::Text && value.text.empty());
}

// Expects operands that are already evaluated. Rules with a fixed operand count check it
// themselves; the truth operators, `Exists` and `Concat` accept any number, including none.
core::Result<ExprValue> applied(ExprOperator op, const Values& operands) {
  switch (op) {
    case ExprOperator::Eq:
    case ExprOperator::Ne: {
      TAVORO_TRY(check_count(op, operands, 2));
      // `Ne` is the exact opposite of `Eq`, so one of them holds for every pair, nulls included.
      // The ordering operators give no such guarantee.
      const bool equal = values_equal(operands[0], operands[1]);
      return ExprValue::of_boolean(op == ExprOperator::Eq ? equal : !equal);
    }
    case ExprOperator::Gt:
    case ExprOperator::Gte:
    case ExprOperator::Lt:
    case ExprOperator::Lte:
      return ordering(op, operands);
    case ExprOperator::In:
      return membership(operands);
    case ExprOperator::All:
      TAVORO_TRY(check_truth_values(op, operands));
      // With no operands `All` is true and `Any` is false. A null operand makes `All` false.
      return ExprValue::of_boolean(std::ranges::all_of(operands, truth_of));
    case ExprOperator::Any:
      TAVORO_TRY(check_truth_values(op, operands));
      return ExprValue::of_boolean(std::ranges::any_of(operands, truth_of));
    case ExprOperator::Not:
      TAVORO_TRY(check_truth_values(op, operands));
      // `Not` is true when none of its operands is true, so it accepts several: false and null
      // give true, false and true give false.
      return ExprValue::of_boolean(std::ranges::none_of(operands, truth_of));
    case ExprOperator::Exists:
      return ExprValue::of_boolean(std::ranges::all_of(operands, has_value));
    case ExprOperator::Add:
    case ExprOperator::Sub:
    case ExprOperator::Mul:
    case ExprOperator::Div:
      return arithmetic(op, operands);
    case ExprOperator::Round:
      return rounded(operands);
    case ExprOperator::Concat:
      return concatenated(operands);
    case ExprOperator::DaysBetween:
      return days_apart(operands);
    case ExprOperator::Today:
    case ExprOperator::Lookup:
      break;  // answered by the environment before operands are evaluated
  }
  return ExprValue::null();
}

// Declared ahead because nodes and their operand lists evaluate each other recursively.
core::Result<ExprValue> evaluate_node(const ExprNode& node, const ExprEnvironment& environment);

// Keeps the order of the nodes, which the two-operand rules rely on to tell left from right. The
// first failing operand ends the loop and no partial list is returned.
core::Result<Values> evaluate_operands(std::span<const ExprNode> nodes,
                                       const ExprEnvironment& environment) {
  Values values;
  values.reserve(nodes.size());
  for (const ExprNode& operand : nodes) {
    ExprValue value = TAVORO_TRY(evaluate_node(operand, environment));
    values.push_back(std::move(value));
  }
  return values;
}

core::Result<ExprValue> evaluate_node(const ExprNode& node, const ExprEnvironment& environment) {
  switch (node.form) {
    case ExprNode::Form::Literal:
      return node.literal;
    case ExprNode::Form::Reference:
      return environment.reference(node.reference);
    case ExprNode::Form::List: {
      Values items = TAVORO_TRY(evaluate_operands(node.operands, environment));
      return ExprValue::of_list(std::move(items));
    }
    case ExprNode::Form::Apply:
      break;
  }
  // These two are answered before operand evaluation because they take what they need from the
  // environment and the node's own lookup fields. `applied` has no environment and would give null
  // for them.
  if (node.op == ExprOperator::Today) return ExprValue::of_date(environment.today());
  if (node.op == ExprOperator::Lookup) {
    return environment.lookup(node.lookup_op, node.lookup_field);
  }
  const Values operands = TAVORO_TRY(evaluate_operands(node.operands, environment));
  return applied(node.op, operands);
}

}  // namespace

core::Result<ExprValue> CompiledExpression::evaluate(const ExprEnvironment& environment) const {
  return evaluate_node(root_, environment);
}

// A value that is not a number, null included, is an invalid amount and never becomes zero. The
// conversion itself can still fail for a number.
core::Result<core::Amount> minor_units_of_value(const ExprValue& value) {
  if (value.kind != ExprValueKind::Number) {
    return std::unexpected(core::invalid_amount(core::kUnsafeAmount));
  }
  return core::minor_units_of(value.number);
}

}  // namespace tavoro::ext
