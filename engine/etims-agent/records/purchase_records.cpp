/*
 * Ties the purchase records to their JSON keys and gives the words for their two enums. An
 * optional member without a value is left out of the written text, and an unknown member is
 * skipped on reading. The reported invoice and the one being answered share a single member list,
 * so their keys and order cannot drift apart.
 */
#include "etims-agent/records/purchase_records.hpp"

#include <array>

#include "etims-agent/records/record_codec.hpp"

namespace tavoro::etims {
namespace {
// The texts stand in the order of the enumerators, since a bare list has nothing but position to
// link a word to its value: index 0 is S, index 1 is R. Reordering one side alone would swap the
// meanings without a compile error.
constexpr std::array<std::string_view, 2> kReceiptTypes{"S", "R"};
constexpr std::array<std::string_view, 2> kPurchaseAnswers{"accepted", "rejected"};
}  // namespace

// The argument has no name because its type alone picks the overload. The span stays valid after
// the return, as the array it points to lives for the whole program.
std::span<const std::string_view> enum_texts(ReceiptType) {
  return kReceiptTypes;
}
std::span<const std::string_view> enum_texts(PurchaseAnswer) {
  return kPurchaseAnswers;
}

TAVORO_ETIMS_SPEC(EtimsPurchaseLine, kNoneLeftOut, kUnknownSkipped,
                  field<&EtimsPurchaseLine::name>("name"),
                  field<&EtimsPurchaseLine::item_code>("itemCode"),
                  field<&EtimsPurchaseLine::item_class_code>("itemClassCode"),
                  field<&EtimsPurchaseLine::packaging_unit>("packagingUnit"),
                  field<&EtimsPurchaseLine::quantity_unit>("quantityUnit"),
                  field<&EtimsPurchaseLine::tax_type>("taxType"),
                  field<&EtimsPurchaseLine::quantity>("quantity"),
                  field<&EtimsPurchaseLine::unit_price>("unitPrice"),
                  field<&EtimsPurchaseLine::discount>("discount"),
                  field<&EtimsPurchaseLine::total>("total"));

// The accepted invoice has the members of the reported one; only `lines` differs.
#define TAVORO_ETIMS_PURCHASE_MEMBERS(Type)                                                       \
  field<&Type::id>("id"), field<&Type::supplier_name>("supplierName"),                            \
      field<&Type::supplier_pin>("supplierPin"), field<&Type::invoice_number>("invoiceNumber"),   \
      field<&Type::date>("date"), field<&Type::total>("total"), field<&Type::tax>("tax"),         \
      field<&Type::supplier_branch>("supplierBranch"), field<&Type::receipt_type>("receiptType"), \
      field<&Type::payment_type>("paymentType"), field<&Type::lines>("lines")

TAVORO_ETIMS_SPEC(EtimsPurchase, kNoneLeftOut, kUnknownSkipped,
                  TAVORO_ETIMS_PURCHASE_MEMBERS(EtimsPurchase));
// The macro fits both structs because their member names match. A member added to the macro has to
// be added to both, or one of the two specs will not compile.
TAVORO_ETIMS_SPEC(EtimsPurchaseAcceptInputPurchase, kNoneLeftOut, kUnknownSkipped,
                  TAVORO_ETIMS_PURCHASE_MEMBERS(EtimsPurchaseAcceptInputPurchase));
TAVORO_ETIMS_SPEC(EtimsPurchasesPage, kNoneLeftOut, kUnknownSkipped,
                  field<&EtimsPurchasesPage::items>("items"),
                  field<&EtimsPurchasesPage::next_cursor>("nextCursor"),
                  field<&EtimsPurchasesPage::last_updated>("lastUpdated"),
                  field<&EtimsPurchasesPage::since>("since"));
// The date and payment type here belong to the answer and stand beside those inside `purchase`, so
// the same two keys occur at both levels without clashing.
TAVORO_ETIMS_SPEC(EtimsPurchaseAcceptInput, kNoneLeftOut, kUnknownSkipped,
                  field<&EtimsPurchaseAcceptInput::purchase>("purchase"),
                  field<&EtimsPurchaseAcceptInput::accept>("accept"),
                  field<&EtimsPurchaseAcceptInput::date>("date"),
                  field<&EtimsPurchaseAcceptInput::payment_type>("paymentType"));
TAVORO_ETIMS_SPEC(EtimsPurchaseAcceptResult, kNoneLeftOut, kUnknownSkipped,
                  field<&EtimsPurchaseAcceptResult::id>("id"),
                  field<&EtimsPurchaseAcceptResult::status>("status"));

}  // namespace tavoro::etims
