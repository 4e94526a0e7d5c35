/*
 * Maps the shared enumerations to their texts, KRA codes and tax rates, and back. Each table is
 * indexed by the enumerator's numeric value, so its order has to follow the declaration in the
 * header. Reading searches a table for the exact text and turns the position into the enumerator;
 * writing goes the other way, and the field writers put the result under a JSON key.
 */
#include "etims-agent/records/enums.hpp"

#include <array>
#include <string>

#include "etims-agent/json/ordered_writer.hpp"

namespace tavoro::etims {
namespace {

constexpr std::array<std::string_view, 2> kDocKinds{"sale", "credit_note"};
constexpr std::array<std::string_view, 5> kTaxTypes{"A", "B", "C", "D", "E"};
// In the order A to E: index 1 is B with 16, index 4 is E with 8, and the others are 0.
constexpr std::array<std::int64_t, 5> kTaxRatesPercent{0, 16, 0, 0, 8};
constexpr std::array<std::string_view, 6> kPaymentTypes{"CASH", "MOBILE_MONEY", "CARD",
                                                        "BANK", "CREDIT",       "OTHER"};
// No payment type maps to "03".
constexpr std::array<std::string_view, 6> kPaymentKraCodes{"01", "06", "05", "04", "02", "07"};
constexpr std::array<std::string_view, 3> kItemKinds{"raw", "goods", "service"};
constexpr std::array<std::string_view, 3> kItemTypeCodes{"1", "2", "3"};

constexpr std::string_view kPaymentTypeNotValid = "The payment type is not valid.";

// The position found becomes the enumerator, so "CARD" at index 2 of kPaymentTypes reads as
// EtimsPaymentType::Card. A text that differs in case finds nothing.
template <class E, std::size_t N>
std::optional<E> find_enum_text(const std::array<std::string_view, N>& texts,
                                std::string_view text) {
  for (std::size_t i = 0; i < N; ++i) {
    if (texts[i] == text) return static_cast<E>(i);
  }
  return std::nullopt;
}

// Table lookups use this index unchecked, so the value has to be a declared enumerator, and a new
// enumerator needs an entry in each of its tables.
std::size_t enum_index(auto value) {
  return static_cast<std::size_t>(value);
}

}  // namespace

// The argument's type alone picks the overload and its value is ignored. The span views a static
// table, so it stays valid after the call.
std::span<const std::string_view> enum_texts(DocKind) {
  return kDocKinds;
}
std::span<const std::string_view> enum_texts(EtimsTaxType) {
  return kTaxTypes;
}
std::span<const std::string_view> enum_texts(EtimsPaymentType) {
  return kPaymentTypes;
}
std::span<const std::string_view> enum_texts(EtimsItemKind) {
  return kItemKinds;
}

std::string_view doc_kind_text(DocKind kind) {
  return kDocKinds[enum_index(kind)];
}
std::optional<DocKind> read_doc_kind(std::string_view text) {
  return find_enum_text<DocKind>(kDocKinds, text);
}

std::int64_t tax_type_rate_percent(EtimsTaxType type) {
  return kTaxRatesPercent[enum_index(type)];
}
std::optional<EtimsTaxType> parse_etims_tax_type(std::string_view text) {
  return find_enum_text<EtimsTaxType>(kTaxTypes, text);
}
std::string_view tax_type_letter(EtimsTaxType type) {
  return kTaxTypes[enum_index(type)];
}

std::optional<EtimsPaymentType> read_payment_type(std::string_view text) {
  return find_enum_text<EtimsPaymentType>(kPaymentTypes, text);
}
std::string_view payment_type_text(EtimsPaymentType type) {
  return kPaymentTypes[enum_index(type)];
}
std::string_view payment_type_kra_code(EtimsPaymentType type) {
  return kPaymentKraCodes[enum_index(type)];
}
// Goes through the enumerator: "MOBILE_MONEY" is at index 1, whose KRA code is "06".
AgentResult<std::string_view> parse_payment_type(std::string_view text) {
  const auto type = read_payment_type(text);
  if (!type)
    return std::unexpected(EtimsAgentError::invalid_input(std::string(kPaymentTypeNotValid)));
  return payment_type_kra_code(*type);
}

std::optional<EtimsItemKind> read_item_kind(std::string_view text) {
  return find_enum_text<EtimsItemKind>(kItemKinds, text);
}
std::string_view item_type_code(std::string_view kind_text) {
  const auto kind = read_item_kind(kind_text);
  // An unknown text falls back to Goods, index 1, and so gives "2".
  return kItemTypeCodes[enum_index(kind.value_or(EtimsItemKind::Goods))];
}

void serialize_doc_kind_field(JsonWriter& out, DocKind kind) {
  out.plain_key("kind");
  out.string(doc_kind_text(kind));
}

void write_tax_type_field(JsonWriter& out, EtimsTaxType type) {
  out.plain_key("taxType");
  out.string(tax_type_letter(type));
}

// The key is written in both cases, so a missing tax type shows as null and not as an absent
// member.
void write_optional_tax_type_field(JsonWriter& out, std::optional<EtimsTaxType> type) {
  if (type) {
    write_tax_type_field(out, *type);
    return;
  }
  out.plain_key("taxType");
  out.null();
}

void write_item_kind_field(JsonWriter& out, EtimsItemKind kind) {
  out.plain_key("kind");
  out.string(kItemKinds[enum_index(kind)]);
}

void write_payment_type_field(JsonWriter& out, EtimsPaymentType type) {
  out.plain_key("paymentType");
  out.string(payment_type_text(type));
}

void write_optional_number_field(JsonWriter& out, std::string_view key,
                                 std::optional<double> value) {
  out.key(key);
  // Tests for presence and not for zero: a value of 0 is written as a number.
  if (value) {
    out.number(*value);
  } else {
    out.null();
  }
}

}  // namespace tavoro::etims
