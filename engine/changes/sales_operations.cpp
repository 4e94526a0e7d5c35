/*
 * Field tables for the sales side: invoices, quotes, contacts, and the line and patch records
 * nested in them. A reader or writer gets a table through the record_shape overload for its type,
 * and list and record kinds carry it on into the nested records. Row order sets both the array
 * positions and the order of written keys, so adding or moving a row changes the format. The key
 * strings are the format too, including amount_basis, which is spelled unlike its camelCase
 * neighbours.
 */
#include "changes/sales_operations.hpp"

#include <nlohmann/json.hpp>

#include "changes/field_kinds.hpp"

namespace tavoro::changes {
namespace sales_fields {

// Marks fields whose key is dropped on writing when they are empty. In the array form a marked
// field can be omitted only if no unmarked field follows it.
constexpr WhenNone kLeftOut = WhenNone::LeftOut;

using ContactKindKind = WordKind<ContactKind, kContactKindWords>;
using InvoiceLinesKind = ListKind<RecordKind<ChangeOperationInvoiceCreateLinesItem>>;
using QuoteLinesKind = ListKind<RecordKind<ChangeOperationQuoteCreateLinesItem>>;

using InvoiceLine = ChangeOperationInvoiceCreateLinesItem;
// dims comes first, so an array line without dims must still open with null. After unitPrice the
// array may end, because itemId and taxCode are both marked: null, description, quantity and unit
// price are enough.
constexpr std::array kInvoiceLine{
    field<&InvoiceLine::dims, DimsKind>("dims", kLeftOut),
    field<&InvoiceLine::description, TextKind>("description"),
    field<&InvoiceLine::quantity, QuantityTextKind>("quantity"),
    field<&InvoiceLine::unit_price, AmountTextKind>("unitPrice"),
    field<&InvoiceLine::item_id, TextKind>("itemId", kLeftOut),
    field<&InvoiceLine::tax_code, TextKind>("taxCode", kLeftOut),
};

using QuoteLine = ChangeOperationQuoteCreateLinesItem;
// The same layout as an invoice line but without a tax code, so a taxCode key in a quote line is
// refused as an unknown field.
constexpr std::array kQuoteLine{
    field<&QuoteLine::dims, DimsKind>("dims", kLeftOut),
    field<&QuoteLine::description, TextKind>("description"),
    field<&QuoteLine::quantity, QuantityTextKind>("quantity"),
    field<&QuoteLine::unit_price, AmountTextKind>("unitPrice"),
    field<&QuoteLine::item_id, TextKind>("itemId", kLeftOut),
};

using InvoicePatch = ChangeOperationInvoiceUpdatePatch;
// Only dims is marked here. An empty value in another field is written as null, and the array form
// needs all six positions. The lines use the same record as invoice creation, so a change to
// kInvoiceLine affects both operations.
constexpr std::array kInvoicePatch{
    field<&InvoicePatch::dims, DimsKind>("dims", kLeftOut),
    field<&InvoicePatch::contact_id, TextKind>("contactId"),
    field<&InvoicePatch::date, TextKind>("date"),
    field<&InvoicePatch::due_date, TextKind>("dueDate"),
    field<&InvoicePatch::notes, TextKind>("notes"),
    field<&InvoicePatch::lines, InvoiceLinesKind>("lines"),
};

using ContactPatch = ChangeOperationContactUpdatePatch;
// All three fields are marked, unlike those of the invoice patch, so a patch that sets just the
// phone is written with the phone key alone and an empty one as {}.
constexpr std::array kContactPatch{
    field<&ContactPatch::name, TextKind>("name", kLeftOut),
    field<&ContactPatch::phone, TextKind>("phone", kLeftOut),
    field<&ContactPatch::kra_pin, TextKind>("kraPin", kLeftOut),
};

// The array form must reach lines, the sixth position, with null standing in for absent dims or
// dueDate. notes and issue may be dropped from the end, but giving issue without notes takes a
// null in the notes position.
constexpr std::array kInvoiceCreate{
    field<&InvoiceCreate::dims, DimsKind>("dims", kLeftOut),
    field<&InvoiceCreate::amount_basis, AmountBasisKind>("amount_basis"),
    field<&InvoiceCreate::contact_id, TextKind>("contactId"),
    field<&InvoiceCreate::date, TextKind>("date"),
    field<&InvoiceCreate::due_date, TextKind>("dueDate", kLeftOut),
    field<&InvoiceCreate::lines, InvoiceLinesKind>("lines"),
    field<&InvoiceCreate::notes, TextKind>("notes", kLeftOut),
    field<&InvoiceCreate::issue, BoolKind>("issue", kLeftOut),
};

// amount_basis stands ahead of id, so in the array form the id is the second value after the op
// and not the first.
constexpr std::array kInvoiceUpdateDraft{
    field<&InvoiceUpdateDraft::amount_basis, AmountBasisKind>("amount_basis"),
    field<&InvoiceUpdateDraft::id, TextKind>("id"),
    field<&InvoiceUpdateDraft::patch, RecordKind<InvoicePatch>>("patch"),
};

constexpr std::array kInvoiceIssue{
    field<&InvoiceIssue::id, TextKind>("id"),
};

// Five values after the op are enough, as transactionId is last and marked. The amount is read as
// decimal text, so a bare JSON number is refused.
constexpr std::array kInvoiceRecordPayment{
    field<&InvoiceRecordPayment::amount_basis, AmountBasisKind>("amount_basis"),
    field<&InvoiceRecordPayment::id, TextKind>("id"),
    field<&InvoiceRecordPayment::amount, AmountTextKind>("amount"),
    field<&InvoiceRecordPayment::date, TextKind>("date"),
    field<&InvoiceRecordPayment::account_id, TextKind>("accountId"),
    field<&InvoiceRecordPayment::transaction_id, TextKind>("transactionId", kLeftOut),
};

// Both fields are unmarked, so an array with the id alone is refused with length 1 against 2.
constexpr std::array kInvoiceCancel{
    field<&InvoiceCancel::id, TextKind>("id"),
    field<&InvoiceCancel::reason, TextKind>("reason"),
};

// Runs parallel to kInvoiceCreate, with validUntil in the place of dueDate and no issue flag. Here
// too the array form must reach lines in sixth position, and notes alone may be dropped.
constexpr std::array kQuoteCreate{
    field<&QuoteCreate::dims, DimsKind>("dims", kLeftOut),
    field<&QuoteCreate::amount_basis, AmountBasisKind>("amount_basis"),
    field<&QuoteCreate::contact_id, TextKind>("contactId"),
    field<&QuoteCreate::date, TextKind>("date"),
    field<&QuoteCreate::valid_until, TextKind>("validUntil", kLeftOut),
    field<&QuoteCreate::lines, QuoteLinesKind>("lines"),
    field<&QuoteCreate::notes, TextKind>("notes", kLeftOut),
};

constexpr std::array kQuoteConvert{
    field<&QuoteConvert::id, TextKind>("id"),
};

// The optional phone and tax pin stand before the required kind, so the
// array form needs all four positions.
constexpr std::array kContactCreate{
    field<&ContactCreate::name, TextKind>("name"),
    field<&ContactCreate::phone, TextKind>("phone", kLeftOut),
    field<&ContactCreate::kra_pin, TextKind>("kraPin", kLeftOut),
    field<&ContactCreate::kind, ContactKindKind>("kind"),
};

// The id names the contact and the changes sit in a nested record, so a name or phone placed next
// to the id is refused as an unknown field.
constexpr std::array kContactUpdate{
    field<&ContactUpdate::id, TextKind>("id"),
    field<&ContactUpdate::patch, RecordKind<ContactPatch>>("patch"),
};

}  // namespace sales_fields

// Overloads are told apart by the tag type alone. The static shape is a compile-time constant, so
// calls share one object and nothing is set up at run time.
const RecordShape& record_shape(RecordTag<ChangeOperationInvoiceCreateLinesItem>) {
  static constexpr RecordShape kShape{"struct ChangeOperationInvoiceCreateLinesItem",
                                      sales_fields::kInvoiceLine};
  return kShape;
}

const RecordShape& record_shape(RecordTag<ChangeOperationQuoteCreateLinesItem>) {
  static constexpr RecordShape kShape{"struct ChangeOperationQuoteCreateLinesItem",
                                      sales_fields::kQuoteLine};
  return kShape;
}

const RecordShape& record_shape(RecordTag<ChangeOperationInvoiceUpdatePatch>) {
  static constexpr RecordShape kShape{"struct ChangeOperationInvoiceUpdatePatch",
                                      sales_fields::kInvoicePatch};
  return kShape;
}

const RecordShape& record_shape(RecordTag<ChangeOperationContactUpdatePatch>) {
  static constexpr RecordShape kShape{"struct ChangeOperationContactUpdatePatch",
                                      sales_fields::kContactPatch};
  return kShape;
}

// From here on the shapes belong to whole operations and carry the "struct variant
// ChangeOperation::" label, while the four above use the bare record name. Refusals quote the
// label, so changing it changes the messages.
const RecordShape& record_shape(RecordTag<InvoiceCreate>) {
  static constexpr RecordShape kShape{"struct variant ChangeOperation::InvoiceCreate",
                                      sales_fields::kInvoiceCreate};
  return kShape;
}

const RecordShape& record_shape(RecordTag<InvoiceUpdateDraft>) {
  static constexpr RecordShape kShape{"struct variant ChangeOperation::InvoiceUpdateDraft",
                                      sales_fields::kInvoiceUpdateDraft};
  return kShape;
}

const RecordShape& record_shape(RecordTag<InvoiceIssue>) {
  static constexpr RecordShape kShape{"struct variant ChangeOperation::InvoiceIssue",
                                      sales_fields::kInvoiceIssue};
  return kShape;
}

const RecordShape& record_shape(RecordTag<InvoiceRecordPayment>) {
  static constexpr RecordShape kShape{"struct variant ChangeOperation::InvoiceRecordPayment",
                                      sales_fields::kInvoiceRecordPayment};
  return kShape;
}

const RecordShape& record_shape(RecordTag<InvoiceCancel>) {
  static constexpr RecordShape kShape{"struct variant ChangeOperation::InvoiceCancel",
                                      sales_fields::kInvoiceCancel};
  return kShape;
}

const RecordShape& record_shape(RecordTag<QuoteCreate>) {
  static constexpr RecordShape kShape{"struct variant ChangeOperation::QuoteCreate",
                                      sales_fields::kQuoteCreate};
  return kShape;
}

const RecordShape& record_shape(RecordTag<QuoteConvert>) {
  static constexpr RecordShape kShape{"struct variant ChangeOperation::QuoteConvert",
                                      sales_fields::kQuoteConvert};
  return kShape;
}

// The label and the table are paired by hand here, and the compiler would accept another record's
// table, so a new overload needs its tag, label and table checked against each other.
const RecordShape& record_shape(RecordTag<ContactCreate>) {
  static constexpr RecordShape kShape{"struct variant ChangeOperation::ContactCreate",
                                      sales_fields::kContactCreate};
  return kShape;
}

const RecordShape& record_shape(RecordTag<ContactUpdate>) {
  static constexpr RecordShape kShape{"struct variant ChangeOperation::ContactUpdate",
                                      sales_fields::kContactUpdate};
  return kShape;
}

}  // namespace tavoro::changes
