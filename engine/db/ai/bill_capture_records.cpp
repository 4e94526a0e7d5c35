/*
 * Describes the capture records to the shared record code by pairing each C++ member with its JSON
 * name and the kind of value it holds. The constexpr tables hold the pairs, and each record_shape
 * overload hands out the table of one record type, chosen by the type in its tag. Records nest
 * through RecordKind, so a save contains a capture request, which contains readings, which contain
 * lines. The JSON names are part of the exchanged format: changing a string here changes that
 * format even though the C++ code still compiles.
 */
#include "db/ai/bill_capture_records.hpp"

#include <nlohmann/json.hpp>

#include "changes/field_kinds.hpp"

namespace tavoro::db {
namespace capture_fields {

using changes::BoolKind;
using changes::field;
using changes::ListKind;
using changes::RecordKind;
using changes::TextKind;
using changes::WhenNone;
using SourceKind = changes::WordKind<AiBillFieldSource, kBillFieldSourceWords>;
using MatchKind = changes::WordKind<AiSupplierMatch, kSupplierMatchWords>;
using FieldKind = RecordKind<AiBillField>;

// std::array deduces its length from the entries, which must all be of one type, so field gives
// the same type whatever the member's kind. Quantity and amount are text here because a reading is
// carried as it was read and parsed later.
constexpr std::array kLineExtraction{
    field<&AiBillLineExtraction::description, TextKind>("description"),
    field<&AiBillLineExtraction::quantity, TextKind>("quantity"),
    field<&AiBillLineExtraction::amount, TextKind>("amount"),
};

// One reading of the bill. Its lines are the only entry in these tables that names a WhenNone
// choice; the others take field's default.
constexpr std::array kExtraction{
    field<&AiBillExtraction::supplier_name, TextKind>("supplierName"),
    field<&AiBillExtraction::supplier_pin, TextKind>("supplierPin"),
    field<&AiBillExtraction::invoice_number, TextKind>("invoiceNumber"),
    field<&AiBillExtraction::date, TextKind>("date"),
    field<&AiBillExtraction::subtotal, TextKind>("subtotal"),
    field<&AiBillExtraction::vat, TextKind>("vat"),
    field<&AiBillExtraction::total, TextKind>("total"),
    field<&AiBillExtraction::lines, ListKind<RecordKind<AiBillLineExtraction>>>("lines",
                                                                                WhenNone::LeftOut),
};

// Has the same seven JSON names as the head of a reading, but no lines. The amounts are text here
// too.
constexpr std::array kEtims{
    field<&AiEtimsBill::supplier_pin, TextKind>("supplierPin"),
    field<&AiEtimsBill::supplier_name, TextKind>("supplierName"),
    field<&AiEtimsBill::invoice_number, TextKind>("invoiceNumber"),
    field<&AiEtimsBill::date, TextKind>("date"),
    field<&AiEtimsBill::subtotal, TextKind>("subtotal"),
    field<&AiEtimsBill::vat, TextKind>("vat"),
    field<&AiEtimsBill::total, TextKind>("total"),
};

// The readings travel as a list, each in the shape of kExtraction, beside the single eTIMS record.
constexpr std::array kRequest{
    field<&AiBillCaptureRequest::passes, ListKind<RecordKind<AiBillExtraction>>>("passes"),
    field<&AiBillCaptureRequest::etims, RecordKind<AiEtimsBill>>("etims"),
    field<&AiBillCaptureRequest::thread_id, TextKind>("threadId"),
};

// The source is exchanged as a word from kBillFieldSourceWords, not as a number. The flag has its
// own entry because it does not follow from the source: add_field_reason can flag an agreed field.
constexpr std::array kField{
    field<&AiBillField::value, TextKind>("value"),
    field<&AiBillField::source, SourceKind>("source"),
    field<&AiBillField::flagged, BoolKind>("flagged"),
    field<&AiBillField::reasons, ListKind<TextKind>>("reasons"),
};

constexpr std::array kCandidate{
    field<&AiSupplierCandidate::contact_id, TextKind>("contactId"),
    field<&AiSupplierCandidate::name, TextKind>("name"),
};

// Only the amount is a full field with source, flag and reasons. Description and quantity are bare
// text, so a doubt about them has no place of its own in the line.
constexpr std::array kLine{
    field<&AiBillLine::description, TextKind>("description"),
    field<&AiBillLine::quantity, TextKind>("quantity"),
    field<&AiBillLine::amount, FieldKind>("amount"),
};

// Values with a source and reasons of their own use FieldKind, such as the date and the total.
// Facts about the draft as a whole, such as the currency or whether it came from KRA, are plain
// text or booleans. The supplier match is a word from kSupplierMatchWords, with its candidates in
// a list beside it.
constexpr std::array kDraft{
    field<&AiBillDraft::status, TextKind>("status"),
    field<&AiBillDraft::supplier_name, FieldKind>("supplierName"),
    field<&AiBillDraft::supplier_pin, FieldKind>("supplierPin"),
    field<&AiBillDraft::supplier_match, MatchKind>("supplierMatch"),
    field<&AiBillDraft::supplier_candidates, ListKind<RecordKind<AiSupplierCandidate>>>(
        "supplierCandidates"),
    field<&AiBillDraft::invoice_number, FieldKind>("invoiceNumber"),
    field<&AiBillDraft::date, FieldKind>("date"),
    field<&AiBillDraft::subtotal, FieldKind>("subtotal"),
    field<&AiBillDraft::vat, FieldKind>("vat"),
    field<&AiBillDraft::total, FieldKind>("total"),
    field<&AiBillDraft::lines, ListKind<RecordKind<AiBillLine>>>("lines"),
    field<&AiBillDraft::currency, TextKind>("currency"),
    field<&AiBillDraft::arithmetic_ok, BoolKind>("arithmeticOk"),
    field<&AiBillDraft::from_kra, BoolKind>("fromKra"),
    field<&AiBillDraft::usual_account_id, TextKind>("usualAccountId"),
    field<&AiBillDraft::warnings, ListKind<TextKind>>("warnings"),
    field<&AiBillDraft::tainted, BoolKind>("tainted"),
};

// The draft saved is a changes::AiPurchaseDraft, not the AiBillDraft described above, while the
// capture nests the whole request.
constexpr std::array kSave{
    field<&AiBillCaptureSave::call_id, TextKind>("callId"),
    field<&AiBillCaptureSave::capture, RecordKind<AiBillCaptureRequest>>("capture"),
    field<&AiBillCaptureSave::draft, RecordKind<changes::AiPurchaseDraft>>("draft"),
};

}  // namespace capture_fields

// The tag carries no data and only selects the overload, which is why the parameter has no name.
// The shape is static, so the returned reference stays valid after the call. Its struct name is a
// plain string that nothing ties to the type, so renaming the type means changing it by hand.
const changes::RecordShape& record_shape(changes::RecordTag<AiBillLineExtraction>) {
  static constexpr changes::RecordShape kShape{"struct AiBillLineExtraction",
                                               capture_fields::kLineExtraction};
  return kShape;
}

const changes::RecordShape& record_shape(changes::RecordTag<AiBillExtraction>) {
  static constexpr changes::RecordShape kShape{"struct AiBillExtraction",
                                               capture_fields::kExtraction};
  return kShape;
}

const changes::RecordShape& record_shape(changes::RecordTag<AiEtimsBill>) {
  static constexpr changes::RecordShape kShape{"struct AiEtimsBill", capture_fields::kEtims};
  return kShape;
}

// A new member of the request has to be entered in kRequest as well, since the shape lists only
// what the table names.
const changes::RecordShape& record_shape(changes::RecordTag<AiBillCaptureRequest>) {
  static constexpr changes::RecordShape kShape{"struct AiBillCaptureRequest",
                                               capture_fields::kRequest};
  return kShape;
}

const changes::RecordShape& record_shape(changes::RecordTag<AiBillField>) {
  static constexpr changes::RecordShape kShape{"struct AiBillField", capture_fields::kField};
  return kShape;
}

const changes::RecordShape& record_shape(changes::RecordTag<AiSupplierCandidate>) {
  static constexpr changes::RecordShape kShape{"struct AiSupplierCandidate",
                                               capture_fields::kCandidate};
  return kShape;
}

const changes::RecordShape& record_shape(changes::RecordTag<AiBillLine>) {
  static constexpr changes::RecordShape kShape{"struct AiBillLine", capture_fields::kLine};
  return kShape;
}

// This is the shape of the type that ai_bill_draft_value passes to record_tree.
const changes::RecordShape& record_shape(changes::RecordTag<AiBillDraft>) {
  static constexpr changes::RecordShape kShape{"struct AiBillDraft", capture_fields::kDraft};
  return kShape;
}

const changes::RecordShape& record_shape(changes::RecordTag<AiBillCaptureSave>) {
  static constexpr changes::RecordShape kShape{"struct AiBillCaptureSave", capture_fields::kSave};
  return kShape;
}

// Names no fields itself, so the keys of the result are governed by kDraft and the tables nested
// in it.
core::Json ai_bill_draft_value(const AiBillDraft& draft) {
  return changes::record_tree(draft);
}

}  // namespace tavoro::db
