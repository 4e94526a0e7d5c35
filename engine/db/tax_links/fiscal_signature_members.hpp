// KRA's signature of a sales document as its stored record writes it
// (etims_signed.hpp), declared once for the invoice and the fiscal document
// that carry it.
#pragma once

#include "db/base/record_members.hpp"

namespace tavoro::db {

// What KRA's control unit signed for a sales document: its numbers go out,
// the signature and the unit's internal data never.
inline constexpr RecordMember kFiscalSignatureMembers[] = {
    {"invoiceNumber", FieldClass::Directory, MemberShown::AsIs},
    {"etimsUrl", FieldClass::Directory, MemberShown::AsIs},
    {"receiptNumber", FieldClass::Directory, MemberShown::AsIs},
    {"serialNumber", FieldClass::Directory, MemberShown::AsIs},
    {"receiptSignature", FieldClass::General, MemberShown::Never},
    {"internalData", FieldClass::General, MemberShown::Never},
    {"taxSummary", FieldClass::Directory, MemberShown::AsIs},
    {"totalReceiptNumber", FieldClass::Directory, MemberShown::AsIs},
    {"cuDateTime", FieldClass::Directory, MemberShown::AsIs},
    {"receiptLabel", FieldClass::Directory, MemberShown::AsIs},
    {"tisReceiptNumber", FieldClass::Directory, MemberShown::AsIs},
    {"originalInvoiceNumber", FieldClass::Directory, MemberShown::AsIs},
    {"signedAt", FieldClass::Directory, MemberShown::AsIs},
};

}  // namespace tavoro::db
