/*
 * Translates the types of record fields, catalogue values and parameters into expression types,
 * and finds fields, link targets and ops by name. The searches return pointers into the record or
 * catalogue they were given, so a result is usable only while that container is alive and
 * unchanged, and null means nothing matched. The functions keep no state and can be called in any
 * order.
 */
#include "ext/expr/expr_lookups.hpp"

#include <charconv>
#include <cstdint>

namespace tavoro::ext {

// A quantity carries the field's own scale along, so the checker can still see it. Long text and
// choices are plain text to an expression.
ExprType field_expr_type(const Field& field) {
  switch (field.type) {
    case FieldType::Number:
      return ExprType::of(ExprTypeKind::Number);
    case FieldType::Quantity:
      return ExprType::quantity(field.scale);
    case FieldType::Money:
      return ExprType::of(ExprTypeKind::Money);
    case FieldType::Date:
      return ExprType::of(ExprTypeKind::Date);
    case FieldType::Boolean:
      return ExprType::of(ExprTypeKind::Boolean);
    case FieldType::Link:
      // A link with no declared target still becomes a reference, of the unknown kind, so it is
      // not mistaken for text.
      return ExprType::ref(field.to.value_or(std::string(kUnknownRefKind)));
    case FieldType::Attachment:
      return ExprType::ref("attachment");
    case FieldType::Lines:
      return ExprType::of(ExprTypeKind::Lines);
    case FieldType::Text:
    case FieldType::Longtext:
    case FieldType::Choice:
      break;
  }
  return ExprType::of(ExprTypeKind::Text);
}

ExprType catalogue_expr_type(OpValueType type, const std::optional<std::string>& to) {
  switch (type) {
    case OpValueType::Text:
      return ExprType::of(ExprTypeKind::Text);
    case OpValueType::Money:
      return ExprType::of(ExprTypeKind::Money);
    case OpValueType::Quantity:
      // A catalogue value type has no scale to pass on, so the quantity is left open. When two
      // quantities are added, the checker can take the scale from the other one.
      return ExprType::quantity(std::nullopt);
    case OpValueType::Number:
      return ExprType::of(ExprTypeKind::Number);
    case OpValueType::Date:
      return ExprType::of(ExprTypeKind::Date);
    case OpValueType::Boolean:
      return ExprType::of(ExprTypeKind::Boolean);
    case OpValueType::Ref:
      return ExprType::ref(to.value_or(std::string(kUnknownRefKind)));
    case OpValueType::Dims:
      return ExprType::of(ExprTypeKind::Dims);
    case OpValueType::Lines:
      return ExprType::of(ExprTypeKind::Lines);
    case OpValueType::TaxClass:
      return ExprType::of(ExprTypeKind::TaxClass);
    case OpValueType::PriceBasis:
      return ExprType::of(ExprTypeKind::PriceBasis);
  }
  // Reached only if the value is none of the cases above.
  return ExprType::of(ExprTypeKind::Any);
}

// Several parameter types fold into broader ones here: a count is a plain number and a choice is
// text. A quantity parameter has no scale.
ExprType param_expr_type(ParamType type) {
  switch (type) {
    case ParamType::Money:
      return ExprType::of(ExprTypeKind::Money);
    case ParamType::Quantity:
      return ExprType::quantity(std::nullopt);
    case ParamType::Percent:
      return ExprType::of(ExprTypeKind::Percent);
    case ParamType::Count:
      return ExprType::of(ExprTypeKind::Number);
    case ParamType::Duration:
      return ExprType::of(ExprTypeKind::Duration);
    case ParamType::Choice:
      return ExprType::of(ExprTypeKind::Text);
    case ParamType::Boolean:
      return ExprType::of(ExprTypeKind::Boolean);
    case ParamType::TaxClass:
      return ExprType::of(ExprTypeKind::TaxClass);
    case ParamType::PriceBasis:
      return ExprType::of(ExprTypeKind::PriceBasis);
  }
  return ExprType::of(ExprTypeKind::Any);
}

const Field* find_field(const RecordType& record, std::string_view key) {
  for (const Field& field : record.fields) {
    if (field.key == key) return &field;
  }
  return nullptr;
}

const LinkTarget* find_link_target(const Capabilities& catalogue, std::string_view name) {
  for (const LinkTarget& target : catalogue.link_targets) {
    if (target.id == name) return &target;
    if (target.id.ends_with(".*")) {
      // Drops the star but keeps the dot, so "dimension.*" gives the stem "dimension.". That keeps
      // "dimensional" out, and the size test below keeps out "dimension." itself. An earlier
      // family wins over a later exact id.
      const std::string_view stem = std::string_view(target.id).substr(0, target.id.size() - 1);
      if (name.size() > stem.size() && name.starts_with(stem)) return &target;
    }
  }
  return nullptr;
}

std::optional<std::string_view> parse_ref_kind(std::string_view slot_kind) {
  constexpr std::string_view kPrefix = "ref<";
  if (!slot_kind.starts_with(kPrefix) || !slot_kind.ends_with('>') ||
      slot_kind.size() < kPrefix.size() + 1) {
    return std::nullopt;
  }
  // Takes off the four characters in front and the one behind: "ref<order>" has 10 characters, so
  // 5 are kept from position 4, "order". The form "ref<>" gives an empty kind and not nothing. The
  // view points into the caller's text.
  return slot_kind.substr(kPrefix.size(), slot_kind.size() - kPrefix.size() - 1);
}

const Op* find_catalogue_op(const Capabilities& catalogue, std::string_view reference) {
  const std::size_t at = reference.rfind('@');
  if (at == std::string_view::npos) return nullptr;
  const std::string_view name = reference.substr(0, at);
  std::string_view major_text = reference.substr(at + 1);
  if (major_text.starts_with('+')) major_text.remove_prefix(1);
  // `from_chars` takes no leading plus, which is why one is removed above. Asking for a digit here
  // turns away an empty major and a second sign, as in "@++2".
  if (major_text.empty() || major_text.front() < '0' || major_text.front() > '9') return nullptr;
  std::uint16_t major = 0;
  const auto [end, error] =
      std::from_chars(major_text.data(), major_text.data() + major_text.size(), major);
  // Both tests are needed: the error catches a major that does not fit, such as 65536, and the end
  // position catches trailing characters, as in "2x". Leading zeros pass, so "@02" finds major 2.
  if (error != std::errc{} || end != major_text.data() + major_text.size()) return nullptr;
  for (const Op& op : catalogue.ops) {
    if (op.name == name && op.major == major) return &op;
  }
  return nullptr;
}

}  // namespace tavoro::ext
