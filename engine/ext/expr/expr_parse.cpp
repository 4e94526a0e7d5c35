/*
 * Walks a JSON expression recursively and works out a type for it, adding findings to the context
 * instead of stopping at a problem. type_expression starts the walk at depth 0 with a fresh node
 * count. parse_expr types literals itself, hands reference texts to resolve_reference and operator
 * objects to typecheck_expr, and folds what list members read into the list. The pointer grows
 * along with the walk, so a finding lands on the node it concerns. check_rounded is a separate
 * test on a finished type.
 */
#include <nlohmann/json.hpp>
#include <string>

#include "ext/expr/expr_check.hpp"
#include "ext/manifest_hash.hpp"

namespace tavoro::ext {
namespace {

constexpr std::string_view kUnroundedDetail = "mul/div";

TypedExpr kind_typed(ExprTypeKind kind) {
  return TypedExpr{ExprType::of(kind), {}, false, {}};
}

// A number as its JSON text in the canonical form (100 for 1e2).
std::string number_text(const core::Json& number) {
  const auto text = canonical_json(number);
  return text ? *text : number.dump();
}

// Compares in the number's own storage type, so a large unsigned value is not forced through a
// signed one. The value must already be known to be a number.
bool is_zero_number(const core::Json& number) {
  if (number.is_number_float()) return number.get<double>() == 0;
  if (number.is_number_unsigned()) return number.get<std::uint64_t>() == 0;
  return number.get<std::int64_t>() == 0;
}

}  // namespace

// Leaves into.type alone and gathers just the side information. Field keys are appended without
// removing repeats, and a taint already present is kept over the other one.
void merge_typed(TypedExpr& into, const TypedExpr& other) {
  into.fields_read.insert(into.fields_read.end(), other.fields_read.begin(),
                          other.fields_read.end());
  into.engine_figure = into.engine_figure || other.engine_figure;
  if (!into.taint) into.taint = other.taint;
}

TypedExpr parse_expr(ExprContext& context, const core::Json& value, const std::string& pointer,
                     std::size_t depth, std::size_t& nodes) {
  // Counted before the depth test, so a refused node still counts although its children are not
  // visited.
  ++nodes;
  if (depth > kMaxExprDepth) {
    context.findings.push_back(
        new_finding(FindingCode::BlockTooLarge, pointer,
                    "expression deeper than " + std::to_string(kMaxExprDepth)));
    // type_accepts takes Any on either side, so the refused node causes no type mismatch further
    // up.
    return kind_typed(ExprTypeKind::Any);
  }
  switch (value.type()) {
    case core::Json::value_t::null:
      return kind_typed(ExprTypeKind::Null);
    case core::Json::value_t::boolean:
      return kind_typed(ExprTypeKind::Boolean);
    case core::Json::value_t::number_integer:
    case core::Json::value_t::number_unsigned:
    case core::Json::value_t::number_float:
      // Every amount other than zero must come from a param.
      if (!is_zero_number(value)) {
        context.findings.push_back(
            new_finding(FindingCode::LiteralRate, pointer, number_text(value)));
      }
      return kind_typed(ExprTypeKind::NumLit);
    case core::Json::value_t::string: {
      const std::string& text = value.get_ref<const std::string&>();
      if (is_reference_text(text)) return resolve_reference(context, text, pointer);
      if (is_numeric_text(text)) {
        // As texts, just these two spellings of zero pass without a finding.
        if (text != "0" && text != "0.00") {
          context.findings.push_back(new_finding(FindingCode::LiteralRate, pointer, text));
        }
        return kind_typed(ExprTypeKind::NumLit);
      }
      return kind_typed(is_date_text(text) ? ExprTypeKind::Date : ExprTypeKind::Text);
    }
    case core::Json::value_t::array: {
      TypedExpr list = kind_typed(ExprTypeKind::List);
      for (std::size_t i = 0; i < value.size(); ++i) {
        const TypedExpr member =
            parse_expr(context, value[i], pointer + "/" + std::to_string(i), depth + 1, nodes);
        merge_typed(list, member);
      }
      return list;
    }
    case core::Json::value_t::object:
      // A match means the object has exactly one key, so begin() is its operand. An "add" at "/x"
      // is checked under "/x/add".
      if (const std::optional<ExprOperator> op = applied_operator(value)) {
        return typecheck_expr(context, *op, value.begin().value(),
                              pointer + "/" + std::string(operator_name(*op)), depth, nodes);
      }
      // The members of such an object are neither walked nor counted.
      return kind_typed(ExprTypeKind::Object);
    default:
      return kind_typed(ExprTypeKind::Any);
  }
}

TypedExpr type_expression(ExprContext& context, const core::Json& value, std::string_view pointer) {
  std::size_t nodes = 0;
  const std::string top(pointer);
  TypedExpr typed = parse_expr(context, value, top, 0, nodes);
  // Tested once after the whole walk, giving one finding at the top: 200 nodes pass, 201 are
  // reported.
  if (nodes > kMaxExprNodes) {
    context.findings.push_back(new_finding(FindingCode::BlockTooLarge, top,
                                           "expression has " + std::to_string(nodes) +
                                               " nodes, the limit is " +
                                               std::to_string(kMaxExprNodes)));
  }
  return typed;
}

void check_rounded(std::vector<Finding>& findings, const TypedExpr& typed,
                   std::string_view pointer) {
  if (typed.type.is(ExprTypeKind::MoneyRaw)) {
    findings.push_back(
        new_finding(FindingCode::RoundMissing, std::string(pointer), kUnroundedDetail));
  }
}

}  // namespace tavoro::ext
