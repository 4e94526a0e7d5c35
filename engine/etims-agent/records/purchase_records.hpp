// The supplier invoices KRA reports for the business, pages of them, and the
// owner's answer on one with the agent's confirmation. Written with members in
// declaration order; an optional member that is none is left out, never null.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "etims-agent/records/enums.hpp"
#include "etims-agent/records/records.hpp"

namespace tavoro::etims {

// The enumerator order is tied to the list of texts in the .cpp; a new value needs its word at the
// same position there.
enum class ReceiptType : std::uint8_t { S, R };
enum class PurchaseAnswer : std::uint8_t { Accepted, Rejected };  // "accepted", "rejected"

std::span<const std::string_view> enum_texts(ReceiptType);
std::span<const std::string_view> enum_texts(PurchaseAnswer);

// One line of a supplier invoice. Its codes, units and tax type may be missing, and none then
// tells that apart from an empty text. Name, quantity, unit price and total are plain members.
struct EtimsPurchaseLine {
  std::string name;
  std::optional<std::string> item_code;
  std::optional<std::string> item_class_code;
  std::optional<std::string> packaging_unit;
  std::optional<std::string> quantity_unit;
  std::optional<EtimsTaxType> tax_type;
  // The one fractional number in the line; prices, discount and total are whole numbers.
  double quantity = 0;
  std::int64_t unit_price = 0;
  std::optional<std::int64_t> discount;
  std::int64_t total = 0;
  // Compares each member, the quantity as an exact double, and a missing optional differs from one
  // holding "" or 0.
  bool operator==(const EtimsPurchaseLine&) const = default;
};

// Apart from the id, each member is optional, so an invoice that carries little else can still be
// held.
struct EtimsPurchase {
  std::string id;
  std::optional<std::string> supplier_name;
  std::optional<std::string> supplier_pin;
  std::optional<std::string> invoice_number;
  std::optional<std::string> date;
  std::optional<std::int64_t> total;
  std::optional<std::int64_t> tax;
  std::optional<std::string> supplier_branch;
  std::optional<ReceiptType> receipt_type;
  std::optional<EtimsPaymentType> payment_type;
  // None and an empty list are different: none means that no lines were given and leaves the key
  // out, while an empty list is written as [].
  std::optional<std::vector<EtimsPurchaseLine>> lines;
  bool operator==(const EtimsPurchase&) const = default;
};

struct EtimsPurchasesPage {
  std::vector<EtimsPurchase> items;
  // None is left out of the page, so a reader has to take a missing nextCursor as no cursor rather
  // than expect null.
  std::optional<std::string> next_cursor;
  std::optional<std::string> last_updated;
  std::optional<std::string> since;
  bool operator==(const EtimsPurchasesPage&) const = default;
};

// The invoice being answered: an EtimsPurchase whose lines are required.
struct EtimsPurchaseAcceptInputPurchase {
  std::string id;
  std::optional<std::string> supplier_name;
  std::optional<std::string> supplier_pin;
  std::optional<std::string> invoice_number;
  std::optional<std::string> date;
  std::optional<std::int64_t> total;
  std::optional<std::int64_t> tax;
  std::optional<std::string> supplier_branch;
  std::optional<ReceiptType> receipt_type;
  std::optional<EtimsPaymentType> payment_type;
  // A plain vector, unlike in EtimsPurchase, so lines held there as none have to be settled before
  // an answer can be built from that invoice.
  std::vector<EtimsPurchaseLine> lines;
  bool operator==(const EtimsPurchaseAcceptInputPurchase&) const = default;
};

struct EtimsPurchaseAcceptInput {
  EtimsPurchaseAcceptInputPurchase purchase;
  // An answer that is never filled in says no; accepting has to be set explicitly.
  bool accept = false;
  std::optional<std::string> date;
  std::optional<EtimsPaymentType> payment_type;
  bool operator==(const EtimsPurchaseAcceptInput&) const = default;
};

struct EtimsPurchaseAcceptResult {
  std::string id;
  // Starts as Accepted, the opposite of the default in the input, so code that confirms a refusal
  // has to set Rejected itself.
  PurchaseAnswer status = PurchaseAnswer::Accepted;
  bool operator==(const EtimsPurchaseAcceptResult&) const = default;
};

// The tag type picks the overload, so a record's member list is found at compile time. Each
// declaration here has its TAVORO_ETIMS_SPEC in the .cpp, and a new record needs both.
const RecordShape& record_spec(RecordTag<EtimsPurchaseLine>);
const RecordShape& record_spec(RecordTag<EtimsPurchase>);
const RecordShape& record_spec(RecordTag<EtimsPurchasesPage>);
const RecordShape& record_spec(RecordTag<EtimsPurchaseAcceptInputPurchase>);
const RecordShape& record_spec(RecordTag<EtimsPurchaseAcceptInput>);
const RecordShape& record_spec(RecordTag<EtimsPurchaseAcceptResult>);

}  // namespace tavoro::etims
