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

constexpr RecordMembers kPurchasesKinds[] = {
    {"withholding_certificate", kWithholdingCertificateMembers},
};

}  // namespace

std::span<const RecordMembers> purchases_record_members() {
  return kPurchasesKinds;
}

}  // namespace tavoro::db
