/*
 * Recognises the written forms of the expression language: operator objects, numeric and date
 * texts, reference parts and lookup operands. Nothing here reports a problem; what does not fit
 * gives false, no value or empty texts, and the caller decides what that means.
 */
#include "ext/expr/expr_syntax.hpp"

#include <array>
#include <nlohmann/json.hpp>

#include "core/decimal_text.hpp"

namespace tavoro::ext {
namespace {

// Indexed by the value of ExprOperator, so the order must match the enum. A new operator needs its
// name at the same position and a higher kExprOperatorCount.
constexpr std::array<std::string_view, kExprOperatorCount> kOperatorNames = {
    "eq",     "ne",  "gt",  "gte", "lt",  "lte",   "in",     "all",         "any",   "not",
    "exists", "add", "sub", "mul", "div", "round", "concat", "daysBetween", "today", "lookup",
};

// The text must have two characters. Digits are tested before the arithmetic, so "07" gives 7 and
// "7-" is refused.
bool read_two_digits(std::string_view text, unsigned low, unsigned high) {
  if (!core::all_ascii_digits(text)) return false;
  const auto value = static_cast<unsigned>((text[0] - '0') * 10 + (text[1] - '0'));
  return value >= low && value <= high;
}

}  // namespace

std::string_view operator_name(ExprOperator op) {
  return kOperatorNames[static_cast<std::size_t>(op)];
}

std::optional<ExprOperator> find_operator(std::string_view name) {
  for (std::size_t i = 0; i < kOperatorNames.size(); ++i) {
    if (kOperatorNames[i] == name) return static_cast<ExprOperator>(i);
  }
  return std::nullopt;
}

std::optional<ExprOperator> applied_operator(const core::Json& value) {
  if (!value.is_object() || value.size() != 1) return std::nullopt;
  return find_operator(value.begin().key());
}

// "-12.50" passes; "-", ".5", "5.", "+1" and "1.2.3" do not, since both sides of the first point
// must be non-empty runs of digits.
bool is_numeric_text(std::string_view text) {
  if (text.starts_with('-')) text.remove_prefix(1);
  const std::size_t point = text.find('.');
  const std::string_view whole = text.substr(0, point);
  if (whole.empty() || !core::all_ascii_digits(whole)) return false;
  if (point == std::string_view::npos) return true;
  const std::string_view fraction = text.substr(point + 1);
  return !fraction.empty() && core::all_ascii_digits(fraction);
}

bool is_date_text(std::string_view text) {
  constexpr std::size_t kDateLength = 10;
  constexpr unsigned kLastMonth = 12;
  constexpr unsigned kLastDay = 31;
  // The length is tested first, which makes the indexing and the substr calls below valid.
  // "2024-02-31" passes, "2024-13-01" does not.
  if (text.size() != kDateLength || text[4] != '-' || text[7] != '-') return false;
  return core::all_ascii_digits(text.substr(0, 4)) &&
         read_two_digits(text.substr(5, 2), 1, kLastMonth) &&
         read_two_digits(text.substr(8, 2), 1, kLastDay);
}

// The reference must not be empty, as substr(1) would throw. Empty parts are kept, so "$a..b"
// gives a, an empty part and b. The parts are views into the caller's text.
std::vector<std::string_view> reference_parts(std::string_view reference) {
  std::vector<std::string_view> parts;
  std::string_view rest = reference.substr(1);
  for (std::size_t dot = rest.find('.'); dot != std::string_view::npos; dot = rest.find('.')) {
    parts.push_back(rest.substr(0, dot));
    rest.remove_prefix(dot + 1);
  }
  parts.push_back(rest);
  return parts;
}

LookupOperand read_lookup_operand(const core::Json& operand) {
  const auto text_of = [&operand](std::string_view key) -> std::string {
    if (!operand.is_object()) return {};
    const auto member = operand.find(key);
    if (member == operand.end() || !member->is_string()) return {};
    return member->get<std::string>();
  };
  return LookupOperand{text_of("op"), text_of("field")};
}

}  // namespace tavoro::ext
