// The small enumerations every record family shares, each written and read as
// its exact text (no case folding), with the KRA code it stands for.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

#include "etims-agent/agent_error.hpp"

namespace tavoro::etims {

class JsonWriter;

enum class DocKind : std::uint8_t { Sale, CreditNote };  // "sale", "credit_note"

enum class EtimsTaxType : std::uint8_t { A, B, C, D, E };

enum class EtimsPaymentType : std::uint8_t { Cash, MobileMoney, Card, Bank, Credit, Other };

enum class EtimsItemKind : std::uint8_t { Raw, Goods, Service };

std::span<const std::string_view> enum_texts(DocKind);
std::span<const std::string_view> enum_texts(EtimsTaxType);
std::span<const std::string_view> enum_texts(EtimsPaymentType);
std::span<const std::string_view> enum_texts(EtimsItemKind);

std::string_view doc_kind_text(DocKind kind);
std::optional<DocKind> read_doc_kind(std::string_view text);

// The VAT rate in per cent that the agent works a line's tax with: 16 for B, 8 for E.
std::int64_t tax_type_rate_percent(EtimsTaxType type);
std::optional<EtimsTaxType> parse_etims_tax_type(std::string_view text);
std::string_view tax_type_letter(EtimsTaxType type);

std::optional<EtimsPaymentType> read_payment_type(std::string_view text);
std::string_view payment_type_text(EtimsPaymentType type);
// "01" CASH, "02" CREDIT, "04" BANK, "05" CARD, "06" MOBILE_MONEY, "07" OTHER.
std::string_view payment_type_kra_code(EtimsPaymentType type);
// The KRA code of a payment-type text, compared exactly; any other text is
// INVALID_INPUT "The payment type is not valid.".
AgentResult<std::string_view> parse_payment_type(std::string_view text);

std::optional<EtimsItemKind> read_item_kind(std::string_view text);
// "1" for "raw", "3" for "service", "2" for any other text: never fails.
std::string_view item_type_code(std::string_view kind_text);

// Field writers for the bodies later parts build member by member (KRA's stock
// and import bodies): each writes its key and the value in the records' form.
void serialize_doc_kind_field(JsonWriter& out, DocKind kind);   // "kind"
void write_tax_type_field(JsonWriter& out, EtimsTaxType type);  // "taxType"
void write_optional_tax_type_field(JsonWriter& out, std::optional<EtimsTaxType> type);
void write_item_kind_field(JsonWriter& out, EtimsItemKind kind);        // "kind"
void write_payment_type_field(JsonWriter& out, EtimsPaymentType type);  // "paymentType"
// A number under `key`, null when there is none.
void write_optional_number_field(JsonWriter& out, std::string_view key,
                                 std::optional<double> value);

}  // namespace tavoro::etims
