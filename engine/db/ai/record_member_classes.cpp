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
    {"code", FieldClass::Directory, AsIs},     {"name", FieldClass::Directory, AsIs},
    {"type", FieldClass::Directory, AsIs},     {"role", FieldClass::Directory, AsIs},
    {"archived", FieldClass::Directory, AsIs},
};

// A posted entry as its list reads it, with its lines when read in detail; whether it is
// private payroll is read and taken off before the members are.
constexpr AiRecordMember kTransactionMembers[] = {
    {"id", FieldClass::Directory, AsIs},
    {"handle", FieldClass::Directory, AsIs},
    {"date", FieldClass::Directory, AsIs},
    {"memo", FieldClass::Directory, AsIs},
    {"source", FieldClass::Directory, AsIs},
    {"sourceRef", FieldClass::Directory, AsIs},
    {"reversesId", FieldClass::Directory, AsIs},
    {"createdById", FieldClass::Directory, AsIs},
    {"privatePayroll", FieldClass::Directory, AsIs},
    {"lines", FieldClass::Directory, AsIs},
    {"foreign", FieldClass::Directory, AsIs},
};

// An imported statement line.
constexpr AiRecordMember kStatementLineMembers[] = {
    {"id", FieldClass::Directory, AsIs},        {"handle", FieldClass::Directory, AsIs},
    {"date", FieldClass::Directory, AsIs},      {"description", FieldClass::Directory, AsIs},
    {"amount", FieldClass::Directory, AsIs},    {"status", FieldClass::Directory, AsIs},
    {"accountId", FieldClass::Directory, AsIs}, {"categoryId", FieldClass::Directory, AsIs},
    {"source", FieldClass::Directory, AsIs},
};

// An audit event: what happened, when and by whom; its detail is the written record
// itself and never goes out.
constexpr AiRecordMember kAuditEventMembers[] = {
    {"id", FieldClass::Directory, AsIs},      {"handle", FieldClass::Directory, AsIs},
    {"at", FieldClass::Directory, AsIs},      {"action", FieldClass::Directory, AsIs},
    {"actorId", FieldClass::Directory, AsIs}, {"actorName", FieldClass::Directory, AsIs},
    {"via", FieldClass::Directory, AsIs},     {"detail", FieldClass::General, Never},
};

// An attachment's metadata; its bytes never go out.
constexpr AiRecordMember kAttachmentMembers[] = {
    {"id", FieldClass::Directory, AsIs},        {"handle", FieldClass::Directory, AsIs},
    {"entryId", FieldClass::Directory, AsIs},   {"mime", FieldClass::Directory, AsIs},
    {"createdAt", FieldClass::Directory, AsIs}, {"byteLength", FieldClass::Directory, AsIs},
};

// A fiscal document's delivery state.
constexpr AiRecordMember kEtimsDocMembers[] = {
    {"id", FieldClass::Directory, AsIs},        {"handle", FieldClass::Directory, AsIs},
    {"kind", FieldClass::Directory, AsIs},      {"invoiceId", FieldClass::Directory, AsIs},
    {"state", FieldClass::Directory, AsIs},     {"subtotal", FieldClass::Directory, AsIs},
    {"tax", FieldClass::Directory, AsIs},       {"errorCode", FieldClass::Directory, AsIs},
    {"createdAt", FieldClass::Directory, AsIs},
};

// A supplier's evidence from KRA; the supplier's PIN is an identity number, like a
// contact's.
constexpr AiRecordMember kPurchaseMembers[] = {
    {"id", FieldClass::Directory, AsIs},           {"handle", FieldClass::Directory, AsIs},
    {"supplierName", FieldClass::Directory, AsIs}, {"supplierPin", FieldClass::Identity, Never},
    {"date", FieldClass::Directory, AsIs},         {"total", FieldClass::Directory, AsIs},
    {"tax", FieldClass::Directory, AsIs},          {"decision", FieldClass::Directory, AsIs},
    {"entryId", FieldClass::Directory, AsIs},      {"origin", FieldClass::Directory, AsIs},
};

// A sales credit note.
constexpr AiRecordMember kCreditNoteMembers[] = {
    {"id", FieldClass::Directory, AsIs},        {"handle", FieldClass::Directory, AsIs},
    {"invoiceId", FieldClass::Directory, AsIs}, {"contactId", FieldClass::Directory, AsIs},
    {"date", FieldClass::Directory, AsIs},      {"reason", FieldClass::Directory, AsIs},
    {"total", FieldClass::Directory, AsIs},     {"tax", FieldClass::Directory, AsIs},
    {"entryId", FieldClass::Directory, AsIs},
};

// A payment against an invoice.
constexpr AiRecordMember kPaymentMembers[] = {
    {"id", FieldClass::Directory, AsIs},
    {"handle", FieldClass::Directory, AsIs},
    {"invoiceId", FieldClass::Directory, AsIs},
    {"entryId", FieldClass::Directory, AsIs},
    {"amount", FieldClass::Directory, AsIs},
    {"date", FieldClass::Directory, AsIs},
    {"accountId", FieldClass::Directory, AsIs},
    {"reference", FieldClass::Directory, AsIs},
    {"reversalEntryId", FieldClass::Directory, AsIs},
};

// A pending approval.
constexpr AiRecordMember kApprovalMembers[] = {
    {"id", FieldClass::Directory, AsIs},           {"handle", FieldClass::Directory, AsIs},
    {"documentKind", FieldClass::Directory, AsIs}, {"documentId", FieldClass::Directory, AsIs},
    {"requesterId", FieldClass::Directory, AsIs},  {"withdrawn", FieldClass::Directory, AsIs},
    {"foreign", FieldClass::Directory, AsIs},
};

// A stock item.
constexpr AiRecordMember kItemMembers[] = {
    {"id", FieldClass::Directory, AsIs},        {"handle", FieldClass::Directory, AsIs},
    {"name", FieldClass::Directory, AsIs},      {"key", FieldClass::Directory, AsIs},
    {"sku", FieldClass::Directory, AsIs},       {"unit", FieldClass::Directory, AsIs},
    {"quantity", FieldClass::Directory, AsIs},  {"cost", FieldClass::Directory, AsIs},
    {"price", FieldClass::Directory, AsIs},     {"taxClass", FieldClass::Directory, AsIs},
    {"origin", FieldClass::Directory, AsIs},    {"createdBy", FieldClass::Directory, AsIs},
    {"updatedBy", FieldClass::Directory, AsIs}, {"foreign", FieldClass::Directory, AsIs},
};

// A stock movement.
constexpr AiRecordMember kStockMoveMembers[] = {
    {"id", FieldClass::Directory, AsIs},         {"handle", FieldClass::Directory, AsIs},
    {"itemId", FieldClass::Directory, AsIs},     {"date", FieldClass::Directory, AsIs},
    {"kind", FieldClass::Directory, AsIs},       {"quantity", FieldClass::Directory, AsIs},
    {"unitCost", FieldClass::Directory, AsIs},   {"balance", FieldClass::Directory, AsIs},
    {"locationId", FieldClass::Directory, AsIs}, {"note", FieldClass::Directory, AsIs},
    {"entryId", FieldClass::Directory, AsIs},
};

// A branch, department or project.
constexpr AiRecordMember kDimensionMembers[] = {
    {"id", FieldClass::Directory, AsIs},   {"handle", FieldClass::Directory, AsIs},
    {"code", FieldClass::Directory, AsIs}, {"name", FieldClass::Directory, AsIs},
    {"kind", FieldClass::Directory, AsIs}, {"archived", FieldClass::Directory, AsIs},
};

// A withholding certificate.
constexpr AiRecordMember kWithholdingCertificateMembers[] = {
    {"id", FieldClass::Directory, AsIs},        {"handle", FieldClass::Directory, AsIs},
    {"contactId", FieldClass::Directory, AsIs}, {"date", FieldClass::Directory, AsIs},
    {"kind", FieldClass::Directory, AsIs},      {"code", FieldClass::Directory, AsIs},
    {"taxable", FieldClass::Directory, AsIs},   {"amount", FieldClass::Directory, AsIs},
    {"billId", FieldClass::Directory, AsIs},    {"invoiceId", FieldClass::Directory, AsIs},
    {"entryId", FieldClass::Directory, AsIs},
};

struct DeclaredKind {
  std::string_view kind;
  std::span<const AiRecordMember> members;
};

constexpr DeclaredKind kDeclaredKinds[] = {
    {"contact", kContactMembers},
    {"employee", kEmployeeMembers},
    {"account", kAccountMembers},
    {"transaction", kTransactionMembers},
    {"statement_line", kStatementLineMembers},
    {"audit_event", kAuditEventMembers},
    {"attachment", kAttachmentMembers},
    {"etims_doc", kEtimsDocMembers},
    {"purchase", kPurchaseMembers},
    {"credit_note", kCreditNoteMembers},
    {"payment", kPaymentMembers},
    {"approval", kApprovalMembers},
    {"item", kItemMembers},
    {"stock_move", kStockMoveMembers},
    {"dimension", kDimensionMembers},
    {"withholding_certificate", kWithholdingCertificateMembers},
};

constexpr std::string_view kDeclaredKindNames[] = {
    "contact",        "employee",    "account",    "transaction",
    "statement_line", "audit_event", "attachment", "etims_doc",
    "purchase",       "credit_note", "payment",    "approval",
    "item",           "stock_move",  "dimension",  "withholding_certificate"};

}  // namespace

std::optional<std::span<const AiRecordMember>> ai_record_members(std::string_view kind) {
  const auto* found = std::ranges::find(kDeclaredKinds, kind, &DeclaredKind::kind);
  if (found == std::end(kDeclaredKinds)) return std::nullopt;
  return found->members;
}

std::span<const std::string_view> ai_declared_record_kinds() {
  return kDeclaredKindNames;
}

}  // namespace tavoro::db
