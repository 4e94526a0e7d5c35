/*
 * Declares, for fifteen record kinds, which JSON members a record may hold, the field class of
 * each and the form in which the assistant may be shown it. Each kind has one constant list, and
 * an object inside a record, such as an entry's lines, is described by a further list that its
 * member points to. A table at the end ties the kind's name to its list, and a lookup by name
 * hands out a view of that list or nothing. The data is fixed at compile time, so there is no
 * state to set up and no order of calls. The code here only describes the rules; applying them to
 * a record is left to whoever asks for the list.
 */
#include "db/ai/record_member_classes.hpp"

#include <algorithm>
#include <cstdint>

namespace tavoro::db {
namespace {

using enum AiMemberShown;

// A contact as the contacts list reads it (and a receivable's contact).
constexpr AiRecordMember kContactMembers[] = {
    {"id", FieldClass::Directory, AsIs},        {"handle", FieldClass::Directory, Name},
    {"name", FieldClass::Directory, Name},      {"kind", FieldClass::Directory, AsIs},
    {"phone", FieldClass::Personal, Never},     {"email", FieldClass::Personal, Never},
    {"taxId", FieldClass::Identity, Never},     {"origin", FieldClass::Directory, AsIs},
    {"createdBy", FieldClass::Directory, AsIs}, {"updatedBy", FieldClass::Directory, AsIs},
    {"foreign", FieldClass::Directory, AsIs},
};

// An employee as the employees list reads it: the stored record's members
// beside the list's own, each in the class the people records give it.
constexpr AiRecordMember kEmployeeMembers[] = {
    {"id", FieldClass::Directory, AsIs},
    {"handle", FieldClass::Directory, AsIs},
    {"data", FieldClass::Directory, Nested},
    {"warnings", FieldClass::General, AsIs},
    {"foreign", FieldClass::Directory, AsIs},
    {"name", FieldClass::Directory, Name},
    {"surname", FieldClass::Directory, Name},
    {"otherNames", FieldClass::Directory, Name},
    {"staffNumber", FieldClass::Directory, AsIs},
    {"jobTitle", FieldClass::Directory, AsIs},
    {"dims", FieldClass::Directory, AsIs},
    {"managerId", FieldClass::Directory, AsIs},
    {"active", FieldClass::Directory, AsIs},
    {"startDate", FieldClass::Directory, AsIs},
    {"endDate", FieldClass::General, AsIs},
    {"employmentType", FieldClass::General, AsIs},
    {"weeklyHours", FieldClass::General, AsIs},
    {"workPattern", FieldClass::General, AsIs},
    {"continuousServiceFrom", FieldClass::General, AsIs},
    {"occupationCode", FieldClass::General, AsIs},
    {"wageArea", FieldClass::General, AsIs},
    {"probationEnd", FieldClass::General, AsIs},
    {"contractEnd", FieldClass::General, AsIs},
    {"retirementAge", FieldClass::General, AsIs},
    {"birthdayOnHome", FieldClass::General, AsIs},
    {"customFields", FieldClass::General, Never},
    {"workEmail", FieldClass::Directory, Never},
    {"workPhone", FieldClass::Directory, Never},
    {"workPhoneInDirectory", FieldClass::Directory, AsIs},
    {"dateOfBirth", FieldClass::Personal, Never},
    {"nationality", FieldClass::Personal, AsIs},
    {"educationLevel", FieldClass::Personal, AsIs},
    {"usualPlaceOfWork", FieldClass::Personal, AsIs},
    {"personalPhone", FieldClass::Personal, Never},
    {"personalEmail", FieldClass::Personal, Never},
    {"phone", FieldClass::Personal, Never},
    {"email", FieldClass::Personal, Never},
    {"address", FieldClass::Personal, Never},
    {"housing", FieldClass::Personal, Never},
    {"sex", FieldClass::SensitivePersonal, Never},
    {"maritalStatus", FieldClass::SensitivePersonal, Never},
    {"nextOfKin", FieldClass::SensitivePersonal, Never},
    {"dependants", FieldClass::SensitivePersonal, Never},
    {"identityNumber", FieldClass::Identity, Never},
    {"kraPin", FieldClass::Identity, Never},
    {"nssfNumber", FieldClass::Identity, Never},
    {"shaNumber", FieldClass::Identity, Never},
    {"workPermit", FieldClass::Identity, Never},
    {"basicPay", FieldClass::Pay, AsIs},
    {"recurringItems", FieldClass::Pay, AsIs},
    {"frequency", FieldClass::Pay, AsIs},
    {"overtimeEligible", FieldClass::Pay, AsIs},
    {"resident", FieldClass::Pay, AsIs},
    {"disabilityExemption", FieldClass::Pay, AsIs},
    {"disabilityExpiry", FieldClass::Pay, AsIs},
    {"paymentMethod", FieldClass::Bank, Never},
};

// An account of the chart as its list reads it.
constexpr AiRecordMember kAccountMembers[] = {
    {"id", FieldClass::Directory, AsIs},       {"handle", FieldClass::Directory, AsIs},
    {"code", FieldClass::Directory, AsIs},     {"name", FieldClass::Directory, Text},
    {"type", FieldClass::Directory, AsIs},     {"role", FieldClass::Directory, AsIs},
    {"archived", FieldClass::Directory, AsIs},
};

// An audit event: what happened, when and by whom; its detail is the written record
// itself and never goes out.
constexpr AiRecordMember kAuditEventMembers[] = {
    {"id", FieldClass::Directory, AsIs},      {"handle", FieldClass::Directory, AsIs},
    {"at", FieldClass::Directory, AsIs},      {"action", FieldClass::Directory, AsIs},
    {"actorId", FieldClass::Directory, AsIs}, {"actorName", FieldClass::Directory, AsIs},
    {"via", FieldClass::Directory, AsIs},     {"detail", FieldClass::General, Never},
};

// A supplier's evidence from KRA; the supplier's PIN is an identity number, like a
// contact's, and KRA's own record of it carries the PIN too.
constexpr AiRecordMember kPurchaseMembers[] = {
    {"id", FieldClass::Directory, AsIs},
    {"handle", FieldClass::Directory, AsIs},
    {"supplierName", FieldClass::Directory, Text},
    {"supplierPin", FieldClass::Identity, Never},
    {"date", FieldClass::Directory, AsIs},
    {"total", FieldClass::Directory, AsIs},
    {"tax", FieldClass::Directory, AsIs},
    {"decision", FieldClass::Directory, AsIs},
    {"entryId", FieldClass::Directory, AsIs},
    {"origin", FieldClass::Directory, AsIs},
    {"invoiceNumber", FieldClass::Directory, AsIs},
    {"raw", FieldClass::Identity, Never},
    {"matchedEntryId", FieldClass::Directory, AsIs},
    {"matchedBy", FieldClass::Directory, AsIs},
    {"decidedAt", FieldClass::Directory, AsIs},
    {"kraState", FieldClass::Directory, AsIs},
    {"fetchedAt", FieldClass::Directory, AsIs},
};

// A ledger line as an entry carries it.
constexpr AiRecordMember kEntryLineMembers[] = {
    {"accountId", FieldClass::Directory, AsIs}, {"amount", FieldClass::Directory, AsIs},
    {"memo", FieldClass::Directory, Text},      {"contactId", FieldClass::Directory, AsIs},
    {"branchId", FieldClass::Directory, AsIs},  {"departmentId", FieldClass::Directory, AsIs},
    {"projectId", FieldClass::Directory, AsIs}, {"dims", FieldClass::Directory, AsIs},
};

// A posted entry, its lines nested in it.
constexpr AiRecordMember kEntryMembers[] = {
    {"id", FieldClass::Directory, AsIs},
    {"handle", FieldClass::Directory, AsIs},
    {"date", FieldClass::Directory, AsIs},
    {"memo", FieldClass::Directory, Text},
    {"source", FieldClass::Directory, AsIs},
    {"sourceRef", FieldClass::Directory, AsIs},
    {"reversesId", FieldClass::Directory, AsIs},
    {"createdById", FieldClass::Directory, AsIs},
    {"createdByName", FieldClass::Directory, Text},
    {"createdAt", FieldClass::Directory, AsIs},
    {"seq", FieldClass::Directory, AsIs},
    {"claimId", FieldClass::Directory, AsIs},
    {"prevHash", FieldClass::Directory, AsIs},
    {"hash", FieldClass::Directory, AsIs},
    // Read and taken away by the payroll guard before the members are kept.
    {"privatePayroll", FieldClass::Directory, AsIs},
    {"foreign", FieldClass::Directory, AsIs},
    {"lines", FieldClass::Directory, Nested, kEntryLineMembers},
};

// A line of an imported statement: what the bank wrote, and what became of it.
constexpr AiRecordMember kStatementLineMembers[] = {
    {"id", FieldClass::Directory, AsIs},
    {"handle", FieldClass::Directory, AsIs},
    {"date", FieldClass::Directory, AsIs},
    {"description", FieldClass::Directory, Text},
    {"counterparty", FieldClass::Directory, Text},
    {"reference", FieldClass::Directory, AsIs},
    {"amount", FieldClass::Directory, AsIs},
    {"balance", FieldClass::Directory, AsIs},
    {"status", FieldClass::Directory, AsIs},
    {"statementId", FieldClass::Directory, AsIs},
    {"accountId", FieldClass::Directory, AsIs},
    {"moneyAccountId", FieldClass::Directory, AsIs},
    {"categoryId", FieldClass::Directory, AsIs},
    {"suggestedAccountId", FieldClass::Directory, AsIs},
    {"suggestionSource", FieldClass::Directory, AsIs},
    {"suggestedTaxClass", FieldClass::Directory, AsIs},
    {"entryId", FieldClass::Directory, AsIs},
    {"source", FieldClass::Directory, AsIs},
};

// A sales document's line, as an invoice and a credit note store it.
constexpr AiRecordMember kSaleLineMembers[] = {
    {"dims", FieldClass::Directory, AsIs},
    {"itemId", FieldClass::Directory, AsIs},
    {"unit", FieldClass::Directory, AsIs},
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

// What KRA's control unit signed for a sales document: its numbers go out,
// the signature and the unit's internal data never.
constexpr AiRecordMember kFiscalSignatureMembers[] = {
    {"invoiceNumber", FieldClass::Directory, AsIs},
    {"etimsUrl", FieldClass::Directory, AsIs},
    {"receiptNumber", FieldClass::Directory, AsIs},
    {"serialNumber", FieldClass::Directory, AsIs},
    {"receiptSignature", FieldClass::General, Never},
    {"internalData", FieldClass::General, Never},
    {"taxSummary", FieldClass::Directory, AsIs},
    {"totalReceiptNumber", FieldClass::Directory, AsIs},
    {"cuDateTime", FieldClass::Directory, AsIs},
    {"receiptLabel", FieldClass::Directory, AsIs},
    {"tisReceiptNumber", FieldClass::Directory, AsIs},
    {"originalInvoiceNumber", FieldClass::Directory, AsIs},
    {"signedAt", FieldClass::Directory, AsIs},
};

// An invoice as its list and its own read write it. Which employee made the
// sale is read with the people records the payroll grant opens.
constexpr AiRecordMember kInvoiceMembers[] = {
    {"id", FieldClass::Directory, AsIs},
    {"handle", FieldClass::Directory, AsIs},
    {"number", FieldClass::Directory, AsIs},
    {"issueDate", FieldClass::Directory, AsIs},
    {"dueDate", FieldClass::Directory, AsIs},
    {"contactId", FieldClass::Directory, AsIs},
    {"customerName", FieldClass::Directory, Text},
    {"status", FieldClass::Directory, AsIs},
    {"total", FieldClass::Directory, AsIs},
    {"tax", FieldClass::Directory, AsIs},
    {"amountPaid", FieldClass::Directory, AsIs},
    {"subtotal", FieldClass::Directory, AsIs},
    {"credited", FieldClass::Directory, AsIs},
    {"outstanding", FieldClass::Directory, AsIs},
    {"overdue", FieldClass::Directory, AsIs},
    {"dims", FieldClass::Directory, AsIs},
    {"entryId", FieldClass::Directory, AsIs},
    {"issuedAt", FieldClass::Directory, AsIs},
    {"voidReason", FieldClass::Directory, Text},
    {"recurringId", FieldClass::Directory, AsIs},
    {"externalRef", FieldClass::Directory, AsIs},
    {"etims", FieldClass::Directory, Nested, kFiscalSignatureMembers},
    {"salesRepId", FieldClass::Pay, AsIs},
    {"notes", FieldClass::Directory, Text},
    {"foreign", FieldClass::Directory, AsIs},
    {"lines", FieldClass::Directory, Nested, kSaleLineMembers},
};

// A credit note's line: the invoice line it credits, by position.
constexpr AiRecordMember kCreditLineMembers[] = {
    {"dims", FieldClass::Directory, AsIs},       {"invoiceLine", FieldClass::Directory, AsIs},
    {"itemId", FieldClass::Directory, AsIs},     {"description", FieldClass::Directory, Text},
    {"quantity", FieldClass::Directory, AsIs},   {"unitPrice", FieldClass::Directory, AsIs},
    {"taxRateBps", FieldClass::Directory, AsIs}, {"restock", FieldClass::Directory, AsIs},
};

// A credit note against an invoice.
constexpr AiRecordMember kCreditNoteMembers[] = {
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
constexpr AiRecordMember kInvoicePaymentMembers[] = {
    {"id", FieldClass::Directory, AsIs},
    {"handle", FieldClass::Directory, AsIs},
    {"invoiceId", FieldClass::Directory, AsIs},
    {"entryId", FieldClass::Directory, AsIs},
    {"amount", FieldClass::Directory, AsIs},
    {"date", FieldClass::Directory, AsIs},
    {"accountId", FieldClass::Directory, AsIs},
    {"reference", FieldClass::Directory, AsIs},
    {"reversalEntryId", FieldClass::Directory, AsIs},
    {"moneyAccountId", FieldClass::Directory, AsIs},
};

// A stock item.
constexpr AiRecordMember kItemMembers[] = {
    {"id", FieldClass::Directory, AsIs},
    {"handle", FieldClass::Directory, AsIs},
    {"name", FieldClass::Directory, Text},
    {"key", FieldClass::Directory, AsIs},
    {"sku", FieldClass::Directory, AsIs},
    {"plu", FieldClass::Directory, AsIs},
    {"unit", FieldClass::Directory, AsIs},
    {"quantity", FieldClass::Directory, AsIs},
    {"available", FieldClass::Directory, AsIs},
    {"reserved", FieldClass::Directory, AsIs},
    {"reorderLevel", FieldClass::Directory, AsIs},
    {"cost", FieldClass::Directory, AsIs},
    {"costKnown", FieldClass::Directory, AsIs},
    {"value", FieldClass::Directory, AsIs},
    {"price", FieldClass::Directory, AsIs},
    {"taxClass", FieldClass::Directory, AsIs},
    {"stockAccountId", FieldClass::Directory, AsIs},
    {"cogsAccountId", FieldClass::Directory, AsIs},
    {"trackQuantity", FieldClass::Directory, AsIs},
    {"trackBatches", FieldClass::Directory, AsIs},
    {"archived", FieldClass::Directory, AsIs},
    {"lastMoveDate", FieldClass::Directory, AsIs},
    {"origin", FieldClass::Directory, AsIs},
    {"createdAt", FieldClass::Directory, AsIs},
    {"updatedAt", FieldClass::Directory, AsIs},
    {"createdBy", FieldClass::Directory, AsIs},
    {"updatedBy", FieldClass::Directory, AsIs},
    {"foreign", FieldClass::Directory, AsIs},
};

// A movement of stock in or out. Which employee took stock out is read with
// the people records the payroll grant opens.
constexpr AiRecordMember kStockMoveMembers[] = {
    {"id", FieldClass::Directory, AsIs},
    {"handle", FieldClass::Directory, AsIs},
    {"seq", FieldClass::Directory, AsIs},
    {"itemId", FieldClass::Directory, AsIs},
    {"date", FieldClass::Directory, AsIs},
    {"kind", FieldClass::Directory, AsIs},
    {"quantity", FieldClass::Directory, AsIs},
    {"unitCost", FieldClass::Directory, AsIs},
    {"balance", FieldClass::Directory, AsIs},
    {"effective", FieldClass::Directory, AsIs},
    {"locationId", FieldClass::Directory, AsIs},
    {"dims", FieldClass::Directory, AsIs},
    {"note", FieldClass::Directory, Text},
    {"entryId", FieldClass::Directory, AsIs},
    {"invoiceId", FieldClass::Directory, AsIs},
    {"stockAccountId", FieldClass::Directory, AsIs},
    {"counterAccountId", FieldClass::Directory, AsIs},
    {"transferEventId", FieldClass::Directory, AsIs},
    {"etimsState", FieldClass::Directory, AsIs},
    {"etimsError", FieldClass::Directory, Text},
    {"createdAt", FieldClass::Directory, AsIs},
    {"employeeId", FieldClass::Pay, AsIs},
};

// A fiscal document on its way to KRA, without its signing material: the
// payload KRA is sent carries the customer's PIN and name.
constexpr AiRecordMember kFiscalDocumentMembers[] = {
    {"id", FieldClass::Directory, AsIs},
    {"handle", FieldClass::Directory, AsIs},
    {"ref", FieldClass::Directory, AsIs},
    {"originalRef", FieldClass::Directory, AsIs},
    {"seq", FieldClass::Directory, AsIs},
    {"kind", FieldClass::Directory, AsIs},
    {"invoiceId", FieldClass::Directory, AsIs},
    {"state", FieldClass::Directory, AsIs},
    {"subtotal", FieldClass::Directory, AsIs},
    {"tax", FieldClass::Directory, AsIs},
    {"total", FieldClass::Directory, AsIs},
    {"attempts", FieldClass::Directory, AsIs},
    {"nextAttemptAt", FieldClass::Directory, AsIs},
    {"errorCode", FieldClass::Directory, AsIs},
    {"error", FieldClass::Directory, Text},
    {"offlineUrl", FieldClass::Directory, AsIs},
    {"createdAt", FieldClass::Directory, AsIs},
    {"updatedAt", FieldClass::Directory, AsIs},
    {"payload", FieldClass::Identity, Never},
    {"signed", FieldClass::Directory, Nested, kFiscalSignatureMembers},
};

// A branch, department or project.
constexpr AiRecordMember kDimensionMembers[] = {
    {"id", FieldClass::Directory, AsIs},        {"handle", FieldClass::Directory, AsIs},
    {"code", FieldClass::Directory, AsIs},      {"name", FieldClass::Directory, Text},
    {"kind", FieldClass::Directory, AsIs},      {"archived", FieldClass::Directory, AsIs},
    {"isDefault", FieldClass::Directory, AsIs},
};

// A withholding certificate; the supplier's PIN is an identity number.
constexpr AiRecordMember kWithholdingCertificateMembers[] = {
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

// One row of the lookup table, pairing a kind's name with its member list. Both fields are views
// that own nothing, so a row must refer to storage that outlives it: the names are string literals
// and the lists are constant arrays at namespace scope, which both last as long as the program. A
// row built from a temporary string or a local array would leave the lookup handing out a dangling
// view. As a plain aggregate with constant contents it can be built at compile time, which the
// constexpr table below depends on.
struct DeclaredKind {
  // The search key, compared as a whole string and with regard to case, so "Contact" does not find
  // "contact", and "payment_run" does not find "payment". It is the name of the kind, not of the
  // table or collection behind it: a posted entry is "transaction" here although the resolver
  // reads it from `entries`. The resolver table uses the same spelling for the kinds both have,
  // such as "statement_line" and "dimension". Changing a literal here compiles without complaint,
  // but lookups by the old name then come back empty.
  std::string_view kind;
  // The span takes its length from the array it is made from, so a member added to a list needs no
  // count changed: the seven accounts members give a span of seven. Within a list a member's class
  // and its shown form are separate decisions, and neither follows from the other. An employee's
  // `workEmail` is Directory yet Never, while `nationality` is Personal yet AsIs. The same key can
  // also differ between kinds: `handle` is a Name for a contact, where it may spell out a person,
  // but AsIs for an account. Check the list of the kind concerned before copying a row from
  // another.
  std::span<const AiRecordMember> members;
};

// A new list has no effect until it has a row here or is the nested list of a member that is
// reached from one. The lists for entry lines, sale lines, credit lines and fiscal signatures have
// no row, because they describe objects inside a record and not a kind that can be asked for. The
// signature list is shared by an invoice's `etims` and a fiscal document's `signed`, so a change
// to it alters what both hand out. The table must stand after the lists, since its constant
// initialiser refers to them. Row order has no meaning while the names are distinct; of two rows
// with one name, the first would win.
constexpr DeclaredKind kDeclaredKinds[] = {
    {"contact", kContactMembers},
    {"employee", kEmployeeMembers},
    {"account", kAccountMembers},
    {"audit_event", kAuditEventMembers},
    {"purchase", kPurchaseMembers},
    {"transaction", kEntryMembers},
    {"statement_line", kStatementLineMembers},
    {"invoice", kInvoiceMembers},
    {"credit_note", kCreditNoteMembers},
    {"payment", kInvoicePaymentMembers},
    {"item", kItemMembers},
    {"stock_move", kStockMoveMembers},
    {"etims_doc", kFiscalDocumentMembers},
    {"dimension", kDimensionMembers},
    {"withholding_certificate", kWithholdingCertificateMembers},
};

}  // namespace

// Looks a kind up by name and returns its list, or nullopt when the kind has no row. The two
// results mean different things to a caller: a list says its members are declared one by one,
// whereas nullopt says that no declaration exists for the kind, which is not the same as a
// declared kind with no members. So "quote", "bill" and "asset", which the resolver knows, give
// nullopt here, and adding a row for one of them changes which way its records are projected. The
// name is read during the call and not kept, so the caller may pass a view of a short-lived
// string.
std::optional<std::span<const AiRecordMember>> ai_record_members(std::string_view kind) {
  // The projection makes the search compare `kind` with each row's name and not with the whole
  // row, which has no equality of its own. Rows are tried from the top: "statement_line" is
  // compared with six other names and stops at the seventh row. With fifteen short rows a linear
  // scan is enough, and it spares the table from having to be kept in sorted order. Iterators over
  // a built-in array are plain pointers, which is why the result can be held as a pointer to a
  // constant row.
  const auto* found = std::ranges::find(kDeclaredKinds, kind, &DeclaredKind::kind);
  // A search that finds nothing returns the position one past the last row, not a null pointer, so
  // the test has to be against the end of the table; a null check would let a miss through. An
  // unknown kind is an ordinary answer here and not an error, and an empty name takes the same
  // path because no row has an empty `kind`. This must come before the row is read, since the end
  // position points to no row and reading through it is undefined.
  if (found == std::end(kDeclaredKinds)) return std::nullopt;
  // Wraps a copy of the span, which is a pointer and a length; the members themselves are not
  // copied. The caller may keep the result for as long as the program runs, and the constant
  // element type stops it from altering the shared list. For "transaction" the view covers
  // seventeen members, and the last of them, `lines`, carries its own span of eight for the
  // objects inside it. For "employee" the `data` member is Nested with an empty span, so a caller
  // must read emptiness there as a reference back to the employee list and not as a list that
  // allows nothing.
  return found->members;
}

}  // namespace tavoro::db
