// Checking a manifest's expressions: each is parsed, its references resolved
// against the manifest, the built-in catalogue and the steps before it, and
// typed by the rules of its operators. Checking never stops at a problem: each
// one adds a finding, the faulty part is typed Any, and the rest goes on.
#pragma once

#include <cstddef>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/json.hpp"
#include "ext/expr/expr_syntax.hpp"
#include "ext/expr/expr_type.hpp"
#include "ext/finding.hpp"
#include "ext/manifest.hpp"
#include "ext/operation_catalogue.hpp"

namespace tavoro::ext {

struct TypedExpr {
  ExprType type;
  // Keys of the in-scope record's fields read, in the order met, repeats kept;
  // a link hop lists the link field; system fields are left out.
  std::vector<std::string> fields_read;
  bool engine_figure = false;  // some value is a figure the engine computes
  std::optional<Taint> taint;  // the first outside source met
};

// What `$steps.<id>` names: the op a call step calls, the record type a
// create step makes, or neither for any other step.
struct StepOutput {
  const Op* call = nullptr;
  std::optional<std::string> creates;
};

struct ExprContext {
  const Manifest& manifest;
  const Capabilities& catalogue;  // at the manifest's pin
  std::vector<Finding>& findings;
  const RecordType* record = nullptr;  // what `$record` is, when anything
  std::map<std::string, StepOutput, std::less<>> steps;
  std::size_t lookups = 0;  // across the workflow checked
};

// One whole expression at `pointer`, with its own count of nodes.
TypedExpr type_expression(ExprContext& context, const core::Json& value, std::string_view pointer);
// A value used as it stands (a condition, an argument, a field's value) must
// not be unrounded money.
void check_rounded(std::vector<Finding>& findings, const TypedExpr& typed,
                   std::string_view pointer);

TypedExpr parse_expr(ExprContext& context, const core::Json& value, const std::string& pointer,
                     std::size_t depth, std::size_t& nodes);
// `pointer` is the operator's ("/when/eq"); the operand is the value under its key.
TypedExpr typecheck_expr(ExprContext& context, ExprOperator op, const core::Json& operand,
                         const std::string& pointer, std::size_t depth, std::size_t& nodes);
TypedExpr resolve_reference(ExprContext& context, std::string_view reference,
                            const std::string& pointer);

// Appends the other's fields read, keeps an engine figure, takes its taint
// when none is held yet.
void merge_typed(TypedExpr& into, const TypedExpr& other);

}  // namespace tavoro::ext
