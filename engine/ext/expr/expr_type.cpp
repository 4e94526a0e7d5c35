/*
 * Names the expression types and decides which may stand in for which. type_accepts is the loose
 * test against an expected type; it settles unknown types, quantities, references and numeric
 * literals first and leaves the rest to same_type, the exact test. The data a type carries is
 * compared just for the kinds that use it.
 */
#include "ext/expr/expr_type.hpp"

#include <array>

namespace tavoro::ext {
namespace {

// Indexed by the value of ExprTypeKind, so the order here must follow the enum.
constexpr std::array<std::string_view, 20> kExprTypeNames = {
    "Money",      "MoneyRaw", "Quantity", "Number", "Percent", "Duration", "NumLit",
    "Text",       "Date",     "Boolean",  "Ref",    "Dims",    "Lines",    "TaxClass",
    "PriceBasis", "Record",   "List",     "Object", "Null",    "Any",
};

// The kinds a numeric literal may stand for, as type_accepts asks.
bool is_number_like(ExprTypeKind kind) {
  switch (kind) {
    case ExprTypeKind::Money:
    case ExprTypeKind::MoneyRaw:
    case ExprTypeKind::Quantity:
    case ExprTypeKind::Number:
    case ExprTypeKind::Percent:
    case ExprTypeKind::Duration:
    case ExprTypeKind::NumLit:
      return true;
    default:
      return false;
  }
}

// The kind itself, or a member of a family written "name.*": any kind that
// begins with the text before ".*" and is longer than it.
bool ref_kind_covers(std::string_view family, std::string_view kind) {
  if (family == kind) return true;
  if (!family.ends_with(".*")) return false;
  // "contacts.*" has the stem "contacts", so it covers "contacts.customer" but not "contacts"
  // itself.
  const std::string_view stem = family.substr(0, family.size() - 2);
  return kind.size() > stem.size() && kind.starts_with(stem);
}

}  // namespace

std::string_view expr_type_name(ExprTypeKind kind) {
  return kExprTypeNames[static_cast<std::size_t>(kind)];
}

std::string type_text(const ExprType& type) {
  switch (type.kind) {
    case ExprTypeKind::Quantity:
      return type.scale ? "quantity<" + std::to_string(*type.scale) + ">" : "quantity";
    case ExprTypeKind::Ref:
      return "ref<" + type.name + ">";
    case ExprTypeKind::Record:
      return "record<" + type.name + ">";
    default: {
      std::string text(expr_type_name(type.kind));
      // Lowers ASCII letters in place and adds no separator: PriceBasis becomes "pricebasis".
      for (char& c : text) {
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
      }
      return text;
    }
  }
}

bool same_type(const ExprType& a, const ExprType& b) {
  if (a.kind != b.kind) return false;
  if (a.kind == ExprTypeKind::Quantity) return a.scale == b.scale;
  if (a.kind == ExprTypeKind::Ref || a.kind == ExprTypeKind::Record) return a.name == b.name;
  return true;
}

bool type_accepts(const ExprType& expected, const ExprType& actual) {
  // Comes before the other cases so that a type that failed to check is accepted whatever is
  // expected.
  if (expected.is(ExprTypeKind::Any) || actual.is(ExprTypeKind::Any)) return true;
  if (expected.is(ExprTypeKind::Quantity)) {
    if (actual.is(ExprTypeKind::NumLit)) return true;
    if (!actual.is(ExprTypeKind::Quantity)) return false;
    // Scales clash just when both are known: quantity<2> refuses quantity<3>, but either one and a
    // plain quantity accept each other.
    return !(expected.scale && actual.scale && *expected.scale != *actual.scale);
  }
  if (expected.is(ExprTypeKind::Ref)) {
    // A record may stand where a reference is wanted, its type name being taken as the kind. The
    // reverse falls through to same_type and fails.
    const bool referable = actual.is(ExprTypeKind::Ref) || actual.is(ExprTypeKind::Record);
    return referable && ref_kind_covers(expected.name, actual.name);
  }
  if (actual.is(ExprTypeKind::NumLit)) return is_number_like(expected.kind);
  return same_type(expected, actual);
}

}  // namespace tavoro::ext
