// The pieces many change-operation payloads share: the dimensions of a
// document or line, the amount basis, and amounts and quantities carried as
// decimal text and kept exactly as received ("007.50" stays "007.50").
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "changes/field_kinds.hpp"
#include "changes/record_shape.hpp"

namespace tavoro::changes {

struct AiDocumentDims {
  std::optional<std::string> branchId;
  std::optional<std::string> departmentId;
  std::optional<std::string> projectId;

  bool operator==(const AiDocumentDims&) const = default;
};
const RecordShape& record_shape(RecordTag<AiDocumentDims>);

enum class AmountBasis : std::uint8_t { Inclusive, Exclusive };
inline constexpr std::array<std::string_view, 2> kAmountBasisWords{"inclusive", "exclusive"};

// A money amount: up to 13 integer digits and 2 decimals.
struct AmountText {
  std::string text;
  bool operator==(const AmountText&) const = default;
};

// A quantity: up to 10 integer digits and 3 decimals.
struct QuantityText {
  std::string text;
  bool operator==(const QuantityText&) const = default;
};

namespace detail {
// The text when the core's decimal check passes it, else its sentence.
ReadResult<std::string> decimal_text(const core::Json& value, std::uint32_t scale,
                                     std::uint32_t integer_digits);
}  // namespace detail

template <class Text, std::uint32_t Scale, std::uint32_t IntegerDigits>
struct DecimalTextKind {
  using Value = Text;
  static ReadResult<Text> read(const core::Json& value) {
    auto text = detail::decimal_text(value, Scale, IntegerDigits);
    if (!text) return std::unexpected(std::move(text).error());
    return Text{std::move(*text)};
  }
  static void write_text(std::string& out, const Text& value) { append_text(out, value.text); }
  static core::Json tree(const Text& value) { return TextKind::tree(value.text); }
};

using DimsKind = RecordKind<AiDocumentDims>;
using AmountBasisKind = WordKind<AmountBasis, kAmountBasisWords>;
using AmountTextKind = DecimalTextKind<AmountText, 2, 13>;
using QuantityTextKind = DecimalTextKind<QuantityText, 3, 10>;

}  // namespace tavoro::changes
