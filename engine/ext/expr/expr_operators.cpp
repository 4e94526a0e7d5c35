/*
 * Works out the type of one operator applied to its operands and records a finding for each misuse
 * it sees. The operands are parsed first, then their facts are merged, and only then does the
 * operator's own rule decide the result type. A broken rule does not stop the check: a fallback
 * type is returned so that the surrounding expression can still be typed. `Today` and `Lookup`
 * take their own path and parse no operands. Findings and the lookup count gather in the context,
 * which outlives each checker.
 */
#include <algorithm>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "ext/expr/expr_check.hpp"
#include "ext/expr/expr_lookups.hpp"

namespace tavoro::ext {
namespace {

using Kind = ExprTypeKind;

// Starts with nothing known but the type. Facts from operands are merged in later by `check`.
TypedExpr operator_typed(ExprType type) {
  return TypedExpr{std::move(type), {}, false, {}};
}

bool kind_in(Kind kind, std::initializer_list<Kind> kinds) {
  for (const Kind k : kinds) {
    if (k == kind) return true;
  }
  return false;
}

// The rules for these operators read both `type(0)` and `type(1)`, so an operator whose rule does
// that must be listed here. `Round` is left out because it checks its own count.
bool takes_two(ExprOperator op) {
  switch (op) {
    case ExprOperator::Eq:
    case ExprOperator::Ne:
    case ExprOperator::Gt:
    case ExprOperator::Gte:
    case ExprOperator::Lt:
    case ExprOperator::Lte:
    case ExprOperator::In:
    case ExprOperator::Add:
    case ExprOperator::Sub:
    case ExprOperator::Mul:
    case ExprOperator::Div:
    case ExprOperator::DaysBetween:
      return true;
    default:
      return false;
  }
}

bool is_arithmetic(ExprOperator op) {
  return op == ExprOperator::Add || op == ExprOperator::Sub || op == ExprOperator::Mul ||
         op == ExprOperator::Div;
}

// The result type when an operator's rule cannot be applied or fails.
ExprType fallback_type(ExprOperator op) {
  // Arithmetic falls back to `Any` because its result depends on the operands. The other operators
  // have one result type whatever they are given, so that type still holds after a failure.
  switch (op) {
    case ExprOperator::Add:
    case ExprOperator::Sub:
    case ExprOperator::Mul:
    case ExprOperator::Div:
      return ExprType::of(Kind::Any);
    case ExprOperator::Round:
      return ExprType::of(Kind::Money);
    case ExprOperator::Concat:
      return ExprType::of(Kind::Text);
    case ExprOperator::DaysBetween:
      return ExprType::of(Kind::Number);
    default:
      return ExprType::of(Kind::Boolean);
  }
}

// Acceptance has a direction, so a comparison is fine if either side can take the other.
bool accepts_either_way(const ExprType& a, const ExprType& b) {
  return type_accepts(a, b) || type_accepts(b, a);
}

// Keeps each operand's position next to its type, so a finding can point at the operand and not at
// the whole operator.
struct Operand {
  TypedExpr typed;
  std::string pointer;
};

// Serves a single `check` call: the operand list is filled once and never cleared.
class OperatorChecker {
 public:
  OperatorChecker(ExprContext& context, ExprOperator op, const std::string& pointer)
      : context_(context), op_(op), pointer_(pointer), name_(operator_name(op)) {}

  // Here `depth` goes down by value, one level per operator, while `nodes` is one running count
  // shared through the reference.
  TypedExpr check(const core::Json& operand, std::size_t depth, std::size_t& nodes) {
    if (op_ == ExprOperator::Today) return operator_typed(ExprType::of(Kind::Date));
    if (op_ == ExprOperator::Lookup) return lookup(operand);
    parse_operands(operand, depth + 1, nodes);
    TypedExpr result = operator_typed(ExprType::of(Kind::Any));
    for (const Operand& o : operands_) merge_typed(result, o.typed);
    // Unrounded money is reported for every operator but `Round`, comparisons included. Rounding a
    // product at once is accepted, while adding to that product first is reported at the operand.
    if (op_ != ExprOperator::Round) {
      for (const Operand& o : operands_) {
        if (o.typed.type.is(Kind::MoneyRaw)) add(FindingCode::RoundMissing, o.pointer, "mul/div");
      }
    }
    // With the wrong count the rule is skipped, since it would index operands that are not there.
    // The finding below is recorded and the fallback type is used.
    const bool counted = !takes_two(op_) || operands_.size() == 2;
    if (!counted) {
      add(FindingCode::ExprType, pointer_,
          "`" + std::string(name_) + "` takes 2 operands, got " + std::to_string(operands_.size()));
    }
    // Gives one finding for the operator, however many operands are engine figures. Comparing,
    // rounding or printing such a figure is not reported here.
    if (is_arithmetic(op_) &&
        std::ranges::any_of(operands_, [](const Operand& o) { return o.typed.engine_figure; })) {
      add(FindingCode::EngineFigure, pointer_, "arithmetic on an engine figure");
    }
    result.type = counted ? typed_by_rule() : fallback_type(op_);
    // Merging has already given the result its operands' taint. These three drop it again, while
    // the ordering operators and the rest keep it.
    const bool clears_taint =
        op_ == ExprOperator::Eq || op_ == ExprOperator::Ne || op_ == ExprOperator::In;
    if (clears_taint) result.taint.reset();
    return result;
  }

 private:
  void add(FindingCode code, const std::string& pointer, std::string_view detail) {
    context_.findings.push_back(new_finding(code, pointer, detail));
  }
  // Reads both operand types, so it may be called only from rules that are sure of two operands.
  std::string detail(std::string_view verb, std::string_view joiner) const {
    return "`" + std::string(name_) + "` " + std::string(verb) + " " +
           type_text(operands_[0].typed.type) + " " + std::string(joiner) + " " +
           type_text(operands_[1].typed.type);
  }
  // Meant to be returned directly by a rule: it records the finding at the operator and supplies
  // the type to go on with.
  ExprType failed(std::string_view text) {
    add(FindingCode::ExprType, pointer_, text);
    return fallback_type(op_);
  }

  void parse_operands(const core::Json& operand, std::size_t depth, std::size_t& nodes) {
    if (!operand.is_array()) {
      // A lone operand may be written without an array. It is parsed at the operator's own pointer
      // because the JSON has no index there, but findings made by this class place it at "/0".
      operands_.push_back({parse_expr(context_, operand, pointer_, depth, nodes), pointer_ + "/0"});
      return;
    }
    for (std::size_t i = 0; i < operand.size(); ++i) {
      std::string at = pointer_ + "/" + std::to_string(i);
      // The pointer must stay intact while the operand is parsed, because a nested checker holds a
      // reference to the string it is given. It is moved away only afterwards.
      TypedExpr typed = parse_expr(context_, operand[i], at, depth, nodes);
      operands_.push_back({std::move(typed), std::move(at)});
    }
  }

  ExprType typed_by_rule() {
    switch (op_) {
      case ExprOperator::Eq:
      case ExprOperator::Ne:
        return equality();
      case ExprOperator::Gt:
      case ExprOperator::Gte:
      case ExprOperator::Lt:
      case ExprOperator::Lte:
        return ordering();
      case ExprOperator::In:
        // Text is allowed because evaluation then looks for a substring. The type of the needle is
        // not checked.
        if (!kind_in(type(1).kind, {Kind::Text, Kind::List, Kind::Any})) {
          return failed("`in` needs a list");
        }
        return ExprType::of(Kind::Boolean);
      case ExprOperator::All:
      case ExprOperator::Any:
      case ExprOperator::Not:
        return truth_operands();
      case ExprOperator::Exists:
        return ExprType::of(Kind::Boolean);
      case ExprOperator::Add:
      case ExprOperator::Sub:
        return sum();
      case ExprOperator::Mul:
      case ExprOperator::Div:
        return product();
      case ExprOperator::Round:
        return rounding();
      case ExprOperator::Concat:
        return printing();
      case ExprOperator::DaysBetween: {
        const ExprType date = ExprType::of(Kind::Date);
        if (!type_accepts(date, type(0)) || !type_accepts(date, type(1))) {
          return failed("`daysBetween` takes two dates");
        }
        return ExprType::of(Kind::Number);
      }
      case ExprOperator::Today:
      case ExprOperator::Lookup:
        break;
    }
    return ExprType::of(Kind::Any);
  }

  // Has no range check. The operand count must be settled before a rule calls this.
  const ExprType& type(std::size_t i) const { return operands_[i].typed.type; }

  ExprType equality() {
    // A null on the right can be compared with any type, which permits a test for a missing value.
    // A null on the left has to pass the usual acceptance.
    if (accepts_either_way(type(0), type(1)) || type(1).is(Kind::Null)) {
      return ExprType::of(Kind::Boolean);
    }
    return failed(detail("compares", "with"));
  }

  ExprType ordering() {
    // Only the left kind is listed, and the right one has to be compatible with it. Text is not in
    // the list, so two texts cannot be ordered.
    const bool orderable =
        kind_in(type(0).kind, {Kind::Money, Kind::MoneyRaw, Kind::Quantity, Kind::Number,
                               Kind::Percent, Kind::Duration, Kind::NumLit, Kind::Date, Kind::Any});
    if (orderable && accepts_either_way(type(0), type(1))) return ExprType::of(Kind::Boolean);
    return failed(detail("orders", "against"));
  }

  // Reports each wrong operand at its own place and goes on, so one pass shows them all. The
  // result is boolean either way.
  ExprType truth_operands() {
    const ExprType boolean = ExprType::of(Kind::Boolean);
    for (const Operand& o : operands_) {
      if (!type_accepts(boolean, o.typed.type)) {
        add(FindingCode::ExprType, o.pointer,
            "`" + std::string(name_) + "` takes booleans, got " + type_text(o.typed.type));
      }
    }
    return boolean;
  }

  ExprType sum() {
    // A bare number literal takes on the type of the other side, so 5 plus money is checked as
    // money plus money. If both sides are literals, the chosen type is not summable and the rule
    // fails.
    const ExprType& y = type(0).is(Kind::NumLit) ? type(1) : type(0);
    const bool summable =
        kind_in(y.kind, {Kind::Money, Kind::Quantity, Kind::Number, Kind::Duration, Kind::Any});
    if (!summable || !type_accepts(y, type(0)) || !type_accepts(y, type(1))) {
      return failed(detail("mixes", "and"));
    }
    // If the left quantity has no scale but the right one does, the right type is returned so that
    // the known scale is not lost.
    if (y.is(Kind::Quantity) && !y.scale && type(1).is(Kind::Quantity) && type(1).scale) {
      return type(1);
    }
    return y;
  }

  ExprType product() {
    const auto plain = [](const ExprType& t) {
      return kind_in(t.kind,
                     {Kind::Quantity, Kind::Number, Kind::Percent, Kind::NumLit, Kind::Any});
    };
    // Money scaled by a plain value is unrounded until `Round` makes it money again. Only
    // multiplication may have money on the right, so 3 times money passes but 3 divided by money
    // fails, as does money with money.
    if (type(0).is(Kind::Money) && plain(type(1))) return ExprType::of(Kind::MoneyRaw);
    if (op_ == ExprOperator::Mul && type(1).is(Kind::Money) && plain(type(0))) {
      return ExprType::of(Kind::MoneyRaw);
    }
    if (plain(type(0)) && plain(type(1))) return ExprType::of(Kind::Number);
    return failed(detail("of", "and"));
  }

  ExprType rounding() {
    // The count is tested first because `check` does not enforce one for `Round`, and `type(0)`
    // would otherwise read an empty list. Money that is already rounded is accepted.
    const bool money =
        operands_.size() == 1 && kind_in(type(0).kind, {Kind::Money, Kind::MoneyRaw, Kind::Any});
    if (!money) return failed("`round` takes one money value");
    return ExprType::of(Kind::Money);
  }

  // Flags composite operands one by one, each at its own pointer, and still gives text. A null
  // operand is not flagged, and evaluation prints nothing for it.
  ExprType printing() {
    for (const Operand& o : operands_) {
      if (kind_in(o.typed.type.kind,
                  {Kind::Dims, Kind::Lines, Kind::Record, Kind::List, Kind::Object})) {
        add(FindingCode::ExprType, o.pointer, "`concat` cannot print " + type_text(o.typed.type));
      }
    }
    return ExprType::of(Kind::Text);
  }

  TypedExpr lookup(const core::Json& operand) {
    // Counts before anything else, so lookups that turn out to be invalid use up the limit too.
    // Each lookup beyond it gets a finding, and its type is still worked out.
    if (++context_.lookups > kMaxLookupsPerWorkflow) {
      add(FindingCode::BlockTooLarge, pointer_,
          "more than " + std::to_string(kMaxLookupsPerWorkflow) + " lookups in one workflow");
    }
    const LookupOperand named = read_lookup_operand(operand);
    const std::string& op_text = named.op;
    const std::string& field_text = named.field;
    const std::string op_pointer = pointer_ + "/op";
    const Op* op = find_catalogue_op(context_.catalogue, op_text);
    if (!op) {
      add(FindingCode::UnknownOp, op_pointer, op_text);
      return operator_typed(ExprType::of(Kind::Any));
    }
    if (op->op_class != OpClass::Look)
      add(FindingCode::UnknownOp, op_pointer, op_text + " is not a read op");
    // The scope must match the written text exactly. "a@1" and "a@+1" find the same op, but a
    // scope for one does not cover the other. This finding and the one before it do not stop the
    // lookup from being typed.
    if (std::ranges::find(context_.manifest.scopes, op_text) == context_.manifest.scopes.end()) {
      add(FindingCode::ScopeMissing, op_pointer, op_text);
    }
    for (const OpResult& result : op->result) {
      if (result.name != field_text) continue;
      TypedExpr typed = operator_typed(catalogue_expr_type(result.type, result.to));
      // Carries the catalogue's mark to the enclosing operator, where arithmetic on it is
      // reported.
      typed.engine_figure = result.figure;
      return typed;
    }
    add(FindingCode::RefUnresolved, pointer_ + "/field", op_text + " result `" + field_text + "`");
    return operator_typed(ExprType::of(Kind::Any));
  }

  ExprContext& context_;
  ExprOperator op_;
  // Held by reference, so the caller's string must outlive the checker.
  const std::string& pointer_;
  std::string_view name_;
  std::vector<Operand> operands_;
};

}  // namespace

TypedExpr typecheck_expr(ExprContext& context, ExprOperator op, const core::Json& operand,
                         const std::string& pointer, std::size_t depth, std::size_t& nodes) {
  return OperatorChecker(context, op, pointer).check(operand, depth, nodes);
}

}  // namespace tavoro::ext
