/*
 * Declares, for the purchases records and reports, which JSON members they hold, the field class
 * of a member and how it may be shown: as it is, as free text, never, or through a nested table.
 * The tables are built from the inside out, so a line's or supplier's table stands before the
 * record that nests it, and some are shared by several parents. purchases_record_members() then
 * ties the outermost tables to their kinds, and purchase_order_members() hands out the order's
 * table alone. Both return views of static tables, so nothing is copied and a caller owns nothing.
 */
#include "db/purchases/purchases_record_members.hpp"

#include "db/books/books_record_members.hpp"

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
    {"paymentReference", FieldClass::Directory, Text},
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
    {"batchNo", FieldClass::Directory, Text},
    {"expiryDate", FieldClass::Directory, AsIs},
};

// What a bill was entered with.
constexpr RecordMember kBillInputMembers[] = {
    {"contactId", FieldClass::Directory, AsIs},
    {"supplierNumber", FieldClass::Directory, Text},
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

// The members an order's line has beyond what was typed in. They are kept apart from
// kPurchaseLineMembers because the same entered line is also nested, without them, in
// kBillInputMembers and kOrderInputMembers. None of these three names occurs in the shared table,
// so joining the two repeats no member; a name added here must keep that true. A member added to
// the shared table reaches bill inputs, order inputs and order lines together.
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
    {"handle", FieldClass::Directory, Text},
    {"contactId", FieldClass::Directory, AsIs},
    {"date", FieldClass::Directory, AsIs},
    {"moneyAccountId", FieldClass::Directory, AsIs},
    {"amount", FieldClass::Directory, AsIs},
    {"cashAmount", FieldClass::Directory, AsIs},
    {"withholdingAmount", FieldClass::Directory, AsIs},
    {"allocations", FieldClass::Directory, Nested, kAllocationMembers},
    {"entryId", FieldClass::Directory, AsIs},
    {"reversalEntryId", FieldClass::Directory, AsIs},
    {"reference", FieldClass::Directory, Text},
    {"sourcePaymentId", FieldClass::Directory, AsIs},
    {"availableCredit", FieldClass::Directory, AsIs},
    {"foreign", FieldClass::Directory, AsIs},
};

// A supplier's bank and mobile money details, as a payment run froze them:
// how she is paid goes out, where never.
constexpr RecordMember kPaymentDetailsMembers[] = {
    {"contactId", FieldClass::Directory, AsIs},
    {"method", FieldClass::Directory, AsIs},
    {"bank", FieldClass::Bank, Never},
    {"branch", FieldClass::Bank, Never},
    {"account", FieldClass::Bank, Never},
    {"accountName", FieldClass::Bank, Never},
    {"paybill", FieldClass::Bank, Never},
    {"till", FieldClass::Bank, Never},
    {"accountReference", FieldClass::Bank, Never},
};

// What one supplier receives in a run. Her name is aliased as free text: a
// nested name is not the record's own, which the projection aliases by id.
constexpr RecordMember kRunSupplierMembers[] = {
    {"contactId", FieldClass::Directory, AsIs},
    {"name", FieldClass::Directory, Text},
    {"details", FieldClass::Bank, Nested, kPaymentDetailsMembers},
    {"allocations", FieldClass::Directory, Nested, kAllocationMembers},
    {"gross", FieldClass::Directory, AsIs},
    {"cash", FieldClass::Directory, AsIs},
    {"withheld", FieldClass::Directory, AsIs},
    {"availableCredit", FieldClass::Directory, AsIs},
    {"suggestedCreditOffset", FieldClass::Directory, AsIs},
};

// One tax deduction a run would make from a bill. The rate is in basis points of the taxable
// amount: 5% is 500, so a taxable 100,000 gives 100,000 * 500 / 10,000 = 5,000 withheld. The
// figures and codes go out as they are; the note is the one member of free wording, so it is Text,
// as the certificate's note is.
constexpr RecordMember kWithholdingDeductionMembers[] = {
    {"billId", FieldClass::Directory, AsIs},  {"code", FieldClass::Directory, AsIs},
    {"kind", FieldClass::Directory, AsIs},    {"taxable", FieldClass::Directory, AsIs},
    {"rateBps", FieldClass::Directory, AsIs}, {"amount", FieldClass::Directory, AsIs},
    {"note", FieldClass::Directory, Text},
};

// The withholding side of a run's plan, totalled over the whole run, where kRunSupplierMembers
// holds gross, cash and withheld for one supplier. In the road test two suppliers at 10,600 and
// 25,000 in cash give 35,600 here. These warnings are separate from the plan's own in
// kRunPreviewMembers, and both are marked Text because they are worded messages, not figures.
constexpr RecordMember kWithholdingPreviewMembers[] = {
    {"gross", FieldClass::Directory, AsIs},
    {"cash", FieldClass::Directory, AsIs},
    {"withheld", FieldClass::Directory, AsIs},
    {"deductions", FieldClass::Directory, Nested, kWithholdingDeductionMembers},
    {"warnings", FieldClass::Directory, Text},
};

// A run's plan, frozen as its snapshot when it is submitted.
constexpr RecordMember kRunPreviewMembers[] = {
    {"suppliers", FieldClass::Directory, Nested, kRunSupplierMembers},
    {"withholding", FieldClass::Directory, Nested, kWithholdingPreviewMembers},
    {"warnings", FieldClass::Directory, Text},
    {"budgetAvailable", FieldClass::Directory, AsIs},
};

// What a run was drafted with. Its lines are only a bill and an amount, so they reuse
// kAllocationMembers; the state a line gains later, such as its payment or failure, is in
// kRunLineMembers instead. A change to kAllocationMembers therefore also changes what is shown of
// supplier payments and of the suppliers in a run's plan.
constexpr RecordMember kRunInputMembers[] = {
    {"moneyAccountId", FieldClass::Directory, AsIs},
    {"paymentDate", FieldClass::Directory, AsIs},
    {"lines", FieldClass::Directory, Nested, kAllocationMembers},
    {"branchId", FieldClass::Directory, AsIs},
    {"note", FieldClass::Directory, Text},
};

// A run's line with its outcome. paymentId is null on a line that failed, and it stays set when
// the payment is undone: in the road test the reversed lines of 10,600 and 20,000 still have
// theirs, while the failed 5,000 has none. So status, not the presence of a payment, tells whether
// a line stands paid. failureNote is typed by whoever confirms the run, hence Text.
constexpr RecordMember kRunLineMembers[] = {
    {"id", FieldClass::Directory, AsIs},        {"billId", FieldClass::Directory, AsIs},
    {"amount", FieldClass::Directory, AsIs},    {"status", FieldClass::Directory, AsIs},
    {"paymentId", FieldClass::Directory, AsIs}, {"failureNote", FieldClass::Directory, Text},
};

// The layout a bank file was written in. Its name goes out as it is, unlike a supplier's name,
// because it names a file format and no person. The suppliers' own values are not here but in the
// csv member of kBankFileMembers, which is never shown.
constexpr RecordMember kBankLayoutMembers[] = {
    {"id", FieldClass::Directory, AsIs},
    {"name", FieldClass::Directory, AsIs},
    {"columns", FieldClass::Directory, AsIs},
    {"verified", FieldClass::Directory, AsIs},
};

// A bank file produced for a run: its rows are the suppliers' bank details.
constexpr RecordMember kBankFileMembers[] = {
    {"layout", FieldClass::Directory, Nested, kBankLayoutMembers},
    {"csv", FieldClass::Bank, Never},
    {"count", FieldClass::Directory, AsIs},
    {"total", FieldClass::Directory, AsIs},
    {"warnings", FieldClass::Directory, Text},
};

// The cash one supplier got from a confirmed run, after failed lines drop out: with 20,000 paid
// and 5,000 failed, cash is 20,000. The supplier is given by id alone, so this table has no name
// to mark as free text.
constexpr RecordMember kPaidSupplierMembers[] = {
    {"contactId", FieldClass::Directory, AsIs},
    {"cash", FieldClass::Directory, AsIs},
};

// A payment run: the bills it pays, its snapshot and the files made of it.
constexpr RecordMember kPaymentRunMembers[] = {
    {"id", FieldClass::Directory, AsIs},
    {"handle", FieldClass::Directory, AsIs},
    {"status", FieldClass::Directory, AsIs},
    {"requesterId", FieldClass::Directory, AsIs},
    {"createdAt", FieldClass::Directory, AsIs},
    {"note", FieldClass::Directory, Text},
    {"cashPaid", FieldClass::Directory, AsIs},
    {"paidSuppliers", FieldClass::Directory, Nested, kPaidSupplierMembers},
    {"input", FieldClass::Directory, Nested, kRunInputMembers},
    {"lines", FieldClass::Directory, Nested, kRunLineMembers},
    {"preview", FieldClass::Directory, Nested, kRunPreviewMembers},
    {"files", FieldClass::Directory, Nested, kBankFileMembers},
    {"foreign", FieldClass::Directory, AsIs},
};

// The reports purchases build: figures, and what was written of a supplier or
// a statement line as free text.
constexpr RecordMember kStatementLineMembers[] = {
    {"date", FieldClass::Directory, AsIs},        {"entryId", FieldClass::Directory, AsIs},
    {"billId", FieldClass::Directory, AsIs},      {"paymentId", FieldClass::Directory, AsIs},
    {"description", FieldClass::Directory, Text}, {"amount", FieldClass::Directory, AsIs},
    {"balance", FieldClass::Directory, AsIs},
};
// A supplier's statement over a period. The balance runs line by line from opening to closing: in
// the road test 0 + 20,000 + 5,000 - 25,000 + 0 + 0 + 25,000 closes at 25,000. Credit still
// unspent is given apart, in availableCredit. The name is Text, as it is for a supplier within a
// run.
constexpr RecordMember kSupplierStatementMembers[] = {
    {"contactId", FieldClass::Directory, AsIs},
    {"supplierName", FieldClass::Directory, Text},
    {"opening", FieldClass::Directory, AsIs},
    {"lines", FieldClass::Directory, Nested, kStatementLineMembers},
    {"closing", FieldClass::Directory, AsIs},
    {"availableCredit", FieldClass::Directory, AsIs},
};
// Withholding figures by month, kind and code. Unlike the certificates, a row has no supplier, PIN
// or note, so all of it goes out as it is. A member naming a supplier would need the marking it
// has in kWithholdingCertificateMembers.
constexpr RecordMember kWithholdingReportMembers[] = {
    {"month", FieldClass::Directory, AsIs},  {"kind", FieldClass::Directory, AsIs},
    {"code", FieldClass::Directory, AsIs},   {"taxable", FieldClass::Directory, AsIs},
    {"amount", FieldClass::Directory, AsIs}, {"toFile", FieldClass::Directory, AsIs},
};
// The VAT return's figures alone, with no names or wording to hold back. VAT withheld by customers
// has a member of its own because the return nets it off.
constexpr RecordMember kVatWorksheetMembers[] = {
    {"outputVat", FieldClass::Directory, AsIs},
    {"inputVat", FieldClass::Directory, AsIs},
    {"customerWithheldVat", FieldClass::Directory, AsIs},
    {"netPayable", FieldClass::Directory, AsIs},
};

}  // namespace

// Gathers the purchases tables under the kinds they describe. The balance table is built in here,
// on the first call, because its columns come from a call to dimension_column_members(), while the
// other tables are constants. It must come before the list that refers to it. Both are static
// since the returned span points into them; as plain locals they would be gone on return. The
// phone shows that class and showing are set separately: it is classed Directory yet never shown.
std::span<const RecordMembers> purchases_record_members() {
  // A supplier's balance, split by a dimension in columns the books declare.
  static const RecordMember kSupplierBalanceMembers[] = {
      {"contactId", FieldClass::Directory, AsIs},
      {"name", FieldClass::Directory, Text},
      {"phone", FieldClass::Directory, Never},
      {"owed", FieldClass::Directory, AsIs},
      {"columns", FieldClass::Directory, Nested, dimension_column_members()},
  };
  // Records are keyed by their kind, reports by "report:" and the name of the method that answers
  // them, so "report:supplierStatement" is for supplierStatement. The reports also pass
  // RecordReply::Whole, which the six record kinds above them leave at its default; a new report
  // row needs both the prefix and that third value to match the others.
  static const RecordMembers kPurchasesKinds[] = {
      {"withholding_certificate", kWithholdingCertificateMembers},
      {"bill", kBillMembers},
      {"purchase_order", kPurchaseOrderMembers},
      {"goods_receipt", kGoodsReceiptMembers},
      {"supplier_payment", kSupplierPaymentMembers},
      {"payment_run", kPaymentRunMembers},
      {"report:supplierBalances", kSupplierBalanceMembers, RecordReply::Whole},
      {"report:supplierStatement", kSupplierStatementMembers, RecordReply::Whole},
      {"report:withholdingReport", kWithholdingReportMembers, RecordReply::Whole},
      {"report:vatReturnWorksheet", kVatWorksheetMembers, RecordReply::Whole},
  };
  // The span takes its length from the array, so a row added above is served with no count to
  // update.
  return kPurchasesKinds;
}

// Gives the order's table without going through the list of kinds. It is the same array that
// stands under "purchase_order", so a member added there shows in both and the two cannot drift
// apart.
std::span<const RecordMember> purchase_order_members() {
  // The array is a constant at namespace scope, so this view stays valid for the whole run and can
  // be taken even while another file's static tables are being initialised.
  return kPurchaseOrderMembers;
}

}  // namespace tavoro::db
