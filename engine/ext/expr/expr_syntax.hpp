// The expression language's syntax, shared by its type checking and its
// evaluation: an expression is plain JSON, a reference is a text beginning with
// "$", and an operator application is an object with exactly one key, the
// operator's name.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/json.hpp"

namespace tavoro::ext {

// In this order, which is the order of the language's table.
enum class ExprOperator : std::uint8_t {
  Eq,
  Ne,
  Gt,
  Gte,
  Lt,
  Lte,
  In,
  All,
  Any,
  Not,
  Exists,
  Add,
  Sub,
  Mul,
  Div,
  Round,
  Concat,
  DaysBetween,
  Today,
  Lookup,
};

inline constexpr std::size_t kExprOperatorCount = 20;
// Depths 0 (the top) to 8 are read; a node below that is refused.
inline constexpr std::size_t kMaxExprDepth = 8;
inline constexpr std::size_t kMaxExprNodes = 200;
inline constexpr std::size_t kMaxLookupsPerWorkflow = 5;

std::string_view operator_name(ExprOperator op);
std::optional<ExprOperator> find_operator(std::string_view name);
// The operator of an object with exactly one key that names one; nothing for
// any other value (such an object is an opaque value).
std::optional<ExprOperator> applied_operator(const core::Json& value);

// An optional "-", ASCII digits, and optionally "." and more digits.
bool is_numeric_text(std::string_view text);
// Ten characters "YYYY-MM-DD" with a month of 1 to 12 and a day of 1 to 31;
// month lengths are not checked here.
bool is_date_text(std::string_view text);
inline bool is_reference_text(std::string_view text) {
  return text.starts_with('$');
}
// The parts of a reference after its "$", split at every "." ("$record.total"
// gives record, total).
std::vector<std::string_view> reference_parts(std::string_view reference);

// The operand of `lookup`: its `op` and `field` texts, each empty when missing
// or not a text. It is not an expression.
struct LookupOperand {
  std::string op;
  std::string field;
};
LookupOperand read_lookup_operand(const core::Json& operand);

}  // namespace tavoro::ext
