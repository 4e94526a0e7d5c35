#include "db/tax/tax_record_members.hpp"

#include "db/tax_links/fiscal_signature_members.hpp"

namespace tavoro::db {
namespace {

using enum MemberShown;

// A supplier's evidence from KRA; the supplier's PIN is an identity number, like a
// contact's, and KRA's own record of it carries the PIN too.
constexpr RecordMember kPurchaseMembers[] = {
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
    {"kraHold", FieldClass::Directory, AsIs},
    {"fetchedAt", FieldClass::Directory, AsIs},
};

// A fiscal document on its way to KRA, without its signing material: the
// payload KRA is sent carries the customer's PIN and name.
constexpr RecordMember kFiscalDocumentMembers[] = {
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
    {"kraHold", FieldClass::Directory, AsIs},
    {"payload", FieldClass::Identity, Never},
    {"signed", FieldClass::Directory, Nested, kFiscalSignatureMembers},
};

constexpr RecordMembers kTaxKinds[] = {
    {"purchase", kPurchaseMembers},
    {"etims_doc", kFiscalDocumentMembers},
};

}  // namespace

std::span<const RecordMembers> tax_record_members() {
  return kTaxKinds;
}

}  // namespace tavoro::db
