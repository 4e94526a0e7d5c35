// The types the checks of a package give expressions, and which expected type
// accepts which actual one. Three kinds carry data: a quantity its scale, a
// reference the kind of record it points to, a record its type name.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace tavoro::ext {

enum class ExprTypeKind : std::uint8_t {
  Money,
  MoneyRaw,  // money multiplied or divided, not yet rounded
  Quantity,
  Number,
  Percent,
  Duration,
  NumLit,  // a numeric literal written in the expression
  Text,
  Date,
  Boolean,
  Ref,
  Dims,
  Lines,
  TaxClass,
  PriceBasis,
  Record,
  List,
  Object,
  Null,
  Any,  // not known before run time, or what failed to check
};

inline constexpr std::string_view kUnknownRefKind = "?";

struct ExprType {
  ExprTypeKind kind = ExprTypeKind::Any;
  std::optional<std::uint8_t> scale;  // of a quantity
  std::string name;                   // the kind of a reference, the type of a record

  static ExprType of(ExprTypeKind kind) { return ExprType{kind, std::nullopt, {}}; }
  static ExprType quantity(std::optional<std::uint8_t> scale) {
    return ExprType{ExprTypeKind::Quantity, scale, {}};
  }
  static ExprType ref(std::string kind) {
    return ExprType{ExprTypeKind::Ref, std::nullopt, std::move(kind)};
  }
  static ExprType record(std::string type) {
    return ExprType{ExprTypeKind::Record, std::nullopt, std::move(type)};
  }

  bool is(ExprTypeKind k) const { return kind == k; }
};

// "Money", "MoneyRaw", ... as the kinds are named.
std::string_view expr_type_name(ExprTypeKind kind);
// How a finding's detail writes a type: money, quantity<2>, ref<contacts.customer>.
std::string type_text(const ExprType& type);
bool same_type(const ExprType& a, const ExprType& b);
// Whether a value of the actual type may stand where the expected one is
// wanted; not symmetric (money accepts a numeric literal, not the reverse).
bool type_accepts(const ExprType& expected, const ExprType& actual);

}  // namespace tavoro::ext
