/*
 * Checks the arguments of an operation call against those the catalogue lists for it, and collects
 * findings in scope.expr.findings. check_call_args sorts each given argument into unknown,
 * computed by the engine, lines or typed value, then looks for required ones left out. Lines
 * arrive either as an array, whose objects go back through check_call_args with inside_line set,
 * or as a reference to a lines field of the trigger record, whose subfields are matched one by
 * one. Values on both roads reach check_value_policy, even after a type mismatch.
 */
#include "ext/validate/types/call_args.hpp"

#include <algorithm>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "ext/expr/expr_lookups.hpp"
#include "ext/validate/policy/value_policy.hpp"
#include "ext/validate/validation_context.hpp"

namespace tavoro::ext {
namespace {

// These two types get LineBasisMissing where other arguments get a general mismatch or missing-key
// code.
bool is_line_basis_arg(OpValueType type) {
  return type == OpValueType::TaxClass || type == OpValueType::PriceBasis;
}

std::string_view line_basis_word(OpValueType type) {
  return type == OpValueType::TaxClass ? "taxClass" : "priceBasis";
}

// unitPrice reads unit_price.
std::string snake_of_camel(std::string_view name) {
  std::string snake;
  for (const char c : name) {
    if (c >= 'A' && c <= 'Z') {
      snake += '_';
      snake += static_cast<char>(c - 'A' + 'a');
    } else {
      snake += c;
    }
  }
  return snake;
}

// The pointer leads into the caller's span, and a null result means the name is unknown.
const OpArg* op_arg_named(std::span<const OpArg> args, std::string_view name) {
  const auto found = std::ranges::find(args, name, &OpArg::name);
  return found == args.end() ? nullptr : &*found;
}

void push_arg_finding(CallArgsScope& scope, FindingCode code, std::string pointer,
                      std::string_view detail) {
  scope.expr.findings.push_back(new_finding(code, std::move(pointer), detail));
}

// A wrong reference kind is told apart from a plain mismatch only when a reference was expected
// and a reference came. With record_counts a whole record is treated like a reference too;
// subfields of a line pass false.
FindingCode arg_mismatch_code(const ExprType& expected, const ExprType& actual,
                              bool record_counts) {
  const bool ref_kind =
      expected.is(ExprTypeKind::Ref) &&
      (actual.is(ExprTypeKind::Ref) || (record_counts && actual.is(ExprTypeKind::Record)));
  return ref_kind ? FindingCode::RefKindMismatch : FindingCode::TypeMismatch;
}

// Accepts exactly one step below the record: "$record.items" looks up items, while "$record.a.b"
// and a bare "$record." give null. Null also means there is no trigger record or the field does
// not hold lines.
const Field* trigger_lines_field(const ExprContext& expr, std::string_view value) {
  constexpr std::string_view kPrefix = "$record.";
  if (expr.record == nullptr || !value.starts_with(kPrefix)) return nullptr;
  const std::string_view key = value.substr(kPrefix.size());
  if (key.empty() || key.find('.') != std::string_view::npos) return nullptr;
  const auto field = std::ranges::find(expr.record->fields, key, &Field::key);
  if (field == expr.record->fields.end() || field->type != FieldType::Lines) return nullptr;
  return &*field;
}

void check_lines_subfield(CallArgsScope& scope, const OpArg& lines_arg, const Field& lines_field,
                          const Field& subfield, const std::string& pointer,
                          std::vector<const OpArg*>& matched) {
  const std::string at = child_pointer(pointer, subfield.key);
  // Catalogue names are camel case and field keys snake case, so the name is converted before
  // comparing: unitPrice matches the subfield unit_price.
  const auto found = std::ranges::find_if(lines_arg.lines, [&subfield](const OpArg& arg) {
    return snake_of_camel(arg.name) == subfield.key;
  });
  const std::string read = lines_field.key + "." + subfield.key;
  if (found == lines_arg.lines.end()) {
    Finding finding = new_finding(FindingCode::UnknownKey, at, read);
    // Candidates are offered in snake case as well, because the hint tells the author what to
    // rename the subfield to.
    std::vector<std::string> names;
    for (const OpArg& arg : lines_arg.lines) names.push_back(snake_of_camel(arg.name));
    if (const auto near = closest_match(subfield.key, std::span<const std::string>(names))) {
      finding.hint = "Rename the subfield to `" + std::string(*near) + "`.";
    }
    scope.expr.findings.push_back(std::move(finding));
    return;
  }
  // Recorded before the checks below, so an argument that is present but wrong is not reported as
  // missing too.
  matched.push_back(&*found);
  if (found->computed_by_engine) {
    push_arg_finding(scope, FindingCode::EngineFigure, at,
                     op_ref_text(scope.op) + "." + lines_arg.name + "." + subfield.key);
    return;
  }
  const ExprType expected = catalogue_expr_type(found->type, found->to);
  const ExprType actual = field_expr_type(subfield);
  if (!type_accepts(expected, actual)) {
    push_arg_finding(
        scope, arg_mismatch_code(expected, actual, false), at,
        "line `" + subfield.key + "` wants " + type_text(expected) + ", got " + type_text(actual));
  }
  // A subfield has no expression of its own to type, so the typed value is put together by hand
  // from the field's type for the policy check.
  TypedExpr typed{.type = actual, .fields_read = {}, .engine_figure = false, .taint = std::nullopt};
  if (!subfield.system) typed.fields_read.push_back(read);
  check_value_policy(scope.expr, scope.approved_trigger, typed,
                     ValueDestination{.pointer = at,
                                      .name = subfield.key,
                                      .money = expected.is(ExprTypeKind::Money),
                                      .role = found->role});
}

// The value must be a string, which check_lines_arg makes sure of; get_ref would throw on anything
// else.
void check_lines_reference(CallArgsScope& scope, const OpArg& lines_arg, const core::Json& value,
                           const std::string& pointer) {
  const TypedExpr typed = type_expression(scope.expr, value, pointer);
  // Any says nothing about the actual type, so there is nothing to compare.
  if (typed.type.is(ExprTypeKind::Any)) return;
  const Field* lines_field = trigger_lines_field(scope.expr, value.get_ref<const std::string&>());
  if (lines_field == nullptr) {
    push_arg_finding(scope, FindingCode::TypeMismatch, pointer,
                     "`" + lines_arg.name + "` wants lines, got " + type_text(typed.type));
    return;
  }
  std::vector<const OpArg*> matched;
  for (const Field& subfield : lines_field->fields) {
    check_lines_subfield(scope, lines_arg, *lines_field, subfield, pointer, matched);
  }
  for (const OpArg& arg : lines_arg.lines) {
    // Arguments are compared by address, which works because matched holds pointers into this same
    // lines_arg.lines.
    if (!arg.required || std::ranges::find(matched, &arg) != matched.end()) continue;
    if (is_line_basis_arg(arg.type)) {
      push_arg_finding(scope, FindingCode::LineBasisMissing, pointer, arg.name);
    } else {
      push_arg_finding(scope, FindingCode::KeyMissing, pointer, lines_field->key + "." + arg.name);
    }
  }
}

void check_lines_arg(CallArgsScope& scope, const OpArg& arg, const core::Json& value,
                     const std::string& at) {
  if (value.is_string()) {
    check_lines_reference(scope, arg, value, at);
  } else if (!value.is_array()) {
    push_arg_finding(scope, FindingCode::TypeMismatch, at, "lines are an array");
  } else {
    for (std::size_t i = 0; i < value.size(); ++i) {
      const std::string line_at = child_pointer(at, i);
      if (value[i].is_object()) {
        // An empty array passes without findings, since the required arguments of a line are
        // looked for only within a line that exists.
        check_call_args(scope, arg.lines, value[i], line_at, true);
      } else {
        push_arg_finding(scope, FindingCode::TypeMismatch, line_at, "a line is an object");
      }
    }
  }
}

void check_typed_arg(CallArgsScope& scope, const OpArg& arg, const core::Json& value,
                     const std::string& at) {
  const TypedExpr typed = type_expression(scope.expr, value, at);
  check_rounded(scope.expr.findings, typed, at);
  const ExprType expected = catalogue_expr_type(arg.type, arg.to);
  if (!type_accepts(expected, typed.type)) {
    // For a tax class or price basis the detail names the kind of param the value should come
    // from, for instance one of kind priceBasis, rather than the two types.
    if (is_line_basis_arg(arg.type)) {
      push_arg_finding(scope, FindingCode::LineBasisMissing, at,
                       arg.name + " from a " + std::string(line_basis_word(arg.type)) + " param");
    } else {
      push_arg_finding(
          scope, arg_mismatch_code(expected, typed.type, true), at,
          "`" + arg.name + "` wants " + type_text(expected) + ", got " + type_text(typed.type));
    }
  }
  // Runs after a mismatch as well, so one argument can yield both a type finding and policy
  // findings.
  check_value_policy(scope.expr, scope.approved_trigger, typed,
                     ValueDestination{.pointer = at,
                                      .name = arg.name,
                                      .money = expected.is(ExprTypeKind::Money),
                                      .role = arg.role});
}

}  // namespace

// args must be an object, as the lookup by name throws otherwise. The pointer is the place of that
// object, and inside_line tells whether it is one line of a lines argument.
void check_call_args(CallArgsScope& scope, std::span<const OpArg> expected, const core::Json& args,
                     std::string_view pointer, bool inside_line) {
  std::vector<std::string> names;
  for (const auto& [name, value] : args.items()) names.push_back(name);
  // Sorting makes the order of findings depend on the names alone and not on how the object stores
  // its keys.
  std::ranges::sort(names);
  for (const std::string& name : names) {
    const core::Json& value = args.at(name);
    const std::string at = child_pointer(pointer, name);
    const OpArg* arg = op_arg_named(expected, name);
    if (arg == nullptr) {
      Finding finding = new_finding(FindingCode::UnknownKey, at, name);
      std::vector<std::string_view> candidates;
      for (const OpArg& known : expected) candidates.push_back(known.name);
      suggest_closest(finding, name, std::span<const std::string_view>(candidates));
      scope.expr.findings.push_back(std::move(finding));
    } else if (arg->computed_by_engine) {
      push_arg_finding(scope, FindingCode::EngineFigure, at, op_ref_text(scope.op) + "." + name);
    } else if (arg->type == OpValueType::Lines) {
      check_lines_arg(scope, *arg, value, at);
    } else {
      check_typed_arg(scope, *arg, value, at);
    }
  }
  for (const OpArg& arg : expected) {
    // Presence of the key is enough here; whether its value fits was settled in the loop above.
    if (!arg.required || args.contains(arg.name)) continue;
    // A missing basis is reported at the line itself, such as /0 below the lines argument, while
    // another missing key is reported at the place where it would stand.
    if (inside_line && is_line_basis_arg(arg.type)) {
      push_arg_finding(scope, FindingCode::LineBasisMissing, std::string(pointer), arg.name);
    } else {
      push_arg_finding(scope, FindingCode::KeyMissing, child_pointer(pointer, arg.name), arg.name);
    }
  }
}

}  // namespace tavoro::ext
