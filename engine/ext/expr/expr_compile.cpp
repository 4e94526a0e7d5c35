/*
 * Turns the JSON of an expression into a tree of ExprNode with its literals already read. A fresh
 * compiler walks the value recursively: node picks the form from the JSON type, and list members
 * and operator operands come back through it one level deeper. Node count and depth are checked on
 * entry to each node, and a refusal at any level ends the whole compile.
 */
#include <nlohmann/json.hpp>
#include <string>

#include "core/result.hpp"
#include "ext/expr/expr_decimal.hpp"
#include "ext/expr/expr_eval.hpp"

namespace tavoro::ext {
namespace {

// The limits are spelled out in these sentences, so they must change together with kMaxExprDepth
// and kMaxExprNodes.
constexpr std::string_view kTooDeep = "This expression is nested more than 8 levels deep.";
constexpr std::string_view kTooManyNodes = "This expression has more than 200 parts.";
constexpr std::string_view kNumberTooLarge =
    "A number in this expression has more digits than can be worked with exactly.";

class ExprCompiler {
 public:
  core::Result<ExprNode> node(const core::Json& value, std::size_t depth) {
    // Both limits are checked before any child is visited, which bounds the recursion. A null or a
    // plain literal counts as a node too.
    if (++nodes_ > kMaxExprNodes) return std::unexpected(core::invalid_input(kTooManyNodes));
    if (depth > kMaxExprDepth) return std::unexpected(core::invalid_input(kTooDeep));
    ExprNode compiled;
    switch (value.type()) {
      case core::Json::value_t::boolean:
        compiled.literal = ExprValue::of_boolean(value.get<bool>());
        return compiled;
      case core::Json::value_t::number_integer:
      case core::Json::value_t::number_unsigned:
      case core::Json::value_t::number_float:
        return number_literal(decimal_from_json(value));
      case core::Json::value_t::string:
        return text_node(value.get_ref<const std::string&>());
      case core::Json::value_t::array:
        compiled.form = ExprNode::Form::List;
        TAVORO_TRY(operands_of(value, depth + 1, compiled));
        return compiled;
      case core::Json::value_t::object:
        return object_node(value, depth);
      default:
        return compiled;  // null
    }
  }

 private:
  static core::Result<ExprNode> number_literal(const std::optional<ExactDecimal>& number) {
    if (!number) return std::unexpected(core::invalid_input(kNumberTooLarge));
    ExprNode compiled;
    compiled.literal = ExprValue::of_number(*number);
    return compiled;
  }

  // The first test that matches decides, so "12" becomes a number. A date is taken by its form
  // alone: "2024-02-30" becomes a date here and fails only where an operator needs a real calendar
  // day.
  static core::Result<ExprNode> text_node(const std::string& text) {
    ExprNode compiled;
    if (is_reference_text(text)) {
      compiled.form = ExprNode::Form::Reference;
      // The parts are views, so they are copied into strings that the node owns and that can
      // outlive the JSON.
      const std::vector<std::string_view> parts = reference_parts(text);
      compiled.reference =
          ExprReference{text, std::vector<std::string>(parts.begin(), parts.end())};
    } else if (is_numeric_text(text)) {
      return number_literal(decimal_from_text(text));
    } else if (is_date_text(text)) {
      compiled.literal = ExprValue::of_date(text);
    } else {
      compiled.literal = ExprValue::of_text(text);
    }
    return compiled;
  }

  core::Result<ExprNode> object_node(const core::Json& value, std::size_t depth) {
    ExprNode compiled;
    const std::optional<ExprOperator> op = applied_operator(value);
    if (!op) {
      // An object that applies no operator, such as {"foo": 1}, is kept whole as one literal; its
      // members are not compiled and do not count as nodes.
      compiled.literal = ExprValue::of_object(value);
      return compiled;
    }
    compiled.form = ExprNode::Form::Apply;
    compiled.op = *op;
    const core::Json& operand = value.begin().value();
    // The operand of today is ignored, so null and [] compile alike.
    if (*op == ExprOperator::Today) return compiled;
    if (*op == ExprOperator::Lookup) {
      LookupOperand lookup = read_lookup_operand(operand);
      compiled.lookup_op = std::move(lookup.op);
      compiled.lookup_field = std::move(lookup.field);
      return compiled;
    }
    // An operand array is spread out and is no node itself: {"add": [1, 2]} counts three nodes,
    // with both numbers at depth 1.
    if (operand.is_array()) {
      TAVORO_TRY(operands_of(operand, depth + 1, compiled));
    } else {
      ExprNode single = TAVORO_TRY(node(operand, depth + 1));
      compiled.operands.push_back(std::move(single));
    }
    return compiled;
  }

  core::Status operands_of(const core::Json& array, std::size_t depth, ExprNode& into) {
    into.operands.reserve(array.size());
    for (const core::Json& member : array) {
      ExprNode operand = TAVORO_TRY(node(member, depth));
      into.operands.push_back(std::move(operand));
    }
    return {};
  }

  std::size_t nodes_ = 0;
};

}  // namespace

core::Result<CompiledExpression> CompiledExpression::compile(const core::Json& expression) {
  ExprCompiler compiler;
  ExprNode root = TAVORO_TRY(compiler.node(expression, 0));
  return CompiledExpression(std::move(root));
}

}  // namespace tavoro::ext
