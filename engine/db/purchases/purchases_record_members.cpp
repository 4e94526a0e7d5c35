#include "db/purchases/purchases_record_members.hpp"

namespace tavoro::db {
namespace {

using enum MemberShown;

// A withholding certificate; the supplier's PIN is an identity number.
constexpr RecordMember kWithholdingCertificateMembers[] = {
    {"id", FieldClass::Directory, AsIs},
    {"handle", FieldClass::Directory, AsIs},
    {"contactId", FieldClass::Directory, AsIs},
    {"date", FieldClass::Directory, AsIs},
    {"kind", FieldClass::Directory, AsIs},
    {"code", FieldClass::Directory, AsIs},
    {"taxable", FieldClass::Directory, AsIs},
    {"amount", FieldClass::Directory, AsIs},
    {"billId", FieldClass::Directory, AsIs},
    {"invoiceId", FieldClass::Directory, AsIs},
    {"entryId", FieldClass::Directory, AsIs},
    {"status", FieldClass::Directory, AsIs},
    {"rateBps", FieldClass::Directory, AsIs},
    {"certificateNumber", FieldClass::Directory, AsIs},
    {"paymentReference", FieldClass::Directory, AsIs},
    {"note", FieldClass::Directory, Text},
    {"supplierName", FieldClass::Directory, Text},
    {"supplierPin", FieldClass::Identity, Never},
};

// A bill's line, as its stored input writes it.
constexpr RecordMember kPurchaseLineMembers[] = {
    {"accountId", FieldClass::Directory, AsIs},
    {"itemId", FieldClass::Directory, AsIs},
    {"description", FieldClass::Directory, Text},
    {"quantity", FieldClass::Directory, AsIs},
    {"unitPrice", FieldClass::Directory, AsIs},
    {"discount", FieldClass::Directory, AsIs},
    {"taxClass", FieldClass::Directory, AsIs},
    {"taxRateBps", FieldClass::Directory, AsIs},
    {"priceIncludesVat", FieldClass::Directory, AsIs},
    {"vatOverride", FieldClass::Directory, AsIs},
    {"overrideNote", FieldClass::Directory, Text},
    {"dims", FieldClass::Directory, AsIs},
    {"poLineId", FieldClass::Directory, AsIs},
    {"receiptLineId", FieldClass::Directory, AsIs},
    {"batchNo", FieldClass::Directory, AsIs},
    {"expiryDate", FieldClass::Directory, AsIs},
};

// What a bill was entered with.
constexpr RecordMember kBillInputMembers[] = {
    {"contactId", FieldClass::Directory, AsIs},
    {"supplierNumber", FieldClass::Directory, AsIs},
    {"issueDate", FieldClass::Directory, AsIs},
    {"dueDate", FieldClass::Directory, AsIs},
    {"lines", FieldClass::Directory, Nested, kPurchaseLineMembers},
    {"notes", FieldClass::Directory, Text},
    {"attachmentId", FieldClass::Directory, AsIs},
    {"dims", FieldClass::Directory, AsIs},
};

// A supplier's bill.
constexpr RecordMember kBillMembers[] = {
    {"id", FieldClass::Directory, AsIs},
    {"handle", FieldClass::Directory, AsIs},
    {"number", FieldClass::Directory, AsIs},
    {"contactId", FieldClass::Directory, AsIs},
    {"issueDate", FieldClass::Directory, AsIs},
    {"dueDate", FieldClass::Directory, AsIs},
    {"status", FieldClass::Directory, AsIs},
    {"input", FieldClass::Directory, Nested, kBillInputMembers},
    {"lineIds", FieldClass::Directory, AsIs},
    {"subtotal", FieldClass::Directory, AsIs},
    {"tax", FieldClass::Directory, AsIs},
    {"total", FieldClass::Directory, AsIs},
    {"amountPaid", FieldClass::Directory, AsIs},
    {"outstanding", FieldClass::Directory, AsIs},
    {"requesterId", FieldClass::Directory, AsIs},
    {"entryId", FieldClass::Directory, AsIs},
    {"reversalEntryId", FieldClass::Directory, AsIs},
    {"replacesId", FieldClass::Directory, AsIs},
    {"etimsPurchaseId", FieldClass::Directory, AsIs},
    {"overrideNote", FieldClass::Directory, Text},
    {"voidReason", FieldClass::Directory, Text},
    {"source", FieldClass::Directory, AsIs},
    {"foreign", FieldClass::Directory, AsIs},
};

// What a purchase order was entered with.
constexpr RecordMember kOrderInputMembers[] = {
    {"contactId", FieldClass::Directory, AsIs},
    {"date", FieldClass::Directory, AsIs},
    {"expectedDate", FieldClass::Directory, AsIs},
    {"lines", FieldClass::Directory, Nested, kPurchaseLineMembers},
    {"notes", FieldClass::Directory, Text},
    {"dims", FieldClass::Directory, AsIs},
};

constexpr RecordMember kOrderLineOwnMembers[] = {
    {"id", FieldClass::Directory, AsIs},
    {"receivedQuantity", FieldClass::Directory, AsIs},
    {"billedQuantity", FieldClass::Directory, AsIs},
};

// An order's line: the line as entered, with what has been received and billed of it.
constexpr auto kOrderLineMembers = joined_members(kOrderLineOwnMembers, kPurchaseLineMembers);

// A purchase order.
constexpr RecordMember kPurchaseOrderMembers[] = {
    {"id", FieldClass::Directory, AsIs},
    {"handle", FieldClass::Directory, AsIs},
    {"number", FieldClass::Directory, AsIs},
    {"contactId", FieldClass::Directory, AsIs},
    {"date", FieldClass::Directory, AsIs},
    {"status", FieldClass::Directory, AsIs},
    {"input", FieldClass::Directory, Nested, kOrderInputMembers},
    {"lines", FieldClass::Directory, Nested, kOrderLineMembers},
    {"subtotal", FieldClass::Directory, AsIs},
    {"tax", FieldClass::Directory, AsIs},
    {"total", FieldClass::Directory, AsIs},
    {"note", FieldClass::Directory, Text},
    {"requesterId", FieldClass::Directory, AsIs},
    {"foreign", FieldClass::Directory, AsIs},
};

// A line of goods received against an order's line.
constexpr RecordMember kReceiptLineMembers[] = {
    {"id", FieldClass::Directory, AsIs},
    {"poLineId", FieldClass::Directory, AsIs},
    {"quantity", FieldClass::Directory, AsIs},
    {"unitCost", FieldClass::Directory, AsIs},
    {"billedQuantity", FieldClass::Directory, AsIs},
};

// Goods received against a purchase order.
constexpr RecordMember kGoodsReceiptMembers[] = {
    {"id", FieldClass::Directory, AsIs},
    {"handle", FieldClass::Directory, AsIs},
    {"poId", FieldClass::Directory, AsIs},
    {"purchaseOrderId", FieldClass::Directory, AsIs},
    {"date", FieldClass::Directory, AsIs},
    {"lines", FieldClass::Directory, Nested, kReceiptLineMembers},
    {"entryId", FieldClass::Directory, AsIs},
    {"reversalEntryId", FieldClass::Directory, AsIs},
    {"note", FieldClass::Directory, Text},
    {"foreign", FieldClass::Directory, AsIs},
};

// What a supplier payment paid of one bill.
constexpr RecordMember kAllocationMembers[] = {
    {"billId", FieldClass::Directory, AsIs},
    {"amount", FieldClass::Directory, AsIs},
};

// A payment to a supplier, with the bills it paid and the credit it left.
constexpr RecordMember kSupplierPaymentMembers[] = {
    {"id", FieldClass::Directory, AsIs},
    {"handle", FieldClass::Directory, AsIs},
    {"contactId", FieldClass::Directory, AsIs},
    {"date", FieldClass::Directory, AsIs},
    {"moneyAccountId", FieldClass::Directory, AsIs},
    {"amount", FieldClass::Directory, AsIs},
    {"cashAmount", FieldClass::Directory, AsIs},
    {"withholdingAmount", FieldClass::Directory, AsIs},
    {"allocations", FieldClass::Directory, Nested, kAllocationMembers},
    {"entryId", FieldClass::Directory, AsIs},
    {"reversalEntryId", FieldClass::Directory, AsIs},
    {"reference", FieldClass::Directory, AsIs},
    {"sourcePaymentId", FieldClass::Directory, AsIs},
    {"availableCredit", FieldClass::Directory, AsIs},
    {"foreign", FieldClass::Directory, AsIs},
};

constexpr RecordMembers kPurchasesKinds[] = {
    {"withholding_certificate", kWithholdingCertificateMembers},
    {"bill", kBillMembers},
    {"purchase_order", kPurchaseOrderMembers},
    {"goods_receipt", kGoodsReceiptMembers},
    {"supplier_payment", kSupplierPaymentMembers},
};

}  // namespace

std::span<const RecordMembers> purchases_record_members() {
  return kPurchasesKinds;
}

}  // namespace tavoro::db
