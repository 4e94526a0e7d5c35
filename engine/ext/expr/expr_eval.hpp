// Evaluating expressions at run time. An expression is compiled once from its
// JSON (the syntax checked, literals read, references split) and then
// evaluated as often as needed against an environment that gives the values
// of references and lookups and the book's today.
//
// What the operators do with values:
// - eq, ne: equality of values_equal; null equals only null.
// - gt, gte, lt, lte: numbers by value, dates in calendar order; a side
//   without a value makes the comparison false.
// - in: whether a list holds the value, or a text contains the text; false
//   when the list or text has no value.
// - all, any: every or some operand true; not: no operand true (with one
//   operand, its negation). A missing yes or no counts as no.
// - exists: every operand has a value (an empty text has none).
// - add, sub, mul, div: exact decimals (quotients cut at kQuotientPlaces
//   places); round: to two places, halves away from zero.
// - concat: the texts of its operands joined; a number in its decimal digits,
//   a missing value as nothing.
// - daysBetween: whole days from the first date to the second.
// - today: the environment's today; lookup: the environment's answer.
// Anything else (an operand that has no value in arithmetic, a text where a
// number belongs, a division by zero, a result too large) fails with
// INVALID_INPUT and a sentence that says what.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "core/error.hpp"
#include "core/json.hpp"
#include "ext/expr/expr_syntax.hpp"
#include "ext/expr/expr_value.hpp"

namespace tavoro::ext {

// "$record.customer.name": the text as written and its parts after the "$"
// ("record", "customer", "name").
struct ExprReference {
  std::string text;
  std::vector<std::string> parts;
};

class ExprEnvironment {
 public:
  virtual ~ExprEnvironment() = default;
  // A reference that names nothing is the environment's to refuse or to
  // answer with no value.
  virtual core::Result<ExprValue> reference(const ExprReference& reference) const = 0;
  virtual core::Result<ExprValue> lookup(std::string_view op, std::string_view field) const = 0;
  // "YYYY-MM-DD"
  virtual std::string today() const = 0;
};

struct ExprNode {
  enum class Form : std::uint8_t { Literal, Reference, List, Apply };
  Form form = Form::Literal;
  ExprOperator op = ExprOperator::Eq;
  ExprValue literal;
  ExprReference reference;
  std::vector<ExprNode> operands;  // of a list, or of an operator
  std::string lookup_op;
  std::string lookup_field;
};

class CompiledExpression {
 public:
  // Refuses what the checks of a package would have refused as too large: a
  // node deeper than kMaxExprDepth or more than kMaxExprNodes nodes, and a
  // numeric literal that exact decimals cannot hold.
  static core::Result<CompiledExpression> compile(const core::Json& expression);

  core::Result<ExprValue> evaluate(const ExprEnvironment& environment) const;

 private:
  explicit CompiledExpression(ExprNode root) : root_(std::move(root)) {}
  ExprNode root_;
};

// A computed value in whole minor units of money: a number rounded to two
// places and held to the money range.
core::Result<core::Amount> minor_units_of_value(const ExprValue& value);

}  // namespace tavoro::ext
