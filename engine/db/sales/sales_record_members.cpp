/*
 * Declares, for each kind of sales record, which members it has, the class of data each belongs to
 * and how each is shown. The tables are constant data: shared ones are joined with a kind's own,
 * line tables hang under a "lines" member, and sales_record_members() hands them out under the
 * kind's name. A member's name has to match the key the record is written with. A contact's phone,
 * email and tax id are marked Never, while salesRepId is the one member here classed as Pay.
 */
#include "db/sales/sales_record_members.hpp"

#include "db/books/books_record_members.hpp"
#include "db/tax_links/fiscal_signature_members.hpp"

namespace tavoro::db {
namespace {

using enum MemberShown;

// A contact as the contacts list reads it (and a receivable's contact).
constexpr RecordMember kContactMembers[] = {
    {"id", FieldClass::Directory, AsIs},        {"handle", FieldClass::Directory, Name},
    {"name", FieldClass::Directory, Name},      {"kind", FieldClass::Directory, AsIs},
    {"phone", FieldClass::Personal, Never},     {"email", FieldClass::Personal, Never},
    {"taxId", FieldClass::Identity, Never},     {"origin", FieldClass::Directory, AsIs},
    {"createdBy", FieldClass::Directory, AsIs}, {"updatedBy", FieldClass::Directory, AsIs},
    {"foreign", FieldClass::Directory, AsIs},
};

// A sales document's line, as an invoice and a credit note store it.
constexpr RecordMember kSaleLineMembers[] = {
    {"dims", FieldClass::Directory, AsIs},
    {"itemId", FieldClass::Directory, AsIs},
    {"unit", FieldClass::Directory, Text},
    {"stockOverrideNote", FieldClass::Directory, Text},
    {"stockUnitCost", FieldClass::Directory, AsIs},
    {"confirmOversell", FieldClass::Directory, AsIs},
    {"description", FieldClass::Directory, Text},
    {"quantity", FieldClass::Directory, AsIs},
    {"unitPrice", FieldClass::Directory, AsIs},
    {"taxRateBps", FieldClass::Directory, AsIs},
    {"taxClass", FieldClass::Directory, AsIs},
    {"priceIncludesVat", FieldClass::Directory, AsIs},
    {"discount", FieldClass::Directory, AsIs},
    {"batchId", FieldClass::Directory, AsIs},
    {"batchNote", FieldClass::Directory, Text},
};

// What every sales document writes: its customer, its amounts and its lines.
// Which employee made the sale is read with the people records the payroll
// grant opens.
constexpr RecordMember kSalesDocumentMembers[] = {
    {"id", FieldClass::Directory, AsIs},
    {"handle", FieldClass::Directory, Text},
    {"contactId", FieldClass::Directory, AsIs},
    {"customerName", FieldClass::Directory, Text},
    {"subtotal", FieldClass::Directory, AsIs},
    {"tax", FieldClass::Directory, AsIs},
    {"total", FieldClass::Directory, AsIs},
    {"notes", FieldClass::Directory, Text},
    {"dims", FieldClass::Directory, AsIs},
    {"salesRepId", FieldClass::Pay, AsIs},
    {"foreign", FieldClass::Directory, AsIs},
    {"lines", FieldClass::Directory, Nested, kSaleLineMembers},
};

// An invoice as its list and its own read write it.
constexpr RecordMember kInvoiceOwnMembers[] = {
    {"number", FieldClass::Directory, AsIs},
    {"issueDate", FieldClass::Directory, AsIs},
    {"dueDate", FieldClass::Directory, AsIs},
    {"status", FieldClass::Directory, AsIs},
    {"amountPaid", FieldClass::Directory, AsIs},
    {"credited", FieldClass::Directory, AsIs},
    {"outstanding", FieldClass::Directory, AsIs},
    {"overdue", FieldClass::Directory, AsIs},
    {"entryId", FieldClass::Directory, AsIs},
    {"issuedAt", FieldClass::Directory, AsIs},
    {"voidReason", FieldClass::Directory, Text},
    {"recurringId", FieldClass::Directory, AsIs},
    {"externalRef", FieldClass::Directory, Text},
    {"etims", FieldClass::Directory, Nested, kFiscalSignatureMembers},
};
// Joins the 12 shared members with the 14 of an invoice alone, 26 in all, with no name in both
// parts. A change to the shared table reaches invoices, quotes and recurring schedules together;
// credit notes have their own full table and must be changed separately.
constexpr auto kInvoiceMembers = joined_members(kSalesDocumentMembers, kInvoiceOwnMembers);

// A credit note's line: the invoice line it credits, by position.
constexpr RecordMember kCreditLineMembers[] = {
    {"dims", FieldClass::Directory, AsIs},       {"invoiceLine", FieldClass::Directory, AsIs},
    {"itemId", FieldClass::Directory, AsIs},     {"description", FieldClass::Directory, Text},
    {"quantity", FieldClass::Directory, AsIs},   {"unitPrice", FieldClass::Directory, AsIs},
    {"taxRateBps", FieldClass::Directory, AsIs}, {"restock", FieldClass::Directory, AsIs},
};

// A credit note against an invoice.
constexpr RecordMember kCreditNoteMembers[] = {
    {"id", FieldClass::Directory, AsIs},
    {"handle", FieldClass::Directory, AsIs},
    {"number", FieldClass::Directory, AsIs},
    {"invoiceId", FieldClass::Directory, AsIs},
    {"invoiceNumber", FieldClass::Directory, AsIs},
    {"contactId", FieldClass::Directory, AsIs},
    {"customerName", FieldClass::Directory, Text},
    {"date", FieldClass::Directory, AsIs},
    {"reason", FieldClass::Directory, Text},
    {"subtotal", FieldClass::Directory, AsIs},
    {"total", FieldClass::Directory, AsIs},
    {"tax", FieldClass::Directory, AsIs},
    {"dims", FieldClass::Directory, AsIs},
    {"entryId", FieldClass::Directory, AsIs},
    {"createdAt", FieldClass::Directory, AsIs},
    {"foreign", FieldClass::Directory, AsIs},
    {"lines", FieldClass::Directory, Nested, kCreditLineMembers},
};

// A payment received against an invoice.
constexpr RecordMember kInvoicePaymentMembers[] = {
    {"id", FieldClass::Directory, AsIs},
    {"handle", FieldClass::Directory, Text},
    {"invoiceId", FieldClass::Directory, AsIs},
    {"entryId", FieldClass::Directory, AsIs},
    {"amount", FieldClass::Directory, AsIs},
    {"date", FieldClass::Directory, AsIs},
    {"accountId", FieldClass::Directory, AsIs},
    {"reference", FieldClass::Directory, Text},
    {"reversalEntryId", FieldClass::Directory, AsIs},
    {"moneyAccountId", FieldClass::Directory, AsIs},
};

// A quote.
constexpr RecordMember kQuoteOwnMembers[] = {
    {"number", FieldClass::Directory, AsIs},     {"issueDate", FieldClass::Directory, AsIs},
    {"expiryDate", FieldClass::Directory, AsIs}, {"status", FieldClass::Directory, AsIs},
    {"invoiceId", FieldClass::Directory, AsIs},  {"invoiceNumber", FieldClass::Directory, AsIs},
    {"createdAt", FieldClass::Directory, AsIs},  {"updatedAt", FieldClass::Directory, AsIs},
};
// A quote adds 8 members to the shared 12. Its invoiceId and invoiceNumber point to the invoice it
// was converted into, and take the place of the entry and payment members an invoice has.
constexpr auto kQuoteMembers = joined_members(kSalesDocumentMembers, kQuoteOwnMembers);

// A recurring invoice schedule.
constexpr RecordMember kRecurringOwnMembers[] = {
    {"name", FieldClass::Directory, Text},      {"frequency", FieldClass::Directory, AsIs},
    {"startDate", FieldClass::Directory, AsIs}, {"endDate", FieldClass::Directory, AsIs},
    {"maxCount", FieldClass::Directory, AsIs},  {"dueDays", FieldClass::Directory, AsIs},
    {"autoIssue", FieldClass::Directory, AsIs}, {"paused", FieldClass::Directory, AsIs},
    {"state", FieldClass::Directory, AsIs},     {"createdCount", FieldClass::Directory, AsIs},
    {"lastDate", FieldClass::Directory, AsIs},  {"nextDate", FieldClass::Directory, AsIs},
    {"createdAt", FieldClass::Directory, AsIs}, {"updatedAt", FieldClass::Directory, AsIs},
};
// The repeating invoice test pins the 24 keys its read returns, and each has a member here; handle
// and foreign, from the shared table, make 26. A key added to that read needs a row here as well
// as a place in the test's list. The schedule's name is typed by the user, so it is shown as Text
// and not AsIs.
constexpr auto kRecurringMembers = joined_members(kSalesDocumentMembers, kRecurringOwnMembers);

}  // namespace

// The balance table sits inside the function because its columns take their members from a call
// into the books' declarations, while the tables above are compile-time constants. Both tables
// here are static, so they are built once, on the first call, and the balance table has to come
// first because the list of kinds refers to it.
std::span<const RecordMembers> sales_record_members() {
  // A customer's balance, split by a dimension in columns the books declare.
  static const RecordMember kContactBalanceMembers[] = {
      {"contactId", FieldClass::Directory, AsIs},
      {"invoiced", FieldClass::Directory, AsIs},
      {"paid", FieldClass::Directory, AsIs},
      {"outstanding", FieldClass::Directory, AsIs},
      {"credit", FieldClass::Directory, AsIs},
      {"columns", FieldClass::Directory, Nested, dimension_column_members()},
  };
  // Each row ties a kind's name to its table, and a kind without a row is not declared by this
  // function. The balances are a report and not a stored record, so their name starts with
  // "report:" and their row sets RecordReply::Whole, where the others keep the default.
  static const RecordMembers kSalesKinds[] = {
      {"contact", kContactMembers},
      {"invoice", kInvoiceMembers},
      {"credit_note", kCreditNoteMembers},
      {"payment", kInvoicePaymentMembers},
      {"quote", kQuoteMembers},
      {"recurring", kRecurringMembers},
      {"report:contactBalances", kContactBalanceMembers, RecordReply::Whole},
  };
  // The span only points at the array and owns nothing. It stays valid after the return because
  // the array is static; a plain local would be gone by then.
  return kSalesKinds;
}

}  // namespace tavoro::db
